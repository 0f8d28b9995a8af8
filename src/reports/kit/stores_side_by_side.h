#pragma once

#include "base/run_cancel.h"
#include "reports/kit/report_host.h"
#include "reports/kit/store_database.h"

#include <QStringList>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace zpx {

class StatementInterrupt;

inline constexpr int kMaxStoreReadJobs = 8;
// Stores read at once unless told otherwise: one per core, at most kMaxStoreReadJobs.
int defaultStoreReadJobs();

// Thrown for a store whose database cannot be reached, with ConnetStoreDB's reason
// ("該分店未建檔", "連接S03資料庫失敗", …).
struct StoreUnreachable {
    QString reason;
};

// Workers that read store databases side by side. Each store gets a connection of its
// own, opened, used and closed on the worker's thread, since Qt SQL ties a connection
// to the thread that opened it; only plain data leaves the worker. Free workers take
// the stores in grid order, and the report's thread waits for them in that order.
class StoreReadWorkers {
public:
    // Where a store's database is (locateStoreDB's answer): a connection string, or
    // "" and the reason.
    struct Target {
        QString storeID;
        QString connectionString;
        QString reason;
    };
    struct Outcome {
        bool reached = false;       // the database was opened
        QString unreachable;        // or why it could not be
        std::exception_ptr failure; // what the read threw
        StoreReadLog log;
        bool done = false;
    };
    // Reads one store into the caller's own slot for `index`.
    using Read = std::function<void(std::size_t index, StoreDatabase& store)>;

    StoreReadWorkers(std::vector<Target> targets, int jobs, int commandTimeoutSeconds,
                     const CancelToken& cancel, Read read);
    // Stops the workers at their next statement, asks the databases to end the
    // statements running (again and again, until every worker is out: a statement
    // started just after the request would otherwise run on to its time-out), and
    // waits for the workers.
    ~StoreReadWorkers();
    StoreReadWorkers(const StoreReadWorkers&) = delete;
    StoreReadWorkers& operator=(const StoreReadWorkers&) = delete;

    // Waits until store `index` is read, calling `whileWaiting` every moment meanwhile
    // (it may throw, to give up waiting).
    Outcome& wait(std::size_t index, const std::function<void()>& whileWaiting);

private:
    class WorkerDatabase;
    friend class WorkerDatabase;

    void work(std::size_t worker, const std::stop_token& stop);
    void readStore(std::size_t worker, std::size_t index, const std::stop_token& stop);
    void setRunning(std::size_t worker, const StatementInterrupt* interrupt);

    const std::vector<Target> m_targets;
    const int m_commandTimeoutSeconds;
    const CancelToken& m_cancel;
    const Read m_read;
    std::mutex m_mutex;
    std::condition_variable m_storeDone;
    std::size_t m_nextStore = 0;
    std::size_t m_workersLeft = 0; // workers not yet returned
    std::vector<Outcome> m_outcomes;
    std::vector<const StatementInterrupt*> m_running; // per worker thread
    std::vector<std::jthread> m_workers;              // last: they go first
};

// Starts the workers for `storeIDs`: where each store's database is, is asked here on
// the head office's thread, the databases are then opened on the workers.
std::unique_ptr<StoreReadWorkers>
startStoreReadWorkers(ReportHost& host, const QStringList& storeIDs, StoreReadWorkers::Read read);
// Waits for store `index`, yielding meanwhile, hands its statements to the host and
// throws StoreUnreachable or the read's failure.
void awaitStore(ReportHost& host, StoreReadWorkers& workers, const QStringList& storeIDs,
                qsizetype index);

// A report's store reads, taken in grid order. With the host's storeReadJobs at 1 (or
// one store) each store is read when taken, on the host's store connection, exactly
// as stores were always read; otherwise workers read ahead side by side, started when
// the first store is taken. Either way `take` gives the store's rows, or throws
// StoreUnreachable, or rethrows what the read threw; the report handles both as it
// always did, on its own thread.
template <typename Rows> class StoresSideBySide {
public:
    using Read = std::function<Rows(StoreDatabase& store, const QString& storeID)>;

    StoresSideBySide(ReportHost& host, QStringList storeIDs, Read read)
        : m_host(host)
        , m_storeIDs(std::move(storeIDs))
        , m_read(std::move(read))
        , m_rows(static_cast<std::size_t>(m_storeIDs.size())) {}
    // The workers write into this object: it stays where it was made.
    StoresSideBySide(const StoresSideBySide&) = delete;
    StoresSideBySide& operator=(const StoresSideBySide&) = delete;

    Rows take(qsizetype index) {
        if (!sideBySide())
            return readHere(index);
        if (!m_workers)
            m_workers = startWorkers();
        awaitStore(m_host, *m_workers, m_storeIDs, index);
        Rows rows = std::move(*m_rows[static_cast<std::size_t>(index)]);
        m_rows[static_cast<std::size_t>(index)].reset();
        return rows;
    }

private:
    bool sideBySide() const {
        return std::min<qsizetype>(m_host.storeReadJobs, m_storeIDs.size()) > 1;
    }

    Rows readHere(qsizetype index) {
        const QString& storeID = m_storeIDs[index];
        QString reason;
        if (!m_host.connectStore(storeID, reason))
            throw StoreUnreachable{reason};
        HostStoreDatabase store(m_host);
        return m_read(store, storeID);
    }

    std::unique_ptr<StoreReadWorkers> startWorkers() {
        return startStoreReadWorkers(
            m_host, m_storeIDs, [this](std::size_t index, StoreDatabase& store) {
                m_rows[index] = m_read(store, m_storeIDs[static_cast<qsizetype>(index)]);
            });
    }

    ReportHost& m_host;
    const QStringList m_storeIDs;
    const Read m_read;
    std::vector<std::optional<Rows>> m_rows;     // one slot a store, written by its worker
    std::unique_ptr<StoreReadWorkers> m_workers; // last: stopped before the slots go
};

} // namespace zpx
