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
    m_cols = std::max(0, cols);
    for (QStringList& row : m_rows)
        row = fitted(std::move(row), m_cols);
    for (RowMeaning& meaning : m_meanings)
        if (!meaning.figures.empty())
            meaning.figures.resize(static_cast<size_t>(m_cols));
}

void LineGrid::clear() {
    m_rows.clear();
    m_meanings.clear();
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
    m_meanings.push_back({});
}

void LineGrid::addCells(QStringList cells) {
    m_rows.push_back(fitted(std::move(cells), m_cols));
    m_meanings.push_back({});
}

void LineGrid::addRow(const TableRow& row) {
    m_rows.push_back(fitted(row.gridCells(), m_cols));
    RowMeaning meaning{row.kind, {}};
    const bool anyFigure = std::any_of(row.cells.begin(), row.cells.end(),
                                       [](const Cell& cell) { return isFigure(cell.kind); });
    if (anyFigure) {
        meaning.figures.reserve(static_cast<size_t>(m_cols));
        for (const Cell& cell : row.cells) {
            meaning.figures.push_back({cell.value, cell.kind, formatIndex(cell.format)});
            for (int i = 1; i < cell.span; ++i)
                meaning.figures.push_back({});
        }
        meaning.figures.resize(static_cast<size_t>(m_cols));
    }
    m_meanings.push_back(std::move(meaning));
}

quint8 LineGrid::formatIndex(const QString& format) {
    const qsizetype at = m_formats.indexOf(format);
    if (at >= 0)
        return static_cast<quint8>(at);
    if (m_formats.size() > 255)
        throw Failure(ErrNo::InvalidCall, QStringLiteral("格式過多: ") + format);
    m_formats << format;
    return static_cast<quint8>(m_formats.size() - 1);
}

const QString& LineGrid::cell(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        throw Failure(ErrNo::InvalidCall, QStringLiteral("格位超出範圍: %1, %2").arg(row).arg(col));
    return m_rows[static_cast<size_t>(row)][col];
}

LineGrid::Figure LineGrid::figure(int row, int col) const {
    const RowMeaning& meaning = m_meanings.at(static_cast<size_t>(row));
    const QString& text = cell(row, col);
    if (meaning.figures.empty() || !isFigure(meaning.figures[size_t(col)].kind))
        return {text.isEmpty() ? CellKind::Empty : CellKind::Text, 0, {}};
    const StoredFigure& stored = meaning.figures[size_t(col)];
    return {stored.kind, stored.value, m_formats.at(stored.format)};
}

RowKind LineGrid::rowKind(int row) const {
    return m_meanings.at(static_cast<size_t>(row)).kind;
}

} // namespace zpx
