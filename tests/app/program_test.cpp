// The ZPX0417 executable itself, run as a user or a scheduler runs it: a copy in a
// throwaway program folder, its own environment, its exit status and its files.
#include "base/globals.h"
#include "base/settings_store.h"
#include "base/sql_literals.h"
#include "base/text_encoding.h"
#include "batch_command.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "startup/single_instance.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <sys/mount.h>
#include <unistd.h>

namespace zpx {
namespace {

using test::readFile;
using test::writeFile;

struct Outcome {
    int exitCode = -1;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    QString out;
    QString err;
};

// The statements on Dsales the server runs for other sessions than `check`'s.
double runningDsales(Connection& check) {
    return check
        .query(QStringLiteral("select count(*) as n from pg_stat_activity where state = 'active' "
                              "and query like '%Dsales%' and pid <> pg_backend_pid()"))
        .number(QStringLiteral("n"));
}

// The processor time the process has spent so far, in seconds (0 once it is gone).
double cpuSecondsOf(pid_t pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    // The fields after the command name, which ends at the last ')': the state first,
    // then utime and stime as the 12th and 13th.
    const QByteArray line = stat.readAll();
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) /
           static_cast<double>(::sysconf(_SC_CLK_TCK));
}

class Program : public ::testing::Test {
protected:
    void SetUp() override {
        program = install.binDir() + QStringLiteral("/ZPX0417");
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/ZPX0417"),
                                program));
        QDir(install.root()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(install.root() + QStringLiteral("/runtime"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir(install.root()).mkpath(QStringLiteral("reports/out"));
        reports = install.root() + QStringLiteral("/reports");
        db = install.datDir() + QStringLiteral("/hq.db");
        ASSERT_TRUE(test::openHeadOffice(test::createSqliteDatabase(db)));
        test::loadSqlFixture(QStringLiteral("sales_small.sql"));
        test::loadSqlFixture(QStringLiteral("pickers.sql"));
        gCNT.reset();
    }
    void TearDown() override { gDBType.clear(); }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), install.root() + QStringLiteral("/config"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), install.root() + QStringLiteral("/runtime"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

    // Runs the program (or `shell` around it) in `folder` and waits for its end (at most
    // as long as a test waits for a state).
    Outcome run(const QStringList& args, const QString& folder = QString(),
                const QString& shellPrefix = QString(),
                const QProcessEnvironment& env = QProcessEnvironment()) const {
        QProcess process;
        process.setProcessEnvironment(env.isEmpty() ? environment() : env);
        process.setWorkingDirectory(folder.isEmpty() ? reports : folder);
        if (shellPrefix.isEmpty()) {
            process.start(program, args);
        } else {
            QStringList quoted;
            for (const QString& a : args)
                quoted << u'\'' + QString(a).replace(u'\'', QStringLiteral("'\\''")) + u'\'';
            process.start(QStringLiteral("/bin/bash"),
                          {QStringLiteral("-c"), shellPrefix + QStringLiteral("; exec '") +
                                                     program + QStringLiteral("' ") +
                                                     quoted.join(u' ')});
        }
        Outcome r;
        if (!process.waitForFinished(test::kPatienceMs)) {
            process.kill();
            process.waitForFinished();
        }
        r.exitCode = process.exitCode();
        r.exitStatus = process.exitStatus();
        r.out = QString::fromLocal8Bit(process.readAllStandardOutput());
        r.err = QString::fromLocal8Bit(process.readAllStandardError());
        return r;
    }

    QStringList ranking(const QString& connection) const {
        return {QStringLiteral("report"),
                QStringLiteral("sales-ranking"),
                QStringLiteral("--connect"),
                connection,
                QStringLiteral("--from"),
                QStringLiteral("2023/11/01"),
                QStringLiteral("--to"),
                QStringLiteral("2023/11/02"),
                QStringLiteral("--stores"),
                QStringLiteral("S01,S'02"),
                QStringLiteral("--all-categories")};
    }
    QString connection() const { return QStringLiteral("Provider=SQLite;Data Source=") + db; }
    QString errLog() const {
        return fromCp950(readFile(install.logDir() + QStringLiteral("/ZPX0417.ERR")));
    }
    // The head office of the store summary in DAT/summary.db, its store system the
    // connection string `storeSystem` ([DBNAME]: a store's company number).
    QString summaryHeadOffice(const QString& storeSystem) const {
        const QString head =
            test::createSqliteDatabase(install.datDir() + QStringLiteral("/summary.db"));
        EXPECT_TRUE(test::openHeadOffice(head));
        test::loadSqlFixture(QStringLiteral("store_summary.sql"));
        headOffice().execute(QStringLiteral("insert into id_apsys values ('QJ', ") +
                             QuotStr(storeSystem) + QStringLiteral(", '')"));
        return head;
    }
    // The store summary of `stores` over the fixture's dates into s.csv.
    static QStringList storeSummary(const QString& head, const QString& stores) {
        return {QStringLiteral("report"),       QStringLiteral("store-summary"),
                QStringLiteral("--connect"),    head,
                QStringLiteral("--from"),       QStringLiteral("2024/03/01"),
                QStringLiteral("--to"),         QStringLiteral("2024/03/02"),
                QStringLiteral("--stores"),     stores,
                QStringLiteral("--categories"), QStringLiteral("1"),
                QStringLiteral("--csv"),        QStringLiteral("s.csv")};
    }

    test::TempInstall install;
    QString program;
    QString reports;
    QString db;
};

TEST_F(Program, HelpAndVersionPrintWithoutADisplay) {
    QProcessEnvironment env = environment();
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    const Outcome help = run({QStringLiteral("--help")}, QString(), QString(), env);
    EXPECT_EQ(help.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(help.exitCode, 0) << help.err.toStdString();
    EXPECT_TRUE(help.out.contains(QStringLiteral("ZPX0417 report NAME")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("ZPX_DB_PASSWORD")));
    EXPECT_TRUE(help.out.contains(QStringLiteral("--timeout SECONDS")));
    const Outcome version = run({QStringLiteral("--version")}, QString(), QString(), env);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_TRUE(version.out.startsWith(QStringLiteral("ZPX0417 1.")));
}

TEST_F(Program, RelativePathsAreTheCallersFolder) {
    QFile::copy(db, reports + QStringLiteral("/local.db"));
    const Outcome r = run(ranking(QStringLiteral("Provider=SQLite;Data Source=local.db"))
                          << QStringLiteral("--csv") << QStringLiteral("rel.csv")
                          << QStringLiteral("--pdf") << QStringLiteral("out/x.pdf"));
    ASSERT_EQ(r.exitCode, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(QFile::exists(reports + QStringLiteral("/rel.csv")));
    EXPECT_TRUE(readFile(reports + QStringLiteral("/out/x.pdf")).startsWith("%PDF-"));
    EXPECT_FALSE(QFile::exists(install.binDir() + QStringLiteral("/rel.csv")));
}

// Output options and the connection are checked before any query: a wrong command
// line ends with 64 and nothing printed of a report run.
TEST_F(Program, UnusableOutputsAndAMissingConnectionAreUsageErrors) {
    const QString cases[][2] = {
        {QStringLiteral("--csv"), QStringLiteral("missing/x.csv")},
        {QStringLiteral("--pdf"), QStringLiteral("out")},
        {QStringLiteral("--xls"), QStringLiteral("../DAT/hq.db/x.xls")}, // under a file
    };
    for (const auto& c : cases) {
        const Outcome r = run(ranking(connection()) << c[0] << c[1]);
        EXPECT_EQ(r.exitCode, kExitUsage) << c[1].toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("開始列印"))) << r.err.toStdString();
    }
    EXPECT_EQ(run({QStringLiteral("report"), QStringLiteral("sales-ranking")}).exitCode,
              kExitUsage);
    EXPECT_EQ(run(ranking(connection()) << QStringLiteral("--timeout") << QStringLiteral("soon"))
                  .exitCode,
              kExitUsage);
}

// A link another user planted in a sticky folder everyone may write (as in /tmp) is
// not followed, whichever output names it: 64 before any query, its target untouched.
// The caller's own link there is followed and stays a link.
TEST_F(Program, OutputLinkPlantedInASharedFolderIsRefusedBeforeAnyQuery) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "planting another user's link needs root";
    const QString victim = install.root() + QStringLiteral("/victim");
    writeFile(victim, "root only");
    QFile::setPermissions(victim, QFile::ReadOwner | QFile::WriteOwner);
    const QString shared = install.root() + QStringLiteral("/tmp");
    const QString planted =
        test::plantLink(shared, 01777, QStringLiteral("out.csv"), victim, test::kOtherUid);
    ASSERT_FALSE(planted.isEmpty());
    for (const char* option : {"--csv", "--pdf", "--xls"}) {
        const Outcome r = run(ranking(connection()) << QString::fromLatin1(option) << planted);
        EXPECT_EQ(r.exitCode, kExitUsage) << option << ' ' << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(planted)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("開始列印"))) << r.err.toStdString();
    }
    EXPECT_EQ(readFile(victim), QByteArray("root only"));

    const QString own =
        test::plantLink(shared, 01777, QStringLiteral("own.csv"), victim, ::geteuid());
    ASSERT_FALSE(own.isEmpty());
    const Outcome r = run(ranking(connection()) << QStringLiteral("--csv") << own);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(fromCp950(readFile(victim)).contains(QStringLiteral("銷售排行表")));
    EXPECT_TRUE(QFileInfo(own).isSymLink());
}

// A file-size limit (ulimit -f) makes writes fail half-way, as a full disk does: the
// run reports it with exit 2 and a record, and the old files stay as they were.
TEST_F(Program, SizeLimitIsAReportedWriteErrorAndKeepsTheOldFiles) {
    const QString pdf = reports + QStringLiteral("/rank.pdf");
    writeFile(pdf, "old pdf");
    const Outcome r = run(ranking(connection()) << QStringLiteral("--pdf") << pdf, QString(),
                          QStringLiteral("ulimit -f 4"));
    EXPECT_EQ(r.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, kExitFailure) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(pdf)) << r.err.toStdString();
    EXPECT_EQ(readFile(pdf), QByteArray("old pdf"));
    EXPECT_TRUE(errLog().contains(QStringLiteral("cmdPrint_Click")));
    EXPECT_EQ(QDir(reports).entryList(QDir::Files), QStringList{QStringLiteral("rank.pdf")});
}

// A real small file system: full, it refuses the new CSV and PDF and keeps the old
// files; mounted read-only, the outputs are refused before any query.
TEST_F(Program, FullAndReadOnlyFileSystemsKeepTheOldFiles) {
    const QString disk = install.root() + QStringLiteral("/disk");
    QDir().mkpath(disk);
    if (::mount("tmpfs", disk.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0) {
        if (test::ciRequiresServers())
            FAIL() << "cannot mount a small file system for the full-disk test";
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const auto unmount = qScopeGuard([&] { ::umount(disk.toLocal8Bit().constData()); });
    const QString csv = disk + QStringLiteral("/rank.csv");
    const QString pdf = disk + QStringLiteral("/rank.pdf");
    writeFile(csv, "old csv");
    writeFile(pdf, "old pdf");
    {
        QFile filler(disk + QStringLiteral("/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
        const QByteArray block(1024, 'x');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }
    for (const QString& option : {QStringLiteral("--csv"), QStringLiteral("--pdf")}) {
        const QString target = option == u"--csv" ? csv : pdf;
        const Outcome r = run(ranking(connection()) << option << target);
        EXPECT_EQ(r.exitCode, kExitFailure) << option.toStdString() << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(target)) << r.err.toStdString();
        // The system's own reason, on standard error and in the record.
        const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
        EXPECT_TRUE(r.err.contains(reason)) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("Unknown error"))) << r.err.toStdString();
        EXPECT_TRUE(errLog().contains(target + QStringLiteral(": ") + reason))
            << errLog().toStdString();
    }
    EXPECT_EQ(readFile(csv), QByteArray("old csv"));
    EXPECT_EQ(readFile(pdf), QByteArray("old pdf"));
    EXPECT_TRUE(errLog().contains(QStringLiteral("frmPrint_cmdSaveDoc_Click")));

    // Nearly full: the PDF is written in part before the disk fills.
    QFile::resize(disk + QStringLiteral("/filler"),
                  QFileInfo(disk + QStringLiteral("/filler")).size() - 12 * 1024);
    const Outcome partly = run(ranking(connection()) << QStringLiteral("--pdf") << pdf);
    EXPECT_EQ(partly.exitCode, kExitFailure) << partly.err.toStdString();
    EXPECT_TRUE(partly.err.contains(pdf + QStringLiteral(": ") +
                                    QString::fromLocal8Bit(std::strerror(ENOSPC))))
        << partly.err.toStdString();
    EXPECT_EQ(readFile(pdf), QByteArray("old pdf"));

    ASSERT_EQ(::mount("tmpfs", disk.toLocal8Bit().constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                      "size=64k"),
              0);
    const Outcome readOnly = run(ranking(connection()) << QStringLiteral("--csv") << csv);
    EXPECT_EQ(readOnly.exitCode, kExitUsage) << readOnly.err.toStdString();
    EXPECT_EQ(readFile(csv), QByteArray("old csv"));
}

// --timeout ends a run that takes too long (here a statement that would run for hours)
// with exit 2 and a record, soon after the limit.
TEST_F(Program, TimeoutEndsAStalledRun) {
    {
        ASSERT_TRUE(test::openHeadOffice(connection()));
        headOffice().execute(QStringLiteral("drop table Dsales"));
        headOffice().execute(QStringLiteral(
            "create view Dsales as with recursive n(i) as (select 1 union all select i + 1 "
            "from n where i < 1000000000000) select '2023-11-01' as OPDate, 'S01' as StoreID, "
            "sum(i) as OrderAmt from n"));
        gCNT.reset();
    }
    QElapsedTimer timer;
    timer.start();
    const Outcome r =
        run(ranking(connection()) << QStringLiteral("--timeout") << QStringLiteral("2"));
    EXPECT_LT(timer.elapsed(), 60'000); // 2 s and the 3 s grace, with room for a busy machine
    EXPECT_EQ(r.exitCode, kExitFailure) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--timeout 2"))) << r.err.toStdString();
    EXPECT_TRUE(errLog().contains(QStringLiteral("ZPX0417_Timeout")));
}

// On PostgreSQL the server itself cancels the statement at the limit, and the run
// ends through the report's own error record.
TEST_F(Program, TimeoutCancelsAPostgresStatement) {
    ZPX_REQUIRE_POSTGRES();
    const test::TempPgDatabase pg;
    ASSERT_TRUE(pg.ok());
    ASSERT_TRUE(test::openHeadOffice(pg.connectionString()));
    test::loadSqlFixture(QStringLiteral("sales_small.sql"));
    test::loadSqlFixture(QStringLiteral("pickers.sql"));
    headOffice().execute(QStringLiteral("drop table Dsales"));
    headOffice().execute(QStringLiteral(
        "create view Dsales as select '2023-11-01'::date as OPDate, 'S01' as StoreID, "
        "1 as OrderAmt from pg_sleep(600)"));
    gCNT.reset();
    QElapsedTimer timer;
    timer.start();
    const Outcome r =
        run(ranking(pg.connectionString()) << QStringLiteral("--timeout") << QStringLiteral("1"));
    EXPECT_LT(timer.elapsed(), 60'000) << "ended, not left to sleep for ten minutes";
    EXPECT_EQ(r.exitCode, kExitFailure) << r.err.toStdString();
    EXPECT_TRUE(errLog().contains(QStringLiteral("fmZPX0417_cmdPrint_Click")));
    EXPECT_FALSE(errLog().contains(QStringLiteral("ZPX0417_Timeout")));
}

// SIGINT and SIGTERM stop a run in the middle of a long statement: the database is
// asked to end it, nothing is written (no file, no temporary file), the stop is
// recorded, and the status is the shell's for that signal.
TEST_F(Program, StopSignalsEndARunWithoutWritingAnything) {
    std::unique_ptr<test::TempPgDatabase> pg;
    QStringList slowed;
    const struct {
        bool onPostgres;
        int signal;
        int status;
        const char* name;
    } cases[] = {{false, SIGINT, 130, "SIGINT"},
                 {false, SIGTERM, 143, "SIGTERM"},
                 {true, SIGINT, 130, "SIGINT"}};
    for (const auto& c : cases) {
        QString cnt = connection();
        if (c.onPostgres) {
            if (qEnvironmentVariableIsEmpty("ZPX_TEST_PG"))
                continue; // the server case needs the test server
            pg = std::make_unique<test::TempPgDatabase>();
            ASSERT_TRUE(pg->ok());
            cnt = pg->connectionString();
        }
        ASSERT_TRUE(test::openHeadOffice(cnt));
        if (c.onPostgres) {
            test::loadSqlFixture(QStringLiteral("sales_small.sql"));
            test::loadSqlFixture(QStringLiteral("pickers.sql"));
        }
        // Dsales becomes a statement that runs for minutes (once per database).
        if (!slowed.contains(cnt)) {
            slowed << cnt;
            headOffice().execute(QStringLiteral("drop table Dsales"));
            headOffice().execute(
                c.onPostgres
                    ? QStringLiteral("create view Dsales as select '2023-11-01'::date as OPDate, "
                                     "'S01' as StoreID, 1 as OrderAmt from pg_sleep(600)")
                    : QStringLiteral("create view Dsales as with recursive n(i) as (select 1 union "
                                     "all select i + 1 from n where i < 1000000000000) select "
                                     "'2023-11-01' as OPDate, 'S01' as StoreID, sum(i) as OrderAmt "
                                     "from n"));
        }
        gCNT.reset();
        QFile::remove(install.logDir() + QStringLiteral("/ZPX0417.ERR"));

        QProcess process;
        process.setProcessEnvironment(environment());
        process.setWorkingDirectory(reports);
        process.start(program, ranking(cnt) << QStringLiteral("--pdf") << QStringLiteral("r.pdf")
                                            << QStringLiteral("--csv") << QStringLiteral("r.csv"));
        QByteArray err;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                err += process.readAllStandardError();
                return err.contains("開始列印");
            },
            test::kPatienceMs))
            << c.name;
        // Stopped only once it is inside the long statement.
        const auto pid = static_cast<pid_t>(process.processId());
        if (c.onPostgres) {
            Connection watch(cnt, 0);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return runningDsales(watch) > 0; }, test::kPatienceMs))
                << c.name;
        } else {
            // Nothing but the statement spends the program's processor time after the
            // report's start on this small chain.
            const double atStart = cpuSecondsOf(pid);
            ASSERT_TRUE(QTest::qWaitFor([&] { return cpuSecondsOf(pid) > atStart + 0.5; },
                                        test::kPatienceMs))
                << c.name;
        }
        QElapsedTimer stopping;
        stopping.start();
        ASSERT_EQ(::kill(pid, c.signal), 0);
        ASSERT_TRUE(process.waitForFinished(test::kPatienceMs))
            << c.name << ' ' << (err + process.readAllStandardError()).toStdString();
        // The statement would have run for hours (SQLite) or ten minutes (PostgreSQL).
        EXPECT_LT(stopping.elapsed(), 60'000) << c.name << ": the statement was not interrupted";
        err += process.readAllStandardError();
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << c.name;
        EXPECT_EQ(process.exitCode(), c.status) << c.name << ' ' << err.toStdString();
        EXPECT_TRUE(QDir(reports).entryList(QDir::Files | QDir::Hidden).isEmpty())
            << c.name << ' ' << QDir(reports).entryList(QDir::Files).join(u' ').toStdString();
        const QString log = errLog();
        EXPECT_TRUE(log.contains(QStringLiteral("ZPX0417_Interrupted"))) << c.name;
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.name))) << log.toStdString();
        EXPECT_FALSE(log.contains(QStringLiteral("fmZPX0417_cmdPrint_Click"))) << log.toStdString();
        if (c.onPostgres) {
            Connection check(cnt, 0);
            ASSERT_TRUE(
                QTest::qWaitFor([&] { return runningDsales(check) == 0; }, test::kPatienceMs))
                << "the server still runs the stopped statement";
        }
    }
}

// A signal while the program is still connecting (to a server that accepts and never
// answers, which may take four attempts of 9 s) ends it as a signal while it runs does:
// the shell's status for that signal and the stop recorded, not death by the signal.
TEST_F(Program, StopSignalWhileConnectingEndsWithItsStatus) {
    const test::SilentServer silent;
    QProcess process;
    process.setProcessEnvironment(environment());
    process.setWorkingDirectory(reports);
    process.start(program,
                  ranking(QStringLiteral("Provider=PostgreSQL;Host=127.0.0.1;Port=%1;Database=hq;"
                                         "User ID=zpx;Password=x")
                              .arg(silent.port()))
                      << QStringLiteral("--csv") << QStringLiteral("r.csv"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.connections() > 0; }, 20000));
    ASSERT_EQ(::kill(static_cast<pid_t>(process.processId()), SIGTERM), 0);
    ASSERT_TRUE(process.waitForFinished(30000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 143) << process.readAllStandardError().toStdString();
    EXPECT_TRUE(errLog().contains(QStringLiteral("ZPX0417_Interrupted")));
    EXPECT_TRUE(QDir(reports).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A run that used the store connection ends as cleanly as any other: the connection
// goes before the toolkit that owns its driver.
TEST_F(Program, StoreSummaryEndsCleanlyAfterUsingAStoreDatabase) {
    ASSERT_TRUE(test::openHeadOffice(
        test::createSqliteDatabase(install.datDir() + QStringLiteral("/store_01.db"))));
    test::loadSqlFixture(QStringLiteral("store_orders_01.sql"));
    const QString head = summaryHeadOffice(QStringLiteral("Provider=SQLite;Data Source=") +
                                           install.datDir() + QStringLiteral("/store_[DBNAME].db"));
    gCNT.reset();
    const Outcome r = run(storeSummary(head, QStringLiteral("S01")));
    EXPECT_EQ(r.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(fromCp950(readFile(reports + QStringLiteral("/s.csv")))
                    .contains(QStringLiteral("牛肉麵,3,750,3,450")));
}

// --timeout bounds the store connections too: a store whose table another session
// holds locked has its statement cancelled by the server at the limit, so the run ends
// in order, names the store, and leaves no query of it waiting on the server.
TEST_F(Program, TimeoutCancelsAStalledPostgresStore) {
    ZPX_REQUIRE_POSTGRES();
    const test::TempPgDatabase store;
    ASSERT_TRUE(store.ok());
    ASSERT_TRUE(test::openHeadOffice(store.connectionString()));
    test::loadSqlFixture(QStringLiteral("store_orders_01.sql"));
    gCNT.reset();
    const QString head = summaryHeadOffice(store.connectionString());
    gCNT.reset();
    Connection holder(store.connectionString(), 0);
    // Held for longer than any run takes; the server ends it if the test stops midway.
    holder.execute(QStringLiteral("SET idle_in_transaction_session_timeout = '10min'"));
    holder.execute(QStringLiteral("BEGIN"));
    holder.execute(QStringLiteral("LOCK TABLE orderi IN ACCESS EXCLUSIVE MODE"));
    QElapsedTimer timer;
    timer.start();
    const Outcome r = run(storeSummary(head, QStringLiteral("S01"))
                          << QStringLiteral("--timeout") << QStringLiteral("2"));
    EXPECT_LT(timer.elapsed(), 60'000); // 2 s, with room for a busy machine
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("S01: "))) << r.err.toStdString();
    EXPECT_TRUE(fromCp950(readFile(reports + QStringLiteral("/s.csv")))
                    .contains(QStringLiteral("合計,0,0,3,450")));
    const Recordset waiting = holder.query(
        QStringLiteral("select count(*) as n from pg_stat_activity where state = 'active' and "
                       "query like '%orderi%' and pid <> pg_backend_pid()"));
    EXPECT_EQ(waiting.number(QStringLiteral("n")), 0) << "the store's query was left waiting";
}

// --store-timeout bounds a store's connecting too, retries included: a store server
// that accepts and never answers is named and the other stores are printed, well
// inside --timeout (four connect attempts of 9 s each ended the whole run).
TEST_F(Program, StoreTimeoutBoundsAStoreServerThatNeverAnswers) {
    ZPX_REQUIRE_POSTGRES();
    const test::TempPgDatabase store;
    ASSERT_TRUE(store.ok());
    ASSERT_TRUE(test::openHeadOffice(store.connectionString()));
    test::loadSqlFixture(QStringLiteral("store_orders_01.sql"));
    gCNT.reset();
    const test::SilentServer silent;
    const QString port = connectionStringValue(store.connectionString(), QStringLiteral("Port"));
    // A store's company number is the port of its database server: S02's never answers.
    const QString head = summaryHeadOffice(
        QString(store.connectionString())
            .replace(QStringLiteral("Port=") + port, QStringLiteral("Port=[DBNAME]")));
    headOffice().execute(QStringLiteral("update Store set CompNo = ") + QuotStr(port) +
                         QStringLiteral(" where StoreID = 'S01'"));
    headOffice().execute(
        QStringLiteral("update Store set CompNo = '%1' where StoreID = 'S02'").arg(silent.port()));
    gCNT.reset();
    const Outcome r = run(storeSummary(head, QStringLiteral("S01,S02"))
                          << QStringLiteral("--store-timeout") << QStringLiteral("3")
                          << QStringLiteral("--timeout") << QStringLiteral("20"));
    EXPECT_EQ(r.exitCode, kExitOk) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("S02: 連接S02資料庫失敗"))) << r.err.toStdString();
    EXPECT_TRUE(fromCp950(readFile(reports + QStringLiteral("/s.csv")))
                    .contains(QStringLiteral("牛肉麵,3,750,3,450")));
}

// A second start while a copy runs ends silently, takes the hand-over it was given out
// of the settings store and asks the running copy to come to the front.
TEST_F(Program, SecondStartClearsTheHandOverAndWakesTheRunningCopy) {
    qputenv("XDG_RUNTIME_DIR", (install.root() + QStringLiteral("/runtime")).toUtf8());
    const auto restoreRuntime = qScopeGuard([] { qunsetenv("XDG_RUNTIME_DIR"); });
    SingleInstance running(QStringLiteral("ZPX0417"));
    ASSERT_TRUE(running.isFirst());
    bool woken = false;
    running.setActivationHandler([&] { woken = true; });

    SaveSetting(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("APID"),
                QStringLiteral("QJ"));
    SaveSetting(QStringLiteral("ID_KIT"), QStringLiteral("DBPWD"), QStringLiteral("QJ"),
                QStringLiteral("scrambled"));
    SaveSetting(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID"),
                QStringLiteral("ADMIN"));
    SaveSetting(QStringLiteral("ZPX"), QStringLiteral("ZPX0417"), QStringLiteral("RankCount"),
                QStringLiteral("30"));
    EXPECT_EQ(QFileInfo(settingsFile(QStringLiteral("ID_KIT"))).permissions() & 0x0077, 0)
        << "settings holding scrambled passwords are the user's alone";

    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(program, {});
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, test::kPatienceMs));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return woken; }, test::kPatienceMs));
    EXPECT_EQ(GetSetting(QStringLiteral("ID_KIT"), QStringLiteral("DBPWD"), QStringLiteral("QJ")),
              QString());
    EXPECT_EQ(GetSetting(QStringLiteral("SYS"), QStringLiteral("ID"), QStringLiteral("UserID")),
              QString());
    EXPECT_EQ(
        GetSetting(QStringLiteral("ZPX"), QStringLiteral("ZPX0417"), QStringLiteral("RankCount")),
        QStringLiteral("30"));
}

} // namespace
} // namespace zpx
