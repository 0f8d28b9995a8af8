#pragma once

#include <QString>
#include <QStringList>

namespace zpx {

// Keys (kitchen types, statistics codes, store ids, item names) as the head office's
// database compares them. Head offices hold keys in several spellings: letter cases
// that an SQLite NOCASE column or a case-blind SQL Server collation takes as one,
// char(n) values that PostgreSQL and SQL Server compare without their trailing
// blanks. The statements group and join keys in the database, so every group holds
// exactly the spellings the database takes as equal; the program then never compares
// two keys by their text, with one exception (keyForMatching) where two statements'
// answers must meet.

// The expression that names a group by the smallest of its spellings in byte order,
// so a group prints the same spelling whichever statement read it and in whatever
// order the rows came: "min(col collate binary)" on SQLite, "min(col)" through ODBC
// and on SQL Server, the column itself on a PostgreSQL server, whose groups hold one
// spelling.
QString groupSpelling(QStringView column);

// The same over the rows of a grouped statement that groups more finely: every row of
// one `partition` (a key, or a key with the columns it is grouped under) gets the
// spelling of the whole group.
QString partitionSpelling(QStringView column, QStringView partition);

// A key computed from a column (the menu name without its outer blanks, say), compared
// as the key columns are: SQLite's are NOCASE, an expression would compare byte by
// byte; the servers compare expressions in the database's collation already.
QString asKey(const QString& expression);

// A derived table of the given keys, each with its position: columns KeyNo (0, 1, …)
// and KeyText, each text as QuotStr writes it (outer blanks dropped), so a statement
// joins the program's keys to its rows by the database's own equality and answers by
// position. `keys` must not be empty.
QString numberedKeys(const QStringList& keys);

// A key as the head office's database would compare it, for matching keys that two
// statements returned (a period and the period it is compared with, a store's sales
// and the head office's menu): ASCII letters folded on SQLite (its key columns are
// NOCASE); trailing blanks dropped elsewhere (char(n) values come back padded, each
// column to its own width, and compare without the padding), and on SQL Server
// letters folded too (case-blind collations).
QString keyForMatching(const QString& key);

} // namespace zpx
