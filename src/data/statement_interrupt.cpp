#include "data/statement_interrupt.h"

#include "data/connection.h"

#include <QSqlDriver>
#include <QVariant>
#include <array>
#include <libpq-fe.h>
#include <sqlite3.h>

namespace zpx {

// The drivers hand out their client handles under these type names (the PostgreSQL
// driver names the struct behind PGconn).
StatementInterrupt::StatementInterrupt(Connection& connection) {
    const QSqlDatabase db = connection.database();
    if (db.driverName() == u"QODBC") {
        m_odbc = &connection;
        return;
    }
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    if (!handle.isValid())
        return;
    const char* type = handle.typeName();
    if (qstrcmp(type, "PGconn*") == 0 || qstrcmp(type, "pg_conn*") == 0) {
        if (auto* conn = *static_cast<PGconn* const*>(handle.data()))
            m_pgCancel = PQgetCancel(conn);
    } else if (qstrcmp(type, "sqlite3*") == 0) {
        m_sqlite = *static_cast<sqlite3* const*>(handle.data());
    }
}

StatementInterrupt::~StatementInterrupt() {
    if (m_pgCancel)
        PQfreeCancel(m_pgCancel);
}

void StatementInterrupt::interrupt() const {
    if (m_pgCancel) {
        std::array<char, 256> reason{};
        // A refused request leaves the statement to end by itself; nothing else to do.
        static_cast<void>(PQcancel(m_pgCancel, reason.data(), static_cast<int>(reason.size())));
    }
    if (m_sqlite)
        sqlite3_interrupt(m_sqlite);
    if (m_odbc)
        m_odbc->cancelOdbcStatement();
}

} // namespace zpx
