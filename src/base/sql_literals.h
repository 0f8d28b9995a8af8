#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

// Text and date literals for SQL statements built by concatenation. Every outside
// text goes through QuotStr; every date through QuotDate.
namespace zpx {

// Leading and trailing blanks (spaces only) removed, as QuotStr removes them.
QString trimBlanks(const QString& value);
// Trimmed of leading and trailing blanks, apostrophes doubled, wrapped in apostrophes.
// A NUL character is spliced in as ('a' || char(0) || 'b') on SQLite; other database
// kinds cannot take it in a statement, and it throws Failure there.
QString QuotStr(const QString& value);
QString QuotStr(double value);
// Apostrophes doubled, wrapped in apostrophes, blanks kept: for a value read from the
// database that a statement must match exactly as stored (QuotStr's trimming would
// match another row).
QString exactTextLiteral(const QString& value);

// Date-time literal in the dialect of gDateQuot / gDBType, or NULL for no valid date.
QString QuotDate(const QDateTime& value);
QString QuotDate(const QDate& value);
QString QuotDate(const QString& dateText);

// Store ids and the like as "'A','B'": QuotStr results joined by ",".
QString quotedList(const QStringList& values);

// A quoted list ('A','B'; an apostrophe doubled) or literal as a report's store line
// shows it: every quote taken out (A,B).
QString shownWithoutQuotes(const QString& quoted);

} // namespace zpx
