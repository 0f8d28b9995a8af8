/*
 * Checks the message catalogue. writeCatalogue builds an SQLite file with a Msg table of ids and
 * texts. InitMsgDB opens the catalogue from the program folder, using the file named by IDMSG in
 * the ini or IDMSG.MDB by default. LocalMsg and IDMSG then look texts up, and TearDown's
 * closeMsgDB leaves the next case with nothing open. If the opening fails, the cases check which
 * message appears, that every later lookup gives empty text, and that the lookups log their
 * failure but show nothing.
 */
#include "base/globals.h"
#include "data/connection.h"
#include "data/msg_catalog.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::RecordingUi;
using test::TempInstall;

void writeCatalogue(const QString& file) {
    Connection db(test::createSqliteDatabase(file), 0);
    db.execute(QStringLiteral("create table Msg (MsgID varchar(30), MsgText varchar(255))"));
    // Covers a normal text, a NULL text and an id containing an apostrophe.
    db.execute(QStringLiteral("insert into Msg values ('ErrorDate', '日期錯誤'), "
                              "('NullText', NULL), ('It''s', 'quoted id')"));
}

class MsgCatalogue : public ::testing::Test {
protected:
    void TearDown() override { closeMsgDB(); }
    TempInstall install;
    RecordingUi ui;
};

TEST_F(MsgCatalogue, LooksUpTextsWithOneParameterisedQuery) {
    writeCatalogue(install.binDir() + QStringLiteral("/IDMSG.MDB"));
    ASSERT_TRUE(InitMsgDB());
    EXPECT_TRUE(ui.boxes.empty());

    // An unknown id returns the id itself. An id shaped like an SQL condition matches nothing,
    // showing it is passed as a value.
    const std::pair<const char*, const char*> cases[] = {
        {"ErrorDate", "日期錯誤"},
        {"NullText", ""},                 // NULL text reads as an empty message
        {"ProgStopRun", "ProgStopRun"},   // unknown id: the id itself
        {"It's", "quoted id"},            // the apostrophe is a value, not SQL
        {"x' or '1'='1", "x' or '1'='1"}, // nothing is spliced into the statement
    };
    for (const auto& [id, text] : cases) {
        EXPECT_EQ(LocalMsg(QString::fromUtf8(id)), QString::fromUtf8(text)) << id;
        // Both lookup routines must give the same text for each id.
        EXPECT_EQ(IDMSG(QString::fromUtf8(id)), QString::fromUtf8(text)) << id;
    }
    EXPECT_TRUE(install.readErrLog().isEmpty());
}

TEST_F(MsgCatalogue, FileNamedInTheIniIsTakenFromTheProgramFolder) {
    install.writeIni(QStringLiteral("[PARAM]\nIDMSG=MSG.MDB\n"));
    writeCatalogue(install.binDir() + QStringLiteral("/MSG.MDB"));
    // A catalogue in the data folder is not used. The lookup succeeds only because of the copy in
    // binDir.
    writeCatalogue(install.datDir() + QStringLiteral("/IDMSG.MDB")); // not looked at
    ASSERT_TRUE(InitMsgDB());
    EXPECT_EQ(LocalMsg(QStringLiteral("ErrorDate")), QStringLiteral("日期錯誤"));
}

TEST_F(MsgCatalogue, MissingFileIsReportedAndEveryLookupThenGivesEmptyText) {
    // A folder carrying the catalogue's name counts as a missing file.
    QDir(install.binDir()).mkdir(QStringLiteral("IDMSG.MDB")); // a folder does not count
    EXPECT_FALSE(InitMsgDB());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Information);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("Error Open MSGDB:") + install.binDir() +
                                    QStringLiteral("/IDMSG.MDB"));

    EXPECT_EQ(LocalMsg(QStringLiteral("ErrorDate")), QString());
    EXPECT_EQ(IDMSG(QStringLiteral("Connect_IDMENU_Fail")), QString());
    const QByteArray err = install.readErrLog();
    EXPECT_TRUE(err.contains("LocalMsg")) << err.constData();
    EXPECT_TRUE(err.contains("IDMSG")) << err.constData();
    // Failed lookups add log entries, but the box count stays at the single box from InitMsgDB.
    EXPECT_EQ(ui.boxes.size(), 1u); // lookups never show anything
}

TEST_F(MsgCatalogue, UnreadableFileIsAFailureOfTheOpening) {
    QFile f(install.binDir() + QStringLiteral("/IDMSG.MDB"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file exists but is not a database, so the opening itself fails. The failure routine logs
    // InitMsgDB and shows its error box.
    f.write("this is no database at all");
    f.close();
    EXPECT_FALSE(InitMsgDB());
    ASSERT_EQ(ui.boxes.size(), 1u); // the error box of the failure routine
    EXPECT_TRUE(install.readErrLog().contains("InitMsgDB"));
    EXPECT_EQ(LocalMsg(QStringLiteral("ErrorDate")), QString());
}

} // namespace
} // namespace zpx
