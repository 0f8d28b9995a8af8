#pragma once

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

    // Writes what the preview holds. A failed file is reported on `err` and recorded
    // in the error log under the log name the preview's own button uses; false then.
    bool write(const ReportPreview& preview, QTextStream& err) const;
};

} // namespace zpx
