#pragma once

#include "data/recordset.h"

#include <QString>
#include <utility>
#include <vector>

namespace zpx {

class ReportHost;

// What a worker did for one store, handed to the host on the report's thread in grid
// order: how long connecting took and each statement with its time.
struct StoreReadLog {
    qint64 connectNanoseconds = -1;                     // -1: no connection was tried
    std::vector<std::pair<QString, qint64>> statements; // text, nanoseconds (-1: failed)
};

// One store's own database as a store read sees it: the host's store connection when
// stores are read one at a time, a worker's own connection when they are read side by
// side. A read written against this runs the same statements either way.
class StoreDatabase {
public:
    virtual ~StoreDatabase() = default;
    // A statement on the store's database; throws DbError, or RunCancelled once the run
    // was asked to stop.
    virtual Recordset query(const QString& sql) = 0;
    // A point where a long read lets the user interface breathe (one at a time) or only
    // looks whether the run was asked to stop (on a worker).
    virtual void yield() = 0;
};

// The host's store connection (connectStore must have opened it): statements go
// through the host, which records or times them as it does for every statement.
class HostStoreDatabase final : public StoreDatabase {
public:
    explicit HostStoreDatabase(ReportHost& host)
        : m_host(host) {}
    Recordset query(const QString& sql) override;
    void yield() override;

private:
    ReportHost& m_host;
};

} // namespace zpx
