#pragma once

#include "output/page/surface_types.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

// The table strings of AddTable: a format string with one entry per column (an
// optional alignment mark "<" left, ">" right, "^" centred, then the width in twips)
// and header/body strings with cells split by the column separator and rows by the
// row separator.
namespace zpx {

struct TableColumn {
    double width = 0.0;
    HAlign align = HAlign::Left;
};

// Throws zpx::Failure (invalid call) when an entry's width is not a number.
std::vector<TableColumn> parseTableFormat(const QString& format, QChar columnSep, QChar rowSep);

// Rows of cells. A trailing row separator ends the last row and adds no empty row;
// an empty text has no rows. Protected cells come back as they were.
std::vector<QStringList> splitTableRows(const QString& text, QChar columnSep, QChar rowSep);

// A text from the database as one cell of a table or grid line: the separators it may
// hold ("|", "#", ";") stand in as private-use characters until the line is split,
// when the table and the line grid turn them back, so a name reaches every output
// whole.
QString protectedCell(const QString& text);
QString restoredCell(QString cell);

} // namespace zpx
