#include "base/program_paths.h"
#include "data/connection.h"
#include "params/report_request.h"
#include "recording_host.h"
#include "reports/kitchen_type_ranking.h"
#include "reports/store_summary.h"
#include "store_databases.h"
#include "test_support.h"

#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::RecordingHost;

// The summary's head office and stores with three stores more: S04 shares S01's
// database, S05 and S06 share S02's, so that locking S02's database stalls three
// stores. With S03 (no database) and S09 (not in Store) in the grid, every kind of
// store a run meets is there.
class StoresSideBySide : public test::StoreDatabasesOfKind {
protected:
    void SetUp() override {
        StoreDatabasesOfKind::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const char* store :
             {"('S04', 'N', 4, '01')", "('S05', 'N', 5, '02')", "('S06', 'N', 6, '02')"})
            headOffice().execute(QStringLiteral("insert into Store values ") +
                                 QString::fromLatin1(store));
        const auto copy = [&](const char* company, const char* from, const char* to, int times) {
            executeInStore(QString::fromLatin1(company),
                           QStringLiteral("insert into orderi select '%1', OpDate, RefCheckNo, "
                                          "LineNo, TypeNo, ItemName, DelMark, RefKPType, Price, "
                                          "Qty * %3, Amt * %3 from orderi where StoreID = '%2'")
                               .arg(QString::fromLatin1(to), QString::fromLatin1(from))
                               .arg(times));
        };
        copy("01", "S01", "S04", 2);
        copy("02", "S02", "S05", 3);
        copy("02", "S02", "S06", 4);
    }

    static ReportRequest request(const QString& custApp) {
        ReportRequest r;
        r.txtDateB = QStringLiteral("2024/03/01");
        r.txtDateE = QStringLiteral("2024/03/02");
        r.txtRankCount = QStringLiteral("50");
        r.fgStore = QStringList{QStringLiteral("S01"), QStringLiteral("S02"), QStringLiteral("S03"),
                                QStringLiteral("S04"), QStringLiteral("S05"), QStringLiteral("S09"),
                                QStringLiteral("S06")};
        r.fgGroup = {{QStringLiteral("1"), QStringLiteral("麵食"), true},
                     {QStringLiteral("2"), QStringLiteral("點心"), true},
                     {QStringLiteral("901"), QStringLiteral("訂金"), true}};
        r.mCustApp = custApp;
        return r;
    }

    // Holds S02's database locked (S02, S05 and S06) while it lives, however long the
    // runs take; the server ends the lock if the test stops midway.
    std::unique_ptr<Connection> lockStore02() const {
        auto holder = std::make_unique<Connection>(storeConnection(QStringLiteral("02")), 0);
        if (isPostgres()) {
            holder->execute(QStringLiteral("SET idle_in_transaction_session_timeout = '10min'"));
            holder->execute(QStringLiteral("BEGIN"));
            holder->execute(QStringLiteral("LOCK TABLE orderi IN ACCESS EXCLUSIVE MODE"));
        } else {
            holder->execute(QStringLiteral("BEGIN EXCLUSIVE"));
        }
        return holder;
    }

    // Everything a run shows, writes and asks of the stores.
    struct Run {
        QStringList grid;
        int pages = 0;
        QStringList messages;
        QStringList windows;
        QStringList boxes;
        QStringList statements;
        QStringList storeStatements;
        QByteArray file;
    };

    Run run(const ReportRequest& request, int jobs, const QString& file,
            void (*report)(const ReportRequest&, ReportHost&)) {
        test::RecordingUi ui;
        RecordingHost host;
        host.storeReadJobs = jobs;
        host.storeCommandTimeoutSeconds = 2;
        host.saveAnswer = file;
        QFile::remove(file);
        report(request, host);
        Run r;
        r.grid = host.gridLines();
        r.pages = host.preview.vsp.PageCount();
        r.messages = host.messages;
        for (const auto& w : ui.windows)
            r.windows << w.text;
        for (const auto& b : ui.boxes)
            r.boxes << b.text;
        // The work table's name is new on every run.
        static const QRegularExpression table(QStringLiteral("T[0-9a-f]{32}\\b"));
        for (const QString& sql : host.statements)
            r.statements << QString(sql).replace(table, QStringLiteral("<work table>"));
        r.storeStatements = host.storeStatements;
        r.file = test::readFile(file);
        return r;
    }

    static void expectSame(const Run& oneAtATime, const Run& sideBySide) {
        EXPECT_EQ(sideBySide.grid, oneAtATime.grid);
        EXPECT_EQ(sideBySide.pages, oneAtATime.pages);
        EXPECT_EQ(sideBySide.messages, oneAtATime.messages);
        EXPECT_EQ(sideBySide.windows, oneAtATime.windows);
        EXPECT_EQ(sideBySide.boxes, oneAtATime.boxes);
        EXPECT_EQ(sideBySide.statements, oneAtATime.statements);
        EXPECT_EQ(sideBySide.storeStatements, oneAtATime.storeStatements);
        EXPECT_EQ(sideBySide.file, oneAtATime.file);
    }

    // The summary's file of the day (written for the TK site).
    static QString summaryFile() {
        return dataFolder() + QStringLiteral("ZPX") +
               QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".CSV");
    }
};

// Read side by side, both reports print, write and ask exactly what they do one store
// at a time: the same lines and file bytes, the same status lines and messages in grid
// order, the same statements. Stores that cannot be reached or read are named the same
// way, and three stalled stores and an unreachable one cost about one store time-out
// side by side instead of the sum of them.
TEST_P(StoresSideBySide, ReportsAreTheSameAsOneStoreAtATime) {
    struct Report {
        const char* name;
        void (*run)(const ReportRequest&, ReportHost&);
        QString custApp;
    };
    const Report reports[] = {{"store summary", storeSummary, QStringLiteral("TK")},
                              {"kitchen-type file", kitchenTypeRanking, QStringLiteral("WVD")}};
    for (const bool locked : {false, true}) {
        const std::unique_ptr<Connection> holder = locked ? lockStore02() : nullptr;
        for (const Report& report : reports) {
            SCOPED_TRACE(std::string(report.name) + (locked ? ", S02's database locked" : ""));
            const ReportRequest r = request(report.custApp);
            const QString file = report.custApp == u"TK"
                                     ? summaryFile()
                                     : install.root() + QStringLiteral("/kitchen.csv");
            const Run one = run(r, 1, file, report.run);
            const Run four = run(r, 4, file, report.run);
            ASSERT_FALSE(one.file.isEmpty()) << one.messages.join(u'|').toStdString();
            expectSame(one, four);
            // The run names the stores it could not reach, each once; the stores it
            // reached and could not read are named on the status line by the summary, in
            // an error box each by the kitchen-type file.
            for (const char* store : {"S03: ", "S09: "})
                EXPECT_EQ(four.messages.filter(QString::fromLatin1(store)).size(), 1) << store;
            const QRegularExpression unread(QStringLiteral("S0[256]: "));
            const QStringList& namedUnread = report.custApp == u"TK" ? four.messages : four.boxes;
            EXPECT_EQ(namedUnread.filter(unread).size(), locked ? 3 : 0);
        }
    }
}

// A stop while stores are being read side by side: the workers stop at their next
// statement (the stalled ones are asked to end theirs), and the run unwinds as it
// does one store at a time: no file, no preview, no message, no work table.
TEST_P(StoresSideBySide, AStopEndsTheWorkersAndTheRunWritesNothing) {
    // The user stops the run once the first store is in.
    class StoppedAfterFirstStore : public RecordingHost {
    public:
        void storeReadDone(const QString& storeID, const StoreReadLog& log) override {
            RecordingHost::storeReadDone(storeID, log);
            cancelToken().request();
        }
    };
    const std::unique_ptr<Connection> holder = lockStore02();
    for (const QString& custApp : {QStringLiteral("TK"), QStringLiteral("WVD")}) {
        SCOPED_TRACE(custApp.toStdString());
        test::RecordingUi ui;
        StoppedAfterFirstStore host;
        host.storeReadJobs = 4;
        // A stop ends a statement the server runs; SQLite's wait for a lock ends only at
        // its busy time-out, so that is kept short there.
        host.storeCommandTimeoutSeconds = isPostgres() ? 120 : 3;
        host.saveAnswer = install.root() + QStringLiteral("/kitchen.csv");
        test::writeFile(host.saveAnswer, "earlier run\r\n");
        QElapsedTimer timer;
        timer.start();
        if (custApp == u"TK")
            storeSummary(request(custApp), host);
        else
            kitchenTypeRanking(request(custApp), host);
        if (isPostgres()) { // half the time-out the stalled stores would otherwise wait
            EXPECT_LT(timer.elapsed(), 60'000) << "the stalled stores were left waiting";
        }
        EXPECT_TRUE(host.preview.shows.empty());
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text.toStdString();
        EXPECT_TRUE(ui.windows.empty()) << ui.windows.front().text.toStdString();
        EXPECT_FALSE(QFile::exists(summaryFile()));
        EXPECT_EQ(test::readFile(host.saveAnswer), QByteArray("earlier run\r\n"));
        EXPECT_TRUE(host.opened.isEmpty());
        EXPECT_FALSE(host.busy);
        if (custApp == u"WVD") {
            EXPECT_TRUE(host.statements.last().startsWith(u"drop table "))
                << host.statements.last().toStdString();
        }
    }
}

ZPX_ON_BOTH_DATABASE_KINDS(StoresSideBySide);

} // namespace
} // namespace zpx
