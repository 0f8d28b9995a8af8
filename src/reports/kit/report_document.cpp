/*
 * Writes a report's captions, table rows and charts through a ReportPreview. begin() or the item
 * constructor resets the page first. heading(), tableHeading() and row() or itemRow() then write
 * in page order, and finish(), finishAndShow() or show() end the document. The object keeps three
 * things for later calls: the comparison given to begin() (read by storeAndDateLines), the request
 * of the last heading (read by finishAndShow), and the last table's caption (read by chart). The
 * free functions build the chart, store text, sums and share cells that the reports pass in.
 */
#include "reports/kit/report_document.h"

#include "base/numbers.h"
#include "base/program_paths.h"
#include "base/sql_literals.h"
#include "output/page/bar_chart.h"
#include "output/page/table_format.h"
#include "output/page/text_measure.h"
#include "output/report_preview.h"
#include "params/report_request.h"
#include "reports/kit/period_comparison.h"
#include "reports/kit/report_columns.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"

#include <optional>

namespace zpx {

namespace {
constexpr int kYellow = 65535;
constexpr double kCaptionSpace = 100;    // twips below a table's caption
constexpr double kPortraitWidth = 11906; // A4, twips
} // namespace

ReportDocument::ReportDocument(ReportPreview& preview)
    : m_preview(preview) {}

// m_host is set only here, so show() works only on a document built this way.
ReportDocument::ReportDocument(ReportHost& host, int gridColumns)
    : m_host(&host)
    , m_preview(host.freshItemPreview()) {
    m_preview.ResetPage(gridColumns);
}

void ReportDocument::begin(int gridColumns, const QString& title, const QString& programMark) {
    // An empty column list and no comparison mean the grid keeps gridColumns and the page stays
    // portrait.
    begin(gridColumns, title, programMark, ColumnList(), nullptr);
}

void ReportDocument::begin(int gridColumns, const QString& title, const QString& programMark,
                           const ColumnList& widestTable, const PeriodComparison* comparison) {
    m_comparison = comparison;
    // When comparing, the grid gains kComparisonColumns; a 5-column table gets a grid of 8.
    m_preview.ResetPage(gridColumns + (comparison ? kComparisonColumns : 0));
    m_preview.fvHeader = title;
    m_preview.AddFGLine(title);
    m_preview.fvProgID = programName() + programMark;
    PageSurface& vsp = m_preview.vsp;
    vsp.Orientation = 0;
    // Only a compared run may turn landscape, and only when its widest table exceeds the A4 width
    // less both margins. With 1000-twip margins, that means wider than 9906 twips.
    if (comparison && widestTable.width() > kPortraitWidth - vsp.MarginLeft - vsp.MarginRight)
        vsp.Orientation = 1;
    vsp.StartDoc();
    vsp.TableSep = QStringLiteral("|;");
}

void ReportDocument::captionStyle() {
    m_preview.vsp.TextAlign = TextAlignCode::LeftBottom;
    m_preview.vsp.FontSize = 12;
}

void ReportDocument::bodyStyle() {
    m_preview.vsp.TextAlign = TextAlignCode::CentreBottom;
    m_preview.vsp.FontSize = 10;
}

// A caption is one cell of the grid, whatever separators its names hold; its break
// marks only steer where the page breaks its lines.
void ReportDocument::line(const QString& text) {
    m_preview.paragraph(text);
}

void ReportDocument::pageLine(const QString& text) {
    m_preview.paragraph(text, ReportPreview::InGrid::No);
}

// The store line breaks only between stores, the date line only between its periods.
void ReportDocument::storeAndDateLines(const QString& stores, const ReportRequest& screen) {
    // A break mark after each comma lets the page break the store line only between stores.
    line(QStringLiteral("店別:") + namedStores(stores, screen, QString(u',') + kBreakHere));
    QString dates =
        QStringLiteral("日期:") + screen.txtDateB + QStringLiteral(" - ") + screen.txtDateE;
    // The comparison period follows a break mark, as in "日期:A - B  去年:C - D".
    if (m_comparison)
        dates += QStringLiteral("  ") + kBreakHere + m_comparison->periodName() + u':' +
                 m_comparison->period().begin + QStringLiteral(" - ") + m_comparison->period().end;
    line(dates);
}

void ReportDocument::heading(const QString& stores, const ReportRequest& screen,
                             const QStringList& moreLines) {
    // Kept so finishAndShow can offer item figures over this request. With no heading, no item is
    // offered.
    m_request = &screen;
    captionStyle();
    storeAndDateLines(stores, screen);
    for (const QString& text : moreLines)
        line(text);
    space(200);
    bodyStyle();
}

void ReportDocument::sectionCaption(const QString& text) {
    // The HTML group opens at m_captionLevel. It is 1 until storeSection sets it to 2, after which
    // every caption nests under a store's group.
    m_preview.section(text, m_captionLevel);
    captionStyle();
    m_preview.paragraph(text);
    bodyStyle();
    space(kCaptionSpace);
}

void ReportDocument::storeSection(const QString& storeId) {
    m_preview.section(QStringLiteral("店別:") + storeId, 1);
    m_captionLevel = 2;
}

void ReportDocument::space(double twips) {
    m_preview.vsp.CurrentY = m_preview.vsp.CurrentY + twips;
}

void ReportDocument::titleRow(const ColumnList& columns) {
    // Here the titles are the row itself, shaded yellow, and the separate titles string is empty.
    m_preview.tableRow(
        columns.formats(), QString(), columns.titleRow(),
        {.titlesShade = std::nullopt, .rowShade = kYellow, .titlesOnEveryPage = true});
}

void ReportDocument::tableHeading(const QString& caption, const ColumnList& columns,
                                  int rowsBelow) {
    PageSurface& vsp = m_preview.vsp;
    // Each part is measured in the style it will print in, because the heights depend on the font
    // size.
    captionStyle();
    double needed = vsp.paragraphHeight(caption) + kCaptionSpace;
    bodyStyle();
    // The room reserved is the title row plus rowsBelow empty body rows. With rowsBelow 3, that is
    // the caption, its space and four table rows, which keepRoom moves to the next column or page
    // if they do not fit.
    needed += vsp.tableRowHeight(columns.formats(), columns.titles()) +
              rowsBelow * vsp.tableRowHeight(columns.formats(), QString());
    vsp.keepRoom(needed);
    sectionCaption(caption);
    titleRow(columns);
    // chart() reads this to head the next chart.
    m_tableCaption = caption;
}

void ReportDocument::row(const ColumnList& columns, const TableRow& row) {
    // The titles go as a string shaded yellow so the preview can repeat them above a row that
    // starts a page. The row itself is unshaded.
    m_preview.tableRow(
        columns.formats(), columns.titles(), row,
        {.titlesShade = kYellow, .rowShade = std::nullopt, .titlesOnEveryPage = true});
}

void ReportDocument::chart(const BarChart& chart) {
    BarChart headed = chart;
    // The caption is set on a copy, which leaves the caller's chart unchanged.
    headed.heading = m_tableCaption;
    m_preview.chart(headed);
}

BarChart rankingChart(const std::vector<RankedRow>& rows, bool byQty,
                      const PeriodComparison* comparison, const QString& group) {
    const auto figure = [byQty](const RankedRow& row) { return byQty ? row.qty : row.amt; };
    const auto text = [byQty](const RankedRow& row) {
        return byQty ? plainNumber(row.qty) : formatAmount(row.amt);
    };
    BarChart chart;
    // The two captions are set only when comparing; otherwise the chart has a single series.
    if (comparison) {
        chart.valueCaption = QStringLiteral("本期");
        chart.comparedCaption = comparison->periodName();
    }
    for (const RankedRow& row : rows) {
        BarChart::Row bar{.label = row.key,
                          .value = figure(row),
                          .valueText = text(row),
                          .compared = std::nullopt,
                          .comparedText = QString()};
        if (comparison) {
            // of() gives zero figures for a key the period did not sell, so every bar of a
            // compared chart has a compared value.
            const RankedRow then = comparison->of(group, row.key);
            bar.compared = figure(then);
            bar.comparedText = text(then);
        }
        chart.rows.push_back(std::move(bar));
    }
    return chart;
}

void ReportDocument::itemRow(const ColumnList& columns, const TableRow& tableRow,
                             const QString& itemName) {
    // A row with no item name is written plainly. Otherwise the writing runs inside record with
    // the page surface and the name, so the preview can open that item from the row.
    if (itemName.isEmpty())
        row(columns, tableRow);
    else
        m_preview.itemRows.record(
            m_preview.vsp, [&] { row(columns, tableRow); }, itemName);
}

void ReportDocument::finish() {
    m_preview.vsp.EndDoc();
}

void ReportDocument::finishAndShow(ReportHost& host) {
    finish();
    showStatus(host, QStringLiteral("列印完成..."));
    // Item figures are offered only when a heading has set the request and at least one item row
    // was recorded.
    if (m_request && !m_preview.itemRows.empty())
        host.offerItemFigures(m_preview, *m_request);
    m_preview.Show(1);
}

PageSurface& ReportDocument::surface() {
    return m_preview.vsp;
}

// The stores of the store line are the grid's ids joined by "," with apostrophes
// dropped, or one id of the grid; they are matched against the grid rather than split,
// so an id that holds an apostrophe or a comma still gets its own name.
QString namedStores(const QString& stores, const ReportRequest& screen, const QString& separator) {
    const bool withNames = screen.chkStoreName && !screen.storeNames.isEmpty();
    const auto named = [&](const QString& id) {
        const QString name = screen.storeNames.value(id);
        return name.isEmpty() ? id : id + u' ' + name;
    };
    // When stores equals the whole grid in its shown form (ids C001 and C002 give "C001,C002"),
    // each grid id is written in grid order. Any other text is a single id, which is named only if
    // the grid holds exactly that id.
    if (stores == shownWithoutQuotes(quotedList(screen.fgStore))) {
        QStringList shown;
        for (const QString& id : screen.fgStore)
            shown << (withNames ? named(id) : shownWithoutQuotes(QuotStr(id)));
        return shown.join(separator);
    }
    return withNames && screen.fgStore.contains(stores) ? named(stores) : stores;
}

void ListedSums::add(const RankedRow& row, const ProductionFigures& made) {
    qty += row.qty;
    amt += row.amt;
    scrapped += made.scrapped;
    produced += made.produced;
}

TableRow shareCells(RowCells cells, const ShareColumns& shown, double amt, double groupTotal,
                    double turnover, const ProductionFigures& made) {
    // The group's share always comes first; the optional cells follow in the order of
    // ShareColumns' fields.
    cells.share(amt, groupTotal);
    if (shown.turnoverShare)
        cells.share(amt, turnover);
    if (shown.scrapQuantity)
        cells.number(made.scrapped);
    if (shown.scrapRate)
        cells.share(made.scrapped, made.produced);
    return cells.row();
}

void ReportDocument::start() {
    surface().StartDoc();
    // Item reports use "#;" as separators, unlike the "|;" that begin() sets.
    surface().TableSep = QStringLiteral("#;");
}

void ReportDocument::startInTwoColumns(int sideMargin, const QString& storeLine,
                                       const QString& periodLine) {
    PageSurface& vsp = surface();
    // The margins are set before start(), and the two columns after it.
    vsp.MarginLeft = sideMargin;
    vsp.MarginRight = sideMargin;
    start();
    vsp.Columns = 2;
    style(11, true, TextAlignCode::LeftTop);
    line(storeLine);
    line(periodLine);
    // Back to size 10, not bold, keeping the LeftTop alignment just set.
    style(10, false, vsp.TextAlign);
}

void ReportDocument::style(double fontSize, bool bold, int textAlign) {
    surface().FontSize = fontSize;
    surface().FontBold = bold;
    surface().TextAlign = textAlign;
}

void ReportDocument::section(const QString& title) {
    m_preview.section(title);
}

void ReportDocument::row(const QString& format, const QString& titles, const TableRow& row,
                         bool titlesOnEveryPage) {
    m_preview.tableRow(format, titles, row,
                       {.titlesShade = std::nullopt,
                        .rowShade = std::nullopt,
                        .titlesOnEveryPage = titlesOnEveryPage});
}

void ReportDocument::show(int modal) {
    // m_host is null unless the host constructor built this document.
    surface().EndDoc();
    m_host->showItemPreview(m_preview, modal);
}

QString storeNameLine(const QString& storeList) {
    return QStringLiteral("店名: ") +
           (storeList.isEmpty() ? QStringLiteral("(所有分店)") : shownWithoutQuotes(storeList));
}

QString periodLine(const QString& begin, const QString& end) {
    return QStringLiteral("期間: ") + begin + u'-' + end;
}

} // namespace zpx
