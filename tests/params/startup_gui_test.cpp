/*
 * Checks the program's start-up chain against a throw-away SQLite installation. Each test first
 * runs the real menu tool to write the hand-over settings, then calls sub_Main with a factory that
 * builds the parameter form. The results are read from the form's visibility, its report buttons,
 * the stored settings and the message boxes that RecordingUi captured. menuStarts must run before
 * start, because start reads what the tool wrote.
 */
#include "base/globals.h"
#include "base/settings_store.h"
#include "data/connection.h"
#include "data/encrypt.h"
#include "data/msg_catalog.h"
#include "params/ui/fm_zpx0417.h"
#include "reports/report_catalogue.h"
#include "startup/main_sequence.h"
#include "test_support.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace zpx {
namespace {

// A complete installation on SQLite files: head office, menu database and message
// catalogue; the hand-over is written by the real zpxmenu.
class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        hq = test::createSqliteDatabase(install.datDir() + QStringLiteral("/HQ.db"));
        menu = test::createSqliteDatabase(install.datDir() + QStringLiteral("/MENU.db"));
        {
            Connection db(hq, 0);
            db.execute(QStringLiteral("create table xxPARAM (ParamID text, ParamValue text)"));
            db.execute(QStringLiteral("create table MenuType (TypeNo int, TypeName text)"));
            db.execute(QStringLiteral("create table ordersum (StoreID text, Qty numeric)"));
        }
        {
            Connection db(menu, 0);
            db.execute(QStringLiteral("create table ID_User (UserID text, UserPWD text)"));
            db.execute(QStringLiteral("create table ID_Right (GrpID text, APID text, ProgID text, "
                                      "RFlag text, AFlag text, DFlag text, UFlag text, "
                                      "QFlag text, PFlag text)"));
            db.execute(QStringLiteral("insert into ID_User values ('ADMIN', '')"));
            // Of the rights rows, G02 lacks only the print flag (PFlag 'N'), while G03 lacks the
            // run flag (RFlag 'N'); the two groups drive the allowed and refused tests.
            db.execute(QStringLiteral(
                "insert into ID_Right values ('G02','QJ','ZPX0417','Y','Y','Y','Y','Y','N'), "
                "('G03','QJ','ZPX0417','N','Y','Y','Y','Y','Y')"));
        }
        {
            // The message catalogue sits in the bin folder, and its three texts are what the
            // expected box texts are built from.
            Connection db(
                test::createSqliteDatabase(install.binDir() + QStringLiteral("/IDMSG.MDB")), 0);
            db.execute(QStringLiteral("create table Msg (MsgID text, MsgText text)"));
            db.execute(QStringLiteral("insert into Msg values ('ProgStopRun','程式停止執行'), "
                                      "('ErrorNoRunRight','無執行權限'), "
                                      "('Connect_IDMENU_Fail','主選單資料庫連線失敗')"));
        }
    }
    // The form goes first, then the message database and the global connection, so the next test
    // starts without any leftover form or connection.
    void TearDown() override {
        form.reset();
        closeMsgDB();
        gCNT.reset();
    }
    // The password goes on the command line, or, when `passwordInEnvironment` is
    // given, in ZPX_DB_PASSWORD, where the process list does not show it.
    void menuStarts(const char* group, const QString& passwordInEnvironment = QString()) {
        QProcess tool;
        QStringList args = {QStringLiteral("--user"),         QStringLiteral("ADMIN"),
                            QStringLiteral("--group"),        QString::fromLatin1(group),
                            QStringLiteral("--connect"),      hq,
                            QStringLiteral("--menu-connect"), menu,
                            QStringLiteral("--no-start")};
        // Starts from the full system environment, so the tool keeps everything else and only the
        // password variable is added.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (passwordInEnvironment.isEmpty())
            args << QStringLiteral("--password") << QStringLiteral("pw");
        else
            env.insert(QStringLiteral("ZPX_DB_PASSWORD"), passwordInEnvironment);
        tool.setProcessEnvironment(env);
        tool.start(QStringLiteral(ZPX_MENU_TOOL), args);
        // An ASSERT inside this void helper only returns from the helper, so the calling test goes
        // on running after a tool failure.
        ASSERT_TRUE(tool.waitForFinished(test::kPatienceMs));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().constData();
    }
    bool start() {
        // The factory stores the form in the fixture even when sub_Main later returns false, which
        // lets the refused test check that a form exists but was never shown.
        return sub_Main([this]() -> StartupForm& {
            form = std::make_unique<FmZPX0417>();
            form->setReportButtons(reportButtons());
            return *form;
        });
    }

    test::TempInstall install;
    // Collects the message boxes shown during start-up, with their text and icon, into ui.boxes
    // for the tests to compare.
    test::RecordingUi ui;
    QString hq, menu;
    std::unique_ptr<FmZPX0417> form;
};

TEST_F(StartUp, RunsWithTheHandOverAndFailsWithoutIt) {
    menuStarts("G02");
    ASSERT_TRUE(start());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("lblStatus"))->text(),
              QStringLiteral("ADMIN"));
    // No print right: only the sales-ranking button goes.
    for (const QString& name : form->reportButtonNames())
        EXPECT_EQ(form->findChild<QPushButton*>(name)->isHidden(), name == u"cmdPrint")
            << name.toStdString();
    // The setting must read as empty rather than the fallback "kept".
    EXPECT_EQ(GetSetting(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID"),
                         QStringLiteral("kept")),
              QString());

    // Started again by hand: the menu connection string is gone.
    form.reset();
    // Both the form and the global connection are cleared, so this second start repeats the whole
    // chain without the hand-over values.
    gCNT.reset();
    EXPECT_FALSE(start());
    // Two boxes are expected: first the bare connection-failure text, then the same text followed
    // by the stop message, shown with the error icon.
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("主選單資料庫連線失敗\r\n"));
    EXPECT_EQ(ui.boxes[1].text, QStringLiteral("主選單資料庫連線失敗\r\n\r\n程式停止執行"));
    EXPECT_EQ(ui.boxes[1].icon, MsgIcon::Error);
    EXPECT_FALSE(form && form->isVisible());
}

TEST_F(StartUp, MenuToolStoresThePasswordScrambledFromEitherSource) {
    // Reads the stored value and passes it through Encrypt with passwordKey; the test expects the
    // plain password to come back from it.
    const auto storedPassword = [] {
        return Encrypt(
            GetSetting(QStringLiteral("ID_KIT"), QStringLiteral("DBPWD"), QStringLiteral("QJ")),
            passwordKey());
    };
    menuStarts("G02");
    EXPECT_EQ(storedPassword(), QStringLiteral("pw"));
    menuStarts("G02", QStringLiteral("s3cret;x"));
    EXPECT_EQ(storedPassword(), QStringLiteral("s3cret;x"));
    // The raw stored setting must not contain the plain password.
    EXPECT_FALSE(GetSetting(QStringLiteral("ID_KIT"), QStringLiteral("DBPWD"), QStringLiteral("QJ"))
                     .contains(QStringLiteral("s3cret")));
}

TEST_F(StartUp, RefusedRunRightShowsTheStartUpBoxAndNoWindow) {
    // G03 has no run right, so start fails after a single box, and the form is built but never
    // shown.
    menuStarts("G03");
    EXPECT_FALSE(start());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("無執行權限\r\n程式停止執行"));
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isVisible());
}

} // namespace
} // namespace zpx
