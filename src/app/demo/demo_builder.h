#pragma once

#include <QDate>
#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

// Creates the demo chain's databases: the head office, the menu database, one store
// database per company number, the message catalogue and IDPARAM.INI.
namespace zpx::demo {

struct DemoOptions {
    QString connect;      // head office (SQLite file or PostgreSQL database)
    QString menuConnect;  // "" : SQLite file beside the head office, or the head office itself
    QString storeConnect; // with "[DBNAME]"; "" : beside / on the same server
    QString catalogFile;  // "" : IDMSG.MDB beside an SQLite head office, else none
    QString iniFile;      // "" : none written
    int stores = 12;
    int days = 90;
    int items = 140;
    std::uint64_t seed = 1;
    QDate end; // last business day; invalid: yesterday
    // Keys as older head offices hold them: some sales under lower-case spellings of
    // their keys on SQLite, fixed-width (char(n)) key columns on PostgreSQL; every
    // report's figures stay those of the chain without it.
    bool legacyKeys = false;
    std::function<void(const QString&)> progress;
};

struct TableLoad {
    QString table;
    std::int64_t rows = 0;
    double seconds = 0;
};

struct DemoResult {
    std::vector<TableLoad> loads; // the store databases' orderi summed into one entry
    double seconds = 0;
    QString storeConnect; // the template written to id_apsys (without password)
    QString menuConnect;
    QString catalogFile;
    std::int64_t rowsOf(const QString& table) const;
};

// Throws zpx::Failure (or DbError) with a readable description on any failure.
DemoResult buildDemo(const DemoOptions& options);

// Writes the message catalogue alone (an SQLite file, table Msg), replacing the file;
// the number of messages. An installed program folder carries it beside ZPX0417.
std::int64_t writeMessageCatalogue(const QString& file);

// The ADO-style connection string with its password key removed, and that password.
QString withoutPassword(const QString& connectionString, QString* password = nullptr);

} // namespace zpx::demo
