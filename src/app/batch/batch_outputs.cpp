#include "batch_outputs.h"

#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/file_checks.h"
#include "base/logs.h"
#include "base/text_encoding.h"
#include "output/csv_export.h"
#include "output/html_writer.h"
#include "output/page_painter.h"
#include "output/report_preview.h"
#include "output/workbook_export.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <unistd.h>
#include <vector>

namespace zpx {

namespace {

QString absoluteIn(const QString& folder, const QString& path) {
    return path.isEmpty() ? path : QDir::cleanPath(QDir(folder).absoluteFilePath(path));
}

QString pathProblem(const QString& option, const QString& path) {
    if (path.isEmpty())
        return {};
    // A link another user planted in /tmp must not steer the file elsewhere.
    if (const QString refusal = resolveOutputTarget(path).refusal; !refusal.isEmpty())
        return QStringLiteral("%1 %2: %3").arg(option, path, refusal);
    const QFileInfo target(path);
    if (target.isDir())
        return QStringLiteral("%1 %2: is a folder").arg(option, path);
    if (target.exists() && !target.isFile())
        return QStringLiteral("%1 %2: is not a regular file (a device, a FIFO or a socket)")
            .arg(option, path);
    const QFileInfo folder(target.absolutePath());
    if (!folder.isDir())
        return QStringLiteral("%1 %2: folder %3 does not exist")
            .arg(option, path, folder.filePath());
    // access() asks the file system itself, so a read-only mount counts too.
    if (::access(QFile::encodeName(folder.filePath()).constData(), W_OK | X_OK) != 0)
        return QStringLiteral("%1 %2: folder %3 may not be written")
            .arg(option, path, folder.filePath());
    if (target.exists() && !target.isWritable())
        return QStringLiteral("%1 %2: the file may not be written").arg(option, path);
    return {};
}

// Runs one output's writer; with ZPX_OUTPUT_TIMES set, its time goes to standard error
// as "OUTPUT <ms> ms: <kind> <path>", for benchmarks.
template <typename Write>
auto timedOutput(QTextStream& err, const char* kind, const QString& path, Write&& write) {
    QElapsedTimer timer;
    timer.start();
    auto result = write();
    if (!qEnvironmentVariableIsEmpty("ZPX_OUTPUT_TIMES"))
        err << QStringLiteral("OUTPUT %1 ms: ").arg(double(timer.nsecsElapsed()) / 1e6, 0, 'f', 1)
            << kind << ' ' << path << Qt::endl;
    return result;
}

// A file that could not be written: standard error and an error record.
bool reportFailure(QTextStream& err, const QString& logName, const QString& path,
                   const QString& reason) {
    err << path << ": " << reason << Qt::endl;
    LogErrMsg(logName, FailureInfo{ErrNo::PathNotFound, path + QStringLiteral(": ") + reason});
    return false;
}

} // namespace

BatchOutputs BatchOutputs::resolved(const QString& pdf, const QString& csv,
                                    const QStringList& workbooks, const QString& out,
                                    const QString& html, const QString& callerFolder) {
    QStringList absoluteWorkbooks;
    for (const QString& path : workbooks)
        absoluteWorkbooks << absoluteIn(callerFolder, path);
    return {absoluteIn(callerFolder, pdf), absoluteIn(callerFolder, csv), absoluteWorkbooks,
            absoluteIn(callerFolder, out), absoluteIn(callerFolder, html)};
}

QString BatchOutputs::problem() const {
    std::vector<std::pair<QString, QString>> targets{{QStringLiteral("--pdf"), pdf},
                                                     {QStringLiteral("--csv"), csv},
                                                     {QStringLiteral("--out"), out},
                                                     {QStringLiteral("--html"), html}};
    for (const QString& path : workbooks)
        targets.emplace_back(QStringLiteral("--xls"), path);
    QStringList seen;
    for (const auto& [option, path] : targets) {
        if (const QString problem = pathProblem(option, path); !problem.isEmpty())
            return problem;
        // Two outputs renamed over one file: only the last would survive.
        if (!path.isEmpty() && seen.contains(path))
            return QStringLiteral("%1 %2: the same file is asked for twice").arg(option, path);
        if (!path.isEmpty())
            seen << path;
    }
    return {};
}

BatchOutputs::Written BatchOutputs::write(const ReportPreview& preview, QTextStream& err,
                                          const CancelToken& stop) const {
    const QString form = preview.formName();
    StagedFiles files;
    QStringList written; // "PDF: path" lines, said once all are in place
    QStringList utf8Csv; // CSV files that fell back to UTF-8
    // Each file complete beside its target; the first that fails ends the run with
    // every target as it was.
    const auto stage = [&](const char* kind, const QString& path, const QString& logName,
                           const QByteArray& bytes) {
        const FileWriteResult staged = files.stage(path, bytes);
        if (!staged.ok())
            return reportFailure(err, logName, path, staged.reason);
        written << QString::fromLatin1(kind) + QStringLiteral(": ") + path;
        return true;
    };
    if (!pdf.isEmpty()) {
        const bool ok = timedOutput(err, "PDF", pdf, [&] {
            QString error;
            const std::optional<QByteArray> document = pdfDocument(preview.vsp, &error);
            return document ? stage("PDF", pdf, QStringLiteral("cmdPrint_Click"), *document)
                            : reportFailure(err, QStringLiteral("cmdPrint_Click"), pdf, error);
        });
        if (!ok)
            return Written::Failed;
    }
    if (!csv.isEmpty()) {
        const CsvFile file = csvFile(preview.fgList, gFileEncoding);
        if (!stage("CSV", csv, form + QStringLiteral("_cmdSaveDoc_Click"), file.bytes))
            return Written::Failed;
        if (file.fellBackToUtf8)
            utf8Csv << csv;
    }
    if (!html.isEmpty() && !timedOutput(err, "HTML", html, [&] {
            return stage("HTML", html, form + QStringLiteral("_cmdSaveHTML_Click"),
                         htmlFile(preview));
        }))
        return Written::Failed;
    for (const QString& xls : workbooks) {
        const QString logName = form + QStringLiteral("_cmdSaveXLS_Click");
        auto file = workbookFile(preview.fgList, xls);
        if (const auto* problem = std::get_if<WorkbookExportResult>(&file)) {
            reportFailure(err, logName, xls, problem->message);
            return Written::Failed;
        }
        if (!stage("XLS", xls, logName, std::get<QByteArray>(file)))
            return Written::Failed;
    }
    // All or nothing: renamed together, unless a signal came first.
    const FileWriteResult committed = files.commit(&stop);
    if (committed.failure == FileWriteResult::Failure::Stopped)
        return Written::Stopped;
    if (!committed.ok()) {
        err << committed.reason << Qt::endl;
        LogErrMsg(QStringLiteral("ZPX0417_WriteOutputs"),
                  FailureInfo{ErrNo::PathNotFound, committed.reason});
        return Written::Failed;
    }
    for (const QString& line : written)
        err << line << Qt::endl;
    for (const QString& path : utf8Csv)
        logCsvFellBackToUtf8(path);
    return Written::All;
}

} // namespace zpx
