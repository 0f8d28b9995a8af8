/*
 * Tests the error record, the trace log, the text appender, log trimming, the status line flash
 * and the choice of encoding for exported text. TempInstall provides the folders and log files;
 * RecordingUi counts beeps, pauses, event yields and pointer resets and keeps every message box
 * shown. Expected text is CP950 unless a test selects UTF-8.
 */
#include "base/failure.h"
#include "base/globals.h"
#include "base/logs.h"
#include "base/status_line.h"
#include "base/text_encoding.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::RecordingUi;
using test::TempInstall;

// Dereferences the conversion result without a check, so it is meant only for text CP950 can hold.
QByteArray cp950(const char* utf8) {
    return *toCp950(QString::fromUtf8(utf8));
}

// The record is a time stamp line followed by five body lines, each ended by CRLF; code 13 comes
// from ErrNo::TypeMismatch.
TEST(ErrorLog, RecordIsSixCp950LinesAndTheBoxShowsLinesTwoToSix) {
    TempInstall install;
    RecordingUi ui;
    try {
        throw Failure(ErrNo::TypeMismatch, QStringLiteral("型態不符合"));
    } catch (...) {
        ShowErrMsg(QStringLiteral("fmZPX0417_cmdPrint_Click"));
    }
    const QByteArray log = install.readErrLog();
    const QByteArray body = cp950("處理程序: (fmZPX0417_cmdPrint_Click)\r\n"
                                  "執行錯誤, 代碼: 13\r\n"
                                  "訊息: \r\n"
                                  "     型態不符合\r\n"
                                  "\r\n");
    ASSERT_TRUE(log.endsWith(body)) << log.toHex().constData();
    // Whatever comes before the body is the stamp: two-digit date fields, the time and a blank
    // before the CRLF.
    const QByteArray stamp = log.left(log.size() - body.size());
    const QRegularExpression stampForm(
        QStringLiteral(R"(^\*\*記錄時間 - \d\d/\d\d/\d\d, \d\d:\d\d:\d\d \r\n$)"));
    EXPECT_TRUE(stampForm.match(fromCp950(stamp)).hasMatch()) << stamp.constData();

    EXPECT_EQ(ui.beeps, 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Warning);
    EXPECT_EQ(ui.boxes[0].title, kProgramTitle);
    // The box text, encoded as CP950, equals the body exactly, so it shows lines two to six
    // without the stamp.
    EXPECT_EQ(*toCp950(ui.boxes[0].text), body);
    EXPECT_EQ(ui.pointerResets, 1);
}

TEST(ErrorLog, ServerMessagesOverSeveralLinesKeepTheRecordAtSixLines) {
    const QString body = errorRecordBody(
        QStringLiteral("fmZPX0417_cmdPrint_Click"),
        {42601,
         QStringLiteral("ERROR:  syntax error at or near \"Form\"\nLINE 1: Select * Form x\r\n"
                        "                 ^\n(42601) QPSQL: Unable to create query")});
    // LF and CRLF inside the server message become single spaces, so the body keeps exactly five
    // CRLFs.
    EXPECT_EQ(body.count(QStringLiteral("\r\n")), 5);
    EXPECT_TRUE(body.contains(QStringLiteral(
        "     ERROR:  syntax error at or near \"Form\" LINE 1: Select * Form x ^ (42601) QPSQL: "
        "Unable to create query\r\n")))
        << body.toStdString();
}

// An exception that is not a Failure is recorded with code 51 and its what() text; LogErrMsg
// neither beeps nor shows a box.
TEST(ErrorLog, QuietRecordAndFailuresOfOtherKinds) {
    TempInstall install;
    RecordingUi ui;
    try {
        throw std::runtime_error("disk on fire");
    } catch (...) {
        LogErrMsg(QStringLiteral("getParamValue"));
    }
    EXPECT_EQ(ui.beeps, 0);
    EXPECT_TRUE(ui.boxes.empty());
    const QString log = fromCp950(install.readErrLog());
    EXPECT_TRUE(log.contains(QStringLiteral("處理程序: (getParamValue)\r\n執行錯誤, 代碼: 51\r\n"
                                            "訊息: \r\n     disk on fire\r\n\r\n")))
        << log.toStdString();
}

// With the log folder gone the record is lost and no file is created, but ShowErrMsgFn still
// beeps, shows the box, resets the pointer and returns Ok.
TEST(ErrorLog, MissingLogFolderLosesTheRecordButStillWarns) {
    TempInstall install;
    RecordingUi ui;
    ASSERT_TRUE(QDir(install.logDir()).removeRecursively());
    EXPECT_EQ(ShowErrMsgFn(QStringLiteral("x")), MsgAnswer::Ok);
    EXPECT_EQ(ui.beeps, 1);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.pointerResets, 1);
    EXPECT_FALSE(QFile::exists(gErrFile));
}

// Each trace line is "yyyy-MM-dd HH:mm:ss => text" followed by CRLF, and each call appends one
// line.
TEST(TraceLog, LineFormatEncodingAndAppend) {
    TempInstall install;
    WriteLog(QStringLiteral("Retry count = 1"));
    WriteLog(QStringLiteral("分店 OK"));
    const QList<QByteArray> lines = install.readTraceLog().split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty tail
    const QRegularExpression form(
        QStringLiteral(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d => Retry count = 1\r$)"));
    EXPECT_TRUE(form.match(QString::fromLatin1(lines[0])).hasMatch()) << lines[0].constData();
    EXPECT_TRUE(lines[1].endsWith(cp950(" => 分店 OK\r")));

    // With gLogEncoding set to UTF-8 the same kind of line is written as UTF-8 bytes; the global
    // is set back to CP950 right after.
    gLogEncoding = FileEncoding::UTF8;
    WriteLog(QStringLiteral("分店"));
    gLogEncoding = FileEncoding::CP950;
    EXPECT_TRUE(install.readTraceLog().endsWith(QStringLiteral(" => 分店\r\n").toUtf8()));
}

// Each call appends its text and a CRLF to the named file.
TEST(TraceLog, TextFileAppenderAndItsFailure) {
    TempInstall install;
    RecordingUi ui;
    const QString file = install.datDir() + QStringLiteral("/out.txt");
    WriteTEXT(QStringLiteral("a,b"), file);
    WriteTEXT(QStringLiteral("c"), file);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("a,b\r\nc\r\n"));

    // A file in a folder that does not exist fails, and the failure shows an error box naming
    // WriteTEXT.
    WriteTEXT(QStringLiteral("x"), install.root() + QStringLiteral("/no/such/folder/f.txt"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("處理程序: (WriteTEXT)")));
}

TEST(LogTrimming, DeletedOnlyAboveTheLimit) {
    TempInstall install;
    // Only a file larger than 1024000 bytes is deleted; exactly 1024000 bytes and an empty file
    // are kept.
    const std::pair<qint64, bool> cases[] = {{1024000, true}, {1024001, false}, {0, true}};
    for (const auto& [size, kept] : cases) {
        const QString path = install.logDir() + QStringLiteral("/T.LOG");
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(size, 'x'));
        }
        trimLogFile(path);
        EXPECT_EQ(QFile::exists(path), kept) << size;
    }
    trimLogFile(install.logDir() + QStringLiteral("/missing.LOG")); // ignored
}

// Records each call in order so the test can check the sequence.
class FakeStatusLine : public StatusLine {
public:
    void setText(const QString& t) override { events << QStringLiteral("text:") + t; }
    void setFloodPercent(int p) override { events << QStringLiteral("flood:%1").arg(p); }
    QStringList events;
};

// DispElaMsg sets the text, fills the flood to 100 and then back to 0, beeps twice, pauses 200 ms
// and yields to events at least once.
TEST(StatusLine, MessageFlashesBeepsTwiceAndPausesBeforeReturning) {
    RecordingUi ui;
    FakeStatusLine line;
    DispElaMsg(line, QStringLiteral("開始列印..."));
    EXPECT_EQ(ui.pausedMs, 200);
    EXPECT_EQ(line.events, QStringList({QStringLiteral("text:開始列印..."),
                                        QStringLiteral("flood:100"), QStringLiteral("flood:0")}));
    EXPECT_EQ(ui.beeps, 2);
    EXPECT_GE(ui.eventYields, 1);
}

TEST(TextEncoding, ExportFallsBackToUtf8WhenCp950CannotHoldTheText) {
    // Starts as true so the test shows that the CP950 path clears it.
    bool fellBack = true;
    EXPECT_EQ(encodeExportText(QStringLiteral("牛肉麵,80"), FileEncoding::CP950, &fellBack),
              cp950("牛肉麵,80"));
    EXPECT_FALSE(fellBack);
    const QString emoji = QStringLiteral("咖啡☕");
    // When CP950 cannot hold the text, export falls back to UTF-8 with the EF BB BF byte order
    // mark and reports the fallback.
    EXPECT_EQ(encodeExportText(emoji, FileEncoding::CP950, &fellBack),
              QByteArray("\xEF\xBB\xBF") + emoji.toUtf8());
    EXPECT_TRUE(fellBack);
    // Log text stays CP950 and puts '?' in place of each character it cannot hold.
    EXPECT_EQ(encodeLogText(emoji, FileEncoding::CP950), cp950("咖啡") + "?");
}

} // namespace
} // namespace zpx
