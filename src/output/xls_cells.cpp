/*
 * Writes worksheet cells as BIFF8 records whose text goes into a shared string pool. StringPool
 * starts from a workbook's existing strings and reference count, and appendRowCells hands it each
 * non-blank cell's text, so the pool's strings and references are complete only after the last row
 * has been appended.
 */
#include "xls_cells.h"

#include "base/sql_literals.h"

namespace zpx::biff {

StringPool::StringPool(std::vector<SharedString> existing, quint32 references)
    : m_strings(std::move(existing))
    , m_references(references) {
    // New cells reuse a plain template string of the same text.
    for (quint32 i = 0; i < m_strings.size(); ++i) {
        const SharedString& s = m_strings[i];
        // Only strings without formatting runs or extension data are indexed, and a repeated text
        // keeps its first index, so a new cell never takes on a template string's rich formatting.
        if (s.runs.isEmpty() && s.extRst.isEmpty() && !m_index.contains(s.text))
            m_index.insert(s.text, i);
    }
}

quint32 StringPool::add(const QString& text) {
    // Every call counts as one reference, reused text included, because the shared string table's
    // total counts cells rather than distinct strings.
    ++m_references;
    const auto found = m_index.constFind(text);
    if (found != m_index.constEnd())
        return *found;
    const auto index = static_cast<quint32>(m_strings.size());
    m_strings.push_back({text, {}, {}});
    m_index.insert(text, index);
    return index;
}

void appendRowCells(QByteArray& out, int row, const QStringList& cells, quint16 xf,
                    StringPool& pool) {
    QByteArray data;
    for (qsizetype col = 0; col < cells.size(); ++col) {
        const QString text = trimBlanks(cells[col]);
        data.clear();
        putU16(data, static_cast<quint16>(row));
        putU16(data, static_cast<quint16>(col));
        putU16(data, xf);
        // A cell that is empty after trimming gets a Blank record holding only its format and
        // never enters the pool.
        if (text.isEmpty()) {
            appendRecord(out, Rec::Blank, data);
        } else {
            putU32(data, pool.add(text));
            appendRecord(out, Rec::LabelSst, data);
        }
    }
}

// endRow and endColumn are one past the last used ones: a header plus 3 grid rows in 4 columns
// gives (0, 4, 4).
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
