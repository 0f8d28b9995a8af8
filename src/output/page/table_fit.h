#pragma once

#include "output/page/table_format.h"

#include <vector>

// How a table meets the width it is given: as it is when it fits; else scaled down
// as a whole (column widths and font together) to fit, but not below a readable font
// size; past that, its columns are split into slices, each slice a page across, with
// the leading label columns repeated in every slice. No page is involved: the page
// surface draws the slices side by side on following pages.
namespace zpx {

// The smallest font size, in points, a table is scaled down to before its columns
// continue on following pages: 7 pt still reads well on paper for figures and CJK
// item names, where a smaller size blurs the strokes of the names.
inline constexpr double kReadableTableFontSize = 7.0;

struct TableFit {
    double scale = 1.0; // of the font size and of every column width
    // Column indices of each slice, in order: the label columns, then its own columns.
    // A table that is not split has one slice holding every column.
    std::vector<std::vector<int>> slices;

    bool isSplit() const { return slices.size() > 1; }
};

// The leading columns that name a row (before the first right-aligned column), which
// every slice repeats: at least the first column, never every column.
int labelColumnCount(const std::vector<TableColumn>& columns);

// `fontSize` is the table's font in points, `available` the width it may take (twips).
// A split table takes the largest scale that still needs no more slices than the
// readable floor needs, so its font is as large as that page count allows.
TableFit fitTable(const std::vector<TableColumn>& columns, double fontSize, double available);

} // namespace zpx
