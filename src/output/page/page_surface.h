#pragma once

#include "output/page/bar_chart.h"
#include "output/page/cell_fit.h"
#include "output/page/packed_page.h"
#include "output/page/surface_types.h"
#include "output/page/table_fit.h"
#include "output/page/table_format.h"
#include "output/page/text_measure.h"

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace zpx {

// The alignment codes reports give TextAlign: three rows (top, baseline, bottom) of
// three placements (left, centred, right). The surface places text by the column
// alone, so a code and the one three above or below it print alike.
namespace TextAlignCode {
inline constexpr int LeftTop = 0;
inline constexpr int CentreTop = 1;
inline constexpr int RightTop = 2;
inline constexpr int LeftBottom = 6;
inline constexpr int CentreBottom = 7;
inline constexpr int RightBottom = 8;
} // namespace TextAlignCode

// The page surface `vsp`: a report sets its properties and calls its operations, and
// the surface lays the document out into pages of display items (twips, A4 paper).
// No widget is involved; the preview, the printer and PDF files paint the pages.
//
// The properties are plain members, named and used as the reports name them
// (`vsp.FontSize = 12; vsp.Paragraph(text);`).
class PageSurface {
public:
    explicit PageSurface(std::shared_ptr<const TextMeasurer> measurer = fontMeasurer());

    // --- properties -------------------------------------------------------------
    int Orientation = 0; // 0 portrait, 1 landscape; read by StartDoc
    double MarginLeft = 1440;
    double MarginRight = 1440;
    double MarginTop = 1440;
    double MarginBottom = 1440;
    QString FontName = QStringLiteral("細明體");
    double FontSize = 10;
    bool FontBold = false;
    int TextAlign = 0; // a TextAlignCode: horizontal placement = code mod 3
    int Columns = 1;   // newspaper columns per page
    double CurrentX = 0;
    double CurrentY = 0;
    QString TableSep = QStringLiteral("|;"); // column separator, row separator
    int TableBorder = 7;                     // 0 no lines; any other style: box and inner lines
    // view state of the preview
    int PreviewPage = 1;
    double Zoom = 80;
    int ZoomMode = 3; // 0 shows the page at Zoom per cent; 3 fits the whole page

    // Paper size of the document being built (of the next one before StartDoc).
    double PageWidth() const;
    double PageHeight() const;
    int PageCount() const { return static_cast<int>(m_pages.size()); }

    // --- operations -------------------------------------------------------------
    void StartDoc();
    void Paragraph(const QString& text);
    void Text(const QString& text);
    // Shades are colours in blue-green-red byte order (65535 is yellow). A table wider
    // than its column is scaled down, and past the readable font size its columns
    // continue on the following pages, each with the label columns and the header; the
    // rows stand at the same height on every one of those pages, so the reports that add
    // a table one row at a time keep the pages in step.
    void AddTable(const QString& format, const QString& header, const QString& body,
                  std::optional<int> headerShade = std::nullopt,
                  std::optional<int> bodyShade = std::nullopt, bool headerOnEveryPage = false);
    // The same with the body's rows given as cells, as a report's typed rows hold them.
    void addTableRows(const QString& format, const QString& header,
                      const std::vector<QStringList>& bodyRows, std::optional<int> headerShade,
                      std::optional<int> bodyShade, bool headerOnEveryPage);
    // A bar chart below the current position in the report font, never split across
    // pages: it moves to the next column or page where it does not fit, and one taller
    // than a whole page is drawn smaller to fit one.
    void AddBarChart(const BarChart& chart);
    void NewPage();
    void EndDoc();
    void StartOverlay(int page); // 1-based; throws zpx::Failure for a page that does not exist
    void EndOverlay();
    void DrawPicture(const QImage& picture, double x1, double y1, double x2, double y2);

    // Called by EndDoc (the end-of-document event).
    void setEndDocHandler(std::function<void()> handler) { m_onEndDoc = std::move(handler); }

    // What AddTable and Paragraph would take, for keeping a heading with what follows
    // it: one row of `row` in a table of `format` (an empty text measures a row of one
    // line), and `text` in the current font and column.
    double tableRowHeight(const QString& format, const QString& row) const;
    double paragraphHeight(const QString& text) const;
    // Goes on at the top of the next column or page where less than `height` is left
    // below the current position; at a column's top, or for more than a whole column,
    // there is nothing to gain by moving.
    void keepRoom(double height);

    // Where the last body row of the last AddTable was drawn: a page (1-based) and the
    // row's area for each slice of a table wider than the page; empty when that call
    // drew no body row.
    struct RowArea {
        int page = 0;
        QRectF area;
    };
    const std::vector<RowArea>& lastBodyRow() const { return m_lastBodyRow; }
    // A page as laid out (1-based). Pages the layout has left behind are held packed
    // and unpacked for each call, so a caller keeps the page it paints, not a reference.
    Page page(int number) const;
    QSizeF paperOf(int number) const; // the paper of page(number), without unpacking it
    bool inDocument() const { return m_inDocument; }
    const TextMeasurer& measurer() const { return *m_measurer; }

    // Geometry of the newspaper columns of the current document.
    double columnWidth() const;
    double columnLeft(int column) const;
    int currentColumn() const { return m_column; }

    static QColor shadeColor(int bgr);

private:
    struct PlacedRow {
        QStringList cells;
        std::vector<CellText> texts; // lines, font and insets per cell
        double height = 0;
    };

    // A table's columns and font as AddTable draws them: scaled down to the column
    // where it is wider (and past the readable size split into slices).
    struct ScaledTable {
        std::vector<TableColumn> columns;
        TableFit fit;
        FontSpec font;
    };
    ScaledTable scaledTable(const QString& format) const;
    QChar columnSeparator() const;
    QChar rowSeparator() const;

    FontSpec currentFont() const;
    HAlign currentAlign() const;
    double bottomLimit() const { return PageHeight() - MarginBottom; }
    bool atColumnTop() const;
    void ensureDocument();
    void nextColumn();
    // The page to draw on, unpacked when it was packed; pages behind the flow are
    // packed again by packBehindFlow.
    const std::variant<Page, PackedPage>& heldPage(int number) const; // 1-based, checked
    Page& openPage(size_t index);
    void packBehindFlow();
    void packPage(size_t index);
    size_t targetIndex() const;
    Page& targetPage();
    void add(DisplayItem item);
    size_t sliceIndex(size_t slice) const;
    Page& sliceTargetPage(size_t slice);
    PlacedRow measureRow(const QStringList& cells, const std::vector<TableColumn>& columns,
                         const FontSpec& font) const;
    void cutRowTo(PlacedRow& row, double room, const std::vector<TableColumn>& columns,
                  const FontSpec& font) const;
    // Draws the cells of `slice` (column indices) of a row measured with every column.
    void drawRow(Page& page, double top, const PlacedRow& row,
                 const std::vector<TableColumn>& columns, const std::vector<int>& slice,
                 double left, const FontSpec& font, std::optional<int> shade) const;

    std::shared_ptr<const TextMeasurer> m_measurer;
    // Open while the layout may still draw on them; packed once the flow has moved on.
    std::vector<std::variant<Page, PackedPage>> m_pages;
    size_t m_packedBefore = 0; // every page before this index is packed
    // The page the document flows on (0-based). The pages after it are the continuation
    // pages of the wide tables on it; a new page goes after them.
    size_t m_flowPage = 0;
    QSizeF m_paper;
    int m_column = 0;
    bool m_inDocument = false;
    std::optional<int> m_overlayPage; // 0-based
    std::function<void()> m_onEndDoc;
    std::vector<RowArea> m_lastBodyRow;
};

} // namespace zpx
