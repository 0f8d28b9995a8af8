/*
 * Tests the start-up steps that run before any report. InitGlobal reads the ini file and sets up
 * the log paths, a check decides whether a desktop-menu start carries a main-menu hand-over,
 * InitZPX lets head-office parameters override the ini, and a guard keeps the program to a single
 * instance. These steps set process-wide globals, so tests that change them put the values back at
 * the end for the tests that run after. Each test builds its own TempInstall, whose bin, DAT and
 * LOG folders are the paths the globals are checked against.
 */
#include "base/dates.h"
#include "base/globals.h"
#include "base/program_paths.h"
#include "base/settings_store.h"
#include "base/text_encoding.h"
#include "data/connection.h"
#include "startup/init_globals.h"
#include "startup/main_sequence.h"
#include "startup/single_instance.h"
#include "test_support.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::TempInstall;

// Truncates, then writes size bytes of x, so a test can set a log's exact length or put a plain
// file where a folder was.
void writeBytes(const QString& path, qint64 size) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QByteArray(size, 'x'));
}

TEST(InitGlobal, DefaultsPathsAndLogTrimming) {
    TempInstall install;
    install.writeIni(QStringLiteral("[PARAM]\nCustName=美味餐飲\nCalendar=\nDateSep=\n"
                                    "LogoFile=/srv/logo.bmp\nFileEncoding=UTF-8\n"));
    // The LOG file is one byte over 1024000 and the ERR file is exactly 1024000; after InitGlobal
    // only the LOG file is gone.
    writeBytes(install.logDir() + QStringLiteral("/ZPX0417.LOG"), 1024001);
    writeBytes(install.logDir() + QStringLiteral("/ZPX0417.ERR"), 1024000);

    InitGlobal(QStringLiteral("IDPARAM.INI"));
    // The paths keep the bin/../DAT form as built; they are not cleaned.
    EXPECT_EQ(gIniFile, install.binDir() + QStringLiteral("/../DAT/IDPARAM.INI"));
    EXPECT_EQ(gLogFile, install.binDir() + QStringLiteral("/../LOG/ZPX0417.LOG"));
    EXPECT_EQ(gErrFile, install.binDir() + QStringLiteral("/../LOG/ZPX0417.ERR"));
    EXPECT_FALSE(QFile::exists(gLogFile));
    EXPECT_TRUE(QFile::exists(gErrFile));
    EXPECT_EQ(gCustName, QStringLiteral("美味餐飲"));
    // Empty Calendar and DateSep entries in the ini fall back to YYYY/MM/DD and /.
    EXPECT_EQ(gCalendar, QStringLiteral("YYYY/MM/DD"));
    EXPECT_EQ(gDateSep, QStringLiteral("/"));
    EXPECT_EQ(gLogoFile, QStringLiteral("/srv/logo.bmp"));
    EXPECT_EQ(gAmtFmt, QStringLiteral("#,##0"));
    // The single FileEncoding=UTF-8 entry sets both the file encoding and the log encoding.
    EXPECT_EQ(gFileEncoding, FileEncoding::UTF8);
    EXPECT_EQ(gLogEncoding, FileEncoding::UTF8);
    EXPECT_FALSE(gLoginWS.isEmpty());
    // Puts both encodings back to CP950 for the tests that run after this one in the same process.
    gFileEncoding = FileEncoding::CP950;
    gLogEncoding = FileEncoding::CP950;
}

// An installed program's LOG folder belongs to root; an ordinary user's logs then go
// to the user's state folder, and the trace log there says why. A file named LOG
// stands in for the unwritable folder, so the case holds when the tests run as root.
TEST(InitGlobal, UnwritableLogFolderFallsBackToTheUsersStateFolder) {
    TempInstall install;
    QTemporaryDir state;
    // The fallback goes under XDG_STATE_HOME, pointed here at a temporary folder; the guard unsets
    // it afterwards rather than restoring any earlier value.
    qputenv("XDG_STATE_HOME", state.path().toUtf8());
    const auto restore = qScopeGuard([] { qunsetenv("XDG_STATE_HOME"); });
    ASSERT_TRUE(QDir(install.logDir()).removeRecursively());
    writeBytes(install.logDir(), 1);

    InitGlobal(QStringLiteral("IDPARAM.INI"));
    const QString fallback = state.path() + QStringLiteral("/zpx/LOG/");
    EXPECT_EQ(gLogFile, fallback + QStringLiteral("ZPX0417.LOG"));
    EXPECT_EQ(gErrFile, fallback + QStringLiteral("ZPX0417.ERR"));
    // The trace log is read as CP950 text; the reason must appear exactly once and name the
    // cleaned fallback path.
    const QString text = fromCp950(install.readTraceLog());
    EXPECT_EQ(text.count(QStringLiteral("LOG 資料夾無法寫入")), 1) << text.toStdString();
    EXPECT_TRUE(text.contains(QDir::cleanPath(fallback))) << text.toStdString();
}

// The desktop's menu entry starts the program without the main menu: with no
// hand-over, or only what an earlier start left, the box says how to start it; with
// a whole hand-over the start goes on unasked.
TEST(DesktopMenuStart, ExplainsAMissingHandOverOnly) {
    TempInstall install;
    test::RecordingUi ui;
    // With no settings at all the check fails and opens one box that explains how to start from
    // the main menu.
    EXPECT_FALSE(desktopMenuStartHasHandOver());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("主選單")));
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("zpxmenu --user")));

    // What an earlier start leaves behind: the start clears the user and the menu
    // connection at once.
    const auto save = [](const char* app, const char* section, const char* key, const char* value) {
        SaveSetting(QLatin1String(app), QLatin1String(section), QLatin1String(key),
                    QString::fromUtf8(value));
    };
    save("SYS", "ID", "APID", "ZPX");
    save("ID_KIT", "ADOCntStr", "ZPX", "Provider=SQLite;Data Source=hq.db");
    // An APID and a head-office connection string alone still count as no hand-over, so the box
    // opens a second time.
    EXPECT_FALSE(desktopMenuStartHasHandOver());

    save("SYS", "ID", "UserID", "ADMIN");
    save("SYS", "ID", "IDMENUCNTSTR", "Provider=SQLite;Data Source=menu.db");
    // UserID and IDMENUCNTSTR together make a whole hand-over, so the check passes without opening
    // a box and the count stays at two.
    EXPECT_TRUE(desktopMenuStartHasHandOver());
    EXPECT_EQ(ui.boxes.size(), 2u);
}

TEST(InitZPX, DatabaseParametersOverrideTheIniFile) {
    TempInstall install;
    install.writeIni(QStringLiteral("[PARAM]\nCalendar=CC/MM/DD\nLogoFile=/srv/ini-logo.bmp\n"));
    InitGlobal(QStringLiteral("IDPARAM.INI"));
    ASSERT_TRUE(test::openHeadOffice(
        test::createSqliteDatabase(install.datDir() + QStringLiteral("/hq.db"))));
    headOffice().execute(QStringLiteral("create table xxPARAM (ParamID text, ParamValue text)"));

    // No rows and rows with empty values both keep the ini logo and give ProdAPP N. A logo file
    // name is taken inside dataFolder(), and y comes back upper-cased as Y.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // rows inserted, expected logo, expected ProdAPP
        {"", "/srv/ini-logo.bmp", "N"},
        {"('LogoFile',''),('ProdAPP','')", "/srv/ini-logo.bmp", "N"},
        {"('LogoFile','logo.png'),('ProdAPP','y')", "LOGO", "Y"},
    };
    for (const auto& [rows, logo, prodApp] : cases) {
        headOffice().execute(QStringLiteral("delete from xxPARAM"));
        if (*rows)
            headOffice().execute(QStringLiteral("insert into xxPARAM values ") +
                                 QString::fromUtf8(rows));
        // InitZPX overwrites gLogoFile, so the ini value is put back before each case.
        gLogoFile = QStringLiteral("/srv/ini-logo.bmp");
        InitZPX();
        const QString expectedLogo = QString::fromUtf8(logo) == u"LOGO"
                                         ? dataFolder() + QStringLiteral("logo.png")
                                         : QString::fromUtf8(logo);
        EXPECT_EQ(gLogoFile, expectedLogo) << rows;
        EXPECT_EQ(gProdAPP, QString::fromUtf8(prodApp)) << rows;
    }
    EXPECT_EQ(gYesterday, DBDateDisp(QDate::currentDate().addDays(-1)));
    // Under CC/MM/DD the year part gains a digit from 2011 on, so yesterday reads like 115/12/12,
    // which is 9 characters; before 2011 it is 8.
    EXPECT_EQ(gYesterday.size(), QDate::currentDate().year() >= 2011 ? 9 : 8); // 115/12/12
    // Drops the head-office connection and restores the default calendar for later tests.
    gCNT.reset();
    gCalendar = QStringLiteral("YYYY/MM/DD");
}

TEST(SingleInstance, SecondHolderOfTheNameIsRefused) {
    // The process ID in the name keeps test processes running at the same time from holding each
    // other's name.
    const QString name = QStringLiteral("ZPX0417_test_%1").arg(QCoreApplication::applicationPid());
    {
        const SingleInstance first(name);
        EXPECT_TRUE(first.isFirst());
        const SingleInstance second(name);
        // The name is refused while first still holds it in this scope.
        EXPECT_FALSE(second.isFirst());
    }
    const SingleInstance again(name); // released with its holder
    EXPECT_TRUE(again.isFirst());
}

} // namespace
} // namespace zpx
