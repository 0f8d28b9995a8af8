#pragma once

#include "output/surface_types.h"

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
// an empty text has no rows.
std::vector<QStringList> splitTableRows(const QString& text, QChar columnSep, QChar rowSep);

} // namespace zpx
