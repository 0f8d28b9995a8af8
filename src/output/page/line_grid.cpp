/*
 * Holds the grid as a list of string rows and keeps each row exactly m_cols cells long through
 * fitted. This holds whether a row comes from a split line, from cells given directly, or from a
 * later change of the column count.
 */
#include "line_grid.h"

#include "base/failure.h"
#include "output/page/table_format.h"

#include <algorithm>

namespace zpx {

namespace {

QStringList fitted(QStringList cells, int cols) {
    if (cells.size() > cols)
        cells.resize(cols);
    while (cells.size() < cols)
        cells << QString();
    return cells;
}

} // namespace

void LineGrid::setCols(int cols) {
    // A negative count becomes 0, which leaves every row empty.
    m_cols = std::max(0, cols);
    for (QStringList& row : m_rows)
        row = fitted(std::move(row), m_cols);
}

void LineGrid::setSeparators(QChar column, QChar row) {
    m_columnSep = column;
    m_rowSep = row;
}

void LineGrid::addItem(const QString& line) {
    QStringList cells = line.split(m_columnSep);
    for (QString& cell : cells)
        cell = restoredCell(std::move(cell));
    m_rows.push_back(fitted(std::move(cells), m_cols));
}

const QString& LineGrid::cell(int row, int col) const {
    // Out-of-range indexes throw Failure with ErrNo::InvalidCall instead of returning a cell.
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        throw Failure(ErrNo::InvalidCall, QStringLiteral("格位超出範圍: %1, %2").arg(row).arg(col));
    return m_rows[static_cast<size_t>(row)][col];
}

void LineGrid::addCells(QStringList cells) {
    while (cells.size() < m_cols)
        cells << QString();
    m_rows.push_back(cells.mid(0, m_cols));
}

} // namespace zpx
