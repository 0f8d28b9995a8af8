// The batch command's stop signals in-process: the handler marks the run's token and
// wakes the watcher thread, which ends the statement the run's thread is inside.
#include "data/connection.h"
#include "data/db_error.h"
#include "data/statement_interrupt.h"
#include "stop_signals.h"
#include "test_support.h"

#include <QSqlDriver>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>

namespace zpx {
namespace {

// Counts in SQLite for hours unless it is interrupted.
const QString kEndlessCount = QStringLiteral(
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < 1000000000000) "
    "select sum(i + case when i = 1000 then stop_signal() else 0 end) as total from n");

// The SQL function stop_signal(): sends `signal` to this process from inside the
// statement that calls it, so the signal comes while that statement surely runs.
void addStopSignalFunction(const Connection& connection, int signal) {
    const QVariant handle = connection.database().driver()->handle();
    ASSERT_STREQ(handle.typeName(), "sqlite3*");
    sqlite3* db = *static_cast<sqlite3* const*>(handle.data());
    static int sent = 0;
    sent = signal;
    ASSERT_EQ(sqlite3_create_function(
                  db, "stop_signal", 0, SQLITE_UTF8, nullptr,
                  [](sqlite3_context* context, int, sqlite3_value**) {
                      ::kill(::getpid(), sent);
                      sqlite3_result_int(context, 0);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
}

void previousHandler(int) {}

// Ends the statement itself should the signal not have ended it in time, so that a
// watcher that fails to interrupt fails the test instead of hanging it.
class Rescuer {
public:
    explicit Rescuer(const StatementInterrupt& statement)
        : m_thread([this, &statement] {
            std::unique_lock lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::milliseconds(test::kPatienceMs),
                                 [this] { return m_finished; })) {
                m_rescued = true;
                statement.interrupt();
            }
        }) {}
    ~Rescuer() { finish(); }
    Rescuer(const Rescuer&) = delete;
    Rescuer& operator=(const Rescuer&) = delete;

    // The statement is over; true when it was this that ended it.
    bool finish() {
        {
            const std::lock_guard lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_rescued;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    bool m_rescued = false;
    std::thread m_thread;
};

TEST(StopSignals, ASignalEndsTheRunningSqliteStatementAndMarksTheRun) {
    test::TempInstall install;
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        Connection connection(
            test::createSqliteDatabase(install.datDir() + QStringLiteral("/s.db")), 0);
        ASSERT_NO_FATAL_FAILURE(addStopSignalFunction(connection, signal));
        struct sigaction before {};
        before.sa_handler = previousHandler;
        sigemptyset(&before.sa_mask);
        struct sigaction saved {};
        ASSERT_EQ(::sigaction(signal, &before, &saved), 0);

        CancelToken token;
        {
            const StatementInterrupt statement(connection);
            // A grace longer than any test: the run, not the watcher, must end it.
            StopSignals stops(3600);
            const StopSignals::RunAttachment attached(stops, token,
                                                      [&statement] { statement.interrupt(); });
            Rescuer rescuer(statement);
            EXPECT_THROW(connection.query(kEndlessCount), DbError);
            EXPECT_FALSE(rescuer.finish()) << "the signal did not end the statement";
            EXPECT_TRUE(token.requested());
            EXPECT_EQ(stops.caught(), signal);
        }
        struct sigaction after {};
        ASSERT_EQ(::sigaction(signal, nullptr, &after), 0);
        EXPECT_EQ(after.sa_handler, &previousHandler) << "the earlier handler is back";
        ::sigaction(signal, &saved, nullptr);
    }
}

// On PostgreSQL the watcher asks the server to cancel the statement.
TEST(StopSignals, ASignalCancelsTheRunningPostgresStatement) {
    ZPX_REQUIRE_POSTGRES();
    const test::TempPgDatabase pg;
    ASSERT_TRUE(pg.ok());
    Connection connection(pg.connectionString(), 0);
    CancelToken token;
    const StatementInterrupt statement(connection);
    // A grace longer than any test: the run, not the watcher, must end it.
    StopSignals stops(3600);
    const StopSignals::RunAttachment attached(stops, token,
                                              [&statement] { statement.interrupt(); });
    // Sends SIGTERM once the server runs the sleep; each thread has its own connection.
    bool seenRunning = false;
    std::thread sender([&] {
        Connection watch(pg.connectionString(), 0);
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kPatienceMs);
        while (!seenRunning && std::chrono::steady_clock::now() < deadline) {
            seenRunning = watch
                              .query(QStringLiteral(
                                  "select count(*) as n from pg_stat_activity where state = "
                                  "'active' and query like '%pg_sleep(600)%' and pid <> "
                                  "pg_backend_pid()"))
                              .number(QStringLiteral("n")) > 0;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ::kill(::getpid(), SIGTERM);
    });
    Rescuer rescuer(statement);
    try {
        connection.query(QStringLiteral("select pg_sleep(600)"));
        ADD_FAILURE() << "the sleep was not cancelled";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.description().contains(QStringLiteral("user request")))
            << e.description().toStdString();
    }
    EXPECT_FALSE(rescuer.finish()) << "the signal did not end the statement";
    sender.join();
    EXPECT_TRUE(seenRunning);
    EXPECT_TRUE(token.requested());
    EXPECT_EQ(stops.caught(), SIGTERM);
}

} // namespace
} // namespace zpx
