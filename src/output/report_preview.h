#pragma once

#include "output/document/line_grid.h"
#include "output/html/html_document.h"
#include "output/page/item_rows.h"
#include "output/page/page_surface.h"

#include <QDateTime>
#include <QImage>
#include <QSizeF>
#include <QString>
#include <memory>
#include <optional>

namespace zpx {

// Which of the two preview forms: `frmPrint` decorates every page on EndDoc (company
// name, title, print time, program number, page i/n, logo); `frmVSPBlank` prints only
// what the report printed.
enum class PreviewKind { Print, VSPBlank };

// How a table row is printed: shades in blue-green-red, as the surface takes them.
struct RowLook {
    std::optional<int> titlesShade;
    std::optional<int> rowShade;
    bool titlesOnEveryPage = false;
};

// What a report drives: the preview form without its window. Reports fill `vsp` and
// `fgList` through this class and end with Show; the desktop window, the batch
// command's file writer and the tests' recording double implement Show.
//
//   preview.ResetPage(5);
//   preview.fvHeader = title;  preview.AddFGLine(title);  preview.fvProgID = "ZPX0417(A)";
//   preview.vsp.StartDoc();  ...  preview.vsp.EndDoc();
//   preview.Show(1);
class ReportPreview {
public:
    explicit ReportPreview(PreviewKind kind,
                           std::shared_ptr<const TextMeasurer> measurer = fontMeasurer());
    virtual ~ReportPreview() = default;
    ReportPreview(const ReportPreview&) = delete;
    ReportPreview& operator=(const ReportPreview&) = delete;

    QString fvHeader; // report title: page title line and default export name
    QString fvProgID; // printed after "程式編號:" in the footer
    PageSurface vsp;
    LineGrid fgList;
    // The document as the report wrote it, for the HTML page.
    HtmlDocument htmlDocument;
    // Whether what the report writes is recorded for the HTML page: on from the start,
    // as 存檔HTML may ask for it once the preview shows. A batch run that writes no HTML
    // turns it off, so a long report does not hold its tables twice.
    void recordForHtml(bool on) { m_recordsHtml = on; }

    // What a report writes. Each call goes to the page surface, the line grid and the
    // HTML document, so the three cannot disagree.
    //
    // A paragraph in the surface's current style; in the grid one cell without the
    // break marks, unless `inGrid` is No (a line only the printed page has).
    enum class InGrid { Yes, No };
    void paragraph(const QString& text, InGrid inGrid = InGrid::Yes);
    // A row of a table laid out by `format`. `titles` (a title row's line) reappear
    // above the row where it starts a page or column when `titlesOnEveryPage`. A row
    // whose cells span columns is printed centred, each cell over its columns.
    void tableRow(const QString& format, const QString& titles, const TableRow& row,
                  const RowLook& look = {});
    // Marks where a group of the report begins (a kitchen type, a category, a store).
    void section(const QString& title, int level = 1);
    // A bar chart below the last table; the grid keeps no trace of it.
    void chart(const BarChart& chart);

    // Resets the surface defaults and empties the line grid. With a column count the
    // grid gets that many columns and the export buttons show; without, 100 columns
    // and the buttons are hidden.
    void ResetPage(std::optional<int> pvFGCols = std::nullopt);
    // Appends one line to the grid, split at the current TableSep column separator;
    // one trailing row separator is dropped.
    void AddFGLine(const QString& pvLine);
    // Show(1) is modal: it returns when the user leaves the preview. Show() returns
    // at once.
    virtual void Show(int modal = 0) = 0;

    // The ranked item rows of the document, which a preview can open an item from;
    // emptied by ResetPage.
    ItemRows itemRows;

    PreviewKind kind() const { return m_kind; }
    bool exportButtonsVisible() const { return m_exportButtonsVisible; }
    // fvHeader, else the program name followed by "報表輸出".
    QString defaultExportName() const;
    // imgLogo: the picture the decoration draws and its size in twips.
    const QImage& logoPicture() const { return m_logo; }
    QSizeF logoSize() const { return m_logoSize; }

    // Prefix of the error-log names of this form's procedures.
    QString formName() const;

protected:
    // The window shows or hides its export buttons here.
    virtual void exportButtonsChanged(bool /*visible*/) {}

private:
    void load();
    void loadLogo();
    void applySurfaceDefaults();
    void decoratePages();

    QChar columnSeparator() const;
    QChar rowSeparator() const;

    PreviewKind m_kind;
    bool m_recordsHtml = true;
    bool m_exportButtonsVisible = false;
    QImage m_logo;
    QSizeF m_logoSize;
};

// The 32 × 32 picture the logo holder starts with.
QImage builtInLogo();

// "列印時間: " and the Taiwan locale's date and time, as the page header prints it.
QString printedLine(const QDateTime& when);

} // namespace zpx
