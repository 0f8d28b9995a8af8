#pragma once

#include "output/page/line_grid.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace zpx {

// An Office Open XML workbook (.xlsx) holding the grid as the .xls export lays it out:
// one worksheet REPORT, the column names F0 … F(n-1), then the grid rows, cells
// trimmed as QuotStr trims them. A cell whose text is a number as the reports write
// numbers ("2,250", "15", "-3.5") is stored as that number with the matching format
// ("#,##0", "0", "0.0"), so that it can be summed; every other cell stays text.
// nullopt, with the reason in `error`, when the library fails.
std::optional<QByteArray> newXlsxWorkbook(const LineGrid& grid, QString* error);

} // namespace zpx
