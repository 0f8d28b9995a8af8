/*
 * Stores every grid row as one packed string of length-prefixed cells, beside a parallel vector of
 * row meanings that holds each cell's figure. Adding a row packs its cells to the current column
 * count, and reading a cell walks the packed string until it reaches that column. setCols repacks
 * every existing row. Amount formats are kept once in m_formats, where index 0 is the empty
 * format.
 */
#include "line_grid.h"

#include "base/failure.h"
#include "output/page/table_format.h"

#include <algorithm>

namespace zpx {

namespace {

// A row's cells packed into one string: each cell is its length, then its text. A
// length that does not fit one character below kLongCell is kLongCell followed by the
// length in two characters.
constexpr char16_t kLongCell = 0xFFFF;

QString packCells(const QStringList& cells, int cols) {
    qsizetype size = 0;
    // The estimate allows up to three prefix characters per supplied cell; the extra `cols` in
    // reserve covers the prefixes of padded empty cells.
    for (qsizetype c = 0; c < std::min<qsizetype>(cells.size(), cols); ++c)
        size += cells[c].size() + 3;
    QString packed;
    packed.reserve(size + cols);
    for (int c = 0; c < cols; ++c) {
        // Missing cells are padded as empty, and cells past `cols` are never read. For example,
        // cells "ab" and "" with cols 3 pack as the prefix 2, then "ab", then two prefixes of 0.
        const QString cell = c < cells.size() ? cells[c] : QString();
        const auto length = static_cast<quint32>(cell.size());
        // A length of 0xFFFF or more takes three characters. A length of 70000 (0x11170) packs as
        // kLongCell, then 0x0001, then 0x1170.
        if (length < kLongCell) {
            packed += QChar(static_cast<char16_t>(length));
        } else {
            packed += QChar(kLongCell);
            packed += QChar(static_cast<char16_t>(length >> 16));
            packed += QChar(static_cast<char16_t>(length & 0xFFFF));
        }
        packed += cell;
    }
    packed.squeeze();
    return packed;
}

// Calls `visit(index, text)` for each cell of a packed row until it answers false.
template <class Visit> void forEachCell(const QString& packed, Visit visit) {
    qsizetype at = 0;
    // `c` counts the cells as they are met, and the loop ends at the end of the string, so a row
    // packed with zero columns visits nothing.
    for (int c = 0; at < packed.size(); ++c) {
        qsizetype length = packed[at++].unicode();
        if (length == kLongCell) {
            length = (qsizetype(packed[at].unicode()) << 16) | packed[at + 1].unicode();
            at += 2;
        }
        if (!visit(c, QStringView(packed).sliced(at, length)))
            return;
        at += length;
    }
}

QStringList unpackCells(const QString& packed) {
    QStringList cells;
    forEachCell(packed, [&](int, QStringView text) {
        cells << text.toString();
        return true;
    });
    return cells;
}

} // namespace

void LineGrid::setCols(int cols) {
    m_cols = std::max(0, cols);
    for (QString& row : m_rows)
        row = packCells(unpackCells(row), m_cols);
    // Only rows that carry figures are resized; rows without figures stay empty, so figure() keeps
    // treating their cells as text.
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
    m_rows.push_back(packCells(cells, m_cols));
    // The default meaning (Caption, no figures) keeps m_meanings one-to-one with m_rows, which
    // figure() and rowKind() index by row.
    m_meanings.push_back({});
}

void LineGrid::addCells(QStringList cells) {
    m_rows.push_back(packCells(cells, m_cols));
    m_meanings.push_back({});
}

void LineGrid::addRow(const TableRow& row) {
    m_rows.push_back(packCells(row.gridCells(), m_cols));
    RowMeaning meaning{row.kind, {}};
    const bool anyFigure = std::any_of(row.cells.begin(), row.cells.end(),
                                       [](const Cell& cell) { return isFigure(cell.kind); });
    if (anyFigure) {
        meaning.figures.reserve(static_cast<size_t>(m_cols));
        // Figures follow the gridCells layout: a spanned cell's figure sits at its first column
        // and the columns it covers get empty entries, so the figures index by grid column just as
        // the packed text does.
        for (const Cell& cell : row.cells) {
            meaning.figures.push_back({cell.value, cell.kind, formatIndex(cell.format)});
            for (int i = 1; i < cell.span; ++i)
                meaning.figures.push_back({});
        }
        // Padding or cutting to m_cols lets figure() index any column cellView accepts.
        meaning.figures.resize(static_cast<size_t>(m_cols));
    }
    m_meanings.push_back(std::move(meaning));
}

quint8 LineGrid::formatIndex(const QString& format) {
    // A repeated format returns its existing index, so a grid holds each format only once.
    const qsizetype at = m_formats.indexOf(format);
    if (at >= 0)
        return static_cast<quint8>(at);
    // m_formats starts with one entry, so indices 0 to 255 fit the quint8; once 256 formats are
    // held, the next new one throws instead of wrapping the index.
    if (m_formats.size() > 255)
        throw Failure(ErrNo::InvalidCall, QStringLiteral("格式過多: ") + format);
    m_formats << format;
    return static_cast<quint8>(m_formats.size() - 1);
}

QStringView LineGrid::cellView(int row, int col) const {
    if (row < 0 || row >= Rows() || col < 0 || col >= m_cols)
        throw Failure(ErrNo::InvalidCall, QStringLiteral("格位超出範圍: %1, %2").arg(row).arg(col));
    QStringView found;
    forEachCell(m_rows[static_cast<size_t>(row)], [&](int c, QStringView text) {
        // Every row holds exactly m_cols cells and `col` has been range-checked, so the walk
        // always reaches `col` and sets `found`.
        if (c < col)
            return true;
        found = text;
        return false;
    });
    return found;
}

QString LineGrid::cell(int row, int col) const {
    return cellView(row, col).toString();
}

QStringList LineGrid::row(int row) const {
    if (row < 0 || row >= Rows())
        throw Failure(ErrNo::InvalidCall, QStringLiteral("列超出範圍: %1").arg(row));
    return unpackCells(m_rows[static_cast<size_t>(row)]);
}

std::vector<QStringList> LineGrid::rows() const {
    std::vector<QStringList> all;
    all.reserve(m_rows.size());
    for (const QString& packed : m_rows)
        all.push_back(unpackCells(packed));
    return all;
}

LineGrid::Figure LineGrid::figure(int row, int col) const {
    const RowMeaning& meaning = m_meanings.at(static_cast<size_t>(row));
    // m_meanings.at rejects a bad row, and cellView rejects a bad column, before figures[col] is
    // read.
    const bool empty = cellView(row, col).isEmpty(); // read in place: no copy per cell
    // A row without figures, or a cell whose stored kind is not a figure, reads as Empty or Text
    // depending only on whether its text is empty.
    if (meaning.figures.empty() || !isFigure(meaning.figures[size_t(col)].kind))
        return {empty ? CellKind::Empty : CellKind::Text, 0, {}};
    const StoredFigure& stored = meaning.figures[size_t(col)];
    return {stored.kind, stored.value, m_formats.at(stored.format)};
}

RowKind LineGrid::rowKind(int row) const {
    return m_meanings.at(static_cast<size_t>(row)).kind;
}

} // namespace zpx
