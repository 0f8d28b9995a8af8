#pragma once

#include "output/document/line_grid.h"

#include <QByteArray>

namespace zpx {

// The workbook stream (BIFF8) of a new workbook holding the grid: one worksheet
// REPORT, a first row naming the columns F0 … F(n-1), then one sheet row per grid row
// with every cell as text. The grid must fit the format's limits (checked by the caller).
QByteArray newWorkbookStream(const LineGrid& grid);

// The names of the new workbook's columns: F0, F1, …
QStringList workbookColumnNames(int columns);

} // namespace zpx
