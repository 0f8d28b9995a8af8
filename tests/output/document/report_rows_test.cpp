#include "output/document/line_grid.h"
#include "output/document/report_rows.h"

#include <gtest/gtest.h>

namespace zpx {
namespace {

// Each kind of cell prints as the reports have always printed it and keeps what it
// holds: the figure, or a share's per cent as printed.
TEST(ReportCells, PrintTheirTextAndKeepTheirKindAndFigure) {
    const struct {
        Cell cell;
        CellKind kind;
        const char* text;
        double value;
    } cases[] = {
        {Cell::ofText(QStringLiteral("牛肉麵")), CellKind::Text, "牛肉麵", 0},
        {Cell::ofText(QString()), CellKind::Empty, "", 0},
        {Cell::integer(12), CellKind::Integer, "12", 12},
        {Cell::number(2.5), CellKind::Number, "2.5", 2.5},
        {Cell::amount(1234567.5), CellKind::Amount, "1,234,568", 1234567.5},
        {Cell::amount(-2.675, QStringLiteral("#,##0.00")), CellKind::Amount, "-2.68", -2.675},
        {Cell::share(1, 3), CellKind::Rate, "33.33%", 33.33},
        {Cell::share(5, 0), CellKind::Rate, "0%", 0},
        {Cell::growth(16, 13), CellKind::Rate, "23.08%", 23.08},
        {Cell::growth(-3, -6), CellKind::Rate, "50%", 50},
        {Cell::growth(5, 0), CellKind::Text, "—", 0},
        {Cell::stored(QStringLiteral("120.50")), CellKind::Number, "120.50", 120.5},
        {Cell::stored(QStringLiteral("NA")), CellKind::Text, "NA", 0},
        {Cell::date(QStringLiteral("2024/03/01")), CellKind::Date, "2024/03/01", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.cell.kind, c.kind) << c.text;
        EXPECT_EQ(c.cell.text, QString::fromUtf8(c.text));
        EXPECT_DOUBLE_EQ(c.cell.value, c.value) << c.text;
        EXPECT_EQ(isFigure(c.cell.kind), c.kind >= CellKind::Integer && c.kind <= CellKind::Rate)
            << c.text;
    }
}

// The page gets a table line with each cell protected from the separators and each
// spanned cell once; the grid the texts, a spanned cell followed by the cells it covers.
TEST(ReportRows, PrintAsATableLineAndAsGridCells) {
    TableRow sources{RowKind::Title,
                     {Cell::empty(), Cell::ofText(QStringLiteral("店賣")),
                      Cell::ofText(QStringLiteral("訂單"))}};
    sources.cells[1].span = 2;
    sources.cells[2].span = 2;
    EXPECT_TRUE(sources.hasSpans());
    EXPECT_EQ(sources.tableLine(), QStringLiteral("|店賣|訂單;"));
    EXPECT_EQ(sources.gridCells(), (QStringList{"", "店賣", "", "訂單", ""}));

    const TableRow named = textRow({QStringLiteral("A|B#1;"), QStringLiteral("2")});
    EXPECT_FALSE(named.hasSpans());
    EXPECT_EQ(named.tableLine().count(u'|'), 1); // the name's separators are protected
    EXPECT_EQ(named.gridCells(), (QStringList{"A|B#1;", "2"}));
    EXPECT_TRUE((TableRow{RowKind::Subtotal, {}}.closesGroup()));
    EXPECT_TRUE((TableRow{RowKind::Total, {}}.closesGroup()));
    EXPECT_FALSE((TableRow{RowKind::Body, {}}.closesGroup()));
}

// The grid keeps what each cell of a row holds beside its text, cut and padded with
// the row; a line of text is text throughout.
TEST(LineGridRows, KeepWhatEachCellHolds) {
    LineGrid grid;
    grid.setCols(4);
    grid.addItem(QStringLiteral("銷售排行表"));
    TableRow row{RowKind::Total, {Cell::ofText(QStringLiteral("合計")), Cell::amount(2250)}};
    row.cells[0].span = 2;
    row.add(Cell::share(1, 4));
    grid.addRow(row);

    EXPECT_EQ(grid.row(1), (QStringList{"合計", "", "2,250", "25%"}));
    EXPECT_EQ(grid.rowKind(1), RowKind::Total);
    EXPECT_EQ(grid.figure(1, 0).kind, CellKind::Text);
    EXPECT_EQ(grid.figure(1, 1).kind, CellKind::Empty);
    EXPECT_EQ(grid.figure(1, 2).kind, CellKind::Amount);
    EXPECT_EQ(grid.figure(1, 2).value, 2250);
    EXPECT_EQ(grid.figure(1, 2).format, QStringLiteral("#,##0"));
    EXPECT_EQ(grid.figure(1, 3).value, 25);
    EXPECT_EQ(grid.figure(0, 0).kind, CellKind::Text);
    EXPECT_EQ(grid.figure(0, 1).kind, CellKind::Empty);

    grid.setCols(5);
    EXPECT_EQ(grid.figure(1, 4).kind, CellKind::Empty);
    grid.setCols(3);
    EXPECT_EQ(grid.row(1).size(), 3);
    EXPECT_EQ(grid.figure(1, 2).kind, CellKind::Amount);
    grid.clear();
    EXPECT_EQ(grid.Rows(), 0);
}

} // namespace
} // namespace zpx
