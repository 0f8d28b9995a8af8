#pragma once

#include "connection_string.h"
#include "recordset.h"

#include <QSqlDatabase>
#include <QString>
#include <memory>
#include <mutex>

namespace zpx {

// One open database connection made from an ADO-style connection string. Owns its
// Qt SQL connection and removes it when destroyed; recordsets must not outlive it.
class Connection {
public:
    // Opens at once, waiting at most `connectTimeoutSeconds` for a server; throws
    // DbError (number DbError::kOpenFailed) when it cannot.
    Connection(const QString& connectionString, int commandTimeoutSeconds,
               int connectTimeoutSeconds = kConnectTimeoutSeconds);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    const QString& connectionString() const { return m_connectionString; }
    // The provider name the original client reports ("SQLOLEDB.1", "SQLite", …).
    const QString& provider() const { return m_provider; }

    // Runs a statement that returns no rows; throws DbError.
    void execute(const QString& sql);
    // Runs a query, forward only; throws DbError.
    Recordset query(const QString& sql);

    // An explicit transaction (the driver's own begin/commit, so ODBC leaves its
    // autocommit mode); each throws DbError when the server refuses.
    void beginTransaction();
    void commit();
    void rollback();

    QSqlDatabase database() const { return m_db; }

    // Asks an ODBC driver to end the statement now executing on this connection
    // (SQLCancel), from any thread; false when none executes or the connection is no
    // ODBC one. Other kinds are interrupted through their client library (see
    // StatementInterrupt).
    bool cancelOdbcStatement();

private:
    void release();
    void turnOffJustInTimeCompiling();
    // Prepares and executes `sql` on `query`; an ODBC statement is known by its handle
    // while it executes, so it can be cancelled.
    bool run(class QSqlQuery& query, const QString& sql);

    QString m_connectionString;
    QString m_provider;
    QString m_name;
    QSqlDatabase m_db;
    bool m_odbc = false;
    std::mutex m_executingMutex;
    void* m_executing = nullptr; // the ODBC statement handle while it executes
};

// A time-out in milliseconds as the drivers take it (PostgreSQL's statement_timeout,
// SQLite's busy time-out): a whole number that fits an int, longer ones clamped.
int driverMilliseconds(double seconds);

// The head-office connection, opened once at start and kept for the whole run.
inline std::unique_ptr<Connection> gCNT;

// Opens a new connection: up to four attempts one second apart, each failed attempt
// but the last leaving "Retry count = N" in the trace log, the last failure an
// error record "ConnectADO:" + the connection string (password masked).
// `connectLimitSeconds` > 0 bounds the whole of it, retries included: an attempt
// waits at most what is left of the limit (PostgreSQL's client takes at least two
// seconds), and none starts once too little is left.
bool ConnectADO(const QString& connectionString, std::unique_ptr<Connection>& connection,
                int commandTimeoutSeconds = 0, int connectLimitSeconds = 0);

// The connection to use for head-office statements; throws when none is open.
Connection& headOffice();

} // namespace zpx
