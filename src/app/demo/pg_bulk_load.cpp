// Loading into PostgreSQL with COPY FROM STDIN on the session of the Qt connection
// (Qt's driver offers no COPY; its handle is libpq's own connection).
#include "bulk_load.h"
#include "data/connection.h"
#include "data/db_error.h"

#include <QSqlDriver>
#include <libpq-fe.h>

namespace zpx::demo {

namespace {

// One mebibyte (1,048,576 bytes). add sends the buffer once it reaches this size, so one chunk may
// pass it by part of a row.
constexpr std::size_t kFlushBytes = 1 << 20;

// The driver's handle is a QVariant holding a PGconn pointer. Its type name is checked before the
// raw pointer is read out of constData.
PGconn* handleOf(Connection& connection) {
    const QVariant h = connection.database().driver()->handle();
    // The type is declared as "PGconn*" or, resolved, as the struct behind it.
    const bool isPg = h.isValid() && (qstrcmp(h.typeName(), "PGconn*") == 0 ||
                                      qstrcmp(h.typeName(), "pg_conn*") == 0);
    if (!isPg)
        throw DbError(DbError::kOpenFailed, QStringLiteral("not a PostgreSQL connection"));
    PGconn* conn = *static_cast<PGconn* const*>(h.constData());
    if (conn == nullptr)
        throw DbError(DbError::kOpenFailed, QStringLiteral("PostgreSQL connection is closed"));
    return conn;
}

// libpq's message ends in a newline, which trimmed removes.
[[noreturn]] void fail(PGconn* conn, const QString& what) {
    throw DbError(DbError::kStatementFailed,
                  what + QStringLiteral(": ") + QString::fromUtf8(PQerrorMessage(conn)).trimmed());
}

// COPY's text format: tab between fields, \N for NULL, backslash escapes.
void appendField(std::string& out, const Value& v) {
    switch (v.kind) {
    case Value::Kind::Null:
        out += "\\N";
        return;
    case Value::Kind::Integer:
        // Integers are written in decimal; empty text gives an empty field, which COPY keeps
        // distinct from \N.
        out += std::to_string(v.integer);
        return;
    case Value::Kind::Text:
        // Only backslash, tab, newline and carriage return are escaped; every other byte,
        // including UTF-8, is copied unchanged. For example, a\tb becomes a\\tb.
        for (const char c : v.text) {
            switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                out += c;
            }
        }
        return;
    }
}

// m_copying is true from a successful begin until end; m_buffer holds rows not yet sent to the
// server.
class PgBulkLoader final : public BulkLoader {
public:
    explicit PgBulkLoader(Connection& connection)
        : m_conn(handleOf(connection)) {}

    // If destruction happens mid-COPY, for example after an exception, the copy is ended with an
    // error message so the server aborts it. The pending results are then read so the session can
    // be used again.
    ~PgBulkLoader() override {
        if (m_copying)
            PQputCopyEnd(m_conn, "aborted");
        if (m_copying)
            drainResults();
    }

    // The table name and column list come from Table as written, and the server must answer
    // PGRES_COPY_IN before any row is added.
    void begin(const Table& table) override {
        const QByteArray sql = QStringLiteral("COPY %1 (%2) FROM STDIN")
                                   .arg(table.name, table.columnNames().join(u','))
                                   .toUtf8();
        PGresult* r = PQexec(m_conn, sql.constData());
        const bool ok = PQresultStatus(r) == PGRES_COPY_IN;
        PQclear(r);
        if (!ok)
            fail(m_conn, QString::fromUtf8(sql));
        m_copying = true;
    }

    // Fields are joined with tabs in row order and each row ends in a newline. The count used by
    // rowsLoaded rises here, before the data is sent.
    void add(const Row& row) override {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0)
                m_buffer += '\t';
            appendField(m_buffer, row[i]);
        }
        m_buffer += '\n';
        ++m_rows;
        if (m_buffer.size() >= kFlushBytes)
            flush();
    }

    // Does nothing when no copy is open, so finish after end is harmless. m_copying is cleared
    // before the copy is ended, so a throw here does not make the destructor end it a second time.
    void end() override {
        if (!m_copying)
            return;
        flush();
        m_copying = false;
        if (PQputCopyEnd(m_conn, nullptr) != 1)
            fail(m_conn, QStringLiteral("COPY end"));
        if (!drainResults())
            fail(m_conn, QStringLiteral("COPY"));
    }

    void finish() override { end(); }

private:
    // An empty buffer sends nothing; the int cast holds because the buffer stays near kFlushBytes.
    void flush() {
        if (m_buffer.empty())
            return;
        if (PQputCopyData(m_conn, m_buffer.data(), int(m_buffer.size())) != 1)
            fail(m_conn, QStringLiteral("COPY data"));
        m_buffer.clear();
    }

    // libpq needs PQgetResult called until it returns null before the connection takes new
    // commands. Every result must be PGRES_COMMAND_OK for this to report success.
    bool drainResults() {
        bool ok = true;
        while (PGresult* r = PQgetResult(m_conn)) {
            if (PQresultStatus(r) != PGRES_COMMAND_OK)
                ok = false;
            PQclear(r);
        }
        return ok;
    }

    PGconn* m_conn;
    std::string m_buffer;
    bool m_copying = false;
};

} // namespace

std::unique_ptr<BulkLoader> makePgBulkLoader(Connection& connection) {
    return std::make_unique<PgBulkLoader>(connection);
}

std::unique_ptr<BulkLoader> makeSqliteBulkLoader(Connection& connection);

// The SQLite kind gets the SQLite loader; every other kind gets the PostgreSQL loader, which
// throws when the connection is not PostgreSQL.
std::unique_ptr<BulkLoader> makeBulkLoader(Connection& connection, DbKind kind) {
    return kind == DbKind::SQLite ? makeSqliteBulkLoader(connection) : makePgBulkLoader(connection);
}

} // namespace zpx::demo
