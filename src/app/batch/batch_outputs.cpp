#include "batch_outputs.h"

#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/file_checks.h"
#include "base/logs.h"
#include "base/text_encoding.h"
#include "output/csv_export.h"
#include "output/report_preview.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <algorithm>
#include <malloc.h>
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

BatchOutputs BatchOutputs::resolved(std::vector<File> files, const QString& out,
                                    const QString& callerFolder) {
    for (File& file : files)
        file.path = absoluteIn(callerFolder, file.path);
    return {std::move(files), absoluteIn(callerFolder, out)};
}

bool BatchOutputs::writes(const char* formatName) const {
    return std::any_of(files.begin(), files.end(), [&](const File& file) {
        return qstrcmp(file.format->name, formatName) == 0;
    });
}

QString BatchOutputs::problem() const {
    std::vector<std::pair<QString, QString>> targets;
    for (const File& file : files)
        targets.emplace_back(file.format->option(), file.path);
    targets.emplace_back(QStringLiteral("--out"), out);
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
    StagedFiles staged;
    QStringList written; // "PDF: path" lines, said once all are in place
    QStringList utf8Csv; // CSV files that fell back to UTF-8
    // Each file complete beside its target; the first that fails ends the run with
    // every target as it was.
    const auto stage = [&](const char* kind, const QString& path, const QString& logName,
                           const QByteArray& bytes) {
        const FileWriteResult beside = staged.stage(path, bytes);
        if (!beside.ok())
            return reportFailure(err, logName, path, beside.reason);
        written << QString::fromLatin1(kind) + QStringLiteral(": ") + path;
        return true;
    };
    // Reading and laying out the report left freed memory between what the preview
    // keeps; handed back to the system before the writers add their own buffers.
    malloc_trim(0);
    for (const File& file : files) {
        const ExportFormat& format = *file.format;
        const QString logName = format.logName(form);
        const bool ok = timedOutput(err, format.kind, file.path, [&] {
            const ExportedFile made = format.make(preview, file.path);
            if (made.outcome != ExportedFile::Outcome::Made)
                return reportFailure(err, logName, file.path, made.message);
            if (made.fellBackToUtf8)
                utf8Csv << file.path;
            return stage(format.kind, file.path, logName, made.bytes);
        });
        if (!ok)
            return Written::Failed;
    }
    // All or nothing: renamed together, unless a signal came first.
    const FileWriteResult committed = staged.commit(&stop);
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
