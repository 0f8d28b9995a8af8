#pragma once

#include <QSqlDatabase>

struct pg_cancel;
struct sqlite3;

namespace zpx {

// Asks the database to end the statement now running on one connection, from another
// thread: PostgreSQL through a cancel request to the server, SQLite through
// sqlite3_interrupt. The statement then fails, and the caller that asked knows why.
// Other connection kinds have no such call here: their statement runs to its end.
class StatementInterrupt {
public:
    // Prepares the request for `db`, which must stay open while this lives.
    explicit StatementInterrupt(const QSqlDatabase& db);
    ~StatementInterrupt();
    StatementInterrupt(const StatementInterrupt&) = delete;
    StatementInterrupt& operator=(const StatementInterrupt&) = delete;

    // True when the connection kind can be interrupted.
    bool available() const { return m_pgCancel != nullptr || m_sqlite != nullptr; }
    // Safe from any thread; does nothing when no statement is running.
    void interrupt() const;

private:
    pg_cancel* m_pgCancel = nullptr;
    sqlite3* m_sqlite = nullptr;
};

} // namespace zpx
