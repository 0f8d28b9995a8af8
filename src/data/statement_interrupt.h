#pragma once

struct pg_cancel;
struct sqlite3;

namespace zpx {

class Connection;

// Asks the database to end the statement now running on one connection, from another
// thread: PostgreSQL through a cancel request to the server, SQLite through
// sqlite3_interrupt, ODBC through SQLCancel. The statement then fails, and the caller
// that asked knows why. Other connection kinds run their statement to its end.
class StatementInterrupt {
public:
    // Prepares the request for `connection`, which must stay open while this lives.
    explicit StatementInterrupt(Connection& connection);
    ~StatementInterrupt();
    StatementInterrupt(const StatementInterrupt&) = delete;
    StatementInterrupt& operator=(const StatementInterrupt&) = delete;

    // True when the connection kind can be interrupted.
    bool available() const {
        return m_pgCancel != nullptr || m_sqlite != nullptr || m_odbc != nullptr;
    }
    // Safe from any thread; does nothing when no statement is running.
    void interrupt() const;

private:
    pg_cancel* m_pgCancel = nullptr;
    sqlite3* m_sqlite = nullptr;
    Connection* m_odbc = nullptr;
};

} // namespace zpx
