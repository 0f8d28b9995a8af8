#include "html_document.h"

#include "output/page/page_surface.h"

#include <algorithm>
#include <utility>

namespace zpx {

namespace {

// Body text is 10 points; captions are printed larger.
constexpr double kBodyFontSize = 10;

std::vector<HtmlRow> tableRows(const std::vector<QStringList>& rows, qsizetype columns,
                               std::optional<int> shade) {
    std::vector<HtmlRow> out;
    out.reserve(rows.size());
    for (QStringList cells : rows) {
        // The surface prints one cell per column: extra cells are not shown.
        cells.resize(columns);
        const bool totals = isTotalsRow(cells);
        out.push_back(
            {std::move(cells),
             shade ? std::optional<QColor>(PageSurface::shadeColor(*shade)) : std::nullopt,
             totals});
    }
    return out;
}

bool sameCells(const std::vector<HtmlRow>& rows, const std::vector<QStringList>& cells) {
    return std::equal(rows.begin(), rows.end(), cells.begin(), cells.end(),
                      [](const HtmlRow& row, const QStringList& given) {
                          // A given row may hold more cells than the table has columns.
                          return row.cells == given.mid(0, row.cells.size());
                      });
}

} // namespace

bool isTotalsRow(const QStringList& cells) {
    static const QStringList kWords{QStringLiteral("合計"), QStringLiteral("小計"),
                                    QStringLiteral("總計")};
    if (!cells.isEmpty() && cells.front().startsWith(QStringLiteral("類別: ")))
        return true;
    return std::any_of(cells.begin(), cells.end(),
                       [](const QString& cell) { return kWords.contains(cell.trimmed()); });
}

void HtmlDocument::section(const QString& title, int level) {
    m_blocks.push_back(HtmlSection{title, level});
    m_caption = title;
    m_tableOpen = false;
}

int HtmlDocument::sectionCount() const {
    return static_cast<int>(std::count_if(m_blocks.begin(), m_blocks.end(), [](const auto& b) {
        return std::holds_alternative<HtmlSection>(b);
    }));
}

void HtmlDocument::documentStarted(const PageSurface&) {
    m_blocks.clear();
    m_tableOpen = false;
    m_caption.reset();
    m_started = QDateTime::currentDateTime();
    m_fontName.clear();
    m_fontFromTable = false;
}

void HtmlDocument::paragraph(const PageSurface& surface, const QString& text) {
    m_tableOpen = false;
    if (m_fontName.isEmpty())
        m_fontName = surface.FontName;
    const std::optional<QString> caption = std::exchange(m_caption, std::nullopt);
    if (caption && text.trimmed() == caption->trimmed())
        return;
    // An empty paragraph is spacing: it ends a table and adds nothing.
    if (text.trimmed().isEmpty())
        return;
    const HAlign align = surface.TextAlign % 3 == 1   ? HAlign::Centre
                         : surface.TextAlign % 3 == 2 ? HAlign::Right
                                                      : HAlign::Left;
    m_blocks.push_back(
        HtmlParagraph{text, surface.FontBold, surface.FontSize > kBodyFontSize, align});
}

// The open table a call continues: the same format, and the same titles or a title
// row printed as its body so far (which then becomes its header).
HtmlTable* HtmlDocument::continuedTable(const QString& format,
                                        const std::vector<QStringList>& header) {
    if (!m_tableOpen || m_blocks.empty())
        return nullptr;
    auto* table = std::get_if<HtmlTable>(&m_blocks.back());
    if (!table || table->format != format)
        return nullptr;
    if (header.empty() || sameCells(table->header, header))
        return table;
    if (table->header.empty() && table->body.size() >= header.size() &&
        sameCells({table->body.begin(), table->body.begin() + std::ssize(header)}, header)) {
        table->header.assign(table->body.begin(), table->body.begin() + std::ssize(header));
        table->body.erase(table->body.begin(), table->body.begin() + std::ssize(header));
        return table;
    }
    return nullptr;
}

void HtmlDocument::barChart(const PageSurface&, const BarChart& chart) {
    m_blocks.emplace_back(chart);
    m_tableOpen = false;
}

void HtmlDocument::table(const PageSurface& surface, const QString& format, const QString& header,
                         const QString& body, std::optional<int> headerShade,
                         std::optional<int> bodyShade) {
    const QChar columnSep = surface.TableSep.size() > 0 ? surface.TableSep[0] : QLatin1Char('|');
    const QChar rowSep = surface.TableSep.size() > 1 ? surface.TableSep[1] : QLatin1Char(';');
    if (!m_fontFromTable) {
        m_fontName = surface.FontName;
        m_fontFromTable = true;
    }
    const std::vector<QStringList> headerCells = splitTableRows(header, columnSep, rowSep);
    HtmlTable* table = continuedTable(format, headerCells);
    if (!table) {
        std::vector<TableColumn> columns = parseTableFormat(format, columnSep, rowSep);
        if (columns.empty())
            return;
        const auto count = std::ssize(columns);
        m_blocks.push_back(
            HtmlTable{format, std::move(columns), tableRows(headerCells, count, headerShade), {}});
        table = &std::get<HtmlTable>(m_blocks.back());
    }
    std::vector<HtmlRow> rows =
        tableRows(splitTableRows(body, columnSep, rowSep), std::ssize(table->columns), bodyShade);
    std::move(rows.begin(), rows.end(), std::back_inserter(table->body));
    m_tableOpen = true;
    m_caption.reset();
}

} // namespace zpx
