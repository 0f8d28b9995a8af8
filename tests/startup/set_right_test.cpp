/*
 * Tests SetRight, the rights check run at start-up, against a message catalogue and a menu
 * database that SetUp builds on SQLite, or with the menu database on PostgreSQL. Each case writes
 * the hand-over settings with handOver and replaces the single ID_Right row. It then calls
 * SetRight with a HiddenControls target and checks the result, the message text, the hidden
 * controls, the globals that were filled and that the hand-over settings are emptied. The last
 * test runs with no catalogue against an unreachable server. It checks that the error box masks
 * the password and that a second start finds no hand-over.
 */
#include "base/globals.h"
#include "base/settings_store.h"
#include "data/connection.h"
#include "data/msg_catalog.h"
#include "startup/set_right.h"
#include "test_support.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <memory>

namespace zpx {
namespace {

using test::RecordingUi;
using test::TempInstall;

// Records which controls the rights check hides.
struct HiddenControls : RightsTarget {
    // Appends names in call order, so the expected lists below also fix the order in which
    // SetRight hides controls.
    void hideControl(const QString& objectName) override { hidden << objectName; }
    QStringList hidden;
};

// Writes the three SYS/ID settings that SetRight takes as its hand-over; every case expects all
// three to read back empty afterwards.
void handOver(const QString& menuCntStr, const QString& group, const QString& user) {
    const QString sys = QStringLiteral("SYS"), id = QStringLiteral("ID");
    SaveSetting(sys, id, QStringLiteral("IDMENUCNTSTR"), menuCntStr);
    SaveSetting(sys, id, QStringLiteral("GrpID"), group);
    SaveSetting(sys, id, QStringLiteral("UserID"), user);
}

// A message catalogue and a menu database on SQLite files of a temporary install,
// or the menu database on the PostgreSQL server.
class Rights : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        {
            // The inner block closes this connection before InitMsgDB opens the same catalogue
            // file.
            Connection cat(
                test::createSqliteDatabase(install.binDir() + QStringLiteral("/IDMSG.MDB")), 0);
            cat.execute(
                QStringLiteral("create table Msg (MsgID varchar(30), MsgText varchar(255))"));
            cat.execute(QStringLiteral(
                "insert into Msg values ('ErrorNoUserRec','無此使用者'), "
                "('ErrorNoRightRec','無權限資料'), ('ErrorNoRunRight','無執行權限'), "
                "('Connect_IDMENU_Fail','主選單資料庫連線失敗')"));
        }
        ASSERT_TRUE(InitMsgDB());
        // Only the menu database moves to the server for the postgres parameter; the catalogue
        // stays on SQLite either way.
        if (QString::fromUtf8(GetParam()) == u"postgres") {
            ZPX_REQUIRE_POSTGRES();
            pg = std::make_unique<test::TempPgDatabase>();
            ASSERT_TRUE(pg->ok());
            menuCntStr = pg->connectionString();
        } else {
            menuCntStr = test::createSqliteDatabase(install.datDir() + QStringLiteral("/menu.db"));
        }
        menu = std::make_unique<Connection>(menuCntStr, 0);
        menu->execute(
            QStringLiteral("create table ID_User (UserID varchar(20), UserPWD varchar(40))"));
        menu->execute(QStringLiteral(
            "create table ID_Right (GrpID varchar(20), APID varchar(10), ProgID varchar(20), "
            "RFlag varchar(1), AFlag varchar(1), DFlag varchar(1), UFlag varchar(1), "
            "QFlag varchar(1), PFlag varchar(1))"));
        // The doubled quote stores the user O'Neil, so one case checks a user name that holds a
        // quote.
        menu->execute(QStringLiteral("insert into ID_User values ('U1',''), ('O''Neil','')"));
        // A row grants rights only when its APID equals this value, which is why the row with XX
        // gives the no-rights message.
        gAPID = QStringLiteral("QJ");
    }
    void TearDown() override {
        menu.reset();
        closeMsgDB();
    }
    // Leaves exactly one ID_Right row per case, so a right granted in one case cannot carry into
    // the next.
    void right(const QString& values) {
        menu->execute(QStringLiteral("delete from ID_Right"));
        menu->execute(QStringLiteral("insert into ID_Right values ") + values);
    }

    TempInstall install;
    RecordingUi ui;
    std::unique_ptr<test::TempPgDatabase> pg;
    QString menuCntStr;
    std::unique_ptr<Connection> menu;
};

TEST_P(Rights, DecidesByUserRightsRowAndRunFlag) {
    struct Case {
        const char* user;
        const char* rightRow;
        bool runs;
        const char* message;
        QStringList hidden;
    };
    // Flags follow the column order R, A, D, U, Q, P. RFlag alone decides the run: 'N' refuses it,
    // while '' and NULL both let it run. Among the others, PFlag 'N' hides cmdPrint, a NULL AFlag
    // hides cmdAddnew, and QFlag 'N' hides cmdQuery then cmdBrowse.
    const Case cases[] = {
        {"U1", "('G1','QJ','ZPX0417','Y','Y','Y','Y','Y','Y')", true, "", {}},
        {"U1", "('G1','QJ','ZPX0417','','Y','Y','Y','Y','N')", true, "", {"cmdPrint"}},
        {"U1", "('G1','QJ','ZPX0417',NULL,NULL,'Y','Y','Y','Y')", true, "", {"cmdAddnew"}},
        {"O'Neil",
         "('G1','QJ','ZPX0417','Y','Y','Y','Y','N','Y')",
         true,
         "",
         {"cmdQuery", "cmdBrowse"}},
        {"U1", "('G1','QJ','ZPX0417','N','Y','Y','Y','Y','Y')", false, "無執行權限", {}},
        {"U9", "('G1','QJ','ZPX0417','Y','Y','Y','Y','Y','Y')", false, "無此使用者", {}},
        {"U1", "('G2','QJ','ZPX0417','Y','Y','Y','Y','Y','Y')", false, "無權限資料", {}},
        {"U1", "('G1','XX','ZPX0417','Y','Y','Y','Y','Y','Y')", false, "無權限資料", {}},
    };
    for (const Case& c : cases) {
        right(QString::fromUtf8(c.rightRow));
        handOver(menuCntStr, QStringLiteral("G1"), QString::fromUtf8(c.user));
        HiddenControls form;
        QString msg = QStringLiteral("old");
        // The program ID is passed in lower case while the row holds ZPX0417, so the match ignores
        // case. msg starts as old to show that SetRight overwrites it, with empty text on success.
        EXPECT_EQ(SetRight(QStringLiteral("zpx0417"), msg, &form), c.runs) << c.user << c.rightRow;
        EXPECT_EQ(msg, QString::fromUtf8(c.message)) << c.rightRow;
        EXPECT_EQ(form.hidden, c.hidden) << c.rightRow;
        EXPECT_EQ(gUserID, QString::fromUtf8(c.user));
        EXPECT_EQ(gGrpID, QStringLiteral("G1"));
        EXPECT_EQ(gIDMenuCntStr, menuCntStr);
        // Reading back empty text rather than the default kept shows that each hand-over key was
        // emptied, whether the check passed or failed.
        for (const char* key : {"IDMENUCNTSTR", "GrpID", "UserID"})
            EXPECT_EQ(GetSetting(QStringLiteral("SYS"), QStringLiteral("ID"),
                                 QString::fromLatin1(key), QStringLiteral("kept")),
                      QString())
                << key << " must be cleared";
    }
    // Every refusal above reaches the caller through msg alone; none opens a box.
    EXPECT_TRUE(ui.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Databases, Rights, ::testing::Values("sqlite", "postgres"));

TEST(RightsWithoutHandOver, SecondStartFailsAtTheMenuConnectionWithMaskedPassword) {
    TempInstall install;
    RecordingUi ui;
    // A menu database that cannot be reached, handed over once.
    handOver(QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=menu;"
                            "User ID=sa;Password=Secret1"),
             QStringLiteral("G1"), QStringLiteral("U1"));
    QString msg;
    EXPECT_FALSE(SetRight(QStringLiteral("ZPX0417"), msg, nullptr));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Error);
    // No catalogue: the lookup gives "" and the connection string follows, masked.
    EXPECT_TRUE(ui.boxes[0].text.startsWith(QStringLiteral("\r\nProvider=PostgreSQL")));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("Password=***")));
    EXPECT_FALSE(ui.boxes[0].text.contains(QStringLiteral("Secret1")));
    EXPECT_FALSE(install.readErrLog().contains("Secret1"));

    // Started again by hand: the hand-over is gone, so the menu connection fails again.
    ui.boxes.clear();
    EXPECT_FALSE(SetRight(QStringLiteral("ZPX0417"), msg, nullptr));
    // The global is taken from the hand-over that is now empty, and the failure still shows
    // exactly one box.
    EXPECT_EQ(gIDMenuCntStr, QString());
    EXPECT_EQ(ui.boxes.size(), 1u);
}

} // namespace
} // namespace zpx
