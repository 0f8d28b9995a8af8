/*
 * Drives runBatchCommand end to end. Each test builds an argument list, captures standard output
 * and error in QStrings through QTextStreams, and checks three things. These are the exit status
 * (kExitOk, kExitStopped, kExitFailure or kExitUsage), the last error line, and the files written,
 * decoded from CP950 unless the run chose another encoding. Databases are SQLite files in a
 * test::TempInstall filled from SQL fixtures through openHeadOffice, or a PostgreSQL database
 * where ZPX_REQUIRE_POSTGRES lets the test run. After loading, gCNT is reset so each run connects
 * from its own --connect. Tests put back the globals they change, since later tests in the process
 * read them.
 */
#include "base/atomic_file.h"
#include "base/globals.h"
#include "base/logs.h"
#include "base/sql_literals.h"
#include "base/text_encoding.h"
#include "batch_command.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/msg_catalog.h"
#include "date_entry_cases.h"
#include "output/page/surface_types.h"
#include "reports/report_catalogue.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <thread>
#include <utility>

namespace zpx {
namespace {

// The batch command on the hand-made SQLite head office.
class BatchCommand : public ::testing::Test {
protected:
    // The head office lives in the install's DAT folder; the fixtures are loaded through the
    // connection openHeadOffice makes.
    void SetUp() override {
        const QString file = install.datDir() + QStringLiteral("/hq.db");
        cnt = test::createSqliteDatabase(file);
        ASSERT_TRUE(test::openHeadOffice(cnt));
        test::loadSqlFixture(QStringLiteral("sales_small.sql"));
        test::loadSqlFixture(QStringLiteral("pickers.sql"));
        // Dropping the fixture's connection means the command under test must open the database
        // from the --connect it is given.
        gCNT.reset();
    }
    // Undoes what runs and tests change: the dialect, the report file encoding, the calendar that
    // the date test sets, and the message catalogue.
    void TearDown() override {
        gCNT.reset();
        gDBType.clear();
        gFileEncoding = FileEncoding::CP950;
        gCalendar = QStringLiteral("YYYY/MM/DD");
        closeMsgDB();
    }
    // out and err are cleared first, so they hold only this run's text. The streams are local, and
    // QTextStream flushes on destruction, so the text is in the strings once run returns.
    int run(QStringList args) {
        out.clear();
        err.clear();
        QTextStream o(&out);
        QTextStream e(&err);
        return runBatchCommand(args, o, e);
    }
    // trimmed drops the final newline, so the last element is the last message written; an empty
    // err gives an empty text.
    QString lastErrLine() const { return err.trimmed().split(u'\n').last(); }
    // The common command: the sales ranking over two days for S01 and S'02 with every category.
    // Tests append options or replace values by finding a flag with indexOf and writing the
    // element after it.
    QStringList reportArgs() const {
        return {QStringLiteral("report"),
                QStringLiteral("sales-ranking"),
                QStringLiteral("--connect"),
                cnt,
                QStringLiteral("--from"),
                QStringLiteral("2023/11/01"),
                QStringLiteral("--to"),
                QStringLiteral("2023/11/02"),
                QStringLiteral("--stores"),
                QStringLiteral("S01,S'02"),
                QStringLiteral("--all-categories")};
    }

    test::TempInstall install;
    QString cnt;
    QString out;
    QString err;
};

// With --rank 2 and --by amt the ranking keeps two rows ordered by amount, and one run writes both
// the PDF and the CSV.
TEST_F(BatchCommand, WritesThePreviewAsPdfAndItsLinesAsCsv) {
    const QString pdf = install.root() + QStringLiteral("/rank.pdf");
    const QString csv = install.root() + QStringLiteral("/rank.csv");
    ASSERT_EQ(run(reportArgs() << QStringLiteral("--rank") << QStringLiteral("2")
                               << QStringLiteral("--by") << QStringLiteral("amt")
                               << QStringLiteral("--pdf") << pdf << QStringLiteral("--csv") << csv),
              kExitOk)
        << err.toStdString();
    // Progress goes to standard error, starting and finished lines first.
    EXPECT_TRUE(err.startsWith(QStringLiteral("開始列印...\n列印完成...\n")));
    QFile csvFile(csv);
    ASSERT_TRUE(csvFile.open(QIODevice::ReadOnly));
    // Every record is padded to ten cells, and a cell holding a comma is quoted. The 合計 row adds
    // the two rows: 2,250 + 720 = 2,970 and 15 + 12 = 27. With --by amt the amount column comes
    // before the quantity, while the comparison test below, without --by, has quantity first.
    const QString expected = QStringLiteral("銷售排行表,,,,,,,,,\r\n"
                                            "\"店別:S01,S02\",,,,,,,,,\r\n"
                                            "日期:2023/11/01 - 2023/11/02,,,,,,,,,\r\n"
                                            "排行,品項,金額,數量,,,,,,\r\n"
                                            "1,牛肉麵,\"2,250\",15,,,,,,\r\n"
                                            "2,水餃,720,12,,,,,,\r\n"
                                            ",合計,\"2,970\",27,,,,,,\r\n");
    // The file is read as CP950, the encoding left by TearDown and the default one.
    EXPECT_EQ(fromCp950(csvFile.readAll()), expected);
    QFile pdfFile(pdf);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    // The PDF is checked only by its first five bytes.
    EXPECT_TRUE(pdfFile.read(5) == "%PDF-");
}

// --compare adds the comparison period's columns to the lines; --chart draws without
// changing them.
TEST_F(BatchCommand, ComparesWithAnotherPeriodAndDrawsCharts) {
    const QString csv = install.root() + QStringLiteral("/compared.csv");
    const QString charted = install.root() + QStringLiteral("/charted.csv");
    const QString plain = install.root() + QStringLiteral("/plain.csv");
    // Three runs with --rank 1: one comparing with the previous period, one drawing charts, one
    // plain, each into its own file.
    for (const auto& [extra, file] :
         {std::pair{QStringList{"--compare", "previous"}, csv},
          std::pair{QStringList{"--chart"}, charted}, std::pair{QStringList{}, plain}})
        ASSERT_EQ(run(reportArgs() << QStringLiteral("--rank") << QStringLiteral("1") << extra
                                   << QStringLiteral("--csv") << file),
                  kExitOk)
            << err.toStdString();
    // Lines are split on CRLF, and value() gives an empty text for a line that is missing, so a
    // short file fails the comparison rather than the test.
    const QStringList lines = fromCp950(test::readFile(csv)).split(QStringLiteral("\r\n"));
    // The previous period has the same length and ends the day before: 11/01 to 11/02 is two days,
    // so the previous period is 10/30 to 10/31. The comparison widens every record from ten cells
    // to thirteen.
    EXPECT_EQ(lines.value(2), QStringLiteral("日期:2023/11/01 - 2023/11/02  前期:2023/10/30 - "
                                             "2023/10/31,,,,,,,,,,,,"));
    EXPECT_EQ(lines.value(3), QStringLiteral("排行,品項,數量,金額,前期數量,前期金額,成長率,,,,,,"));
    // With nothing sold in the previous period, the growth cell shows — instead of a percentage.
    EXPECT_EQ(lines.value(4), QStringLiteral("1,紅茶,18,540,0,0,—,,,,,,"));
    // The chart option must leave the CSV byte-identical to the plain run.
    EXPECT_EQ(test::readFile(charted), test::readFile(plain));
}

// --html writes the page of the preview: UTF-8, the figures right-aligned as the report
// formats them, the totals row marked; a relative path is the caller's.
TEST_F(BatchCommand, WritesThePageAsHtml) {
    const QString folder = install.root();
    QTextStream o(&out);
    QTextStream e(&err);
    // The fourth argument is the folder a relative output path is resolved against, so rank.html
    // lands in the install root.
    ASSERT_EQ(runBatchCommand(reportArgs()
                                  << QStringLiteral("--rank") << QStringLiteral("2")
                                  << QStringLiteral("--by") << QStringLiteral("amt")
                                  << QStringLiteral("--html") << QStringLiteral("rank.html"),
                              o, e, folder),
              kExitOk)
        << err.toStdString();
    // Standard error reports the resolved path after HTML: .
    const QString path = folder + QStringLiteral("/rank.html");
    EXPECT_TRUE(err.contains(QStringLiteral("HTML: ") + path));
    const QString page = QString::fromUtf8(test::readFile(path));
    EXPECT_TRUE(page.contains(QStringLiteral("<title>銷售排行表</title>")));
    // The store line breaks only between stores: each store is kept on its line.
    EXPECT_TRUE(
        page.contains(QStringLiteral("<p class=\"caption\"><span class=\"nw\">店別:S01,</span>"
                                     "<wbr><span class=\"nw\">S02</span></p>")));
    // The ranking row puts figures in cells classed r n and text in plain cells; the totals row
    // carries the total class.
    EXPECT_TRUE(page.contains(
        QStringLiteral("<tr><td class=\"r n\">1</td><td>牛肉麵</td><td class=\"r n\">2,250</td>")));
    EXPECT_TRUE(
        page.contains(QStringLiteral("<tr class=\"total\"><td class=\"r n\"></td><td>合計</td>")));
}

TEST_F(BatchCommand, ExitStatusTellsStoppedFailedAndUsage) {
    // The value is removed before the flag, because removing the flag first would shift the
    // value's index.
    QStringList noStores = reportArgs();
    noStores.removeAt(noStores.indexOf(QStringLiteral("--stores")) + 1);
    noStores.removeAll(QStringLiteral("--stores"));
    // A run without stores stops before any report output, and its last error line is 未設定分店.
    EXPECT_EQ(run(noStores), kExitStopped);
    EXPECT_EQ(lastErrLine(), QStringLiteral("未設定分店"));

    // A range with no sales stops the run with the no-data message rather than failing it.
    QStringList noData = reportArgs();
    noData[noData.indexOf(QStringLiteral("--from")) + 1] = QStringLiteral("2024/01/01");
    noData[noData.indexOf(QStringLiteral("--to")) + 1] = QStringLiteral("2024/01/31");
    EXPECT_EQ(run(noData), kExitStopped);
    EXPECT_EQ(lastErrLine(), QStringLiteral("無銷售資籵"));

    {
        // The connection is scoped so it closes before the run; the run with --waste then fails
        // once ProdRpt is gone.
        Connection db(cnt, 0);
        db.execute(QStringLiteral("drop table ProdRpt"));
    }
    EXPECT_EQ(run(reportArgs() << QStringLiteral("--waste")), kExitFailure);
    // The failure names its procedure on standard error and in the error log.
    EXPECT_TRUE(err.contains(QStringLiteral("處理程序: (fmZPX0417_cmdPrint_Click)")));
    EXPECT_TRUE(
        fromCp950(install.readErrLog()).contains(QStringLiteral("fmZPX0417_cmdPrint_Click")));

    // A database that cannot be opened fails the run, and the password from the connection string
    // is shown only as ***.
    EXPECT_EQ(
        run({QStringLiteral("report"), QStringLiteral("sales-ranking"), QStringLiteral("--connect"),
             QStringLiteral("Provider=SQLite;Data Source=/nonexistent/x.db;Password=Secret")}),
        kExitFailure);
    EXPECT_TRUE(err.contains(QStringLiteral("Password=***")));
    EXPECT_FALSE(err.contains(QStringLiteral("Secret")));
    // A piece that is not KEY=VALUE may be a password's tail: refused, quoted nowhere.
    EXPECT_EQ(run({QStringLiteral("report"), QStringLiteral("sales-ranking"),
                   QStringLiteral("--connect"), cnt + QStringLiteral(";Password=Wrong;密碼\"x")}),
              kExitUsage);
    EXPECT_FALSE(err.contains(QStringLiteral("密碼"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QStringLiteral("Wrong"))) << err.toStdString();
    EXPECT_FALSE(fromCp950(install.readErrLog()).contains(QStringLiteral("密碼")));
    // A connection string without a password takes it from the environment, unseen.
    qputenv("ZPX_DB_PASSWORD", "FromEnv");
    EXPECT_EQ(run({QStringLiteral("list"), QStringLiteral("stores"), QStringLiteral("--connect"),
                   QStringLiteral("Provider=SQLite;Data Source=/nonexistent/x.db")}),
              kExitFailure);
    qunsetenv("ZPX_DB_PASSWORD");
    EXPECT_TRUE(err.contains(QStringLiteral("Data Source=/nonexistent/x.db;Password=***;")));
    EXPECT_FALSE(err.contains(QStringLiteral("FromEnv")));

    // An unknown option and an unknown report name are both usage errors.
    EXPECT_EQ(
        run({QStringLiteral("report"), QStringLiteral("sales-ranking"), QStringLiteral("--bogus")}),
        kExitUsage);
    EXPECT_EQ(run({QStringLiteral("report"), QStringLiteral("no-such-report"),
                   QStringLiteral("--connect"), cnt}),
              kExitUsage);
    // The usage names every report of the catalogue; one this version lacks is
    // refused by name, not as unknown.
    EXPECT_EQ(run({QStringLiteral("report"), QStringLiteral("--help")}), kExitOk);
    // missing becomes the first catalogue entry without a run function. The refusal by name is
    // checked only when the catalogue has such an entry.
    QString missing;
    for (const ReportEntry& entry : reportCatalogue()) {
        EXPECT_TRUE(out.contains(entry.commandName())) << entry.batchName;
        if (!entry.run && missing.isEmpty())
            missing = entry.commandName();
    }
    // The usage lists the reports in catalogue order, starting with these two.
    EXPECT_TRUE(out.contains(QStringLiteral("Reports: sales-ranking, kitchen-type,")));
    if (!missing.isEmpty()) {
        EXPECT_EQ(run({QStringLiteral("report"), missing, QStringLiteral("--connect"), cnt}),
                  kExitUsage);
        EXPECT_EQ(lastErrLine(),
                  QStringLiteral("report %1 is not available in this version").arg(missing));
    }
}

// What the run cannot honour is refused with 64 before the report's first statement:
// stores the store list does not hold (named), options the report never uses, and a
// repeated option whose last value would silently win.
TEST_F(BatchCommand, RefusesWhatTheReportCannotHonour) {
    // Each case swaps the report name into args[1] and brings its own options, and the last error
    // line must contain says. pdf is also the HTML target of some cases, so one existence check
    // covers both.
    const QString pdf = install.root() + QStringLiteral("/x.pdf");
    const struct {
        const char* report;
        QStringList extra;
        const char* says;
    } cases[] = {
        {"sales-ranking", {"--stores", "S01,S999,s'x"}, "unknown store: S999, s'x"},
        {"category", {"--stores", "S999"}, "unknown store: S999"},
        {"category-by-store", {"--stores", "S999"}, "unknown store: S999"},
        {"kitchen-type", {"--stores", "S999"}, "unknown store: S999"},
        {"item-statistics", {"--stores", "S999"}, "unknown store: S999"},
        {"two-column", {"--stores", "S999"}, "unknown store: S999"},
        {"item-query", {"--stores", "S999", "--search", "麵"}, "unknown store: S999"},
        {"category-item-query", {"--stores", "S999"}, "unknown store: S999"},
        {"store-summary", {"--stores", "S999"}, "unknown store: S999"},
        {"kitchen-type", {"--cust-app", "WVD", "--pdf", pdf}, "--pdf, --csv, --xls and --html"},
        {"kitchen-type", {"--cust-app", "WVD", "--html", pdf}, "--pdf, --csv, --xls and --html"},
        {"sales-ranking", {"--out", pdf}, "--out is used only by kitchen-type"},
        {"sales-ranking", {"--search", "麵"}, "--search is used only by item-query"},
        {"sales-ranking", {"--pdf", pdf, "--pdf", pdf}, "--pdf is given more than once"},
        {"sales-ranking", {"--xls", pdf + ".xls", "--xls", pdf + ".xls"}, "asked for twice"},
        {"sales-ranking", {"--html", pdf, "--html", pdf}, "--html is given more than once"},
        {"sales-ranking", {"--html", pdf, "--pdf", pdf}, "asked for twice"},
        {"sales-ranking", {"--compare", "last-month"}, "--compare must be last-year or previous"},
        {"item-statistics", {"--compare", "last-year"}, "--compare and --chart are used only"},
        {"two-column", {"--chart"}, "--compare and --chart are used only"},
        {"kitchen-type", {"--cust-app", "WVD", "--chart"}, "--compare and --chart are used only"},
    };
    for (const auto& c : cases) {
        QStringList args = reportArgs();
        args[1] = QString::fromLatin1(c.report);
        // indexOf runs before the case's options are appended, so it finds the common --stores;
        // remove(stores, 2) takes out that flag and its value.
        const int stores = args.indexOf(QStringLiteral("--stores"));
        if (c.extra.contains(QStringLiteral("--stores")))
            args.remove(stores, 2);
        // Every refusal is a usage error, with no printing started and no file made.
        EXPECT_EQ(run(args << c.extra), kExitUsage) << c.report << ": " << err.toStdString();
        EXPECT_TRUE(lastErrLine().contains(QString::fromUtf8(c.says)))
            << c.report << ": " << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("開始列印"))) << c.report;
        EXPECT_FALSE(QFile::exists(pdf)) << c.report;
    }
}

// --encoding is the report files' encoding; the shared logs keep the one IDPARAM.INI
// gives them, so a record written by a UTF-8 run sits in a CP950 log readably.
TEST_F(BatchCommand, EncodingOfTheReportFilesLeavesTheLogsAsTheyAre) {
    const QString csv = install.root() + QStringLiteral("/rank.csv");
    ASSERT_EQ(run(reportArgs() << QStringLiteral("--encoding") << QStringLiteral("UTF-8")
                               << QStringLiteral("--csv") << csv),
              kExitOk)
        << err.toStdString();
    // A UTF-8 report file starts with the EF BB BF byte order mark.
    EXPECT_TRUE(test::readFile(csv).startsWith("\xEF\xBB\xBF")) << "the report file is UTF-8";
    // A record written directly to the error log before the UTF-8 run; both records must decode
    // together below.
    LogErrMsg(QStringLiteral("ZPX0417_Before"), FailureInfo{ErrNo::Internal, QStringLiteral("前")});
    QStringList unreachable = reportArgs();
    unreachable[unreachable.indexOf(QStringLiteral("--connect")) + 1] =
        QStringLiteral("Provider=SQLite;Data Source=") + install.root() +
        QStringLiteral("/missing.db");
    // The unreachable database makes the UTF-8 run write its own error record.
    ASSERT_EQ(run(unreachable << QStringLiteral("--encoding") << QStringLiteral("UTF-8")),
              kExitFailure)
        << err.toStdString();
    // decodeCp950 gives no value when the log's bytes do not all read as CP950.
    const std::optional<QString> log = decodeCp950(install.readErrLog());
    ASSERT_TRUE(log) << "the error log mixes encodings";
    EXPECT_TRUE(log->contains(QStringLiteral("處理程序: (ConnectADO:"))) << log->toStdString();
    EXPECT_TRUE(log->contains(QStringLiteral("處理程序: (ZPX0417_Before)")));
}

// A limit must be a number of seconds a run can mean: infinity, NaN and limits of
// centuries are refused before any query (they ended runs at once); the longest
// accepted is clamped where a driver takes less (an int of milliseconds).
TEST_F(BatchCommand, TimeLimitsAreSensibleNumbersOfSeconds) {
    const QString csv = install.root() + QStringLiteral("/rank.csv");
    // Both options take the same range and are refused with the same message, before any file is
    // written.
    for (const char* option : {"--timeout", "--store-timeout"}) {
        for (const char* wrong : {"inf", "-inf", "nan", "1e308", "1e10", "2592001", "0", "soon"}) {
            EXPECT_EQ(run(reportArgs() << QString::fromLatin1(option) << QString::fromLatin1(wrong)
                                       << QStringLiteral("--csv") << csv),
                      kExitUsage)
                << option << ' ' << wrong;
            EXPECT_TRUE(lastErrLine().contains(QStringLiteral("must be a number of seconds")))
                << err.toStdString();
            EXPECT_FALSE(QFile::exists(csv));
        }
    }
    // 2592000 is the longest accepted limit, while 2592001 is refused above. 2147484 seconds is
    // 2,147,484,000 milliseconds, just over the int maximum of 2,147,483,647, so this value is
    // clamped rather than refused.
    EXPECT_EQ(run(reportArgs() << QStringLiteral("--timeout") << QStringLiteral("2592000")
                               << QStringLiteral("--store-timeout") << QStringLiteral("2147484")
                               << QStringLiteral("--csv") << csv),
              kExitOk)
        << err.toStdString();
}

// The same limits on PostgreSQL: the head office's statement_timeout and each store's
// take at most an int of milliseconds, and a longer limit is clamped, never refused
// by the server (which made every store "連接…資料庫失敗").
TEST(BatchLimits, LongLimitsAreClampedToWhatPostgresTakes) {
    // Skips unless a PostgreSQL server is configured for the tests.
    ZPX_REQUIRE_POSTGRES();
    test::TempInstall install;
    const test::TempPgDatabase pg;
    ASSERT_TRUE(pg.ok());
    ASSERT_TRUE(test::openHeadOffice(pg.connectionString()));
    test::loadSqlFixture(QStringLiteral("store_summary.sql"));
    test::loadSqlFixture(QStringLiteral("store_orders_01.sql"));
    // The id_apsys row gives the stores' connection; here it is this same database, where
    // store_orders_01.sql was loaded.
    headOffice().execute(QStringLiteral("insert into id_apsys values ('QJ', ") +
                         QuotStr(pg.connectionString()) + QStringLiteral(", '')"));
    gCNT.reset();
    const QString csv = install.root() + QStringLiteral("/summary.csv");
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    EXPECT_EQ(runBatchCommand({QStringLiteral("report"), QStringLiteral("store-summary"),
                               QStringLiteral("--connect"), pg.connectionString(),
                               QStringLiteral("--from"), QStringLiteral("2024/03/01"),
                               QStringLiteral("--to"), QStringLiteral("2024/03/02"),
                               QStringLiteral("--stores"), QStringLiteral("S01"),
                               QStringLiteral("--categories"), QStringLiteral("1,2"),
                               QStringLiteral("--timeout"), QStringLiteral("2592000"),
                               QStringLiteral("--store-timeout"), QStringLiteral("2147484"),
                               QStringLiteral("--csv"), csv},
                              o, e),
              kExitOk)
        << err.toStdString();
    gCNT.reset();
    gDBType.clear();
    // A store limit the server refused would show as a database failure on standard error.
    EXPECT_FALSE(err.contains(QStringLiteral("資料庫失敗"))) << err.toStdString();
    // The same store-total figures the SQLite chain gives for S01 below.
    EXPECT_TRUE(fromCp950(test::readFile(csv)).contains(QStringLiteral("合計,13,810,5,610")))
        << err.toStdString();
}

// The four outputs of one run, each holding what an earlier run left there.
struct OutputSet {
    // Each target starts as "earlier" plus its own file name, so any rewrite is seen.
    explicit OutputSet(const QString& folder) {
        for (const char* name : {"rank.pdf", "rank.csv", "rank.html", "rank.xlsx"}) {
            const QString path = folder + u'/' + QString::fromLatin1(name);
            test::writeFile(path, "earlier " + QByteArray(name));
            files << path;
        }
    }
    // All four targets in one run, so one failure must leave all four untouched.
    QStringList args() const {
        return {QStringLiteral("--pdf"),  files[0], QStringLiteral("--csv"), files[1],
                QStringLiteral("--html"), files[2], QStringLiteral("--xls"), files[3]};
    }
    // Every target as the earlier run left it, and nothing else in their folder.
    void expectAsTheyWere() const {
        for (const QString& path : files)
            EXPECT_EQ(test::readFile(path), "earlier " + QFileInfo(path).fileName().toLatin1());
        // Counts every file matching *rank*, hidden ones included, so a temporary file left beside
        // the targets makes the count exceed four.
        EXPECT_EQ(QDir(QFileInfo(files[0]).path())
                      .entryList({QStringLiteral("*rank*")}, QDir::Files | QDir::Hidden)
                      .size(),
                  files.size())
            << "a temporary file was left beside the targets";
    }
    QStringList files;
};

// A signal that comes while the files are written (here: as the first one is synced
// to the disk) stops the run with 143 and its record, and every target stays as it
// was: the files are written beside their targets and renamed only together.
TEST_F(BatchCommand, ASignalWhileTheFilesAreWrittenLeavesEveryTargetAsItWas) {
    const OutputSet outputs(install.root());
    // EXPECT_EXIT runs the block in a child process. std::_Exit ends it with the run's status and
    // without running destructors.
    EXPECT_EXIT(
        {
            setFileSync([](int fd) {
                // std::exchange sets the flag and returns its old value, so only the first sync
                // raises SIGTERM; every call still syncs.
                static bool raised = false;
                if (!std::exchange(raised, true))
                    ::raise(SIGTERM);
                return ::fsync(fd);
            });
            std::_Exit(run(reportArgs() << outputs.args()));
        },
        testing::ExitedWithCode(143), "");
    // 143 is 128 plus SIGTERM's number 15.
    outputs.expectAsTheyWere();
    EXPECT_TRUE(fromCp950(install.readErrLog()).contains(QStringLiteral("ZPX0417_Interrupted")));
}

// The time limit passing while the files are written (a disk that never finishes its
// sync) ends the run with 2 and its record; no temporary file is left and every
// target stays as it was.
TEST_F(BatchCommand, TimeLimitWhileTheFilesAreWrittenLeavesNoTemporaryFile) {
    const OutputSet outputs(install.root());
    EXPECT_EXIT(
        {
            setFileSync([](int) {
                std::this_thread::sleep_for(std::chrono::hours(1));
                return 0;
            });
            std::_Exit(run(reportArgs() << QStringLiteral("--timeout") << QStringLiteral("1")
                                        << outputs.args()));
        },
        testing::ExitedWithCode(kExitFailure), "longer than --timeout 1 seconds");
    // The death test also matched standard error against the time-limit message.
    outputs.expectAsTheyWere();
    EXPECT_TRUE(fromCp950(install.readErrLog()).contains(QStringLiteral("ZPX0417_Timeout")));
}

// --from and --to are taken as the date boxes take them: the same table of typed
// texts; a refused text stops with the catalogue's ErrorDate message, not "no data".
TEST_F(BatchCommand, DatesAreCheckedAsTheDateBoxesCheckThem) {
    {
        // A SQLite file named IDMSG.MDB in the bin folder serves as the message catalogue, so the
        // refusal text is the catalogue's ErrorDate.
        Connection cat(test::createSqliteDatabase(install.binDir() + QStringLiteral("/IDMSG.MDB")),
                       0);
        cat.execute(QStringLiteral("create table Msg (MsgID varchar(30), MsgText varchar(255))"));
        cat.execute(QStringLiteral("insert into Msg values ('ErrorDate', '日期錯誤,請重新輸入')"));
    }
    const QString csv = install.root() + QStringLiteral("/rank.csv");
    for (const test::DateEntryCase& c : test::kDateEntryCases) {
        // Each case brings the calendar its typed text is read under.
        gCalendar = QString::fromUtf8(c.calendar);
        QStringList args = reportArgs() << QStringLiteral("--csv") << csv;
        args[args.indexOf(QStringLiteral("--from")) + 1] = QString::fromUtf8(c.typed);
        args[args.indexOf(QStringLiteral("--to")) + 1] = QString::fromUtf8(c.typed);
        // Removing the CSV first makes the opened file this run's own.
        QFile::remove(csv);
        const int status = run(args);
        // A case without a shown text is one the date boxes refuse.
        if (!c.shown) {
            EXPECT_EQ(status, kExitStopped) << c.calendar << ' ' << c.typed;
            EXPECT_EQ(lastErrLine(), QStringLiteral("日期錯誤,請重新輸入")) << c.typed;
            continue;
        }
        // Accepted dates other than 2023/11/03 have no sales in the fixture and stop with the
        // no-data message.
        if (QLatin1String(c.canonical) != QLatin1String("2023/11/03")) {
            EXPECT_EQ(status, kExitStopped) << c.calendar << ' ' << c.typed;
            EXPECT_EQ(lastErrLine(), QStringLiteral("無銷售資籵")) << c.typed;
            continue;
        }
        ASSERT_EQ(status, kExitOk) << c.calendar << ' ' << c.typed << err.toStdString();
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QString lines = fromCp950(file.readAll());
        const QString shown = QString::fromUtf8(c.shown);
        // The CSV's date line shows the date as the case displays it, for begin and end alike.
        EXPECT_TRUE(lines.contains(QStringLiteral("日期:") + shown + QStringLiteral(" - ") + shown))
            << c.typed;
        EXPECT_TRUE(lines.contains(QStringLiteral("1,牛肉麵,50,\"7,500\""))) << c.typed;
    }
}

TEST_F(BatchCommand, CategoriesAreThoseOfTheHeadOffice) {
    const QString csv = install.root() + QStringLiteral("/cat.csv");
    QStringList args = reportArgs();
    // Removing --all-categories leaves --categories as the only category choice.
    args.removeAll(QStringLiteral("--all-categories"));
    // 03 selects category 3 (listed as 3 飲料 below), so 紅茶 is ranked and 牛肉麵 of category 1 is not.
    ASSERT_EQ(run(QStringList(args) << QStringLiteral("--categories") << QStringLiteral("03")
                                    << QStringLiteral("--csv") << csv),
              kExitOk)
        << err.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = fromCp950(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("1,紅茶,18,540")));
    EXPECT_FALSE(text.contains(QStringLiteral("牛肉麵")));

    // Category 2 is sold but not on the menu: selecting nothing would count every
    // category, so the command refuses.
    EXPECT_EQ(run(QStringList(args) << QStringLiteral("--categories") << QStringLiteral("3,2")),
              kExitUsage);
    EXPECT_EQ(lastErrLine(), QStringLiteral("unknown category: 2 (see list categories)"));
    // amount is not an accepted --by value; amt is.
    EXPECT_EQ(run(QStringList(args) << QStringLiteral("--by") << QStringLiteral("amount")),
              kExitUsage);

    {
        Connection db(cnt, 0);
        db.execute(QStringLiteral("drop table MenuType"));
    }
    // Without MenuType, listing categories fails and names its procedure.
    EXPECT_EQ(run({QStringLiteral("list"), QStringLiteral("categories"),
                   QStringLiteral("--connect"), cnt}),
              kExitFailure);
    EXPECT_TRUE(err.contains(QStringLiteral("處理程序: (fmZPX0417_GetGroupType)")));
}

// The cells of a workbook's first sheet as an independent reader sees them, one
// comma-joined text per row (numbers in their shortest form).
QStringList workbookRows(const QString& path) {
    // The script prints a JSON array of sheets, each with rows of cells given as value and type.
    // Number cells are written with 15 significant digits, so 2250 stays 2250.
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ZPX_WORKBOOK_SCRIPTS "/read_workbook.py"), path});
    // The wait is bounded by test::kPatienceMs; whatever the reader printed by then is parsed.
    reader.waitForFinished(test::kPatienceMs);
    QStringList rows;
    const QJsonArray sheets = QJsonDocument::fromJson(reader.readAllStandardOutput()).array();
    for (const QJsonValue row : sheets.at(0)[QStringLiteral("rows")].toArray()) {
        QStringList cells;
        for (const QJsonValue cell : row.toArray()) {
            const QJsonArray c = cell.toArray();
            cells << (c[1] == QLatin1String("number") ? QString::number(c[0].toDouble(), 'g', 15)
                                                      : c[0].toString());
        }
        rows << cells.join(u',');
    }
    return rows;
}

// --xls writes what "存檔XLS" writes; a name ending in .xlsx gives numbers.
TEST_F(BatchCommand, WritesTheLinesAsAWorkbook) {
    // Two --xls targets with different names are one run; only the same target twice is refused.
    const QString xls = install.root() + QStringLiteral("/rank.xls");
    const QString xlsx = install.root() + QStringLiteral("/rank.xlsx");
    QStringList args = reportArgs() << QStringLiteral("--rank") << QStringLiteral("2")
                                    << QStringLiteral("--by") << QStringLiteral("amt");
    // One run writes every workbook asked for, as the morning report asks for both.
    ASSERT_EQ(
        run(QStringList(args) << QStringLiteral("--xls") << xls << QStringLiteral("--xls") << xlsx),
        kExitOk)
        << err.toStdString();
    const QStringList lines{QStringLiteral("銷售排行表,,,,,,,,,"),
                            QStringLiteral("店別:S01,S02,,,,,,,,,"),
                            QStringLiteral("日期:2023/11/01 - 2023/11/02,,,,,,,,,"),
                            QStringLiteral("排行,品項,金額,數量,,,,,,")};
    // The reader sees a first row of ten column names before the report's lines.
    const QString header = QStringLiteral("F0,F1,F2,F3,F4,F5,F6,F7,F8,F9");
    // .xls: every cell text, as on the page.
    const QStringList asText =
        QStringList{header} + lines +
        QStringList{QStringLiteral("1,牛肉麵,2,250,15,,,,,,"),
                    QStringLiteral("2,水餃,720,12,,,,,,"), QStringLiteral(",合計,2,970,27,,,,,,")};
    // The .xlsx file stores 2,250 and 2,970 as the numbers 2250 and 2970, while the .xls file
    // keeps the texts, whose commas only look like extra cells once joined.
    const QStringList asNumbers =
        QStringList{header} + lines +
        QStringList{QStringLiteral("1,牛肉麵,2250,15,,,,,,"), QStringLiteral("2,水餃,720,12,,,,,,"),
                    QStringLiteral(",合計,2970,27,,,,,,")};
    EXPECT_EQ(workbookRows(xls), asText);
    EXPECT_EQ(workbookRows(xlsx), asNumbers);
}

TEST_F(BatchCommand, ListsWhatThePickersOffer) {
    ASSERT_EQ(run({QStringLiteral("list"), QStringLiteral("categories"),
                   QStringLiteral("--connect"), cnt}),
              kExitOk);
    // Categories print as number, tab, name, one per line.
    EXPECT_EQ(out, QStringLiteral("1\t麵食\n3\t飲料\n901\t訂金\n"));
    ASSERT_EQ(run({QStringLiteral("list"), QStringLiteral("stores"), QStringLiteral("--connect"),
                   cnt, QStringLiteral("--group"), QStringLiteral("G1")}),
              kExitOk);
    // Stores print as a letter, tab, store id; within a group the expected order is by that
    // letter, then by id.
    EXPECT_EQ(out, QStringLiteral("N\tS01\nN\tS02\nS\tS06\n"));
    ASSERT_EQ(run({QStringLiteral("list"), QStringLiteral("stores"), QStringLiteral("--connect"),
                   cnt, QStringLiteral("--group"), QStringLiteral("G2")}),
              kExitOk);
    EXPECT_EQ(out, QStringLiteral("E\tS07\nN\tS01\nN\tS02\nS\tS05\nS\tS06\n"));
}

// --store-names: the store line names the stores where the Store table has names, and
// is today's line where it has none; list stores adds the names as a third column.
TEST_F(BatchCommand, StoreNamesNameTheStoresOfTheStoreLine) {
    const QString csv = install.root() + QStringLiteral("/rank.csv");
    // Runs the ranking into the CSV and returns its second line, the store line.
    const auto storeLine = [&](const QStringList& extra) {
        EXPECT_EQ(run(reportArgs() << QStringLiteral("--csv") << csv << extra), kExitOk)
            << err.toStdString();
        QFile file(csv);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = fromCp950(file.readAll()).split(QStringLiteral("\r\n"));
        return lines.value(1);
    };
    const QString names = QStringLiteral("--store-names");
    const QString today = QStringLiteral("\"店別:S01,S02\",,,,,,,,,");
    EXPECT_EQ(storeLine({}), today);
    // Without a StoreName column the option leaves the store line as it is.
    EXPECT_EQ(storeLine({names}), today); // no StoreName column
    ASSERT_EQ(run({QStringLiteral("list"), QStringLiteral("stores"), QStringLiteral("--connect"),
                   cnt, QStringLiteral("--group"), QStringLiteral("G1"), names}),
              kExitOk);
    EXPECT_EQ(out, QStringLiteral("N\tS01\nN\tS02\nS\tS06\n"));

    // Reopening the head office to load the names, then resetting gCNT again, so the runs connect
    // by themselves.
    ASSERT_TRUE(test::openHeadOffice(cnt));
    test::loadSqlFixture(QStringLiteral("store_names.sql"));
    gCNT.reset();
    EXPECT_EQ(storeLine({}), today);
    // With names, each store id is followed by a space and its name; a quote inside a name stays
    // as it is.
    EXPECT_EQ(storeLine({names}), QStringLiteral("\"店別:S01 台北店,S'02 台中 '老店'\",,,,,,,,,"));
    ASSERT_EQ(run({QStringLiteral("list"), QStringLiteral("stores"), QStringLiteral("--connect"),
                   cnt, QStringLiteral("--group"), QStringLiteral("G1"), names}),
              kExitOk);
    // A store without a name gets an empty third column, and the plain listing below stays two
    // columns.
    EXPECT_EQ(out, QStringLiteral("N\tS01\t台北店\nN\tS02\t\nS\tS06\tKaohsiung\n"));
    ASSERT_EQ(run({QStringLiteral("list"), QStringLiteral("stores"), QStringLiteral("--connect"),
                   cnt, QStringLiteral("--group"), QStringLiteral("G1")}),
              kExitOk);
    EXPECT_EQ(out, QStringLiteral("N\tS01\nN\tS02\nS\tS06\n"));
    // The general help must mention the option.
    run({QStringLiteral("--help")});
    EXPECT_TRUE(out.contains(names));
}

// The ranking family from the command line: the same lines the buttons give, in CSV.
TEST(BatchRankingFamily, EachReportWritesItsLinesWithTheSiteVariantAsked) {
    test::TempInstall install;
    const QString cnt = test::createSqliteDatabase(install.datDir() + QStringLiteral("/hq.db"));
    ASSERT_TRUE(test::openHeadOffice(cnt));
    test::loadSqlFixture(QStringLiteral("ranking_family.sql"));
    // The store list holds the two stores the runs name.
    test::createStoreList({QStringLiteral("S01"), QStringLiteral("S'02")});
    gCNT.reset();
    const QString csv = install.root() + QStringLiteral("/out.csv");
    // lastCsvRow is compared with the file's last non-empty record; an empty text means no file
    // may exist.
    const struct {
        const char* report;
        const char* custApp;
        int status;
        const char* lastCsvRow; // "" when no file is written
    } cases[] = {
        {"kitchen-type", "", kExitOk, ",合計,1,500,100%,,"},
        {"kitchen-type", "WVD", kExitUsage, ""}, // its file has no lines for --csv
        {"category", "", kExitOk, "\"總金額：4,320\",,,,,,,,"},
        {"category", "HZ", kExitOk, "\"總金額：4,675\",,,,,,,,"},
        {"category-by-store", "", kExitOk, "總金額：840,,,,,,,,"},
        {"category-by-store", "HZ", kExitOk, "總金額：840,,,,,,,,"},
    };
    // The CSV is removed first, so a case that must write nothing cannot pass on an earlier case's
    // file.
    for (const auto& c : cases) {
        QFile::remove(csv);
        QString out;
        QString err;
        QTextStream o(&out);
        QTextStream e(&err);
        const int status = runBatchCommand(
            {QStringLiteral("report"), QString::fromLatin1(c.report), QStringLiteral("--connect"),
             cnt, QStringLiteral("--from"), QStringLiteral("2024/03/01"), QStringLiteral("--to"),
             QStringLiteral("2024/03/02"), QStringLiteral("--stores"), QStringLiteral("S01,S'02"),
             QStringLiteral("--all-categories"), QStringLiteral("--cust-app"),
             QString::fromLatin1(c.custApp), QStringLiteral("--csv"), csv},
            o, e);
        gCNT.reset();
        EXPECT_EQ(status, c.status) << c.report << ' ' << c.custApp << ": " << err.toStdString();
        QFile file(csv);
        // The first character of an empty text is its terminating zero.
        if (*c.lastCsvRow == 0) {
            EXPECT_FALSE(file.exists()) << c.report;
            continue;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.report;
        const QStringList rows =
            fromCp950(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        EXPECT_EQ(rows.last(), QString::fromUtf8(c.lastCsvRow)) << c.report << ' ' << c.custApp;
    }
    gDBType.clear();
}

// An item report over the fixture's range for these stores, every category, with
// its CSV and PDF.
QStringList itemReportArgs(const char* report, const QString& connection, const QString& stores,
                           const QString& csv, const QString& pdf) {
    // Covers 2024/02/27 to 2024/03/02 with every category, and always writes both the CSV and the
    // PDF.
    return {QStringLiteral("report"),
            QString::fromLatin1(report),
            QStringLiteral("--connect"),
            connection,
            QStringLiteral("--from"),
            QStringLiteral("2024/02/27"),
            QStringLiteral("--to"),
            QStringLiteral("2024/03/02"),
            QStringLiteral("--stores"),
            stores,
            QStringLiteral("--all-categories"),
            QStringLiteral("--csv"),
            csv,
            QStringLiteral("--pdf"),
            pdf};
}

// The item reports through the batch command: their own preview is what --csv and
// --pdf write; --search answers the item query's input box.
TEST(BatchItemReports, EachReportWritesTheLinesOfItsOwnPreview) {
    // Each case names a record its CSV must hold; a case that writes no CSV must write no PDF
    // either.
    test::TempInstall install;
    const QString cnt = test::createSqliteDatabase(install.datDir() + QStringLiteral("/hq.db"));
    ASSERT_TRUE(test::openHeadOffice(cnt));
    test::loadSqlFixture(QStringLiteral("item_reports.sql"));
    test::createStoreList({QStringLiteral("A01"), QStringLiteral("B'02")});
    gCNT.reset();
    const QString csv = install.root() + QStringLiteral("/out.csv");
    const QString pdf = install.root() + QStringLiteral("/out.pdf");
    // The two-column record is the export line printStatistics adds after the categories, padded
    // to ten cells.
    const struct {
        const char* report;
        QStringList extra;
        int status;
        const char* csvRow; // a row the file holds; "" when no file is written
    } cases[] = {
        {"item-statistics", {}, kExitOk, "類別: N/A,3,\"1,500\",,"},
        {"item-query",
         {QStringLiteral("--search"), QStringLiteral(" 紅茶 ")},
         kExitOk,
         "合計,4,2,6,3,1"},
        {"item-query", {}, kExitStopped, ""}, // no --search: as if the input box was cancelled
        {"item-query", {QStringLiteral("--search"), QStringLiteral("  ")}, kExitStopped, ""},
        {"category-item-query",
         {QStringLiteral("--by"), QStringLiteral("amt")},
         kExitOk,
         "\"統計類別: 點心,湯品,飲料\",,,,,"},
        {"two-column", {}, kExitOk, "\" [銷售金額合計:2,132] -(預收/抵扣及支出項)\",,,,,,,,,"},
        {"two-column",
         {QStringLiteral("--from"), QStringLiteral("2024/03/05")},
         kExitStopped,
         ""}, // the parameter check refuses a begin after the end
    };
    for (const auto& c : cases) {
        QFile::remove(csv);
        QFile::remove(pdf);
        QString out;
        QString err;
        QTextStream o(&out);
        QTextStream e(&err);
        const int status = runBatchCommand(
            itemReportArgs(c.report, cnt, QStringLiteral("A01,B'02"), csv, pdf) << c.extra, o, e);
        gCNT.reset();
        EXPECT_EQ(status, c.status) << c.report << ": " << err.toStdString();
        QFile file(csv);
        // Only a successful case is checked for the record and for a PDF.
        if (*c.csvRow == 0) {
            EXPECT_FALSE(file.exists()) << c.report;
            EXPECT_FALSE(QFile::exists(pdf)) << c.report;
            continue;
        }
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.report;
        const QStringList rows =
            fromCp950(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        EXPECT_TRUE(rows.contains(QString::fromUtf8(c.csvRow)))
            << c.report << ": " << rows.join(u'\n').toStdString();
        QFile pdfFile(pdf);
        ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly)) << c.report;
        EXPECT_TRUE(pdfFile.read(5) == "%PDF-") << c.report;
    }
    gDBType.clear();
}

// --- wide item tables in the PDF -----------------------------------------------------

struct PdfWord {
    QString text;
    // Boxes come straight from pdftotext's xMin, yMin, xMax and yMax attributes.
    QRectF box; // points, from the page's top-left corner
};

struct PdfPage {
    QSizeF size;                             // points
    std::vector<std::vector<PdfWord>> lines; // top to bottom, each left to right
};

// Words whose middles lie within the first word's height form one line: a figure drawn
// in a smaller font stays on the line of its row.
std::vector<std::vector<PdfWord>> wordLines(std::vector<PdfWord> words) {
    // Words are sorted by top edge, and a word starts a new line when its vertical centre lies
    // below the current line's first word. With a first word from 100 to 110, one from 103 to 109
    // (centre 106) joins the line, and one from 108 to 118 (centre 113) starts the next. Empty
    // input gives no lines.
    std::sort(words.begin(), words.end(),
              [](const PdfWord& a, const PdfWord& b) { return a.box.top() < b.box.top(); });
    std::vector<std::vector<PdfWord>> lines;
    for (const PdfWord& word : words) {
        if (lines.empty() || word.box.center().y() > lines.back().front().box.bottom())
            lines.emplace_back();
        lines.back().push_back(word);
    }
    // Within each line the words are put in left-to-right order.
    for (auto& line : lines)
        std::sort(line.begin(), line.end(),
                  [](const PdfWord& a, const PdfWord& b) { return a.box.left() < b.box.left(); });
    return lines;
}

// The pages of a PDF as poppler's pdftotext reads them, word by word.
std::vector<PdfPage> pdfPages(const QString& pdf) {
    QProcess pdftotext;
    // -bbox prints an XHTML page list with every word's box; - sends it to standard output.
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    pdftotext.waitForFinished(test::kPatienceMs);
    std::vector<PdfPage> pages;
    std::vector<PdfWord> words;
    QXmlStreamReader xml(pdftotext.readAllStandardOutput());
    const auto number = [&xml](const char* name) {
        return xml.attributes().value(QLatin1String(name)).toDouble();
    };
    while (!xml.atEnd()) {
        xml.readNext();
        // A page start adds a page with its size; its words are collected until the page ends.
        if (xml.isStartElement() && xml.name() == u"page") {
            pages.push_back({QSizeF(number("width"), number("height")), {}});
        } else if (xml.isStartElement() && xml.name() == u"word") {
            const QRectF box(QPointF(number("xMin"), number("yMin")),
                             QPointF(number("xMax"), number("yMax")));
            // readElementText reads the word's text and moves to its end element.
            words.push_back({xml.readElementText(), box});
        } else if (xml.isEndElement() && xml.name() == u"page") {
            // words is moved from, so it is cleared before the next page collects into it.
            pages.back().lines = wordLines(std::move(words));
            words.clear();
        }
    }
    return pages;
}

// One CSV record without line breaks inside its fields.
QStringList csvCells(const QString& line) {
    // Starts with one empty cell, so an empty line gives one empty cell. Inside quotes a doubled
    // quote gives one quote character. 1,"2,250",x gives 1, 2,250 and x.
    QStringList cells{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'"' && quoted && i + 1 < line.size() && line[i + 1] == u'"')
            cells.back() += line[++i];
        else if (c == u'"')
            quoted = !quoted;
        else if (c == u',' && !quoted)
            cells << QString();
        else
            cells.back() += c;
    }
    return cells;
}

// The page text is concatenated without blanks, so a caption must be compared without them too.
QString withoutBlanks(QString text) {
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// The two item queries over many stores, landscape A4 with 350-twip sides: the table of
// a store column each (plus 加總, 月平均, 日平均) never leaves the margins, and every
// cell of the CSV is in the PDF, each figure on a line that starts with its item (the
// item column repeated on every page the row continues on), in the CSV's order.
TEST(BatchItemReports, WideTablesStayInsideTheMarginsAndShowEveryCell) {
    // Fifty stores are inserted alongside the fixture's sales, and the store list holds all fifty,
    // so any count up to fifty can be asked for.
    test::TempInstall install;
    const QString cnt = test::createSqliteDatabase(install.datDir() + QStringLiteral("/hq.db"));
    ASSERT_TRUE(test::openHeadOffice(cnt));
    test::loadSqlFixture(QStringLiteral("item_reports.sql"));
    // Stores S001-S050 sell three noodle dishes of category 5 on 2024/03/01.
    QStringList sales;
    const struct {
        const char* name;
        int price;
    } items[] = {{"牛肉麵", 180}, {"炸醬麵", 95}, {"涼麵", 60}};
    for (int s = 1; s <= 50; ++s) {
        for (int i = 0; i < 3; ++i) {
            // The quantity runs from 1 to 40: store 1 gives 8 for the first item (7 % 40 + 1),
            // which costs 8 × 180 = 1440, and 18 for the third ((7 + 10) % 40 + 1), which costs 18
            // × 60 = 1080.
            const int qty = (s * 7 + i * 5) % 40 + 1;
            sales << QStringLiteral("('S%1', '2024-03-01', 5, '%2', '', 'K1', %3, '1', '', %4, %5)")
                         .arg(s, 3, 10, QLatin1Char('0'))
                         .arg(QString::fromUtf8(items[i].name))
                         .arg(items[i].price)
                         .arg(qty)
                         .arg(qty * items[i].price);
        }
    }
    // All 150 rows go in one insert statement.
    headOffice().execute(QStringLiteral("insert into ordersum values ") + sales.join(u','));
    QStringList storeIds;
    for (int s = 1; s <= 50; ++s)
        storeIds << QStringLiteral("S%1").arg(s, 3, 10, QLatin1Char('0'));
    test::createStoreList(storeIds);
    gCNT.reset();

    const QString csv = install.root() + QStringLiteral("/out.csv");
    const QString pdf = install.root() + QStringLiteral("/out.pdf");
    // The item previews' margins: 1200 twips on top, 1000 below, and the queries' 350
    // at the sides.
    constexpr double kSide = 350.0 / kTwipsPerPoint;
    constexpr double kTop = 1200.0 / kTwipsPerPoint;
    constexpr double kBottom = 1000.0 / kTwipsPerPoint;
    constexpr double kSlack = 1.0; // glyph boxes are the font's, not the layout's
    const struct {
        const char* report;
        QStringList extra;
    } reports[] = {
        {"item-query", {QStringLiteral("--search"), QStringLiteral("麵")}},
        {"category-item-query", {QStringLiteral("--by"), QStringLiteral("amt")}},
    };
    // Each store count runs both reports, with new CSV and PDF files each time.
    for (const int storeCount : {5, 12, 14, 50}) {
        QStringList stores;
        for (int s = 1; s <= storeCount; ++s)
            stores << QStringLiteral("S%1").arg(s, 3, 10, QLatin1Char('0'));
        for (const auto& r : reports) {
            const std::string name =
                std::string(r.report) + ", " + std::to_string(storeCount) + " stores";
            QFile::remove(csv);
            QFile::remove(pdf);
            QString out;
            QString err;
            QTextStream o(&out);
            QTextStream e(&err);
            const int status = runBatchCommand(
                itemReportArgs(r.report, cnt, stores.join(u','), csv, pdf) << r.extra, o, e);
            gCNT.reset();
            ASSERT_EQ(status, kExitOk) << name << ": " << err.toStdString();

            const std::vector<PdfPage> pages = pdfPages(pdf);
            ASSERT_FALSE(pages.empty()) << name;
            QString allText;
            for (size_t p = 0; p < pages.size(); ++p) {
                // The page minus its margins, widened by the slack on every side; each word's box
                // must lie entirely inside it.
                const QRectF inside(QPointF(kSide - kSlack, kTop - kSlack),
                                    QPointF(pages[p].size.width() - kSide + kSlack,
                                            pages[p].size.height() - kBottom + kSlack));
                for (const auto& line : pages[p].lines) {
                    for (const PdfWord& word : line) {
                        EXPECT_TRUE(inside.contains(word.box))
                            << name << ", page " << p + 1 << ": " << word.text.toStdString()
                            << " at x " << word.box.left() << "-" << word.box.right() << ", y "
                            << word.box.top() << "-" << word.box.bottom() << " on "
                            << pages[p].size.width() << "x" << pages[p].size.height();
                        // Every word of every page goes into one text with no separator, for the
                        // caption checks.
                        allText += word.text;
                    }
                }
            }

            QFile file(csv);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
            for (const QString& record :
                 fromCp950(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
                QStringList cells = csvCells(record);
                // Trailing empty cells are the CSV's padding and have no counterpart on the page.
                while (!cells.isEmpty() && cells.last().isEmpty())
                    cells.removeLast();
                if (cells.size() == 1) { // a caption line, wrapped as the page needs
                    EXPECT_TRUE(allText.contains(withoutBlanks(cells[0])))
                        << name << ": " << cells[0].toStdString();
                    continue;
                }
                // pdftotext gives one word per blank-separated piece, so the label is matched as
                // its pieces. Every PDF line that starts with them adds its remaining words, and
                // all of them together must equal the CSV cells in order. That requires each
                // figure to be one word and the label to be repeated wherever the row continues.
                const QStringList label = cells[0].split(u' ', Qt::SkipEmptyParts);
                QStringList shown{cells[0]};
                for (const PdfPage& page : pages) {
                    for (const auto& line : page.lines) {
                        QStringList texts;
                        for (const PdfWord& word : line)
                            texts << word.text;
                        if (texts.mid(0, label.size()) == label)
                            shown << texts.mid(label.size());
                    }
                }
                EXPECT_EQ(shown, cells) << name;
            }
        }
    }
    gDBType.clear();
}

// A password with ";" from the environment reaches the server whole and shows
// nowhere, also when the login fails.
TEST(BatchPassword, SeparatorsInThePasswordNeitherBreakTheLoginNorLeak) {
    ZPX_REQUIRE_POSTGRES();
    test::TempInstall install;
    const QString admin = test::postgresAdminConnectionString();
    const QString role = QStringLiteral("zpx_batch_pw");
    {
        Connection server(admin, 0);
        // The pwlogin role is created only when missing, and the login role is created anew with a
        // password holding ";".
        for (const QString& sql :
             {QStringLiteral("DROP ROLE IF EXISTS ") + role,
              QStringLiteral("DO $$ BEGIN CREATE ROLE pwlogin NOLOGIN; EXCEPTION WHEN "
                             "duplicate_object THEN NULL; END $$"),
              QStringLiteral("CREATE ROLE ") + role +
                  QStringLiteral(" LOGIN IN ROLE pwlogin PASSWORD 'Sup3r;S3cret'")})
            server.execute(sql);
    }
    // The connection string carries no password, so the run must take it from ZPX_DB_PASSWORD.
    const QString cnt =
        QStringLiteral("Provider=PostgreSQL;Host=%1;Port=%2;Database=postgres;User ID=%3")
            .arg(connectionStringValue(admin, QStringLiteral("Host")),
                 connectionStringValue(admin, QStringLiteral("Port")), role);
    // The right password and a wrong one that share the part before ";".
    for (const char* password : {"Sup3r;S3cret", "Sup3r;Wr0ng"}) {
        qputenv("ZPX_DB_PASSWORD", password);
        QString out;
        QString err;
        QTextStream o(&out);
        QTextStream e(&err);
        // Connected, the command fails on the missing category table; refused, on the login.
        EXPECT_EQ(runBatchCommand({QStringLiteral("list"), QStringLiteral("categories"),
                                   QStringLiteral("--connect"), cnt},
                                  o, e),
                  kExitFailure);
        gCNT.reset();
        // Only the password ending in S3cret is the role's.
        const bool accepted = QByteArray(password).endsWith("S3cret");
        EXPECT_EQ(err.contains(QStringLiteral("fmZPX0417_GetGroupType")), accepted)
            << err.toStdString();
        // Neither password's tail may appear in the error log, the trace log or standard error.
        const QString logs = fromCp950(install.readErrLog() + install.readTraceLog()) + err;
        EXPECT_FALSE(logs.contains(QStringLiteral("S3cret")));
        EXPECT_FALSE(logs.contains(QStringLiteral("Wr0ng")));
    }
    qunsetenv("ZPX_DB_PASSWORD");
    gDBType.clear();
}

// The head office of store_summary.sql with stores S01 and S02 in SQLite files of
// `install` (DAT/store_01.db, DAT/store_02.db); its connection string.
QString sqliteStoreChain(const test::TempInstall& install) {
    // The head office's file is created first, but the stores are filled before it is opened,
    // since openHeadOffice switches the connection the fixtures load into.
    const QString head = test::createSqliteDatabase(install.datDir() + QStringLiteral("/hq.db"));
    for (const char* company : {"01", "02"}) {
        // These are EXPECT checks rather than ASSERT because an ASSERT can only return from a
        // function returning void; callers check HasFailure afterwards.
        EXPECT_TRUE(test::openHeadOffice(test::createSqliteDatabase(
            install.datDir() + QStringLiteral("/store_%1.db").arg(QString::fromLatin1(company)))));
        test::loadSqlFixture(
            QStringLiteral("store_orders_%1.sql").arg(QString::fromLatin1(company)));
    }
    EXPECT_TRUE(test::openHeadOffice(head));
    test::loadSqlFixture(QStringLiteral("store_summary.sql"));
    // The store files differ in name only where the template says [DBNAME].
    headOffice().execute(QStringLiteral("insert into id_apsys values ('QJ', 'Provider=SQLite;Data "
                                        "Source=") +
                         install.datDir() + QStringLiteral("/store_[DBNAME].db', '')"));
    // The caller's run connects from its own --connect.
    gCNT.reset();
    return head;
}

// The reports that read the stores' own databases, from the command line: the
// summary into CSV, and the WVD kitchen-type file into --out.
TEST(BatchStoreReports, SummaryAndKitchenTypeFileFromTheCommandLine) {
    test::TempInstall install;
    const QString head = sqliteStoreChain(install);
    ASSERT_FALSE(testing::Test::HasFailure());
    const QString csv = install.root() + QStringLiteral("/summary.csv");
    const QString out = install.root() + QStringLiteral("/kitchen.csv");
    const QStringList common{QStringLiteral("--connect"),    head,
                             QStringLiteral("--from"),       QStringLiteral("2024/03/01"),
                             QStringLiteral("--to"),         QStringLiteral("2024/03/02"),
                             QStringLiteral("--stores"),     QStringLiteral("S01,S02"),
                             QStringLiteral("--categories"), QStringLiteral("1,2")};
    // An empty file means the run must stop and standard error must mention --out FILE.
    const struct {
        QStringList args;
        int status;
        QString file;
        QString contains;
    } cases[] = {
        {QStringList{QStringLiteral("report"), QStringLiteral("store-summary")} + common +
             QStringList{QStringLiteral("--csv"), csv},
         kExitOk, csv, QStringLiteral("合計,13,810,5,610")},
        {QStringList{QStringLiteral("report"), QStringLiteral("kitchen-type")} + common +
             QStringList{QStringLiteral("--cust-app"), QStringLiteral("WVD"),
                         QStringLiteral("--out"), out},
         kExitOk, out, QStringLiteral("2,,牛肉麵,6,900,0,0,0%,0,0,0%,0,0,0%")},
        {QStringList{QStringLiteral("report"), QStringLiteral("kitchen-type")} + common +
             QStringList{QStringLiteral("--cust-app"), QStringLiteral("WVD")},
         kExitStopped, QString(), QString()},
    };
    for (const auto& c : cases) {
        QString stdOut;
        QString err;
        QTextStream o(&stdOut);
        QTextStream e(&err);
        EXPECT_EQ(runBatchCommand(c.args, o, e), c.status) << err.toStdString();
        gCNT.reset();
        if (c.file.isEmpty()) {
            EXPECT_TRUE(err.contains(QStringLiteral("--out FILE"))) << err.toStdString();
            continue;
        }
        QFile file(c.file);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.file.toStdString();
        EXPECT_TRUE(fromCp950(file.readAll()).contains(c.contains)) << c.file.toStdString();
    }
    gDBType.clear();
}

// One store held locked costs the run its --store-timeout, not the run: the other
// store is written, the locked one named on standard error, and the run succeeds.
TEST(BatchStoreReports, StoreTimeoutBoundsALockedStore) {
    test::TempInstall install;
    const QString head = sqliteStoreChain(install);
    ASSERT_FALSE(testing::Test::HasFailure());
    // The connection stays open for the rest of the test, so its exclusive transaction keeps
    // store_02.db locked through every run below.
    Connection holder(QStringLiteral("Provider=SQLite;Data Source=") + install.datDir() +
                          QStringLiteral("/store_02.db"),
                      0);
    holder.execute(QStringLiteral("BEGIN EXCLUSIVE"));
    const QString csv = install.root() + QStringLiteral("/summary.csv");
    const QStringList args{QStringLiteral("report"),       QStringLiteral("store-summary"),
                           QStringLiteral("--connect"),    head,
                           QStringLiteral("--from"),       QStringLiteral("2024/03/01"),
                           QStringLiteral("--to"),         QStringLiteral("2024/03/02"),
                           QStringLiteral("--stores"),     QStringLiteral("S01,S02"),
                           QStringLiteral("--categories"), QStringLiteral("1,2"),
                           QStringLiteral("--csv"),        csv};
    QString stdOut;
    QString err;
    QTextStream o(&stdOut);
    QTextStream e(&err);
    // The time-out must be a number of seconds above 0.
    for (const char* wrong : {"0", "soon", "-3"}) {
        // All runs share err, so the checks below see the refused runs' text as well.
        EXPECT_EQ(runBatchCommand(args + QStringList{QStringLiteral("--store-timeout"),
                                                     QString::fromLatin1(wrong)},
                                  o, e),
                  kExitUsage)
            << wrong;
    }
    // The elapsed time shows whether the one-second store limit, not a longer default, ended the
    // wait on the locked store.
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(runBatchCommand(
                  args + QStringList{QStringLiteral("--store-timeout"), QStringLiteral("1")}, o, e),
              kExitOk)
        << err.toStdString();
    // Far below the store's default time-out of a minute, however loaded the machine.
    EXPECT_LT(timer.elapsed(), 40'000) << "the store's busy time-out is --store-timeout";
    gCNT.reset();
    // The locked store is named at the start of a line of standard error.
    EXPECT_TRUE(err.contains(QStringLiteral("\nS02: "))) << err.toStdString();
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString lines = fromCp950(file.readAll());
    EXPECT_TRUE(lines.contains(QStringLiteral("合計,13,810,5,610"))) << lines.toStdString();
    // S02's total has no sales figures, only its orders.
    EXPECT_TRUE(lines.contains(QStringLiteral("合計,0,0,1,60"))) << "S02's orders only";
    gDBType.clear();
}

// A store database that cannot be read is named on standard error, like a store that
// cannot be reached, and the kitchen-type file of the other stores is written: exit 0.
TEST(BatchStoreReports, KitchenTypeFileNamesAStoreItCannotRead) {
    test::TempInstall install;
    const QString head = sqliteStoreChain(install);
    ASSERT_FALSE(testing::Test::HasFailure());
    {
        // 4096 bytes of x replace the store's database, which SQLite then rejects as not a
        // database.
        QFile broken(install.datDir() + QStringLiteral("/store_02.db"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(QByteArray(4096, 'x'));
    }
    const QString out = install.root() + QStringLiteral("/kitchen.csv");
    QString stdOut;
    QString err;
    QTextStream o(&stdOut);
    QTextStream e(&err);
    // The kitchen-type file ends with kExitFailure when a store cannot be read, but it is still
    // written for the other stores.
    EXPECT_EQ(runBatchCommand({QStringLiteral("report"), QStringLiteral("kitchen-type"),
                               QStringLiteral("--connect"), head, QStringLiteral("--from"),
                               QStringLiteral("2024/03/01"), QStringLiteral("--to"),
                               QStringLiteral("2024/03/02"), QStringLiteral("--stores"),
                               QStringLiteral("S01,S02"), QStringLiteral("--categories"),
                               QStringLiteral("1,2"), QStringLiteral("--cust-app"),
                               QStringLiteral("WVD"), QStringLiteral("--out"), out},
                              o, e),
              kExitFailure)
        << err.toStdString();
    gCNT.reset();
    gDBType.clear();
    // The store's failure is an error record naming it; the other stores still make the
    // file, which is written.
    EXPECT_TRUE(err.contains(QStringLiteral("S02: ")) &&
                err.contains(QStringLiteral("file is not a database")))
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("FILE: ") + out)) << err.toStdString();
    EXPECT_TRUE(
        fromCp950(install.readErrLog()).contains(QStringLiteral("fmZPX0417_GetDataByWVDQ")));
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A row of S01's figures in the written file.
    EXPECT_TRUE(fromCp950(file.readAll()).contains(QStringLiteral("1,,水餃,10,60,")));
}

// --jobs takes 1 to 8 stores at once; anything else is a wrong command line. Read side
// by side, the summary's lines and the kitchen-type file are the bytes one at a time
// gives, with the same standard error (a store that cannot be read named in grid order).
TEST(BatchStoreReports, JobsReadsStoresSideBySideWithTheSameOutput) {
    test::TempInstall install;
    const QString head = sqliteStoreChain(install);
    ASSERT_FALSE(testing::Test::HasFailure());
    // store_02.db is made unreadable, and S02 comes first in the store list, so the failure's
    // place in grid order is tested.
    test::writeFile(install.datDir() + QStringLiteral("/store_02.db"), QByteArray(4096, 'x'));
    const QString file = install.root() + QStringLiteral("/out.csv");
    const QStringList common{QStringLiteral("--connect"),    head,
                             QStringLiteral("--from"),       QStringLiteral("2024/03/01"),
                             QStringLiteral("--to"),         QStringLiteral("2024/03/02"),
                             QStringLiteral("--stores"),     QStringLiteral("S02,S01"),
                             QStringLiteral("--categories"), QStringLiteral("1,2")};
    const QStringList summary =
        QStringList{QStringLiteral("report"), QStringLiteral("store-summary")} + common +
        QStringList{QStringLiteral("--csv"), file};
    const QStringList kitchenFile =
        QStringList{QStringLiteral("report"), QStringLiteral("kitchen-type")} + common +
        QStringList{QStringLiteral("--cust-app"), QStringLiteral("WVD"), QStringLiteral("--out"),
                    file};
    // The output file is removed before each run and the globals reset after it, so the two runs
    // compared start alike.
    const auto run = [&](const QStringList& args, QString& err) {
        QString stdOut;
        QTextStream o(&stdOut);
        QTextStream e(&err);
        QFile::remove(file);
        const int status = runBatchCommand(args, o, e);
        gCNT.reset();
        gDBType.clear();
        return status;
    };
    // Zero, nine, a fraction, a negative, text and an empty value are all refused, and no file is
    // written.
    for (const char* wrong : {"0", "9", "x", "2.5", "-1", ""}) {
        QString err;
        EXPECT_EQ(
            run(summary + QStringList{QStringLiteral("--jobs"), QString::fromLatin1(wrong)}, err),
            kExitUsage)
            << wrong;
        EXPECT_TRUE(err.contains(QStringLiteral("--jobs must be a whole number from 1 to 8")))
            << wrong << ": " << err.toStdString();
        EXPECT_FALSE(QFile::exists(file)) << wrong;
    }
    for (const QStringList& report : {summary, kitchenFile}) {
        SCOPED_TRACE(report[1].toStdString());
        // The summary names a store it cannot read; the kitchen-type file reports it as
        // a failure, and writes the other stores.
        const int status = report == kitchenFile ? kExitFailure : kExitOk;
        QString oneErr;
        QString eightErr;
        // The run with one job is the reference for the file bytes and for standard error.
        ASSERT_EQ(run(report + QStringList{QStringLiteral("--jobs"), QStringLiteral("1")}, oneErr),
                  status)
            << oneErr.toStdString();
        const QByteArray one = test::readFile(file);
        ASSERT_EQ(
            run(report + QStringList{QStringLiteral("--jobs"), QStringLiteral("8")}, eightErr),
            status)
            << eightErr.toStdString();
        // A non-empty reference keeps two empty files from passing as equal.
        EXPECT_FALSE(one.isEmpty());
        EXPECT_EQ(test::readFile(file), one);
        // Standard error must match exactly, store messages in the same order, whatever the number
        // of jobs.
        EXPECT_EQ(eightErr, oneErr);
        EXPECT_TRUE(oneErr.contains(QStringLiteral("S02: ")) &&
                    oneErr.contains(QStringLiteral("file is not a database")))
            << oneErr.toStdString();
    }
}

} // namespace
} // namespace zpx
