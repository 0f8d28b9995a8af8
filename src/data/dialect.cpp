/*
 * Chooses the SQL dialect strings (a database type tag, the server's current-time expression and
 * the date quote) from the head-office provider and connection string. dialectFor only computes
 * them, and basADODB_SetDBType stores them in the three globals that statement builders read.
 */
#include "dialect.h"

#include "base/globals.h"
#include "base/logs.h"
#include "connection.h"

namespace zpx {

Dialect dialectFor(const QString& providerName, const QString& connectionString) {
    // Only a match after position 0 counts, so a string that begins with "PostgreSQL" falls back
    // to the provider name.
    const QString key = connectionString.indexOf(u"PostgreSQL", 0, Qt::CaseInsensitive) > 0
                            ? QStringLiteral("POSTGRE")
                            : providerName.left(7).toUpper();
    if (key == u"SQLOLED")
        return {QStringLiteral("MS_SQL"), QStringLiteral("getDate()"), QStringLiteral("'")};
    if (key == u"MSDAORA")
        return {QStringLiteral("ORACLE"), QStringLiteral("SYSDATE"), QStringLiteral("TO_DATE")};
    if (key == u"MSDASQL" || key == u"POSTGRE")
        return {QStringLiteral("PG_SQL"), QStringLiteral("now()"), QStringLiteral("'")};
    if (key == u"MICROSO")
        return {QStringLiteral("ACCESS"), QStringLiteral("now()"), QStringLiteral("#")};
    // The key is at most seven characters: a provider "SQLite" gives "SQLITE", but "SQLite3" gives
    // "SQLITE3" and falls to the default.
    if (key == u"SQLITE")
        return {QStringLiteral("SQLITE"), QStringLiteral("datetime('now','localtime')"),
                QStringLiteral("'")};
    return {QStringLiteral("SQL_DB"), QStringLiteral("getDate()"), QStringLiteral("'")};
}

void basADODB_SetDBType() {
    try {
        const Connection& cnt = headOffice();
        const Dialect d = dialectFor(cnt.provider(), cnt.connectionString());
        gDBType = d.dbType;
        gDBSysDate = d.sysDate;
        gDateQuot = d.dateQuot;
    } catch (...) {
        // On any failure the three globals keep their previous values.
        ShowErrMsg(QStringLiteral("basADODB_SetDBType"));
    }
}

} // namespace zpx
