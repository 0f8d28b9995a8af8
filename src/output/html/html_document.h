#pragma once

#include "output/document/report_rows.h"
#include "output/page/bar_chart.h"
#include "output/page/table_format.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

// What a report wrote, kept as structure for the HTML page: the captions, the tables
// with their column alignment, title rows and totals rows, and the sections a report
// marks (a kitchen type, a category, a store). The report preview records it from the
// report's own calls, beside the laid-out pages and the line grid.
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
    QStringList cells; // one per column, or per span
    QList<int> spans;  // the columns each cell covers; empty when each covers one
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

// The document being recorded. Rows of a table come one call at a time: a title row
// starts a table (or adds a line to the titles of one with no body rows yet); a body
// row continues the table just written when it has the same format and titles, and
// otherwise starts one headed by its titles.
class HtmlDocument {
public:
    // Empties the document; the time is the HTML page's print time.
    void start();
    // Marks the start of a group. A paragraph right after it that repeats its title
    // (the printed caption) becomes the heading instead of a second line.
    void section(const QString& title, int level = 1);
    // `fontName` is the surface's font when the report wrote the block.
    void paragraph(const HtmlParagraph& paragraph, const QString& fontName);
    // A table's layout as the report gave it: its format and separators.
    struct TableLayout {
        QString format;
        QChar columnSep;
        QChar rowSep;
    };
    // `titles` are the column titles of a body row (none: a table without titles).
    void row(const TableLayout& layout, const QStringList& titles, const TableRow& row,
             std::optional<QColor> shade, const QString& fontName);
    void chart(const BarChart& chart);

    const std::vector<HtmlBlock>& blocks() const { return m_blocks; }
    int sectionCount() const;
    // When the document was started: the HTML page's print time.
    const QDateTime& started() const { return m_started; }
    // The font of the document's first table (of its first paragraph when it has none).
    const QString& fontName() const { return m_fontName; }

private:
    HtmlTable* openTable(const QString& format);
    HtmlTable& newTable(const TableLayout& layout);

    std::vector<HtmlBlock> m_blocks;
    bool m_tableOpen = false;         // nothing came between the last table and the next call
    std::optional<QString> m_caption; // the pending section's title, until printed
    QDateTime m_started = QDateTime::currentDateTime();
    QString m_fontName;
    bool m_fontFromTable = false;
};

} // namespace zpx
