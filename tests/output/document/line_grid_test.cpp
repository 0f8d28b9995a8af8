/*
 * Tests how the preview splits lines into grid rows and how LineGrid keeps its cells. AddFGLine
 * reads vsp.TableSep at each call, splits at its first character and drops one trailing row
 * separator. It then pads or cuts the row to the column count set by ResetPage, which also
 * restores each preview kind's page defaults.
 */
#include "base/failure.h"
#include "fixed_measurer.h"
#include "output/document/line_grid.h"
#include "output/recording_preview.h"

#include <gtest/gtest.h>

namespace zpx {
namespace {

// firstCells lists only the leading cells checked; the rest of the five-column row must be empty.
struct LineCase {
    const char* tableSep;
    const char* line;
    QStringList firstCells; // the new row's leading cells
};

TEST(AddFGLine, SplitsAtTheCurrentColumnSeparatorAndDropsOneRowSeparator) {
    // Only the current column separator splits: a bar under "#;" stays in the cell, only the last
    // of two ';' is dropped, an empty line still adds a row, and a line without ';' is split the
    // same way.
    const LineCase cases[] = {
        {"|;", "a|b|c;", {"a", "b", "c", ""}},
        {"#;", "a|b|c;", {"a|b|c", ""}},
        {"#;", "1#牛肉麵#120;;", {"1", "牛肉麵", "120;", ""}},
        {"#;", "", {"", ""}},
        {"|;", "a||c", {"a", "", "c"}},
    };
    for (const LineCase& c : cases) {
        RecordingPreview preview(PreviewKind::Print, test::fixedMeasurer());
        preview.ResetPage(5);
        preview.vsp.TableSep = QString::fromUtf8(c.tableSep);
        preview.AddFGLine(QString::fromUtf8(c.line));
        ASSERT_EQ(preview.fgList.Rows(), 1) << c.line;
        const QStringList row = preview.fgList.row(0);
        EXPECT_EQ(row.size(), 5) << c.line;
        EXPECT_EQ(row.mid(0, c.firstCells.size()), c.firstCells) << c.line;
    }
}

// The empty cell after the last bar would be a third column, so it is dropped.
TEST(AddFGLine, CellsBeyondTheColumnCountAreDropped) {
    RecordingPreview preview(PreviewKind::VSPBlank, test::fixedMeasurer());
    preview.ResetPage(2);
    preview.AddFGLine(QStringLiteral("品名|數量|"));
    EXPECT_EQ(preview.fgList.row(0), (QStringList{"品名", "數量"}));
}

TEST(ResetPage, ColumnCountDecidesGridWidthAndExportButtons) {
    RecordingPreview preview(PreviewKind::Print, test::fixedMeasurer());
    preview.ResetPage(10);
    preview.AddFGLine(QStringLiteral("x"));
    EXPECT_EQ(preview.fgList.Cols(), 10);
    EXPECT_TRUE(preview.exportButtonsVisible());

    // These values differ from the defaults, so the test shows that the reset below restores
    // TableSep, the font and the margins.
    preview.vsp.TableSep = QStringLiteral("|;");
    preview.vsp.FontBold = true;
    // With no column count the grid gets 100 columns, loses its rows and hides the export buttons.
    preview.ResetPage();
    EXPECT_EQ(preview.fgList.Cols(), 100);
    EXPECT_EQ(preview.fgList.Rows(), 0);
    EXPECT_FALSE(preview.exportButtonsVisible());
    EXPECT_EQ(preview.vsp.TableSep, QStringLiteral("#;"));
    EXPECT_EQ(preview.vsp.FontName, QStringLiteral("標楷體"));
    EXPECT_FALSE(preview.vsp.FontBold);
    EXPECT_EQ(preview.vsp.TextAlign, 6);
    EXPECT_EQ(preview.vsp.MarginTop, 1200);
    EXPECT_EQ(preview.vsp.MarginBottom, 1000);
}

TEST(ResetPage, ItemPreviewUsesBarSeparatorAndItsOwnFont) {
    RecordingPreview preview(PreviewKind::VSPBlank, test::fixedMeasurer());
    preview.ResetPage(3);
    EXPECT_EQ(preview.vsp.TableSep, QStringLiteral("|;"));
    EXPECT_EQ(preview.vsp.FontName, QStringLiteral("細明體"));
    // a line added before the report switches to "#;" is split at "|"
    preview.AddFGLine(QStringLiteral("品名|門市A|門市B;"));
    preview.vsp.TableSep = QStringLiteral("#;");
    preview.AddFGLine(QStringLiteral("牛肉麵#3#4;"));
    EXPECT_EQ(preview.fgList.row(0), (QStringList{"品名", "門市A", "門市B"}));
    EXPECT_EQ(preview.fgList.row(1), (QStringList{"牛肉麵", "3", "4"}));
}

// A row keeps every cell exactly, whatever it holds: any character (also the
// separators, NUL and U+FFFF), any length, and empty cells; the column count cuts and
// pads rows already added.
TEST(LineGridRows, KeepEveryCellAsGivenThroughCutAndPad) {
    // Longer than 65535 characters.
    const QString longCell(70000, u'長');
    const QString oddCell = QStringLiteral("a|b;") + QChar(0) + QChar(0xFFFF) + QChar(0xFFFF);
    const QStringList cells{QString(), longCell, oddCell, QStringLiteral("末")};
    LineGrid grid;
    grid.setCols(5);
    grid.addCells(cells);
    grid.addRow(textRow({QStringLiteral("x")}));
    EXPECT_EQ(grid.row(0), cells + QStringList{QString()});
    EXPECT_EQ(grid.cell(0, 1), longCell);
    EXPECT_EQ(grid.cell(0, 2), oddCell);
    EXPECT_EQ(grid.cell(0, 3), QStringLiteral("末"));
    EXPECT_EQ(grid.row(1), (QStringList{QStringLiteral("x"), {}, {}, {}, {}}));
    grid.setCols(3);
    EXPECT_EQ(grid.rows(),
              (std::vector<QStringList>{cells.first(3), {QStringLiteral("x"), {}, {}}}));
    // Widening after a cut pads with empty cells; the cut cell 末 does not come back.
    grid.setCols(4);
    EXPECT_EQ(grid.row(0), cells.first(3) + QStringList{QString()});
    // A column or row past the grid's end throws Failure.
    EXPECT_THROW(grid.cell(0, 4), Failure);
    EXPECT_THROW(grid.row(2), Failure);
}

} // namespace
} // namespace zpx
