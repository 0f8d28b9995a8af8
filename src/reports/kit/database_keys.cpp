#include "reports/kit/database_keys.h"

#include "base/globals.h"
#include "base/sql_literals.h"
#include "data/connection.h"

namespace zpx {

namespace {

bool onSqlite() {
    return gDBType == u"SQLITE";
}

// A PostgreSQL server reached directly: its default collations are exact and the
// padding of char(n) values is not read, so a group holds one spelling and its key
// column names it, with no aggregate over every row. Through ODBC the server may be
// any, and the aggregate stays.
bool groupsHoldOneSpelling() {
    return gDBType == u"PG_SQL" && gCNT && gCNT->database().driverName() == u"QPSQL";
}

bool caseBlindServer() {
    return gDBType == u"MS_SQL" || gDBType == u"SQL_DB";
}

// The column compared byte by byte, where the database would otherwise fold it.
QString binary(QStringView column) {
    return onSqlite() ? column.toString() + QStringLiteral(" collate binary") : column.toString();
}

QString foldedAscii(QString text) {
    for (QChar& c : text)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return text;
}

} // namespace

QString groupSpelling(QStringView column) {
    if (groupsHoldOneSpelling())
        return column.toString();
    return QStringLiteral("min(") + binary(column) + u')';
}

QString partitionSpelling(QStringView column, QStringView partition) {
    if (groupsHoldOneSpelling())
        return column.toString();
    return QStringLiteral("min(") + groupSpelling(column) +
           QStringLiteral(") over (partition by ") + partition.toString() + u')';
}

QString asKey(const QString& expression) {
    return onSqlite() ? expression + QStringLiteral(" collate nocase") : expression;
}

QString numberedKeys(const QStringList& keys) {
    QStringList rows;
    rows.reserve(keys.size());
    for (qsizetype i = 0; i < keys.size(); ++i)
        rows << u'(' + QString::number(i) + u',' + QuotStr(keys[i]) + u')';
    // SQLite names the columns of a VALUES list itself and takes no list of names.
    const QString names = onSqlite() ? QString() : QStringLiteral(" (column1 , column2)");
    return QStringLiteral("(Select column1 as KeyNo , column2 as KeyText From (Values ") +
           rows.join(u',') + QStringLiteral(") k") + names + u')';
}

QString keyForMatching(const QString& key) {
    if (onSqlite())
        return foldedAscii(key);
    QString trimmed = key;
    while (trimmed.endsWith(u' '))
        trimmed.chop(1);
    return caseBlindServer() ? foldedAscii(trimmed) : trimmed;
}

} // namespace zpx
