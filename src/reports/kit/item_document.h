#pragma once

#include <QString>
#include <memory>

namespace zpx {

class PageSurface;
class ReportHost;
class ReportPreview;

// A document of the item reports on a fresh frmVSPBlank of its own. The run owns
// the preview until show() hands it to the host, so a run that ends on a failure
// drops it unseen. Lines printed here also go into the preview's line grid, in the
// same call, so the pages and the exported lines stay in step.
class ItemDocument {
public:
    // A fresh preview with ResetPage(gridColumns); "#;" separators after StartDoc.
    ItemDocument(ReportHost& host, int gridColumns);
    ~ItemDocument();
    ItemDocument(const ItemDocument&) = delete;
    ItemDocument& operator=(const ItemDocument&) = delete;

    ReportPreview& preview();
    PageSurface& surface();

    // Margins and orientation go before the document starts.
    void start();
    // Starts the document in two columns with `sideMargin` twips left and right,
    // under the bold store and period lines, and sets the body's style.
    void startInTwoColumns(int sideMargin, const QString& storeLine, const QString& periodLine);
    void style(double fontSize, bool bold, int textAlign);
    // A paragraph, added to the grid as well.
    void line(const QString& text);
    // Starts a group of the HTML page (a category).
    void section(const QString& title);
    // A table row, added to the grid as well; `header` reappears above it where it
    // starts a page or column when `headerOnEveryPage` holds.
    void row(const QString& format, const QString& header, const QString& body,
             bool headerOnEveryPage);

    // EndDoc and hands the preview to the host: modal (Show 1) or modeless.
    void show(int modal);

private:
    ReportHost& m_host;
    ReportPreview& m_preview;
};

// "店名: " with the store list's apostrophes removed, or "(所有分店)" when it is empty.
QString storeNameLine(const QString& storeList);
// "期間: " + begin + "-" + end.
QString periodLine(const QString& begin, const QString& end);

} // namespace zpx
