/*
 * Reads stores' databases on worker threads and hands each store's outcome back to the report's
 * thread in grid order. The constructor starts one jthread per allowed job; each worker claims the
 * next store index under m_mutex, opens that store's connection, runs the read through a
 * WorkerDatabase, then marks the outcome done and notifies m_storeDone. The report's thread waits
 * index by index, waking every kWaitSlice so the host can yield. m_running holds each worker's
 * registered interrupt so the destructor can end statements in flight, and m_workersLeft counts
 * workers still inside work.
 */
#include "reports/kit/stores_side_by_side.h"

#include "data/connection.h"
#include "data/db_error.h"
#include "data/statement_interrupt.h"
#include "data/store_connection.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <chrono>

namespace zpx {

namespace {
// How often the report's thread looks up from waiting: the desktop's 取消 and
// repainting need it.
constexpr std::chrono::milliseconds kWaitSlice{50};
} // namespace

// On a machine with 12 cores this gives kMaxStoreReadJobs (8); the lower bound keeps at least one
// worker.
int defaultStoreReadJobs() {
    return std::clamp(QThread::idealThreadCount(), 1, kMaxStoreReadJobs);
}

Recordset HostStoreDatabase::query(const QString& sql) {
    return m_host.storeQuery(sql);
}

void HostStoreDatabase::yield() {
    m_host.yield();
}

// A worker's own connection to one store. Like the host's statements, each one first
// stops once the run was asked to stop (or the workers are stopping), and a statement
// that fails meanwhile counts as stopped. Running statements can be ended from the
// report's thread through the interrupt registered with the workers.
class StoreReadWorkers::WorkerDatabase final : public StoreDatabase {
public:
    WorkerDatabase(StoreReadWorkers& workers, std::size_t worker, Connection& connection,
                   const std::stop_token& stop, StoreReadLog& log)
        : m_workers(workers)
        , m_worker(worker)
        , m_connection(connection)
        , m_stop(stop)
        , m_log(log)
        , m_interrupt(connection) {
        // Registered under the mutex, so the destructor can interrupt this connection's running
        // statement from the report's thread.
        m_workers.setRunning(m_worker, &m_interrupt);
    }
    // Unregistered in the body, before m_interrupt is destroyed, so the report's thread never
    // calls interrupt on a destroyed object.
    ~WorkerDatabase() override { m_workers.setRunning(m_worker, nullptr); }
    WorkerDatabase(const WorkerDatabase&) = delete;
    WorkerDatabase& operator=(const WorkerDatabase&) = delete;

    // The log entry keeps -1 as its time when the statement throws, so a failed statement still
    // reaches the host's record.
    Recordset query(const QString& sql) override {
        stopIfAsked();
        // Kept before it runs, as the host keeps the statements it is given.
        m_log.statements.emplace_back(sql, -1);
        QElapsedTimer timer;
        timer.start();
        try {
            Recordset rs = m_connection.query(sql);
            m_log.statements.back().second = timer.nsecsElapsed();
            return rs;
        } catch (const DbError&) {
            // An error raised while a stop was asked, such as an interrupted statement, is turned
            // into RunCancelled rather than reported as a database failure.
            stopIfAsked();
            throw;
        }
    }
    void yield() override { stopIfAsked(); }

private:
    void stopIfAsked() const {
        // m_cancel is the run's own stop; m_stop is the jthread's, requested by the workers'
        // destructor.
        if (m_workers.m_cancel.requested() || m_stop.stop_requested())
            throw RunCancelled{};
    }

    StoreReadWorkers& m_workers;
    std::size_t m_worker;
    Connection& m_connection;
    const std::stop_token& m_stop;
    StoreReadLog& m_log;
    StatementInterrupt m_interrupt;
};

StoreReadWorkers::StoreReadWorkers(std::vector<Target> targets, int jobs, int commandTimeoutSeconds,
                                   const CancelToken& cancel, Read read)
    : m_targets(std::move(targets))
    , m_commandTimeoutSeconds(commandTimeoutSeconds)
    , m_cancel(cancel)
    , m_read(std::move(read))
    , m_outcomes(m_targets.size()) {
    // No more workers than stores: jobs 8 with 3 stores starts 3 workers, and jobs 0 still starts
    // one.
    const auto count = static_cast<std::size_t>(
        std::clamp<qsizetype>(jobs, 1, static_cast<qsizetype>(m_targets.size())));
    m_running.assign(count, nullptr);
    m_workersLeft = count;
    m_workers.reserve(count);
    for (std::size_t worker = 0; worker < count; ++worker)
        m_workers.emplace_back([this, worker](const std::stop_token& stop) { work(worker, stop); });
}

StoreReadWorkers::~StoreReadWorkers() {
    for (std::jthread& worker : m_workers)
        worker.request_stop();
    {
        std::unique_lock lock(m_mutex);
        while (m_workersLeft > 0) {
            // Repeated each slice because a worker may start a new statement between its stop
            // check and the request.
            for (const StatementInterrupt* running : m_running)
                if (running)
                    running->interrupt();
            m_storeDone.wait_for(lock, kWaitSlice);
        }
    }
    m_workers.clear(); // joins
}

void StoreReadWorkers::setRunning(std::size_t worker, const StatementInterrupt* interrupt) {
    const std::lock_guard lock(m_mutex);
    m_running[worker] = interrupt;
}

void StoreReadWorkers::work(std::size_t worker, const std::stop_token& stop) {
    // Runs on every way out of work, so m_workersLeft reaches zero and the destructor's wait ends.
    const auto returned = qScopeGuard([this] {
        {
            const std::lock_guard lock(m_mutex);
            --m_workersLeft;
        }
        m_storeDone.notify_all();
    });
    for (;;) {
        std::size_t index = 0;
        {
            const std::lock_guard lock(m_mutex);
            if (stop.stop_requested() || m_nextStore == m_targets.size())
                return;
            // Taken under the lock, so each store goes to exactly one worker and stores start in
            // grid order.
            index = m_nextStore++;
        }
        readStore(worker, index, stop);
        {
            const std::lock_guard lock(m_mutex);
            // Set under the mutex after readStore has returned, so the waiting thread sees every
            // write to the outcome.
            m_outcomes[index].done = true;
        }
        m_storeDone.notify_all();
    }
}

// One store on this worker: its own connection, made and closed here. The outcome is
// written only here until `done` is set, and read only after that.
void StoreReadWorkers::readStore(std::size_t worker, std::size_t index,
                                 const std::stop_token& stop) {
    const Target& target = m_targets[index];
    Outcome& outcome = m_outcomes[index];
    try {
        // An empty connection string means locateStore gave a reason instead; reached stays false.
        if (target.connectionString.isEmpty()) {
            outcome.unreachable = target.reason;
            return;
        }
        if (m_cancel.requested() || stop.stop_requested())
            throw RunCancelled{};
        QElapsedTimer timer;
        timer.start();
        std::unique_ptr<Connection> connection;
        QString reason;
        const bool opened = openStoreDB(target.storeID, target.connectionString, connection, reason,
                                        m_commandTimeoutSeconds);
        // Recorded before checking the result, so a failed open still reports how long it took.
        outcome.log.connectNanoseconds = timer.nsecsElapsed();
        if (!opened) {
            outcome.unreachable = reason;
            return;
        }
        outcome.reached = true;
        WorkerDatabase store(*this, worker, *connection, stop, outcome.log);
        // The WorkerDatabase goes out of scope before work sets done, so the interrupt is
        // unregistered by then.
        m_read(index, store);
    } catch (...) {
        // Kept as an exception_ptr and rethrown by awaitStore on the report's thread.
        outcome.failure = std::current_exception();
    }
}

StoreReadWorkers::Outcome& StoreReadWorkers::wait(std::size_t index,
                                                  const std::function<void()>& whileWaiting) {
    Outcome& outcome = m_outcomes[index];
    std::unique_lock lock(m_mutex);
    // The lock is released while whileWaiting runs, so workers can mark their stores done
    // meanwhile; if it throws, the unique_lock still unlocks.
    while (!m_storeDone.wait_for(lock, kWaitSlice, [&] { return outcome.done; })) {
        lock.unlock();
        whileWaiting();
        lock.lock();
    }
    return outcome;
}

std::unique_ptr<StoreReadWorkers>
startStoreReadWorkers(ReportHost& host, const QStringList& storeIDs, StoreReadWorkers::Read read) {
    std::vector<StoreReadWorkers::Target> targets;
    targets.reserve(static_cast<std::size_t>(storeIDs.size()));
    for (const QString& storeID : storeIDs) {
        // locateStore runs here, on the report's thread, once per store, so the interface gets a
        // chance between lookups.
        host.yield();
        StoreReadWorkers::Target target{storeID, {}, {}};
        target.connectionString = host.locateStore(storeID, target.reason);
        targets.push_back(std::move(target));
    }
    return std::make_unique<StoreReadWorkers>(std::move(targets), host.storeReadJobs,
                                              host.storeCommandTimeoutSeconds, host.cancelToken(),
                                              std::move(read));
}

void awaitStore(ReportHost& host, StoreReadWorkers& workers, const QStringList& storeIDs,
                qsizetype index) {
    StoreReadWorkers::Outcome& outcome =
        workers.wait(static_cast<std::size_t>(index), [&host] { host.yield(); });
    // The log is handed over before any throw, so statements of a failed or unreachable store are
    // still recorded. A read's failure is checked first, since it can only follow a successful
    // open.
    host.storeReadDone(storeIDs[index], outcome.log);
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
    if (!outcome.reached)
        throw StoreUnreachable{outcome.unreachable};
}

} // namespace zpx
