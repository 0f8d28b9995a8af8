/*
 * Opens and runs database connections through Qt SQL. The constructor turns an ADO-style string
 * into a driver spec, registers a uniquely named Qt connection and opens it. For PostgreSQL it
 * then sets the statement time-out and turns JIT off, and any failure releases the registration
 * before throwing. execute and query go through run, which for ODBC records the executing
 * statement handle under a mutex so cancelOdbcStatement can cancel it from another thread.
 * ConnectADO wraps construction in bounded retries, and headOffice hands out the global gCNT.
 */
#include "connection.h"

#include "base/logs.h"
#include "base/status_line.h"
#include "connection_string.h"
#include "db_error.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <sql.h>

namespace zpx {

namespace {

// With attempts numbered from zero to kRetries, ConnectADO tries four times, pausing this long
// before each retry.
constexpr int kRetries = 3;
constexpr double kRetryPauseSeconds = 1;

// The end of a bounded connecting (retries included); unbounded without a limit.
class ConnectDeadline {
public:
    // A limit of zero or less leaves the deadline unbounded, so secondsLeft reports infinity and
    // every attempt gets the usual time-out.
    explicit ConnectDeadline(int limitSeconds)
        : m_bounded(limitSeconds > 0)
        , m_end(Clock::now() + std::chrono::seconds(std::max(0, limitSeconds))) {}

    double secondsLeft() const {
        return m_bounded ? std::chrono::duration<double>(m_end - Clock::now()).count()
                         : std::numeric_limits<double>::infinity();
    }
    // What one attempt may wait for the server: the usual time-out, or what is left.
    int attemptTimeoutSeconds() const {
        // Rounded up and never below one: 2.3 s left gives 3 when that is under the usual
        // time-out, and 0.2 s or an overrun deadline gives 1.
        const double left = std::ceil(secondsLeft());
        return left >= kConnectTimeoutSeconds ? kConnectTimeoutSeconds
                                              : std::max(1, static_cast<int>(left));
    }

private:
    using Clock = std::chrono::steady_clock;
    bool m_bounded;
    Clock::time_point m_end;
};

// The counter is atomic so connections opened on different threads still get distinct Qt
// connection names, which release later removes.
QString nextConnectionName() {
    static std::atomic<int> counter{0};
    return QStringLiteral("zpx_connection_%1").arg(++counter);
}

// For SQLite the spec's own options are replaced, not extended, by the busy time-out; other
// drivers keep spec.options unchanged.
QString driverOptions(const QtConnectionSpec& spec, int commandTimeout) {
    QString options = spec.options;
    if (spec.driver == u"QSQLITE") {
        // The busy time-out stands in for the command time-out; none means one minute.
        const int ms = commandTimeout > 0 ? driverMilliseconds(commandTimeout) : 60000;
        options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(ms);
    }
    return options;
}

} // namespace

int driverMilliseconds(double seconds) {
    constexpr double kMost = std::numeric_limits<int>::max();
    // Rounded up and clamped: 2.5 s gives 2500, a negative time gives 0 and anything past the int
    // range gives the int maximum.
    return static_cast<int>(std::clamp(std::ceil(seconds * 1000), 0.0, kMost));
}

DbError DbError::fromSqlError(long number, const QSqlError& error) {
    QString text = error.databaseText().trimmed();
    if (text.isEmpty())
        text = error.text().trimmed();
    const QString code = error.nativeErrorCode();
    // The server's text is preferred over Qt's; with a native code 123 and text x the description
    // reads "[123] x".
    const QString description = code.isEmpty() ? text : u'[' + code + QStringLiteral("] ") + text;
    return DbError(number, description, code);
}

Connection::Connection(const QString& connectionString, int commandTimeoutSeconds,
                       int connectTimeoutSeconds)
    : m_connectionString(connectionString)
    , m_name(nextConnectionName()) {
    QString reason;
    const auto spec = translateConnectionString(connectionString, &reason, connectTimeoutSeconds);
    if (!spec)
        throw DbError(DbError::kOpenFailed, reason);
    if (!QSqlDatabase::isDriverAvailable(spec->driver))
        throw DbError(DbError::kOpenFailed,
                      QStringLiteral("The database driver %1 is not installed").arg(spec->driver));
    m_provider = spec->providerName;
    m_odbc = spec->driver == u"QODBC";
    m_db = QSqlDatabase::addDatabase(spec->driver, m_name);
    m_db.setDatabaseName(spec->databaseName);
    if (!spec->host.isEmpty())
        m_db.setHostName(spec->host);
    if (spec->port > 0)
        m_db.setPort(spec->port);
    if (!spec->user.isEmpty())
        m_db.setUserName(spec->user);
    if (!spec->password.isEmpty())
        m_db.setPassword(spec->password);
    m_db.setConnectOptions(driverOptions(*spec, commandTimeoutSeconds));
    if (spec->driver == u"QPSQL")
        m_db.setNumericalPrecisionPolicy(QSql::HighPrecision); // exact decimals as text
    // The error is copied before release, which drops the database handle and its connection name.
    if (!m_db.open()) {
        const DbError error = DbError::fromSqlError(DbError::kOpenFailed, m_db.lastError());
        release();
        throw error;
    }
    // PostgreSQL's time-out is set by statement on the open connection, so a failure here must
    // release just like a failed open.
    if (spec->driver == u"QPSQL" && commandTimeoutSeconds > 0) {
        try {
            execute(QStringLiteral("SET statement_timeout = %1")
                        .arg(driverMilliseconds(commandTimeoutSeconds)));
        } catch (...) {
            release(); // a constructor that throws runs no destructor
            throw;
        }
    }
    if (spec->driver == u"QPSQL")
        turnOffJustInTimeCompiling();
}

// A report's statement is planned for one run: compiling it costs PostgreSQL more than
// it saves (a by-store grouping of a year took 14 s with it, 1.3 s without). Servers
// before version 11 have no such setting; they keep what they have.
void Connection::turnOffJustInTimeCompiling() {
    try {
        execute(QStringLiteral("SET jit = off"));
    } catch (const DbError&) {
    }
}

Connection::~Connection() {
    release();
}

void Connection::release() {
    if (m_db.isValid())
        m_db.close();
    m_db = QSqlDatabase(); // the last handle must go before the name is removed
    QSqlDatabase::removeDatabase(m_name);
}

bool Connection::run(QSqlQuery& query, const QString& sql) {
    if (!m_odbc)
        return query.exec(sql);
    // Prepared first, so the statement has its handle before it executes.
    if (!query.prepare(sql))
        return false;
    // For QODBC the result's handle variant holds the SQLHSTMT pointer; without a result no handle
    // is recorded.
    const QVariant handle = query.result() ? query.result()->handle() : QVariant();
    {
        const std::lock_guard lock(m_executingMutex);
        m_executing = handle.isValid() ? *static_cast<void* const*>(handle.constData()) : nullptr;
    }
    const bool ok = query.exec();
    const std::lock_guard lock(m_executingMutex);
    // Cleared under the same lock that cancelOdbcStatement holds, so a cancel never reaches a
    // statement whose execution has returned.
    m_executing = nullptr;
    return ok;
}

bool Connection::cancelOdbcStatement() {
    const std::lock_guard lock(m_executingMutex);
    // Holding the lock keeps the handle from being cleared while SQLCancel uses it.
    return m_executing && SQL_SUCCEEDED(SQLCancel(static_cast<SQLHSTMT>(m_executing)));
}

void Connection::execute(const QString& sql) {
    QSqlQuery q(m_db);
    if (!run(q, sql))
        throw DbError::fromSqlError(DbError::kStatementFailed, q.lastError());
}

Recordset Connection::query(const QString& sql) {
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (!run(q, sql))
        throw DbError::fromSqlError(DbError::kStatementFailed, q.lastError());
    return Recordset(std::move(q));
}

void Connection::beginTransaction() {
    if (!m_db.transaction())
        throw DbError::fromSqlError(DbError::kStatementFailed, m_db.lastError());
}

void Connection::commit() {
    if (!m_db.commit())
        throw DbError::fromSqlError(DbError::kStatementFailed, m_db.lastError());
}

void Connection::rollback() {
    if (!m_db.rollback())
        throw DbError::fromSqlError(DbError::kStatementFailed, m_db.lastError());
}

bool ConnectADO(const QString& connectionString, std::unique_ptr<Connection>& connection,
                int commandTimeoutSeconds, int connectLimitSeconds) {
    const ConnectDeadline deadline(connectLimitSeconds);
    FailureInfo last;
    for (int attempt = 0; attempt <= kRetries; ++attempt) {
        if (attempt > 0) {
            // The pause and at least a second of trying must fit in what is left.
            if (deadline.secondsLeft() <= kRetryPauseSeconds + 1)
                break;
            WriteLog(QStringLiteral("Retry count = ") + QString::number(attempt));
            Wait(kRetryPauseSeconds);
        }
        try {
            connection = std::make_unique<Connection>(connectionString, commandTimeoutSeconds,
                                                      deadline.attemptTimeoutSeconds());
            return true;
        } catch (const Failure& f) {
            // The latest failure's number and description are kept for the final error record;
            // earlier ones are overwritten.
            last = {f.number(), f.description()};
        } catch (...) {
            last = currentFailure();
        }
    }
    // Leaves the caller's pointer empty after failure even if it held a connection before.
    connection.reset();
    LogErrMsg(QStringLiteral("ConnectADO:") + maskPassword(connectionString), last);
    return false;
}

Connection& headOffice() {
    // Without gCNT this throws rather than dereferencing a null pointer.
    if (!gCNT)
        throw DbError(3704, QStringLiteral("Operation is not allowed when the object is closed."));
    return *gCNT;
}

} // namespace zpx
