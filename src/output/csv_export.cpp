/*
 * Turns the line grid into comma-separated text and writes it to disk. csvText walks every row,
 * joining each cell's field form with commas and closing the row with CR LF. csvFile encodes that
 * text and records whether it had to fall back to UTF-8. exportCsv writes the bytes through
 * writeFileAtomically and logs the fallback only once the write has succeeded.
 */
#include "csv_export.h"

#include "base/atomic_file.h"
#include "base/logs.h"

namespace zpx {

QString csvField(const QString& cell) {
    static const QString special = QStringLiteral(",\"\r\n");
    // A cell with none of comma, quote, CR or LF comes back unchanged; a,b becomes "a,b" and a"b
    // becomes "a""b".
    const bool needsQuotes =
        std::any_of(cell.begin(), cell.end(), [](QChar c) { return special.contains(c); });
    if (!needsQuotes)
        return cell;
    QString quoted = cell;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString csvText(const LineGrid& grid) {
    QString text;
    for (int r = 0; r < grid.Rows(); ++r) {
        const QStringList row = grid.row(r);
        for (qsizetype i = 0; i < row.size(); ++i) {
            if (i > 0)
                text += QLatin1Char(',');
            text += csvField(row[i]);
        }
        text += QStringLiteral("\r\n");
    }
    return text;
}

CsvFile csvFile(const LineGrid& grid, FileEncoding encoding) {
    CsvFile file;
    file.bytes = encodeExportText(csvText(grid), encoding, &file.fellBackToUtf8);
    return file;
}

void logCsvFellBackToUtf8(const QString& path) {
    WriteLog(QStringLiteral("CSV 檔含 CP950 無法表示的字元, 改以 UTF-8 寫出: ") + path);
}

CsvExportResult exportCsv(const LineGrid& grid, const QString& path, FileEncoding encoding) {
    const CsvFile file = csvFile(grid, encoding);
    CsvExportResult result;
    result.fellBackToUtf8 = file.fellBackToUtf8;
    result.ok = writeFileAtomically(path, file.bytes, &result.error);
    // The fallback is logged only for a file that was actually written, so a failed export leaves
    // no misleading trace line.
    if (result.ok && result.fellBackToUtf8)
        logCsvFellBackToUtf8(path);
    return result;
}

} // namespace zpx
