#include "page_surface.h"

#include "base/failure.h"
#include "output/page/cell_fit.h"

#include <algorithm>

namespace zpx {

namespace {

// A4 paper.
constexpr double kPaperWidth = 11906;
constexpr double kPaperHeight = 16838;
// Space between newspaper columns.
constexpr double kGutter = 360;
// Space between a table cell's text and its top and bottom lines.
constexpr double kCellPadY = 30;
// Rounding slack when comparing positions.
constexpr double kEpsilon = 0.5;

HAlign alignOf(int code) {
    switch (((code % 3) + 3) % 3) {
    case 1:
        return HAlign::Centre;
    case 2:
        return HAlign::Right;
    default:
        return HAlign::Left;
    }
}

double placeInside(double left, double available, double width, HAlign align) {
    switch (align) {
    case HAlign::Centre:
        return left + (available - width) / 2;
    case HAlign::Right:
        return left + available - width;
    case HAlign::Left:
        break;
    }
    return left;
}

double sliceWidth(const std::vector<TableColumn>& columns, const std::vector<int>& slice) {
    double width = 0;
    for (const int i : slice)
        width += columns[static_cast<size_t>(i)].width;
    return width;
}

} // namespace

PageSurface::PageSurface(std::shared_ptr<const TextMeasurer> measurer)
    : m_measurer(std::move(measurer)) {}

double PageSurface::PageWidth() const {
    if (m_inDocument || !m_pages.empty())
        return m_paper.width();
    return Orientation == 1 ? kPaperHeight : kPaperWidth;
}

double PageSurface::PageHeight() const {
    if (m_inDocument || !m_pages.empty())
        return m_paper.height();
    return Orientation == 1 ? kPaperWidth : kPaperHeight;
}

const std::variant<Page, PackedPage>& PageSurface::heldPage(int number) const {
    if (number < 1 || number > PageCount())
        throw Failure(ErrNo::InvalidCall, QStringLiteral("頁次超出範圍: %1").arg(number));
    return m_pages[static_cast<size_t>(number - 1)];
}

Page PageSurface::page(int number) const {
    const auto& held = heldPage(number);
    if (const auto* packed = std::get_if<PackedPage>(&held))
        return packed->unpack();
    return std::get<Page>(held);
}

QSizeF PageSurface::paperOf(int number) const {
    const auto& held = heldPage(number);
    if (const auto* packed = std::get_if<PackedPage>(&held))
        return packed->paper();
    return std::get<Page>(held).paper;
}

Page& PageSurface::openPage(size_t index) {
    auto& held = m_pages[index];
    if (const auto* packed = std::get_if<PackedPage>(&held)) {
        held = packed->unpack();
        m_packedBefore = std::min(m_packedBefore, index);
    }
    return std::get<Page>(held);
}

void PageSurface::packPage(size_t index) {
    auto& held = m_pages[index];
    if (const auto* page = std::get_if<Page>(&held))
        held = PackedPage(*page);
}

// The pages before the flow page are finished: the layout draws only on the flow page
// and the continuation pages after it (and on any page through an overlay).
void PageSurface::packBehindFlow() {
    for (; m_packedBefore < m_flowPage; ++m_packedBefore)
        packPage(m_packedBefore);
}

QColor PageSurface::shadeColor(int bgr) {
    return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

double PageSurface::columnWidth() const {
    const int n = std::max(1, Columns);
    const double printable = PageWidth() - MarginLeft - MarginRight;
    return std::max(0.0, (printable - (n - 1) * kGutter) / n);
}

double PageSurface::columnLeft(int column) const {
    return MarginLeft + column * (columnWidth() + kGutter);
}

FontSpec PageSurface::currentFont() const {
    return {FontName, FontSize, FontBold};
}

HAlign PageSurface::currentAlign() const {
    return alignOf(TextAlign);
}

bool PageSurface::atColumnTop() const {
    return CurrentY <= MarginTop + kEpsilon;
}

void PageSurface::StartDoc() {
    m_pages.clear();
    m_packedBefore = 0;
    m_overlayPage.reset();
    m_inDocument = true;
    m_paper =
        Orientation == 1 ? QSizeF(kPaperHeight, kPaperWidth) : QSizeF(kPaperWidth, kPaperHeight);
    m_pages.push_back(Page{m_paper, {}, {}});
    m_flowPage = 0;
    m_column = 0;
    CurrentX = MarginLeft;
    CurrentY = MarginTop;
}

void PageSurface::ensureDocument() {
    if (!m_inDocument)
        StartDoc();
}

void PageSurface::NewPage() {
    ensureDocument();
    m_pages.push_back(Page{m_paper, {}, {}});
    m_flowPage = m_pages.size() - 1;
    packBehindFlow();
    m_column = 0;
    CurrentX = MarginLeft;
    CurrentY = MarginTop;
}

// Content continues at the top of the next newspaper column, or of a new page after
// the last column.
void PageSurface::nextColumn() {
    if (m_column + 1 < std::max(1, Columns)) {
        ++m_column;
        CurrentX = columnLeft(m_column);
        CurrentY = MarginTop;
    } else {
        NewPage();
    }
}

void PageSurface::EndDoc() {
    m_inDocument = false;
    m_overlayPage.reset();
    if (m_onEndDoc)
        m_onEndDoc();
    // A finished document is held packed until it is closed.
    for (size_t index = 0; index < m_pages.size(); ++index)
        packPage(index);
    m_packedBefore = m_pages.size();
}

void PageSurface::StartOverlay(int page) {
    if (page < 1 || page > PageCount())
        throw Failure(ErrNo::InvalidCall, QStringLiteral("頁次超出範圍: %1").arg(page));
    m_overlayPage = page - 1;
}

void PageSurface::EndOverlay() {
    if (m_overlayPage && (!m_inDocument || static_cast<size_t>(*m_overlayPage) < m_flowPage))
        packPage(static_cast<size_t>(*m_overlayPage));
    m_overlayPage.reset();
}

size_t PageSurface::targetIndex() const {
    return m_overlayPage ? static_cast<size_t>(*m_overlayPage) : m_flowPage;
}

Page& PageSurface::targetPage() {
    if (!m_overlayPage)
        ensureDocument();
    return openPage(targetIndex());
}

// Slice 0 of a table is drawn on the flow page, slice k on the k-th page after it,
// made when first needed.
size_t PageSurface::sliceIndex(size_t slice) const {
    return slice == 0 || m_overlayPage ? targetIndex() : m_flowPage + slice;
}

Page& PageSurface::sliceTargetPage(size_t slice) {
    if (slice == 0 || m_overlayPage)
        return targetPage();
    const size_t index = sliceIndex(slice);
    while (m_pages.size() <= index)
        m_pages.push_back(Page{m_paper, {}, {}});
    return openPage(index);
}

void PageSurface::add(DisplayItem item) {
    targetPage().items.push_back(std::move(item));
}

void PageSurface::Paragraph(const QString& text) {
    ensureDocument();
    const FontSpec font = currentFont();
    const double width = columnWidth();
    const double lineHeight = m_measurer->lineHeight(font);
    QStringList lines = wrapText(*m_measurer, font, text, width);
    const auto place = [&](QStringList placed) {
        const double height = placed.size() * lineHeight;
        const double left = columnLeft(m_column);
        add(TextItem{QRectF(left, CurrentY, width, height), std::move(placed), font, currentAlign(),
                     lineHeight});
        CurrentX = left;
        CurrentY += height;
    };
    if (lines.size() * lineHeight <= bottomLimit() - MarginTop + kEpsilon) {
        // A paragraph that fits a column is never split: it moves whole when needed.
        if (!atColumnTop() && CurrentY + lines.size() * lineHeight > bottomLimit() + kEpsilon)
            nextColumn();
        place(std::move(lines));
        return;
    }
    // Longer than a whole column: it fills this one and goes on at the top of the next.
    while (!lines.isEmpty()) {
        const auto room =
            static_cast<qsizetype>((bottomLimit() - CurrentY + kEpsilon) / lineHeight);
        const qsizetype count = std::min(lines.size(), std::max<qsizetype>(room, atColumnTop()));
        if (count > 0)
            place(lines.mid(0, count));
        lines.remove(0, count);
        if (!lines.isEmpty())
            nextColumn();
    }
}

void PageSurface::Text(const QString& text) {
    const FontSpec font = currentFont();
    const double width = m_measurer->width(font, text);
    const double lineHeight = m_measurer->lineHeight(font);
    const HAlign align = currentAlign();
    const double left = align == HAlign::Left ? CurrentX : MarginLeft;
    const double available = PageWidth() - MarginRight - MarginLeft;
    const double x = align == HAlign::Left ? left : placeInside(left, available, width, align);
    add(TextItem{QRectF(x, CurrentY, width, lineHeight), QStringList{text}, font, align,
                 lineHeight});
    CurrentX = x + width;
}

void PageSurface::DrawPicture(const QImage& picture, double x1, double y1, double x2, double y2) {
    add(PictureItem{QRectF(QPointF(x1, y1), QPointF(x2, y2)).normalized(), picture});
}

// A row taller than `room` (a whole column, less a repeated header) is cut to it: each
// cell keeps the lines that fit, its last one ending with "…". Otherwise the row would
// run over the bottom margin into the page footer; the line grid keeps the whole text.
void PageSurface::cutRowTo(PlacedRow& row, double room, const std::vector<TableColumn>& columns,
                           const FontSpec& font) const {
    if (row.height <= room + kEpsilon)
        return;
    const double lineHeight = m_measurer->lineHeight(font);
    const auto kept =
        std::max<qsizetype>(1, static_cast<qsizetype>((room - 2 * kCellPadY) / lineHeight));
    for (size_t i = 0; i < row.texts.size(); ++i) {
        CellText& text = row.texts[i];
        if (text.lines.size() <= kept)
            continue;
        text.lines.resize(kept);
        QString& last = text.lines.back();
        const double width = columns[i].width - text.insetLeft - text.insetRight;
        while (!last.isEmpty() && m_measurer->width(text.font, last + u'…') > width)
            last.chop(last.size() > 1 && last.back().isLowSurrogate() ? 2 : 1);
        last += u'…';
    }
    row.height = kept * lineHeight + 2 * kCellPadY;
}

PageSurface::PlacedRow PageSurface::measureRow(const QStringList& cells,
                                               const std::vector<TableColumn>& columns,
                                               const FontSpec& font) const {
    PlacedRow row;
    row.cells = cells;
    const double lineHeight = m_measurer->lineHeight(font);
    qsizetype maxLines = 1;
    for (size_t i = 0; i < columns.size(); ++i) {
        const QString cell = static_cast<qsizetype>(i) < cells.size() ? cells[i] : QString();
        row.texts.push_back(
            fitCellText(*m_measurer, font, cell, columns[i].width, columns[i].align));
        maxLines = std::max(maxLines, row.texts.back().lines.size());
    }
    row.height = maxLines * lineHeight + 2 * kCellPadY;
    return row;
}

void PageSurface::drawRow(Page& page, double top, const PlacedRow& row,
                          const std::vector<TableColumn>& columns, const std::vector<int>& slice,
                          double left, const FontSpec& font, std::optional<int> shade) const {
    const auto add = [&page](auto item) { page.items.emplace_back(std::move(item)); };
    const auto rule = [&page](double x1, double y1, double x2, double y2) {
        page.tableLines.emplace_back(x1, y1, x2, y2);
    };
    const double lineHeight = m_measurer->lineHeight(font);
    const double tableWidth = sliceWidth(columns, slice);
    if (shade)
        add(FillItem{QRectF(left, top, tableWidth, row.height), shadeColor(*shade)});
    double x = left;
    for (const int i : slice) {
        const TableColumn& column = columns[static_cast<size_t>(i)];
        const CellText& text = row.texts[static_cast<size_t>(i)];
        if (!(text.lines.size() == 1 && text.lines.front().isEmpty())) {
            const double width = column.width - text.insetLeft - text.insetRight;
            add(TextItem{QRectF(x + text.insetLeft, top + kCellPadY, std::max(0.0, width),
                                text.lines.size() * lineHeight),
                         text.lines, text.font, column.align, lineHeight});
        }
        x += column.width;
    }
    if (TableBorder != 0) {
        const double bottom = top + row.height;
        rule(left, top, left + tableWidth, top);
        rule(left, bottom, left + tableWidth, bottom);
        double edge = left;
        rule(edge, top, edge, bottom);
        for (const int i : slice) {
            edge += columns[static_cast<size_t>(i)].width;
            rule(edge, top, edge, bottom);
        }
    }
}

QChar PageSurface::columnSeparator() const {
    return TableSep.size() > 0 ? TableSep[0] : QLatin1Char('|');
}

QChar PageSurface::rowSeparator() const {
    return TableSep.size() > 1 ? TableSep[1] : QLatin1Char(';');
}

PageSurface::ScaledTable PageSurface::scaledTable(const QString& format) const {
    ScaledTable table{
        parseTableFormat(format, columnSeparator(), rowSeparator()), {}, currentFont()};
    if (table.columns.empty())
        return table;
    // A table that fits keeps its font and widths (a scale of exactly 1).
    table.fit = fitTable(table.columns, FontSize, columnWidth());
    table.font.size *= table.fit.scale;
    for (TableColumn& c : table.columns)
        c.width *= table.fit.scale;
    return table;
}

double PageSurface::tableRowHeight(const QString& format, const QString& row) const {
    const ScaledTable table = scaledTable(format);
    if (table.columns.empty())
        return 0;
    const std::vector<QStringList> rows = splitTableRows(row, columnSeparator(), rowSeparator());
    return measureRow(rows.empty() ? QStringList() : rows.front(), table.columns, table.font)
        .height;
}

double PageSurface::paragraphHeight(const QString& text) const {
    const FontSpec font = currentFont();
    return wrapText(*m_measurer, font, text, columnWidth()).size() * m_measurer->lineHeight(font);
}

void PageSurface::keepRoom(double height) {
    ensureDocument();
    if (!atColumnTop() && height <= bottomLimit() - MarginTop + kEpsilon &&
        CurrentY + height > bottomLimit() + kEpsilon)
        nextColumn();
}

void PageSurface::AddTable(const QString& format, const QString& header, const QString& body,
                           std::optional<int> headerShade, std::optional<int> bodyShade,
                           bool headerOnEveryPage) {
    addTableRows(format, header, splitTableRows(body, columnSeparator(), rowSeparator()),
                 headerShade, bodyShade, headerOnEveryPage);
}

void PageSurface::addTableRows(const QString& format, const QString& header,
                               const std::vector<QStringList>& bodyRows,
                               std::optional<int> headerShade, std::optional<int> bodyShade,
                               bool headerOnEveryPage) {
    ensureDocument();
    m_lastBodyRow.clear();
    const QChar columnSep = columnSeparator();
    const QChar rowSep = rowSeparator();
    const ScaledTable scaled = scaledTable(format);
    const std::vector<TableColumn>& columns = scaled.columns;
    if (columns.empty())
        return;
    const TableFit& fit = scaled.fit;
    const FontSpec& font = scaled.font;

    // Rows are measured with every column, so a row has one height in all slices.
    const double columnHeight = bottomLimit() - MarginTop;
    std::vector<PlacedRow> headerRows;
    double headerHeight = 0;
    for (const QStringList& cells : splitTableRows(header, columnSep, rowSep)) {
        headerRows.push_back(measureRow(cells, columns, font));
        cutRowTo(headerRows.back(), columnHeight, columns, font);
        headerHeight += headerRows.back().height;
    }
    // What a body row may take: a column, less the header repeated above it.
    const double bodyRoom = columnHeight - (headerOnEveryPage ? headerHeight : 0);

    const auto left = [&](size_t slice) {
        return placeInside(columnLeft(m_column), columnWidth(),
                           sliceWidth(columns, fit.slices[slice]), currentAlign());
    };
    // Places one row, moving to the next column or page when it does not fit above
    // the bottom margin (a row taller than a whole column is placed at its top anyway).
    const auto placeRow = [&](const PlacedRow& row) {
        if (!atColumnTop() && CurrentY + row.height > bottomLimit() + kEpsilon)
            nextColumn();
    };
    // Draws a row's slices side by side on their pages, at one height; a body row's
    // places are kept for lastBodyRow().
    const auto drawAcross = [&](const PlacedRow& row, std::optional<int> shade, bool body) {
        if (body)
            m_lastBodyRow.clear();
        for (size_t slice = 0; slice < fit.slices.size(); ++slice) {
            Page& page = sliceTargetPage(slice);
            drawRow(page, CurrentY, row, columns, fit.slices[slice], left(slice), font, shade);
            if (body)
                m_lastBodyRow.push_back(
                    {static_cast<int>(sliceIndex(slice)) + 1,
                     QRectF(left(slice), CurrentY, sliceWidth(columns, fit.slices[slice]),
                            row.height)});
        }
        CurrentY += row.height;
    };

    if (!headerOnEveryPage) {
        // An ordinary title row at the start of the table.
        for (const PlacedRow& row : headerRows) {
            placeRow(row);
            drawAcross(row, headerShade, false);
        }
    }
    for (const QStringList& cells : bodyRows) {
        PlacedRow row = measureRow(cells, columns, font);
        cutRowTo(row, bodyRoom, columns, font);
        placeRow(row);
        // A repeated header is printed only where a row opens a page or column, so
        // it never appears between two rows.
        if (headerOnEveryPage && atColumnTop()) {
            for (const PlacedRow& h : headerRows)
                drawAcross(h, headerShade, false);
        }
        drawAcross(row, bodyShade, true);
    }
    CurrentX = columnLeft(m_column);
}

// A chart taller than the room left goes on at the top of the next column or page,
// its legend repeated, at the report's font; it starts on the next one when fewer than
// a few of its rows fit here. Only a single row taller than a whole page is drawn
// smaller.
void PageSurface::AddBarChart(const BarChart& chart) {
    ensureDocument();
    if (chart.rows.empty())
        return;
    constexpr size_t kRowsKeptTogether = 3;
    FontSpec font = currentFont();
    // The table's caption above a part that starts a column or page of its own.
    const FontSpec headingFont = currentFont();
    const QStringList headingLines =
        chart.heading.isEmpty() ? QStringList()
                                : wrapText(*m_measurer, headingFont, chart.heading, columnWidth());
    const double headingHeight = headingLines.size() * m_measurer->lineHeight(headingFont);
    double rowHeight = barChartRowHeight(chart, *m_measurer, font);
    const double band = bottomLimit() - MarginTop;
    const auto frame = [&] {
        return barChartHeight(chart, 0, barChartLegendHeight(chart, *m_measurer, font));
    };
    if (frame() + headingHeight + rowHeight > band + kEpsilon) {
        const double fitting = band - frame() - headingHeight;
        font.size *= fitting / rowHeight;
        rowHeight = fitting;
    }
    size_t first = 0;
    // A part always starts where the chart has just moved on to; a chart that starts at
    // a column's top is apart from its table as well, and gets the heading too.
    bool movedOn = atColumnTop();
    while (first < chart.rows.size()) {
        const size_t left = chart.rows.size() - first;
        const double heading = movedOn ? headingHeight : 0;
        const double room = bottomLimit() - CurrentY - heading - frame() + kEpsilon;
        const auto fitting = static_cast<size_t>(std::max(0.0, room / rowHeight));
        if (!movedOn && !atColumnTop() && fitting < std::min(left, kRowsKeptTogether)) {
            nextColumn();
            movedOn = true;
            continue;
        }
        if (heading > 0) {
            add(TextItem{QRectF(columnLeft(m_column), CurrentY, columnWidth(), heading),
                         headingLines, headingFont, HAlign::Left,
                         m_measurer->lineHeight(headingFont)});
            CurrentY += heading;
        }
        const size_t count = std::clamp<size_t>(fitting, 1, left);
        const double height = frame() + count * rowHeight;
        const QRectF area(columnLeft(m_column), CurrentY, columnWidth(), height);
        for (DisplayItem& item :
             layBarChart(chart, *m_measurer, font, area, rowHeight, first, count))
            add(std::move(item));
        CurrentY += height;
        first += count;
        movedOn = first < chart.rows.size();
        if (movedOn)
            nextColumn();
    }
    CurrentX = columnLeft(m_column);
}

QStringList pageTexts(const Page& page) {
    QStringList texts;
    for (const DisplayItem& item : page.items) {
        if (const auto* text = std::get_if<TextItem>(&item))
            texts << text->lines.join(QLatin1Char('\n'));
    }
    return texts;
}

} // namespace zpx
