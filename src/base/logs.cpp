/*
 * Builds the error and trace log texts and writes them: error records are appended to gErrFile and
 * trace lines to gLogFile, both encoded by encodeLogText. showRecord beeps, appends the record,
 * shows the record body in a warning box and resets the mouse pointer, each step in its own try so
 * one failing step never stops the next. The public ShowErrMsg, LogErrMsg and ShowErrMsgFn forward
 * to showRecord or appendErrorRecord, taking the failure from currentFailure() when none is given.
 */
#include "logs.h"

#include "atomic_file.h"
#include "globals.h"
#include "text_encoding.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace zpx {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// 1,024,000 bytes; trimLogFile deletes a file only when it is strictly larger than this.
constexpr qint64 kLogLimitBytes = qint64{1000} * 1024;

void appendErrorRecord(const QString& logName, const FailureInfo& failure) {
    try {
        appendToFile(gErrFile, encodeLogText(errorRecord(logName, failure)));
    } catch (...) {
        // the record is lost; the error routines must not fail
    }
}

void showRecord(const QString& logName, const FailureInfo& failure) {
    try {
        ui().beep();
    } catch (...) {
    }
    // The record is appended before the box is shown, so it reaches the file whatever happens to
    // the box.
    appendErrorRecord(logName, failure);
    try {
        ui().messageBox(MsgIcon::Warning, errorRecordBody(logName, failure), kProgramTitle,
                        MsgButtons::Ok);
    } catch (...) {
    }
    try {
        ui().resetMousePointer();
    } catch (...) {
    }
}

} // namespace

// A description on one line: servers report context on lines of their own ("LINE 1:
// …"), and a line break would split the record's fixed six lines.
QString foldedDescription(const QString& description) {
    // Swallows the blanks on both sides of each run of line breaks, so "a \r\n  b" becomes "a b";
    // static so the pattern is compiled only once.
    static const QRegularExpression lineBreaks(QStringLiteral("[ \\t]*[\\r\\n]+[ \\t]*"));
    return QString(description).replace(lineBreaks, QStringLiteral(" ")).trimmed();
}

QString errorRecordBody(const QString& logName, const FailureInfo& failure) {
    // Five CR LF lines: the procedure, the error code, the "訊息:" label, the indented description,
    // then an empty line.
    return QStringLiteral("處理程序: (") + logName + u')' + kCrLf +
           QStringLiteral("執行錯誤, 代碼: ") + QString::number(failure.number) + kCrLf +
           QStringLiteral("訊息: ") + kCrLf + QStringLiteral("     ") +
           foldedDescription(failure.description) + kCrLf + kCrLf;
}

QString errorRecord(const QString& logName, const FailureInfo& failure, const QDateTime& when) {
    // Two-digit year, and a blank before the CR LF, as the record's first line has them.
    return QStringLiteral("**記錄時間 - ") + when.toString(QStringLiteral("yy/MM/dd, HH:mm:ss")) +
           u' ' + kCrLf + errorRecordBody(logName, failure);
}

QString traceLine(const QString& text, const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" => ") + text +
           kCrLf;
}

void trimLogFile(const QString& path) {
    try {
        const QFileInfo info(path);
        // A missing path or a folder is left alone; only a regular file over the limit is removed.
        if (info.isFile() && info.size() > kLogLimitBytes)
            QFile::remove(path);
    } catch (...) {
    }
}

void ShowErrMsg(const QString& logName) {
    showRecord(logName, currentFailure());
}

void ShowErrMsg(const QString& logName, const FailureInfo& failure) {
    showRecord(logName, failure);
}

MsgAnswer ShowErrMsgFn(const QString& logName) {
    showRecord(logName, currentFailure());
    return MsgAnswer::Ok; // the box has the OK button only
}

void LogErrMsg(const QString& logName) {
    appendErrorRecord(logName, currentFailure());
}

void LogErrMsg(const QString& logName, const FailureInfo& failure) {
    appendErrorRecord(logName, failure);
}

void WriteLog(const QString& text) {
    QString error;
    // A trace line that cannot be written becomes an error record only, so tracing never opens a
    // box.
    if (!appendToFile(gLogFile, encodeLogText(traceLine(text)), &error))
        LogErrMsg(QStringLiteral("WriteLog"), {ErrNo::PathNotFound, error});
}

void WriteTEXT(const QString& text, const QString& file) {
    QString error;
    // Unlike WriteLog, a failed write here is shown to the user in a warning box.
    if (!appendToFile(file, encodeLogText(text + kCrLf), &error))
        ShowErrMsg(QStringLiteral("WriteTEXT"), {ErrNo::PathNotFound, error});
}

} // namespace zpx
