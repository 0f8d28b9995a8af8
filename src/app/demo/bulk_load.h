#pragma once

#include "schema.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace zpx {
class Connection;
}

namespace zpx::demo {

// One field of a row to load. Every amount, price and quantity of the demo data is a
// whole number, so sums agree exactly on every database kind.
struct Value {
    enum class Kind { Null, Integer, Text };
    Kind kind = Kind::Null;
    std::int64_t integer = 0;
    std::string text; // UTF-8; dates as YYYY-MM-DD

    static Value null() { return {}; }
    static Value of(std::int64_t v) { return {Kind::Integer, v, {}}; }
    static Value of(std::string v) { return {Kind::Text, 0, std::move(v)}; }
    static Value of(const char* v) { return {Kind::Text, 0, v}; }
};

using Row = std::vector<Value>;

// Loads many rows into one table at a time as fast as the database kind allows.
// Rows carry the table's columns in schema order. Throws zpx::DbError on failure.
class BulkLoader {
public:
    virtual ~BulkLoader() = default;
    virtual void begin(const Table& table) = 0;
    virtual void add(const Row& row) = 0;
    virtual void end() = 0;
    // Makes everything loaded so far durable (SQLite commits its one transaction).
    virtual void finish() = 0;
    std::int64_t rowsLoaded() const { return m_rows; }

protected:
    std::int64_t m_rows = 0;
};

// SQLite: one transaction, journal and sync off, one prepared statement per table.
// PostgreSQL: COPY … FROM STDIN on the connection's own session.
std::unique_ptr<BulkLoader> makeBulkLoader(Connection& connection, DbKind kind);

} // namespace zpx::demo
