#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The tables of the chain's databases: head office, menu database, store databases
// and message catalogue, with the statements that create them on each database kind.
namespace zpx::demo {

enum class DbKind { SQLite, PostgreSQL };

enum class ColumnType {
    Text, // varchar(width); case-insensitive on SQLite
    Integer,
    Number,    // amounts, prices and quantities
    Date,      // business date: 'YYYY-MM-DD' text on SQLite, date on PostgreSQL
    Timestamp, // date and time
};

struct Column {
    QString name;
    ColumnType type;
    int width = 0;    // Text only
    bool key = false; // a key the sales are recorded under (store, item, code, kitchen type)
};

// How the sales' key columns are declared: varchar, or char(n) as older head offices
// keep them (PostgreSQL returns those padded with blanks and compares them without).
// SQLite has no fixed-width text and keeps its NOCASE text either way.
enum class KeyColumns { Varying, FixedWidth };

struct Table {
    QString name;
    std::vector<Column> columns;

    QStringList columnNames() const;
};

struct Index {
    QString name;
    QString table;
    QStringList columns;
};

// Which database a table lives in.
enum class Home { HeadOffice, Menu, Store, Catalog };

struct PlacedTable {
    Home home;
    Table table;
};

// Every table, in creation order.
const std::vector<PlacedTable>& allTables();
std::vector<Table> tablesOf(Home home);
const Table& table(const QString& name); // throws std::out_of_range for an unknown name

// The indexes a real site keeps, created after loading.
std::vector<Index> indexesOf(Home home);

QString createTableSql(const Table& table, DbKind kind, KeyColumns keys = KeyColumns::Varying);
QString dropTableSql(const Table& table);
QString createIndexSql(const Index& index);

} // namespace zpx::demo
