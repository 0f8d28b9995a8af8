#include "data/connection.h"
#include "data/db_error.h"
#include "data/statement_interrupt.h"
#include "test_support.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

namespace zpx {
namespace {

// A statement another thread runs is ended on the database when asked, on every
// connection kind: SQLite's interrupt, PostgreSQL's cancel request, ODBC's SQLCancel.
// The statement would run for hours; were it not ended, the test would outlast its
// time limit.
class StatementInterrupts : public test::HeadOfficeOfKind {};

TEST_P(StatementInterrupts, AStatementOfHoursEndsWhenAsked) {
    if (IsSkipped() || HasFatalFailure())
        return;
    const QString connection = headOffice().connectionString();
    const QString hours =
        isPostgres() ? QStringLiteral("select count(*) from pg_sleep(36000)")
                     : QStringLiteral("with recursive n(i) as (select 1 union all select i + 1 "
                                      "from n where i < 1000000000000) select count(*) from n");
    std::mutex mutex; // keeps the worker's interrupt alive while it is asked
    StatementInterrupt* interrupt = nullptr;
    std::atomic<bool> ended{false};
    bool failed = false;
    std::thread worker([&] {
        // Qt ties a connection to the thread that opened it.
        Connection db(connection, 0);
        StatementInterrupt asked(db);
        {
            const std::lock_guard lock(mutex);
            interrupt = &asked;
        }
        try {
            db.query(hours);
        } catch (const DbError&) {
            failed = true;
        }
        const std::lock_guard lock(mutex);
        interrupt = nullptr;
        ended = true;
    });
    // Asked again until the statement has ended: an interrupt before it starts is lost.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        {
            const std::lock_guard lock(mutex);
            if (interrupt)
                interrupt->interrupt();
        }
        QThread::msleep(20);
    }
    ASSERT_TRUE(ended) << "the statement was not ended";
    worker.join();
    EXPECT_TRUE(failed) << "the statement ended without failing";
}

ZPX_ON_EVERY_CONNECTION_KIND(StatementInterrupts);

} // namespace
} // namespace zpx
