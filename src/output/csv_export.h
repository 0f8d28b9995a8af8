#pragma once

#include "base/text_encoding.h"
#include "output/document/line_grid.h"

#include <QString>

// The comma-separated export of the line grid.
namespace zpx {

// RFC 4180: a cell holding "," '"' CR or LF is enclosed in quotes with '"' doubled;
// every row, the last one included, ends with CR LF. All Cols() cells are written.
QString csvText(const LineGrid& grid);
// One field by the same rule.
QString csvField(const QString& cell);

// The bytes of the exported file: the grid's text in `encoding`, or in UTF-8 with a
// byte-order mark when CP950 cannot hold it.
struct CsvFile {
    QByteArray bytes;
    bool fellBackToUtf8 = false;
};
CsvFile csvFile(const LineGrid& grid, FileEncoding encoding);
// The trace line that says a written CSV file fell back to UTF-8.
void logCsvFellBackToUtf8(const QString& path);

struct CsvExportResult {
    bool ok = false;
    bool fellBackToUtf8 = false; // the text needed characters CP950 does not hold
    QString error;
};

// Writes the grid to `path` through a temporary file renamed over the target, so a
// failed export leaves an existing file as it was. A CP950 export that cannot hold
// the text is written as UTF-8 with a byte-order mark, and the trace log says so.
CsvExportResult exportCsv(const LineGrid& grid, const QString& path,
                          FileEncoding encoding = gFileEncoding);

} // namespace zpx
