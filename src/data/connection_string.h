#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// ADO-style connection strings ("Key=Value;…", keys without regard to case) and
// their translation to a Qt SQL driver.
namespace zpx {

// The value of one key ("" when absent). A value may be written in double or single
// quotes (the quote doubled inside) or in braces, and then holds ";" and outer blanks.
QString connectionStringValue(const QString& connectionString, const QString& key);

// A value as it must be written into a connection string: quoted when it holds ";",
// a quote or outer blanks, else as it is.
QString quotedConnectionValue(const QString& value);

// The string with the file of a file database (SQLite, Access) made absolute against
// `folder` when it is relative; other strings unchanged.
QString withAbsoluteDataSource(const QString& connectionString, const QString& folder);

// True when the string names a password (Password, PWD, the Jet database password),
// even an empty one.
bool hasPassword(const QString& connectionString);

// The text with every password value replaced by "***", for messages and logs; a
// quoted value is replaced up to its closing quote, an unquoted one up to the next
// key that the string's provider reads: a password that held ";" must not leak its
// tail, even one that looks like a pair ("Password=Sun;day=1").
QString maskPassword(const QString& connectionString);

// True when every segment is a key=value pair; a fragment without "=" may be the tail
// of a password that held a ";", and is neither used nor shown.
bool isWellFormedConnectionString(const QString& connectionString);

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

// How long opening a connection may wait for the server, unless a caller bounds it
// tighter.
inline constexpr int kConnectTimeoutSeconds = 9;

// Translates; nullopt with a readable reason when the provider is unknown or the
// string lacks what the provider needs. The server connections wait at most
// `connectTimeoutSeconds` to be opened.
std::optional<QtConnectionSpec>
translateConnectionString(const QString& connectionString, QString* reason,
                          int connectTimeoutSeconds = kConnectTimeoutSeconds);

} // namespace zpx
