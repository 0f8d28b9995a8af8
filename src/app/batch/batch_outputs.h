#pragma once

#include "base/run_cancel.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace zpx {

class ReportPreview;

// The files a batch run writes, each made absolute against the folder the command
// was started in: the program later works in its own folder, and a relative path
// must still name the caller's file.
struct BatchOutputs {
    QString pdf;
    QString csv;
    QStringList workbooks; // --xls may be given more than once (an .xls and an .xlsx)
    QString out;
    QString html;

    // The paths as given, resolved against `callerFolder`; "" stays "".
    static BatchOutputs resolved(const QString& pdf, const QString& csv,
                                 const QStringList& workbooks, const QString& out,
                                 const QString& html, const QString& callerFolder);

    bool anyPreviewFile() const {
        return !pdf.isEmpty() || !csv.isEmpty() || !workbooks.isEmpty() || !html.isEmpty();
    }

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
