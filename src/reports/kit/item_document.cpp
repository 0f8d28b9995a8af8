/*
 * Builds the documents of the item reports: each one takes a fresh preview from the host, and
 * every paragraph and table row goes to the page surface and to the preview's line grid in the
 * same call. A caller sets margins and orientation on surface(), then calls start() or
 * startInTwoColumns(), then style(), line(), section() and row() in print order, and finally
 * show(), which ends the document and hands the preview to the host. storeNameLine and periodLine
 * build the caption lines.
 */
#include "reports/kit/item_document.h"

#include "base/sql_literals.h"
#include "output/report_preview.h"
#include "output/page/table_format.h"
#include "reports/kit/report_host.h"

namespace zpx {

ItemDocument::ItemDocument(ReportHost& host, int gridColumns)
    : m_host(host)
    , m_preview(host.freshItemPreview()) {
    m_preview.ResetPage(gridColumns);
}

ItemDocument::~ItemDocument() = default;

ReportPreview& ItemDocument::preview() {
    return m_preview;
}

PageSurface& ItemDocument::surface() {
    return m_preview.vsp;
}

void ItemDocument::start() {
    surface().StartDoc();
    // Set after StartDoc, and matching the '#' and ';' that the format strings and rows use to
    // separate cells and rows.
    surface().TableSep = QStringLiteral("#;");
}

void ItemDocument::startInTwoColumns(int sideMargin, const QString& storeLine,
                                     const QString& periodLine) {
    PageSurface& vsp = surface();
    vsp.MarginLeft = sideMargin;
    vsp.MarginRight = sideMargin;
    start();
    vsp.Columns = 2;
    style(11, true, TextAlignCode::LeftTop);
    line(storeLine);
    line(periodLine);
    // Passing vsp.TextAlign keeps the LeftTop alignment set three lines up, so the body starts
    // left-top aligned in a 10-point regular font.
    style(10, false, vsp.TextAlign);
}

void ItemDocument::style(double fontSize, bool bold, int textAlign) {
    surface().FontSize = fontSize;
    surface().FontBold = bold;
    surface().TextAlign = textAlign;
}

void ItemDocument::line(const QString& text) {
    surface().Paragraph(text);
    m_preview.AddFGLine(protectedCell(text)); // a caption is one cell of the grid
}

void ItemDocument::section(const QString& title) {
    m_preview.htmlDocument.section(title);
}

void ItemDocument::row(const QString& format, const QString& header, const QString& body,
                       bool headerOnEveryPage) {
    surface().AddTable(format, header, body, std::nullopt, std::nullopt, headerOnEveryPage);
    // Only the body goes into the grid; the header is printed above page and column starts but
    // never exported.
    m_preview.AddFGLine(body);
}

void ItemDocument::show(int modal) {
    // Ends the pages before the host gets the preview, so it is handed over finished.
    surface().EndDoc();
    m_host.showItemPreview(m_preview, modal);
}

QString storeNameLine(const QString& storeList) {
    return QStringLiteral("店名: ") +
           (storeList.isEmpty() ? QStringLiteral("(所有分店)") : shownWithoutQuotes(storeList));
}

QString periodLine(const QString& begin, const QString& end) {
    return QStringLiteral("期間: ") + begin + u'-' + end;
}

} // namespace zpx
