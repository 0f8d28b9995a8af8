/*
 * Builds the workbook bytes for a line grid and writes them to a path. workbookFile first checks
 * the grid against the limits of the format the name picks, then takes one of three routes: an
 * Office Open XML package, the template's Excel 97 stream with the grid appended to its REPORT
 * sheet, or a new Excel 97 stream in a fresh compound document. Problems the user can act on come
 * back as Refused with a message; an empty byte result becomes Failed. exportWorkbook passes the
 * bytes to replaceFile and turns its failure into CannotOpen or Failed.
 */
#include "workbook_export.h"

#include "base/atomic_file.h"
#include "base/program_paths.h"
#include "output/workbooks/biff_records.h"
#include "output/workbooks/ole_storage.h"
#include "output/workbooks/xls_template.h"
#include "output/workbooks/xls_workbook.h"
#include "output/workbooks/xlsx_workbook.h"

#include <QFile>
#include <QLocale>
#include <variant>

namespace zpx {

namespace {

using Outcome = WorkbookExportResult::Outcome;

// Sheet limits of an .xlsx workbook, checked in place of the BIFF limits when the name ends in
// ".xlsx".
constexpr int kXlsxMaxRows = 1048576;
constexpr int kXlsxMaxColumns = 16384;

bool isXlsxName(const QString& path) {
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

// Always English grouping, whatever the system locale: 65535 gives "65,535".
QString count(int n) {
    return QLocale(QLocale::English).toString(n);
}

WorkbookExportResult refused(const QString& message) {
    return {Outcome::Refused, message};
}

// Added only to .xls messages, since an .xlsx sheet allows far more rows and columns.
const QString kUseXlsx = QStringLiteral(", 請改存為 .xlsx 檔");

// A limit of the chosen format the grid passes, as a message; "" when it fits.
QString limitProblem(const LineGrid& grid, bool xlsx) {
    // Columns are checked before rows and rows before cell lengths, so the first limit passed is
    // the one reported; for .xls the row limit works out to 65,536 - 1 = 65,535 grid rows.
    const int maxColumns = xlsx ? kXlsxMaxColumns : biff::kMaxColumns;
    const int maxRows = (xlsx ? kXlsxMaxRows : biff::kMaxRows) - 1; // one row names the columns
    const QString hint = xlsx ? QString() : kUseXlsx;
    if (grid.Cols() > maxColumns)
        return QStringLiteral("報表有 %1 欄, 超過 %2 檔的上限 %3 欄")
                   .arg(count(grid.Cols()), xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls"),
                        count(maxColumns)) +
               hint;
    if (grid.Rows() > maxRows)
        return QStringLiteral("報表有 %1 列, 超過 %2 檔的上限 %3 列")
                   .arg(count(grid.Rows()), xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls"),
                        count(maxRows)) +
               hint;
    // The cell length limit applies to both formats; size() counts UTF-16 units, so a character
    // outside the Basic Multilingual Plane counts as two, and row and column are reported counting
    // from 1.
    for (int r = 0; r < grid.Rows(); ++r) {
        const QStringList cells = grid.row(r);
        for (int c = 0; c < cells.size(); ++c)
            if (cells[c].size() > biff::kMaxCellChars)
                return QStringLiteral("第 %1 列第 %2 欄的內容超過 %3 字, 無法存入活頁簿")
                    .arg(r + 1)
                    .arg(c + 1)
                    .arg(count(biff::kMaxCellChars));
    }
    return {};
}

// The target path and the template's reason go on two lines separated by CRLF.
QString templateProblem(const QString& path, const QString& templatePath, const QString& reason) {
    return QStringLiteral("無法開啟輸出檔:") + path + QStringLiteral("\r\n範本 ") + templatePath +
           QStringLiteral(" ") + reason;
}

const QString kDamaged = QStringLiteral("已損壞或不是 Excel 97 活頁簿");
const QString kEncrypted = QStringLiteral("設有密碼, 無法寫入");

// The template's workbook with the grid appended, as file bytes; or a refusal.
std::variant<QByteArray, WorkbookExportResult>
appendedTemplate(const LineGrid& grid, const QString& path, const QString& templatePath) {
    // A missing workbook stream and a file that is no compound document both count as damaged;
    // only an encryption stream without a workbook gives the password message.
    const OleDocument doc = OleDocument::read(templatePath);
    switch (doc.problem()) {
    case OleDocument::Problem::None:
        break;
    case OleDocument::Problem::Encrypted:
        return refused(templateProblem(path, templatePath, kEncrypted));
    case OleDocument::Problem::NotOle:
    case OleDocument::Problem::NoWorkbook:
        return refused(templateProblem(path, templatePath, kDamaged));
    }
    // Second stage: the workbook stream itself may still be encrypted, damaged or without a REPORT
    // worksheet.
    const TemplateAppend appended = appendToTemplateStream(doc.workbook(), grid);
    switch (appended.problem) {
    case TemplateAppend::Problem::None:
        // Passing the read document keeps its other streams and class id; an empty result is
        // turned into Failed by workbookFile.
        return writeOleDocument(&doc, appended.stream);
    case TemplateAppend::Problem::Encrypted:
        return refused(templateProblem(path, templatePath, kEncrypted));
    case TemplateAppend::Problem::Damaged:
        return refused(templateProblem(path, templatePath, kDamaged));
    case TemplateAppend::Problem::NoReportSheet:
        return refused(templateProblem(path, templatePath, QStringLiteral("沒有工作表 REPORT")));
    // Falls through to the row-count message below, which needs firstRow from the append result.
    case TemplateAppend::Problem::TooManyRows:
        break;
    }
    // E.g. REPORT used up to row 65,000 and a grid of 600 rows: 65,600 passes the limit of 65,536.
    return refused(QStringLiteral("範本 %1 的工作表 REPORT 已用到第 %2 列, 再加上報表的 %3 列超過 "
                                  ".xls 檔的上限 %4 列")
                       .arg(templatePath, count(appended.firstRow), count(grid.Rows()),
                            count(biff::kMaxRows)) +
                   kUseXlsx);
}

} // namespace

QString templateWorkbookPath() {
    return programFolder() + QStringLiteral("/Report.xls");
}

// "a.XLS" and "a.xlsx" stay as they are; "a" and "a.txt" become "a.xls" and "a.txt.xls".
QString withWorkbookSuffix(const QString& path) {
    if (isXlsxName(path) || path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive))
        return path;
    return path + QStringLiteral(".xls");
}

std::variant<QByteArray, WorkbookExportResult>
workbookFile(const LineGrid& grid, const QString& path, const QString& templatePath) {
    // Only the ".xlsx" suffix picks Office Open XML; every other name is written as Excel 97.
    const bool xlsx = isXlsxName(path);
    if (const QString problem = limitProblem(grid, xlsx); !problem.isEmpty())
        return refused(problem);

    QByteArray bytes;
    QString error;
    if (xlsx) {
        bytes = newXlsxWorkbook(grid, &error).value_or(QByteArray());
    } else if (QFile::exists(templatePath)) {
        auto appended = appendedTemplate(grid, path, templatePath);
        if (auto* refusal = std::get_if<WorkbookExportResult>(&appended))
            return *refusal;
        bytes = std::get<QByteArray>(std::move(appended));
    } else {
        bytes = writeOleDocument(nullptr, newWorkbookStream(grid));
    }
    // Only the .xlsx route fills `error`; the other routes give empty bytes without a reason.
    if (bytes.isEmpty())
        return WorkbookExportResult{Outcome::Failed,
                                    error.isEmpty() ? QStringLiteral("無法產生活頁簿") : error};
    return bytes;
}

WorkbookExportResult exportWorkbook(const LineGrid& grid, const QString& path,
                                    const QString& templatePath) {
    // Nothing is written until all bytes exist, so a refusal leaves the target untouched.
    auto file = workbookFile(grid, path, templatePath);
    if (auto* problem = std::get_if<WorkbookExportResult>(&file))
        return *problem;
    const FileWriteResult written = replaceFile(path, std::get<QByteArray>(file));
    // Kept apart from Failed so the caller can tell that the target itself could not be opened.
    if (written.failure == FileWriteResult::Failure::CannotOpen)
        return {Outcome::CannotOpen, written.reason};
    if (!written.ok())
        return {Outcome::Failed, written.reason};
    return {Outcome::Written, {}};
}

} // namespace zpx
