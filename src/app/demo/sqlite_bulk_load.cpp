// Loading into SQLite through the handle of the Qt connection: binding and stepping a
// prepared statement directly is several times faster than QSqlQuery per row.
#include "bulk_load.h"
#include "data/connection.h"
#include "data/db_error.h"

#include <QSqlDriver>
#include <sqlite3.h>

namespace zpx::demo {

namespace {

// Appends SQLite's latest message for this handle to the failing statement or step, so the error
// names both.
[[noreturn]] void fail(sqlite3* db, const QString& what) {
    throw DbError(DbError::kStatementFailed,
                  what + QStringLiteral(": ") + QString::fromUtf8(sqlite3_errmsg(db)));
}

// Runs one statement with no result callback; any result other than SQLITE_OK throws.
void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        fail(db, QString::fromUtf8(sql));
}

// Qt's SQLite driver hands out its sqlite3* inside a QVariant whose type name is "sqlite3*"; any
// other driver, or a closed connection, is refused before the pointer is used.
sqlite3* handleOf(Connection& connection) {
    const QVariant h = connection.database().driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw DbError(DbError::kOpenFailed, QStringLiteral("not an SQLite connection"));
    sqlite3* db = *static_cast<sqlite3* const*>(h.constData());
    if (db == nullptr)
        throw DbError(DbError::kOpenFailed, QStringLiteral("SQLite connection is closed"));
    return db;
}

// Holds one open transaction for the whole load and one prepared insert for the current table;
// begin, add for each row, end, and finish last, to commit.
class SqliteBulkLoader final : public BulkLoader {
public:
    explicit SqliteBulkLoader(Connection& connection)
        : m_db(handleOf(connection)) {
        // The file is being built from scratch: a crash midway means running again.
        exec(m_db, "PRAGMA journal_mode=OFF");
        exec(m_db, "PRAGMA synchronous=OFF");
        exec(m_db, "BEGIN");
    }

    // A loader dropped without finish rolls its rows back; finalising a null statement does
    // nothing.
    ~SqliteBulkLoader() override {
        sqlite3_finalize(m_stmt);
        if (m_inTransaction)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }

    // Finalises any statement left from an earlier table, so only one table loads at a time;
    // Dsales with five columns gives "INSERT INTO Dsales
    // (OPDate,StoreID,OrderAmt,CheckCnt,CustTotal) VALUES (?,?,?,?,?)".
    void begin(const Table& table) override {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        QStringList marks;
        for (qsizetype i = 0; i < qsizetype(table.columns.size()); ++i)
            marks << QStringLiteral("?");
        const QByteArray sql =
            QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                .arg(table.name, table.columnNames().join(u','), marks.join(u','))
                .toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &m_stmt, nullptr) !=
            SQLITE_OK)
            fail(m_db, QString::fromUtf8(sql));
    }

    // The row's values must come in the table's column order; SQLite numbers parameters from 1,
    // hence i + 1.
    void add(const Row& row) override {
        for (int i = 0; i < int(row.size()); ++i) {
            const Value& v = row[std::size_t(i)];
            switch (v.kind) {
            case Value::Kind::Null:
                sqlite3_bind_null(m_stmt, i + 1);
                break;
            case Value::Kind::Integer:
                sqlite3_bind_int64(m_stmt, i + 1, v.integer);
                break;
            case Value::Kind::Text:
                // SQLITE_STATIC tells SQLite not to copy the text, so the row's text must stay
                // alive until the step below has run.
                sqlite3_bind_text(m_stmt, i + 1, v.text.data(), int(v.text.size()), SQLITE_STATIC);
                break;
            }
        }
        if (sqlite3_step(m_stmt) != SQLITE_DONE)
            fail(m_db, QStringLiteral("insert"));
        // Resetting readies the same prepared statement for the next row; every parameter is bound
        // again each row.
        sqlite3_reset(m_stmt);
        ++m_rows;
    }

    void end() override {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }

    // Commits once; a second finish finds m_inTransaction false and only finalises again.
    void finish() override {
        end();
        if (m_inTransaction) {
            exec(m_db, "COMMIT");
            m_inTransaction = false;
        }
    }

private:
    sqlite3* m_db;
    sqlite3_stmt* m_stmt = nullptr;
    bool m_inTransaction = true;
};

} // namespace

std::unique_ptr<BulkLoader> makeSqliteBulkLoader(Connection& connection) {
    return std::make_unique<SqliteBulkLoader>(connection);
}

} // namespace zpx::demo
