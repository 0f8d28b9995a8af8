#pragma once

#include "output/document/line_grid.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace zpx {

// An Office Open XML workbook (.xlsx) holding the grid as the .xls export lays it out:
// one worksheet REPORT, the column names F0 … F(n-1), then the grid rows, cells
// trimmed as QuotStr trims them. A cell the report gave as a figure is stored as that
// number, with a format that shows it as printed (amounts "#,##0", shares and growth
// rates as per cent), so that it can be summed; every other cell stays text, however
// much it looks like a number (an item code "007", a store "1001").
// nullopt, with the reason in `error`, when the library fails.
std::optional<QByteArray> newXlsxWorkbook(const LineGrid& grid, QString* error);

} // namespace zpx
