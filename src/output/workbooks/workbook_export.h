#pragma once

#include "output/document/line_grid.h"

#include <QString>
#include <variant>

// The spreadsheet export of the line grid ("存檔XLS", batch --xls): an Excel 97
// workbook, new or appended to the template "Report.xls" of the program folder, or an
// Office Open XML workbook when the name ends in ".xlsx".
namespace zpx {

struct WorkbookExportResult {
    enum class Outcome {
        Written,
        Refused,    // an expected problem (template, limits): `message` is for the user
        CannotOpen, // the target cannot be created or written: `message` gives the reason
        Failed,     // writing failed (or the target is a link not followed): the reason
    };
    Outcome outcome = Outcome::Failed;
    QString message;
};

// "Report.xls" in the program folder.
QString templateWorkbookPath();

// The name with ".xls" added unless it already ends in ".xls" or ".xlsx".
QString withWorkbookSuffix(const QString& path);

// The bytes of the workbook exportWorkbook() writes to `path`, or why there are none
// (Refused or Failed).
std::variant<QByteArray, WorkbookExportResult>
workbookFile(const LineGrid& grid, const QString& path,
             const QString& templatePath = templateWorkbookPath());

// Writes the grid to `path` through a temporary file renamed over the target, so a
// refused or failed export leaves an existing file as it was. The template is used
// for .xls targets when it exists.
WorkbookExportResult exportWorkbook(const LineGrid& grid, const QString& path,
                                    const QString& templatePath = templateWorkbookPath());

} // namespace zpx
