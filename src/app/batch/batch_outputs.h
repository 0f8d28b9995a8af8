#pragma once

#include "base/run_cancel.h"
#include "output/export_formats.h"

#include <QString>
#include <QStringList>
#include <QTextStream>
#include <vector>

namespace zpx {

class ReportPreview;

// The files a batch run writes, each made absolute against the folder the command
// was started in: the program later works in its own folder, and a relative path
// must still name the caller's file.
struct BatchOutputs {
    // One file of the preview to write: its format's option (--csv …) and its path.
    struct File {
        const ExportFormat* format;
        QString path;
    };
    std::vector<File> files; // in the order of exportFormats(); --xls may be repeated
    QString out;

    // The paths as given, resolved against `callerFolder`; "" stays "".
    static BatchOutputs resolved(std::vector<File> files, const QString& out,
                                 const QString& callerFolder);

    bool anyPreviewFile() const { return !files.empty(); }
    bool writes(const char* formatName) const;

    // Why one of the files cannot be written ("" when all can): a folder that does
    // not exist or may not be written, a target that is a folder or no regular file
    // (a device such as /dev/null, a FIFO: never replaced by a file), a symbolic link
    // the kernel's protected_symlinks rule would not follow. Checked before any
    // query runs, so a scheduled run does not spend an hour to fail at the end.
    QString problem() const;

    enum class Written {
        All,     // every file is new
        Failed,  // one could not be made or written: reported; every target as it was
        Stopped, // `stop` was requested before the files were renamed: none was
    };
    // Writes what the preview holds: every file complete beside its target first,
    // then all renamed over their targets together, so the targets are either all new
    // or all as they were. A failed file is reported on `err` and recorded in the
    // error log under the log name the preview's own button uses.
    Written write(const ReportPreview& preview, QTextStream& err, const CancelToken& stop) const;
};

} // namespace zpx
