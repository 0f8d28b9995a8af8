/*
 * Runs a list of read-only statements, either one after another through the host or, when the
 * database is SQLite and the host allows more than one store read job, on worker threads that each
 * have their own connection to the head-office database. Each result is read completely into a
 * ReadRows, which keeps values as optional strings, so NULL stays distinct from empty, and looks
 * up columns without regard to case. Workers take statement indexes in turn from a counter shared
 * under one mutex, store results and times by index so the caller gets them in list order, and
 * record the first failure. The report's thread waits and yields to the host, so a stop throws
 * there; the destructor stops and joins the workers, interrupting any statement still running.
 */
#include "reports/kit/side_by_side_statements.h"

#include "base/globals.h"
#include "base/numbers.h"
#include "base/run_cancel.h"
#include "data/connection.h"
#include "data/recordset.h"
#include "data/statement_interrupt.h"
#include "reports/kit/report_host.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

namespace zpx {

ReadRows::ReadRows(QStringList columns, std::vector<std::vector<std::optional<QString>>> rows)
    : m_columns(std::move(columns))
    , m_rows(std::move(rows)) {
    // Names are lowered once here, so value() matches any spelling with a single lower-cased
    // lookup.
    for (QString& column : m_columns)
        column = column.toLower();
}

const std::optional<QString>& ReadRows::value(const QString& column) const {
    const qsizetype index = m_columns.indexOf(column.toLower());
    // An unknown column, or any column read past the last row, answers this shared empty optional,
    // that is, NULL.
    static const std::optional<QString> none;
    if (index < 0 || atEnd())
        return none;
    return m_rows[m_row][static_cast<std::size_t>(index)];
}

QString ReadRows::text(const QString& column) const {
    return value(column).value_or(QString());
}

double ReadRows::number(const QString& column) const {
    return Val(text(column));
}

bool ReadRows::isNull(const QString& column) const {
    return !value(column).has_value();
}

namespace {

// Copies every row while the recordset is open, so the caller needs no connection afterwards; the
// workers' connections close when their work ends.
ReadRows readWhole(Recordset rs) {
    QStringList columns;
    for (int i = 0; i < rs.fieldCount(); ++i)
        columns << rs.fieldName(i);
    std::vector<std::vector<std::optional<QString>>> rows;
    for (; !rs.atEnd(); rs.moveNext()) {
        std::vector<std::optional<QString>> row;
        row.reserve(static_cast<std::size_t>(columns.size()));
        for (int i = 0; i < columns.size(); ++i)
            row.push_back(rs.isNull(columns[i]) ? std::nullopt
                                                : std::optional<QString>(rs.text(i)));
        rows.push_back(std::move(row));
    }
    return ReadRows(columns, std::move(rows));
}

// The statements on worker threads, each worker on a connection of its own to the head
// office's database; the report's thread waits for them and stops them when the run is
// asked to stop.
class SideBySide {
public:
    SideBySide(const QString& connectionString, const QStringList& statements, int jobs)
        : m_connectionString(connectionString)
        , m_statements(statements)
        , m_results(static_cast<std::size_t>(statements.size()))
        , m_times(static_cast<std::size_t>(statements.size()), -1)
        , m_running(static_cast<std::size_t>(jobs), nullptr) {
        // m_workers is declared last, so every other member is initialised before the workers
        // start here.
        for (int worker = 0; worker < jobs; ++worker)
            m_workers.emplace_back(
                [this, worker](const std::stop_token& stop) { work(worker, stop); });
    }
    ~SideBySide() { stop(); }
    SideBySide(const SideBySide&) = delete;
    SideBySide& operator=(const SideBySide&) = delete;

    // Waits for every statement, letting the host look for a stop every moment.
    void wait(ReportHost& host) {
        std::unique_lock lock(m_mutex);
        // Returns when every statement has finished or at the first failure; the 50 ms wait bounds
        // how long a stop goes unnoticed. The lock is released around yield so that workers can
        // post results while events run.
        while (std::cmp_less(m_finished, m_statements.size()) && !m_failure) {
            m_done.wait_for(lock, std::chrono::milliseconds(50));
            lock.unlock();
            host.yield(); // throws RunCancelled on a stop
            lock.lock();
        }
        // The first worker failure surfaces here on the report's thread; the other workers take no
        // further statement once m_failure is set.
        if (m_failure)
            std::rethrow_exception(m_failure);
    }
    std::vector<ReadRows> take() { return std::move(m_results); }
    const std::vector<qint64>& times() const { return m_times; }

private:
    // The stop requests keep workers from taking another statement, and interrupt ends the
    // statement each one is running, so the join does not wait out a long query.
    void stop() {
        for (std::jthread& worker : m_workers)
            worker.request_stop();
        {
            const std::lock_guard lock(m_mutex);
            for (const StatementInterrupt* running : m_running)
                if (running)
                    running->interrupt();
        }
        m_workers.clear(); // joins
    }

    void work(int worker, const std::stop_token& stop) {
        try {
            Connection db(m_connectionString, 0);
            StatementInterrupt interrupt(db);
            {
                const std::lock_guard lock(m_mutex);
                // Published so that stop() can interrupt this worker's statement; the guard below
                // is destroyed before interrupt and db, so the pointer is cleared before they go
                // away.
                m_running[static_cast<std::size_t>(worker)] = &interrupt;
            }
            const auto leave = qScopeGuard([&] {
                const std::lock_guard lock(m_mutex);
                m_running[static_cast<std::size_t>(worker)] = nullptr;
            });
            for (;;) {
                std::size_t index = 0;
                {
                    const std::lock_guard lock(m_mutex);
                    // The index is taken under the lock, so no two workers run the same statement
                    // and none starts one after a failure or a stop.
                    if (std::cmp_greater_equal(m_next, m_statements.size()) || m_failure ||
                        stop.stop_requested())
                        return;
                    index = m_next++;
                }
                QElapsedTimer timer;
                timer.start();
                // The query runs outside the lock, so the other workers run theirs at the same
                // time.
                ReadRows rows = readWhole(db.query(m_statements[static_cast<qsizetype>(index)]));
                const std::lock_guard lock(m_mutex);
                m_results[index] = std::move(rows);
                m_times[index] = timer.nsecsElapsed();
                ++m_finished;
                m_done.notify_all();
            }
        } catch (...) {
            // Only the first exception is kept; a statement interrupted by stop() also ends up
            // here.
            const std::lock_guard lock(m_mutex);
            if (!m_failure)
                m_failure = std::current_exception();
            m_done.notify_all();
        }
    }

    const QString m_connectionString;
    const QStringList m_statements;
    std::mutex m_mutex;
    std::condition_variable m_done;
    std::vector<ReadRows> m_results;
    std::vector<qint64> m_times;
    std::vector<const StatementInterrupt*> m_running;
    std::size_t m_next = 0;
    std::size_t m_finished = 0;
    std::exception_ptr m_failure;
    std::vector<std::jthread> m_workers; // last: they go first
};

} // namespace

bool sidesGain(const ReportHost& host) {
    // Only SQLite reads side by side here; any other database, or a single job, reads in order on
    // the host's connection.
    return gDBType == u"SQLITE" && host.storeReadJobs > 1;
}

std::vector<ReadRows> readStatements(ReportHost& host, const QStringList& statements) {
    // With no gain, or fewer than two statements, each statement goes through host.query and so
    // gets the host's stop checks and recording.
    if (!sidesGain(host) || statements.size() < 2) {
        std::vector<ReadRows> results;
        for (const QString& sql : statements)
            results.push_back(readWhole(host.query(sql)));
        return results;
    }
    // A stop that was already requested throws here, before any worker starts.
    host.yield();
    // No more workers than statements: 2 statements with 4 jobs start 2 workers.
    const int jobs = std::min<int>(host.storeReadJobs, static_cast<int>(statements.size()));
    SideBySide workers(host.headOfficeConnection().connectionString(), statements, jobs);
    try {
        workers.wait(host);
    } catch (const RunCancelled&) {
        throw;
    } catch (...) {
        // A statement ended by a stop fails; the stop is what the run reports.
        if (host.cancelToken().requested())
            throw RunCancelled{};
        throw;
    }
    // Times are handed to the host in list order, and only after every statement succeeded; a
    // failed read hands over none.
    for (qsizetype i = 0; i < statements.size(); ++i)
        host.statementReadAside(statements[i], workers.times()[static_cast<std::size_t>(i)]);
    return workers.take();
}

} // namespace zpx
