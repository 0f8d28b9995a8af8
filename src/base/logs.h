#pragma once

#include "failure.h"
#include "ui_hooks.h"

#include <QDateTime>
#include <QString>

// The error log (.ERR, six-line records), the trace log (.LOG, one time-stamped line
// per entry) and the error routines every procedure ends its failure path with.
// None of these routines ever fails: each step ignores its own failure.
namespace zpx {

// Lines 2 to 6 of an error record (what the warning box shows).
QString errorRecordBody(const QString& logName, const FailureInfo& failure);
// The whole record: the time-stamp line, then the body.
QString errorRecord(const QString& logName, const FailureInfo& failure,
                    const QDateTime& when = QDateTime::currentDateTime());
// "YYYY-MM-DD HH:MM:SS => " + text + CR LF
QString traceLine(const QString& text, const QDateTime& when = QDateTime::currentDateTime());

// Deletes the file when it is larger than 1,024,000 bytes; failures are ignored.
void trimLogFile(const QString& path);

// Inside a catch block these report the exception being handled; the overloads
// with a FailureInfo report the given failure.
void ShowErrMsg(const QString& logName);
void ShowErrMsg(const QString& logName, const FailureInfo& failure);
MsgAnswer ShowErrMsgFn(const QString& logName);
void LogErrMsg(const QString& logName);
void LogErrMsg(const QString& logName, const FailureInfo& failure);

void WriteLog(const QString& text);
void WriteTEXT(const QString& text, const QString& file);

} // namespace zpx
