#pragma once

#include "output/document/line_grid.h"

#include <QByteArray>

namespace zpx {

// Appending the grid to the worksheet REPORT of a template workbook stream (BIFF8):
// the rows go under the sheet's last used row, without a header row, every cell as
// text. Everything else of the workbook (other sheets, formats, drawings, names) is
// kept byte for byte; only the shared string table, the sheet's size record and the
// stream positions that moved are rewritten.
struct TemplateAppend {
    enum class Problem { None, Damaged, Encrypted, NoReportSheet, TooManyRows };
    Problem problem = Problem::None;
    QByteArray stream;
    int firstRow = 0; // sheet row (from 0) of the first grid row
};

TemplateAppend appendToTemplateStream(const QByteArray& templateStream, const LineGrid& grid);

} // namespace zpx
