/*
 * Checks that ConnectADO retries a failed connection, pausing between attempts and announcing each
 * retry in the trace log. It also checks that the error record it leaves hides the password. The
 * InitGCNT cases write the settings that handOver stores, then call basADODB_InitGCNT, which reads
 * them, unscrambles the password and opens gCNT. On failure it shows a message through
 * RecordingUi, records an exit and throws ProgramExit. The fixture's TearDown clears gCNT, gDBType
 * and the network-alive hook, so no connection or hook carries over from one case to the next.
 */
#include "base/globals.h"
#include "base/settings_store.h"
#include "base/text_encoding.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/encrypt.h"
#include "data/head_office.h"
#include "flaky_proxy.h"
#include "test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace zpx {
namespace {

using test::RecordingUi;
using test::TempInstall;

// QString::count returns a Qt size type. It is narrowed to int so that EXPECT_EQ compares it with
// plain int literals.
int countOf(const QString& haystack, const QString& needle) {
    return static_cast<int>(haystack.count(needle));
}

TEST(ConnectADO, FourAttemptsThenAnErrorRecordWithoutThePassword) {
    TempInstall install;
    // Names a database file that does not exist and carries a password, so the failure record can
    // be checked for masking.
    const QString cnt = QStringLiteral("Provider=SQLite;Data Source=") + install.datDir() +
                        QStringLiteral("/missing.db;Password=TopSecret;");
    std::unique_ptr<Connection> connection;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(ConnectADO(cnt, connection));
    // At least 2900 ms means three pauses of about a second, each before a retry, with 100 ms of
    // slack.
    EXPECT_GE(timer.elapsed(), 2900);
    EXPECT_FALSE(connection);

    // The logs are read back as bytes and decoded with fromCp950 before any text is searched.
    const QString trace = fromCp950(install.readTraceLog());
    // Each retry number must appear exactly once, ending in CRLF. The total of three below rules
    // out a fourth retry.
    for (const char* line :
         {"=> Retry count = 1\r\n", "=> Retry count = 2\r\n", "=> Retry count = 3\r\n"})
        EXPECT_EQ(countOf(trace, QString::fromUtf8(line)), 1) << line;
    EXPECT_EQ(countOf(trace, QStringLiteral("Retry count")), 3);

    const QString err = fromCp950(install.readErrLog());
    // The error record carries the routine name and the connection string, with the Password value
    // replaced by *** as checked next.
    EXPECT_TRUE(err.contains(QStringLiteral("處理程序: (ConnectADO:Provider=SQLite;Data Source=")));
    EXPECT_TRUE(err.contains(QStringLiteral("Password=***;)")));
    EXPECT_TRUE(err.contains(QStringLiteral("not found")));
    // Neither log may hold the clear password, even though the string handed to ConnectADO
    // contained it.
    EXPECT_FALSE(err.contains(QStringLiteral("TopSecret")));
    EXPECT_FALSE(trace.contains(QStringLiteral("TopSecret")));
}

TEST(ConnectADO, ServerThatAcceptsOnlyTheThirdAttempt) {
    TempInstall install;
    const QString file = install.datDir() + QStringLiteral("/late.db");
    // The database appears once the second retry is announced, during its pause.
    std::atomic<bool> giveUp = false;
    // Polls the trace log every 5 ms. It stops when the second retry line shows, when giveUp is
    // set, or after test::kPatienceMs, so the thread always ends.
    std::thread opener([&] {
        QElapsedTimer waited;
        waited.start();
        while (!giveUp && waited.elapsed() < test::kPatienceMs) {
            if (fromCp950(install.readTraceLog()).contains(QStringLiteral("Retry count = 2"))) {
                test::createSqliteDatabase(file);
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    std::unique_ptr<Connection> connection;
    QElapsedTimer timer;
    timer.start();
    const bool ok = ConnectADO(QStringLiteral("Provider=SQLite;Data Source=") + file, connection);
    const qint64 elapsed = timer.elapsed();
    // giveUp is set and the thread joined before any ASSERT can return. Leaving a joinable
    // std::thread alive would call std::terminate.
    giveUp = true;
    opener.join();
    ASSERT_TRUE(ok);
    ASSERT_TRUE(connection);
    EXPECT_GE(elapsed, 1900); // two pauses of a second
    const QString trace = fromCp950(install.readTraceLog());
    EXPECT_EQ(countOf(trace, QStringLiteral("Retry count = 1\r\n")), 1);
    EXPECT_EQ(countOf(trace, QStringLiteral("Retry count = 2\r\n")), 1);
    EXPECT_EQ(countOf(trace, QStringLiteral("Retry count")), 2);
    // A connection that succeeds after retries leaves no error record.
    EXPECT_TRUE(install.readErrLog().isEmpty());
}

TEST(ConnectADO, PostgresServerThatAcceptsOnlyTheThirdAttempt) {
    ZPX_REQUIRE_POSTGRES();
    TempInstall install;
    const QString admin = test::postgresAdminConnectionString();
    const QString port = connectionStringValue(admin, QStringLiteral("Port"));
    // The proxy hangs up on the first two connections and forwards the third to the server's real
    // port.
    test::FlakyProxy proxy(port.toInt(), 2);
    QString viaProxy = admin;
    // Only the Port value is swapped, so ConnectADO reaches the server through the proxy; for
    // example Port=5432 becomes Port=<proxy port>.
    viaProxy.replace(QStringLiteral("Port=") + port, QStringLiteral("Port=%1").arg(proxy.port()));

    std::unique_ptr<Connection> connection;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(ConnectADO(viaProxy, connection));
    EXPECT_GE(timer.elapsed(), 1900);
    // Three connections reach the proxy: two refused, then one forwarded.
    EXPECT_EQ(proxy.connectionsSeen(), 3);
    // A query through the forwarded pipe proves that traffic flows. The alias "one" is read back
    // under the upper-case name "ONE".
    EXPECT_EQ(connection->query(QStringLiteral("select 1 as one")).text(QStringLiteral("ONE")),
              QStringLiteral("1"));
    const QString trace = fromCp950(install.readTraceLog());
    EXPECT_EQ(countOf(trace, QStringLiteral("Retry count = 1\r\n")), 1);
    EXPECT_EQ(countOf(trace, QStringLiteral("Retry count = 2\r\n")), 1);
    EXPECT_EQ(countOf(trace, QStringLiteral("Retry count")), 2);
}

// A bounded connecting (a store's --store-timeout) ends within its limit, retries
// included, when the server accepts and never answers: not four connect time-outs.
TEST(ConnectADO, LimitBoundsConnectingToAServerThatNeverAnswers) {
    TempInstall install;
    const test::SilentServer silent;
    const QString cnt =
        QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=%1;Database=hq;User ID=zpx;"
                       "Password=x")
            .arg(silent.port());
    std::unique_ptr<Connection> connection;
    QElapsedTimer timer;
    timer.start();
    // Must fail, and the bound below shows the whole call, retries included, ends near the limit
    // rather than after four full connect time-outs.
    EXPECT_FALSE(ConnectADO(cnt, connection, 3, 3));
    EXPECT_LT(timer.elapsed(), 12000) << "the limit of 3 s, not 4 x 9 s";
    EXPECT_FALSE(connection);
    // A failure under the limit still writes the usual error record.
    EXPECT_TRUE(fromCp950(install.readErrLog()).contains(QStringLiteral("(ConnectADO:")));
}

// The main menu's hand-over: application id, connection string and scrambled password.
void handOver(const QString& cnt, const QString& password) {
    // The application id QJ also serves as the key under which the connection string and the
    // password are stored.
    SaveSetting(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID"),
                QStringLiteral("QJ"));
    SaveSetting(QStringLiteral("ID_KIT"), QStringLiteral("ADOCntStr"), QStringLiteral("QJ"), cnt);
    // Encrypt is its own inverse under the same key, as the Encrypt test shows, so InitGCNT can
    // recover "pw" with passwordKey().
    SaveSetting(QStringLiteral("ID_KIT"), QStringLiteral("DBPWD"), QStringLiteral("QJ"),
                Encrypt(password, passwordKey()));
}

// Each case gets a fresh TempInstall and RecordingUi. RecordingUi collects the boxes, windows and
// exits that the code under test raises.
class InitGCNT : public ::testing::Test {
protected:
    void TearDown() override {
        gCNT.reset();
        setNetworkAliveQuery({});
        gDBType.clear();
    }
    TempInstall install;
    RecordingUi ui;
};

TEST_F(InitGCNT, OpensTheHandedOverConnectionWithTheUnscrambledPassword) {
    const QString file = install.datDir() + QStringLiteral("/hq.db");
    test::createSqliteDatabase(file);
    handOver(QStringLiteral("Provider=SQLite;Data Source=") + file, QStringLiteral("pw"));
    // The handed-over string gains the unscrambled password in the provider's form, e.g.
    // "...hq.db" becomes "...hq.db;Password=pw;".
    ASSERT_TRUE(basADODB_InitGCNT());
    EXPECT_EQ(gAPID, QStringLiteral("QJ"));
    EXPECT_EQ(gDBPWD, QStringLiteral("pw"));
    EXPECT_EQ(gADOCntStr, QStringLiteral("Provider=SQLite;Data Source=") + file +
                              QStringLiteral(";Password=pw;"));
    ASSERT_TRUE(gCNT);
    EXPECT_EQ(gDBType, QStringLiteral("SQLITE"));
    // Success shows no message box.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(InitGCNT, NoConnectionStringEndsTheProgram) {
    // The developers' connection string is ignored by an ordinary build.
    const QString file = install.datDir() + QStringLiteral("/dev.db");
    test::createSqliteDatabase(file);
    // A GCNT value in the ini is present but not used. With nothing handed over, the call shows
    // one error box, records one exit and throws.
    install.writeIni(QStringLiteral("[PARAM]\nGCNT=Provider=SQLite;Data Source=") + file + u'\n');
    EXPECT_THROW(basADODB_InitGCNT(), ProgramExit);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_EQ(ui.boxes[0].text,
              QStringLiteral("未設定連線字串!\r\n請系統管理人員檢查主選單系統設定"));
    EXPECT_EQ(ui.exits.size(), 1u);
}

TEST_F(InitGCNT, FailureNamesTheConnectionOrTheNetworkOutage) {
    handOver(QStringLiteral("Provider=SQLite;Data Source=") + install.datDir() +
                 QStringLiteral("/missing.db"),
             QStringLiteral("TopSecret"));
    // The network-alive hook chooses the message. While the network is up, the box names the
    // failed connection string, with the password masked.
    setNetworkAliveQuery([] { return true; });
    EXPECT_THROW(basADODB_InitGCNT(), ProgramExit);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Error);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("連線失敗!\r\nProvider=SQLite;Data Source=") +
                                    install.datDir() +
                                    QStringLiteral("/missing.db;Password=***;\r\n"));

    // While the network is down, a window states the outage instead. The exits recorded by ui add
    // up across both calls, giving 2.
    setNetworkAliveQuery([] { return false; });
    EXPECT_THROW(basADODB_InitGCNT(), ProgramExit);
    ASSERT_EQ(ui.windows.size(), 1u);
    EXPECT_EQ(ui.windows[0].text,
              QStringLiteral("連線失敗!\r\n[原因]網路已斷線, 請檢查集線器/路由器!!"));
    EXPECT_EQ(ui.windows[0].title, QString());
    EXPECT_EQ(ui.windows[0].okCaption, QStringLiteral("確定"));
    EXPECT_EQ(ui.exits.size(), 2u);
    EXPECT_FALSE(fromCp950(install.readErrLog()).contains(QStringLiteral("TopSecret")));
}

} // namespace
} // namespace zpx
