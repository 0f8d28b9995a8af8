/*
 * Turns grid rows into BIFF8 cell records and gathers their texts into a shared string table.
 * StringPool starts empty or from a template's table; add() gives each cell the index of its text,
 * reusing an existing plain string, and counts every use. appendRowCells writes a BLANK or
 * LABELSST record per cell straight into the stream, after which the pool's strings and use count
 * are written as the SST. dimensions builds the data of the sheet's used-range record.
 */
#include "xls_cells.h"

#include "base/sql_literals.h"

namespace zpx::biff {

// Strings with formatting runs or phonetic data stay in the table but are never reused; of
// duplicate plain texts the lowest index is kept, since a later one is skipped by the contains
// check.
StringPool::StringPool(std::vector<SharedString> existing, quint32 references)
    : m_strings(std::move(existing))
    , m_references(references) {
    // New cells reuse a plain template string of the same text.
    for (quint32 i = 0; i < m_strings.size(); ++i) {
        const SharedString& s = m_strings[i];
        if (s.runs.isEmpty() && s.extRst.isEmpty() && !m_index.contains(s.text))
            m_index.insert(s.text, i);
    }
}

// An upper bound: each cell could bring a new string.
void StringPool::reserve(qsizetype cells) {
    m_strings.reserve(m_strings.size() + size_t(cells));
    m_index.reserve(m_index.size() + cells);
}

// The use count grows on every call, reused or not: "A", "B", "A" give indices 0, 1, 0, two
// strings and 3 references.
quint32 StringPool::add(const QString& text) {
    ++m_references;
    const auto found = m_index.constFind(text);
    if (found != m_index.constEnd())
        return *found;
    const auto index = static_cast<quint32>(m_strings.size());
    m_strings.push_back({text, {}, {}});
    m_index.insert(text, index);
    return index;
}

namespace {

// A cell record written straight into the stream: header, row, column, format and,
// for LABELSST, the string's index.
void appendCell(QByteArray& out, quint16 type, int row, qsizetype col, quint16 xf,
                std::optional<quint32> sst) {
    // Room for the largest record: 4 header bytes plus 10 data bytes for LABELSST (row, column,
    // format, 32-bit index); BLANK has only the first 6.
    char record[14];
    const auto put16 = [&record](int at, quint16 v) {
        record[at] = static_cast<char>(v & 0xFF);
        record[at + 1] = static_cast<char>(v >> 8);
    };
    const int length = sst ? 10 : 6;
    put16(0, type);
    put16(2, static_cast<quint16>(length));
    put16(4, static_cast<quint16>(row));
    put16(6, static_cast<quint16>(col));
    put16(8, xf);
    if (sst) {
        // The 32-bit string index is written little-endian, low half first.
        put16(10, static_cast<quint16>(*sst & 0xFFFF));
        put16(12, static_cast<quint16>(*sst >> 16));
    }
    out.append(record, 4 + length);
}

} // namespace

void appendRowCells(QByteArray& out, int row, const QStringList& cells, quint16 xf,
                    StringPool& pool) {
    for (qsizetype col = 0; col < cells.size(); ++col) {
        // An empty cell after trimming is still written, as BLANK, with the same format.
        const QString text = trimBlanks(cells[col]);
        if (text.isEmpty())
            appendCell(out, Rec::Blank, row, col, xf, std::nullopt);
        else
            appendCell(out, Rec::LabelSst, row, col, xf, pool.add(text));
    }
}

// 14 bytes: first row and one-past-last row as 32 bits, first column always 0, one-past-last
// column, then a zero reserved field; rows 10 to 19 in 3 columns give (10, 20, 0, 3, 0).
QByteArray dimensions(int firstRow, int endRow, int endColumn) {
    QByteArray data;
    putU32(data, static_cast<quint32>(firstRow));
    putU32(data, static_cast<quint32>(endRow));
    putU16(data, 0);
    putU16(data, static_cast<quint16>(endColumn));
    putU16(data, 0);
    return data;
}

} // namespace zpx::biff
