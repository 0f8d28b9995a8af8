#pragma once

#include "output/page/bar_chart.h"
#include "output/page/surface_observer.h"
#include "output/page/table_format.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

// What a report printed, kept as structure for the HTML page: the captions, the
// tables with their column alignment, title rows and totals rows, and the sections a
// report marks (a kitchen type, a category, a store). It is recorded from the page
// surface's calls as the report makes them, beside the laid-out pages.
namespace zpx {

// Where a group of a report begins; written as a heading with an anchor and listed
// in the table of contents. Level 1 groups may hold level 2 groups (a store's
// categories).
struct HtmlSection {
    QString title;
    int level = 1;
};

struct HtmlParagraph {
    QString text;
    bool bold = false;
    bool caption = false; // printed larger than the body text
    HAlign align = HAlign::Left;
};

struct HtmlRow {
    QStringList cells; // exactly one per column
    std::optional<QColor> shade;
    bool totals = false; // a totals or subtotals row
};

struct HtmlTable {
    QString format; // as the report gave it: a following row with the same format continues
    std::vector<TableColumn> columns;
    std::vector<HtmlRow> header; // the column titles, repeated on every printed page
    std::vector<HtmlRow> body;
};

// One alternative per kind of block; a bar chart is written as inline SVG.
using HtmlBlock = std::variant<HtmlSection, HtmlParagraph, HtmlTable, BarChart>;

// Records a document from the surface's calls. Reports add one row per AddTable call
// with the column titles as its header; consecutive calls with the same format and
// titles become one table, and a title row printed as a body row just before becomes
// its header.
class HtmlDocument final : public SurfaceObserver {
public:
    // Marks the start of a group. A paragraph right after it that repeats its title
    // (the printed caption) becomes the heading instead of a second line.
    void section(const QString& title, int level = 1);

    const std::vector<HtmlBlock>& blocks() const { return m_blocks; }
    int sectionCount() const;
    // When the document was started: the HTML page's print time.
    const QDateTime& started() const { return m_started; }
    // The font of the document's first table (of its first paragraph when it has none).
    const QString& fontName() const { return m_fontName; }

    void documentStarted(const PageSurface& surface) override;
    void paragraph(const PageSurface& surface, const QString& text) override;
    void table(const PageSurface& surface, const QString& format, const QString& header,
               const QString& body, std::optional<int> headerShade,
               std::optional<int> bodyShade) override;
    void barChart(const PageSurface& surface, const BarChart& chart) override;

private:
    HtmlTable* continuedTable(const QString& format, const std::vector<QStringList>& header);

    std::vector<HtmlBlock> m_blocks;
    bool m_tableOpen = false;         // nothing came between the last table and the next call
    std::optional<QString> m_caption; // the pending section's title, until printed
    QDateTime m_started;
    QString m_fontName;
    bool m_fontFromTable = false;
};

// A row that closes a group: a cell reading 合計, 小計 or 總計, or a first cell
// "類別: name" (the item statistics' category subtotal).
bool isTotalsRow(const QStringList& cells);

} // namespace zpx
