/*
 * Checks the store summary report. It reads each chosen store's sales from that store's own
 * database, still prints the orders when a store cannot be read, and gives every store its own
 * block with category subtotals and a store total. The tests build on StoreDatabasesOfKind and
 * spoil stores in several ways. They check that the other stores stay whole and that each
 * unreadable store is named on the status line, in one window after the run and in the trace log.
 * They also check that the TK site writes a side-by-side CSV file and that invalid requests are
 * refused before any work starts.
 */
#include "base/globals.h"
#include "base/program_paths.h"
#include "base/sql_literals.h"
#include "base/text_encoding.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/encrypt.h"
#include "data/store_connection.h"
#include "params/report_request.h"
#include "recording_host.h"
#include "reports/store_figures.h"
#include "reports/store_summary.h"
#include "store_databases.h"
#include "test_support.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::RecordingHost;

using test::lines;

class StoreSummary : public test::StoreDatabasesOfKind {
protected:
    // Both reachable stores over two days with all four categories selected; each test changes it
    // as it needs.
    static ReportRequest request() {
        ReportRequest r;
        r.txtDateB = QStringLiteral("2024/03/01");
        r.txtDateE = QStringLiteral("2024/03/02");
        r.fgStore = {QStringLiteral("S01"), QStringLiteral("S02")};
        r.fgGroup = {{QStringLiteral("1"), QStringLiteral("麵食"), true},
                     {QStringLiteral("2"), QStringLiteral("點心"), true},
                     {QStringLiteral("3"), QStringLiteral("飲料"), true},
                     {QStringLiteral("901"), QStringLiteral("訂金"), true}};
        return r;
    }

    test::RecordingUi ui;
};

// S03 has no database and S09 is not in Store, yet each still gets a page with the headings and a
// zero total, so four pages come out.
TEST_P(StoreSummary, BlocksPerStoreWorkedOutByHand) {
    ReportRequest r = request();
    r.fgStore << QStringLiteral("S03") << QStringLiteral("S09");
    RecordingHost host;
    storeSummary(r, host);
    ASSERT_EQ(host.preview.shows.size(), 1u) << host.messages.join(u'\n').toStdString();
    EXPECT_TRUE(host.preview.shows[0].modal);
    EXPECT_EQ(host.newPreviews, 1);
    EXPECT_EQ(host.preview.fvHeader, QString());
    const QStringList captions = lines({"|店賣||訂單", "品名|數量|金額|數量|金額"});
    const QString dates = QStringLiteral("統計日期: 2024/03/01 至 2024/03/02");
    QStringList expected{dates, QStringLiteral("分店別: S01")};
    expected << captions
             << lines({"麵食", "牛肉麵|3|750|3|450", "小計|3|750|3|450", "", "點心", "水餃|10|60",
                       "燒賣|||2|160", "小計|10|60|2|160", "", "合計|13|810|5|610", ""});
    expected << dates << QStringLiteral("分店別: S02") << captions
             << lines({"麵食", "乾麵|||1|60", "小計|0|0|1|60", "", "點心", "水餃|4|24",
                       "小計|4|24|0|0", "", "合計|4|24|1|60", ""});
    expected << dates << QStringLiteral("分店別: S03") << captions << QStringLiteral("合計|0|0|0|0")
             << QString() << dates << QStringLiteral("分店別: S09") << captions
             << QStringLiteral("合計|0|0|0|0");
    EXPECT_EQ(host.gridLines(), expected);
    EXPECT_EQ(host.preview.vsp.PageCount(), 4);
    EXPECT_EQ(host.busyChanges, QList<bool>({true, false}));

    // The stores whose sales could not be read are named, not silently left out.
    const QString s03 = QStringLiteral("S03: 連接S03資料庫失敗");
    const QString s09 = QStringLiteral("S09: 該分店未建檔");
    EXPECT_TRUE(host.messages.contains(s03));
    EXPECT_TRUE(host.messages.contains(s09));
    ASSERT_EQ(ui.windows.size(), 1u);
    EXPECT_TRUE(ui.windows[0].text.contains(s03) && ui.windows[0].text.contains(s09));
    // The trace log is written in cp950, so it is decoded before it is searched.
    const QString trace = fromCp950(install.readTraceLog());
    EXPECT_TRUE(trace.contains(s03) && trace.contains(s09));
    EXPECT_TRUE(ui.boxes.empty());
    // The pick-up checks are asked once per store, not once per check and item.
    EXPECT_EQ(std::count_if(host.storeStatements.begin(), host.storeStatements.end(),
                            [](const QString& sql) {
                                return sql.simplified().startsWith(
                                    QStringLiteral("select distinct refcheckno"),
                                    Qt::CaseInsensitive);
                            }),
              2);
}

// The one statement per store finds exactly the checks that the question per check
// finds, on every check of both stores (one with a deposit pick-up on another day,
// and lines without a check number among both the sales and the pick-ups: "= ''"
// matches no NULL, so such a sale stays counted).
TEST_P(StoreSummary, PickUpChecksPerStoreAreThoseAskedCheckByCheck) {
    for (const char* line : {"('S02', '2024-02-20', 'C8', 1, 901, '訂金提貨', '', 'NI', 0, 1, 0)",
                             "('S02', '2024-03-01', 'C8', 2, 2, '水餃', '', 'K1', 6, 3, 18)",
                             "('S02', '2024-02-21', NULL, 1, 901, '訂單提貨', '', 'NI', 0, 1, 0)",
                             "('S02', '2024-03-01', NULL, 1, 2, '水餃', '', 'K1', 6, 2, 12)"})
        executeInStore(QStringLiteral("02"),
                       QStringLiteral("insert into orderi values ") + QString::fromUtf8(line));
    RecordingHost host;
    // HostStoreDatabase reads through the host, so both checks query the store connected in the
    // loop.
    HostStoreDatabase store(host);
    for (const QString& storeID : {QStringLiteral("S01"), QStringLiteral("S02")}) {
        QString reason;
        ASSERT_TRUE(host.connectStore(storeID, reason)) << reason.toStdString();
        const QSet<QString> pickUps = checksWithAPickUp(store);
        QStringList checks;
        for (Recordset rs =
                 host.storeQuery(QStringLiteral("select distinct refcheckno from orderi"));
             !rs.atEnd(); rs.moveNext())
            checks << rs.text(QStringLiteral("refcheckno"));
        // For every check number in orderi, the set built by the per-store statement must agree
        // with the answer of the per-check question.
        for (const QString& check : checks)
            EXPECT_EQ(pickUps.contains(check), checkHoldsAPickUp(store, check))
                << check.toStdString();
        const auto asked = checks.size();
        // Guards against a comparison that passes only because the store has no checks.
        EXPECT_GE(asked, 1);
    }
    // S02's 水餃: C5's 4 and the 2 without a check number; C8 holds a pick-up.
    double dumplings = 0;
    for (const ItemFigures& sale :
         storeSales(store, QStringLiteral("S02"), QStringLiteral("2024/03/01"),
                    QStringLiteral("2024/03/02")))
        if (sale.item == u"水餃")
            dumplings += sale.qty;
    // 4 + 2 = 6; if C8's pick-up were missed, its 3 would make 9.
    EXPECT_EQ(dumplings, 6);
    // Closes the connection left open by the loop's last connectStore.
    host.closeStore();
}

// A store whose database cannot be read (a table held locked past the store time-out,
// not a database, an empty file) is reported as an unreachable one is: its orders
// printed, the reason on the status line and in the trace log, one message after the
// run, and the other stores whole.
TEST_P(StoreSummary, UnreadableStoreIsReportedLikeAnUnreachableOne) {
    const QString file = install.datDir() + QStringLiteral("/store_02.db");
    // Overwrites S02's SQLite file in place; only the SQLite-only cases use it.
    const auto overwrite = [&](const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    struct Case {
        const char* what;
        bool sqliteOnly;
        std::function<std::unique_ptr<Connection>()> spoil;
    };
    // The locked-table case comes first because the later cases overwrite store_02.db, which the
    // lock holder has to open.
    const Case cases[] = {
        {"a locked table", false,
         [&] {
             // Held by another session for longer than any run takes; the server ends
             // it if the test stops midway.
             auto holder = std::make_unique<Connection>(storeConnection(QStringLiteral("02")), 0);
             if (isPostgres()) {
                 holder->execute(
                     QStringLiteral("SET idle_in_transaction_session_timeout = '10min'"));
                 holder->execute(QStringLiteral("BEGIN"));
                 holder->execute(QStringLiteral("LOCK TABLE orderi IN ACCESS EXCLUSIVE MODE"));
             } else {
                 holder->execute(QStringLiteral("BEGIN EXCLUSIVE"));
             }
             return holder;
         }},
        {"garbage bytes", true,
         [&] {
             overwrite(QByteArray("not a database, only some bytes\n").repeated(200));
             return nullptr;
         }},
        {"an empty file", true,
         [&] {
             overwrite(QByteArray());
             return nullptr;
         }},
    };
    for (const Case& c : cases) {
        if (c.sqliteOnly && isPostgres())
            continue;
        SCOPED_TRACE(c.what);
        // holder lives until the end of this iteration, so the lock is held through the run and
        // released before the next case.
        const std::unique_ptr<Connection> holder = c.spoil();
        ui.windows.clear();
        RecordingHost host;
        // Each store statement gets one second, which bounds the wait on a locked table.
        host.storeCommandTimeoutSeconds = 1;
        QElapsedTimer timer;
        timer.start();
        storeSummary(request(), host);
        // Without its time-out the store would wait a minute (SQLite's busy time-out) or
        // for as long as the lock is held (PostgreSQL).
        EXPECT_LT(timer.elapsed(), 40'000) << "a stalled store costs its time-out, not more";
        ASSERT_EQ(host.preview.shows.size(), 1u);
        const QStringList grid = host.gridLines();
        EXPECT_TRUE(grid.contains(QStringLiteral("合計|13|810|5|610")))
            << grid.join(u'\n').toStdString();
        // S02's sales are unreadable, but its order still prints: nothing sold, 1 ordered for 60.
        EXPECT_TRUE(grid.contains(QStringLiteral("合計|0|0|1|60"))) << "S02's orders only";
        // gtest builds the streamed text only when the expectation fails, so boxes[0] is read only
        // when a box exists.
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes[0].text.toStdString();
        const auto named = std::find_if(host.messages.begin(), host.messages.end(),
                                        [](const QString& m) { return m.startsWith(u"S02: "); });
        // The reason text comes from the failure itself, so it is found by its S02 prefix and then
        // looked up in the window and in the trace log.
        ASSERT_NE(named, host.messages.end()) << host.messages.join(u'|').toStdString();
        ASSERT_EQ(ui.windows.size(), 1u);
        EXPECT_TRUE(ui.windows[0].text.contains(*named));
        EXPECT_TRUE(fromCp950(install.readTraceLog()).contains(*named));
        host.closeStore();
    }
}

// A NUL inside an item name, which SQLite databases keep, reaches the production
// report's statement intact: the store's block lists the item with its figures.
TEST_P(StoreSummary, NulInsideAnItemNameIsCarriedThroughTheStatements) {
    if (isPostgres())
        GTEST_SKIP() << "PostgreSQL texts cannot hold NUL";
    // SQLite's char(0) puts the NUL inside the literal, and the same text is inserted as the menu
    // item in the head office and the order line in S01.
    const QString literal = QStringLiteral("'X' || char(0) || 'NUL麵'");
    headOffice().execute(QStringLiteral("insert into MenuItem values (1, 3, %1)").arg(literal));
    executeInStore(QStringLiteral("01"),
                   QStringLiteral("insert into orderi values ('S01', '2024-03-01', 'C9', 1, 1, "
                                  "%1, '', 'K1', 100, 1, 100)")
                       .arg(literal));
    RecordingHost host;
    storeSummary(request(), host);
    ASSERT_EQ(host.preview.shows.size(), 1u) << host.messages.join(u'\n').toStdString();
    // The expected cell keeps QChar(0) between X and the rest of the name, so a shortened name
    // fails the check.
    EXPECT_TRUE(
        host.gridLines().contains(QStringLiteral("X") + QChar(0) + QStringLiteral("NUL麵|1|100")))
        << host.gridLines().join(u'\n').toStdString();
    EXPECT_TRUE(ui.boxes.empty());
}

// The TK site also writes a cp950 CSV with CRLF rows, named after today's date, in the data
// folder. The stores sit side by side, with five cells each and an empty one between them, and
// each category block ends with a subtotal row, then a store total. resize(2) keeps only the first
// two categories, and the window after the run names the file's path.
TEST_P(StoreSummary, TkSiteWritesEveryStoreSideBySide) {
    ReportRequest r = request();
    r.mCustApp = QStringLiteral("TK");
    r.fgGroup.resize(2);
    RecordingHost host;
    storeSummary(r, host);
    ASSERT_EQ(host.preview.shows.size(), 1u);
    const QString path = dataFolder() + QStringLiteral("ZPX") +
                         QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                         QStringLiteral(".CSV");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList rows =
        fromCp950(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    const QString empty = QStringLiteral(",,,,,,,,,,,");
    EXPECT_EQ(rows,
              QStringList({empty,
                           QStringLiteral("統計日期: 2024/03/01 至 2024/03/02,,,,,,"
                                          "統計日期: 2024/03/01 至 2024/03/02,,,,,"),
                           QStringLiteral("分店別: S01,,,,,,分店別: S02,,,,,"),
                           QStringLiteral(",店賣,,訂單,,,,店賣,,訂單,,"),
                           QStringLiteral("品名,數量,金額,數量,金額,,品名,數量,金額,數量,金額,"),
                           QStringLiteral("麵食,,,,,,麵食,,,,,"),
                           QStringLiteral("牛肉麵,5,750,3,450,,牛肉麵,,,,,"),
                           QStringLiteral("乾麵,,,,,,乾麵,,,1,60,"),
                           QStringLiteral("麵食小計,5,750,3,450,,麵食小計,0,0,1,60,"), empty,
                           QStringLiteral("點心,,,,,,點心,,,,,"),
                           QStringLiteral("水餃,10,60,,,,水餃,4,24,,,"),
                           QStringLiteral("燒賣,,,2,160,,燒賣,,,,,"),
                           QStringLiteral("牛肉麵,,,,,,牛肉麵,,,,,"),
                           QStringLiteral("點心小計,10,60,2,160,,點心小計,4,24,0,0,"), empty,
                           QStringLiteral("S01合計,15,810,5,610,,S02合計,4,24,1,60,")}));
    ASSERT_EQ(ui.windows.size(), 1u);
    EXPECT_EQ(ui.windows[0].text, QStringLiteral("檔案已產生在:") + path);
}

TEST_P(StoreSummary, FaultsLeaveTheOtherStoresAndNoPartialFile) {
    // A store database that lost its table fails that store only.
    executeInStore(QStringLiteral("02"), QStringLiteral("drop table orderi"));
    ReportRequest r = request();
    r.mCustApp = QStringLiteral("TK");
    // The day's summary file cannot be written: a folder stands in its place.
    const QString target = dataFolder() + QStringLiteral("ZPX") +
                           QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                           QStringLiteral(".CSV");
    // A directory at the file's path makes the CSV write fail while the preview still succeeds.
    ASSERT_TRUE(QDir().mkpath(target));
    RecordingHost host;
    storeSummary(r, host);
    ASSERT_EQ(host.preview.shows.size(), 1u);
    EXPECT_TRUE(host.gridLines().contains(QStringLiteral("合計|13|810|5|610")));
    // S02 is reported as a store that cannot be read, the file as a failure.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(
        ui.boxes[0].text.startsWith(QStringLiteral("處理程序: (fmZPX0417_PrintPO_OrderI_CSV)")));
    ASSERT_EQ(ui.windows.size(), 1u) << "no file, so no message naming one";
    EXPECT_TRUE(ui.windows[0].text.contains(u"S02: "));
    EXPECT_FALSE(ui.windows[0].text.contains(u"檔案已產生在:"));
    // The failed write leaves the directory as it was and no temporary *.CSV.* file in the data
    // directory.
    EXPECT_TRUE(QFileInfo(target).isDir());
    EXPECT_TRUE(QDir(install.datDir()).entryList({QStringLiteral("*.CSV.*")}).isEmpty())
        << "no temporary file left behind";
    EXPECT_FALSE(host.busy);

    // No store system, or a store server that refuses the login: orders only, and said.
    ui.boxes.clear();
    const std::pair<QString, QString> systems[] = {
        {QString(), QStringLiteral("S01: 未定義分店系統別")},
        {QStringLiteral("login"), QStringLiteral("S01: 連接S01資料庫失敗")}};
    // The first case clears id_apsys. The second runs only on PostgreSQL and stores a template
    // whose login role exists but whose stored password is not that role's.
    for (const auto& [system, reason] : systems) {
        if (system.isEmpty()) {
            headOffice().execute(QStringLiteral("delete from id_apsys"));
        } else {
            if (!isPostgres())
                continue;
            Connection admin(test::postgresAdminConnectionString(), 0);
            // The DO block creates the group role only when it is missing; the login role is
            // dropped and created again each time.
            admin.execute(QStringLiteral("DO $$ BEGIN CREATE ROLE pwlogin NOLOGIN; EXCEPTION WHEN "
                                         "duplicate_object THEN NULL; END $$"));
            admin.execute(QStringLiteral("DROP ROLE IF EXISTS zpx_store_login"));
            admin.execute(QStringLiteral(
                "CREATE ROLE zpx_store_login LOGIN IN ROLE pwlogin PASSWORD 'right;qz8'"));
            // The template's user is swapped and its empty password removed, so the only password
            // left is the one id_apsys holds encrypted.
            setStoreSystem(QString(storeTemplate)
                               .replace(QStringLiteral("User ID=postgres"),
                                        QStringLiteral("User ID=zpx_store_login"))
                               .remove(QStringLiteral("Password=;")),
                           QStringLiteral("wrong;qz8"));
        }
        ReportRequest one = request();
        one.fgStore = {QStringLiteral("S01")};
        RecordingHost refused;
        storeSummary(one, refused);
        ASSERT_EQ(refused.preview.shows.size(), 1u);
        EXPECT_TRUE(refused.messages.contains(reason)) << refused.messages.join(u'|').toStdString();
        // S01's sales cannot be read, so only its orders count: nothing sold, 5 ordered for 610.
        EXPECT_TRUE(refused.gridLines().contains(QStringLiteral("合計|0|0|5|610")));
        // Both passwords end in the same text, so finding it in either log would mean a password
        // was written there.
        EXPECT_FALSE(fromCp950(install.readErrLog() + install.readTraceLog()).contains(u"qz8"));
    }
    // Store faults like these end up as messages and windows, never as boxes.
    EXPECT_TRUE(ui.boxes.empty());
}

// Each refusal ends the run before it goes busy: no stores, an end date that does not exist, or no
// category selected. Each gives only its own message, no preview and no busy change.
TEST_P(StoreSummary, RefusalsEndTheRunBeforeThePreview) {
    const std::pair<std::function<void(ReportRequest&)>, const char*> cases[] = {
        {[](ReportRequest& r) { r.fgStore.clear(); }, "請選擇要列印的分店"},
        {[](ReportRequest& r) { r.txtDateE = QStringLiteral("2024/02/30"); }, "請輸入交貨日期"},
        {[](ReportRequest& r) {
             for (CategoryRow& row : r.fgGroup)
                 row.selected = false;
         },
         "請選擇要列印的類別"},
    };
    for (const auto& [setUp, message] : cases) {
        ReportRequest r = request();
        setUp(r);
        RecordingHost host;
        storeSummary(r, host);
        EXPECT_EQ(host.messages, QStringList{QString::fromUtf8(message)});
        EXPECT_TRUE(host.preview.shows.empty());
        EXPECT_TRUE(host.busyChanges.isEmpty());
    }
}

// Instantiates every test above once on SQLite and once on PostgreSQL.
ZPX_ON_BOTH_DATABASE_KINDS(StoreSummary);

} // namespace
} // namespace zpx
