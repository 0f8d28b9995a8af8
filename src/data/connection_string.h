#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// ADO-style connection strings ("Key=Value;…", keys without regard to case) and
// their translation to a Qt SQL driver.
namespace zpx {

// The value of one key ("" when absent). Values may be wrapped in {…} or "…".
QString connectionStringValue(const QString& connectionString, const QString& key);

// The text with every password value replaced by "***", for messages and logs.
QString maskPassword(const QString& connectionString);

struct QtConnectionSpec {
    QString driver;       // QSQLITE, QPSQL, QODBC
    QString databaseName; // file, database, or ODBC connection string
    QString host;
    int port = -1;
    QString user;
    QString password;
    QString options;      // driver connect options
    QString providerName; // what the original client would report as its provider
};

// Translates; nullopt with a readable reason when the provider is unknown or the
// string lacks what the provider needs.
std::optional<QtConnectionSpec> translateConnectionString(const QString& connectionString,
                                                          QString* reason);

} // namespace zpx
