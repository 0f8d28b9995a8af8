#pragma once

#include "output/workbooks/biff_records.h"

#include <QHash>
#include <QStringList>

// The line grid's cells as BIFF8 cell records. Every cell is text, trimmed of
// leading and trailing blanks as QuotStr trims them; an empty cell is a BLANK record
// so that its row still counts as used.
namespace zpx::biff {

// The shared strings of a workbook: each distinct text once, in order of first use.
class StringPool {
public:
    StringPool() = default;
    explicit StringPool(std::vector<SharedString> existing, quint32 references);
    quint32 add(const QString& text);
    void reserve(qsizetype cells);
    const std::vector<SharedString>& strings() const { return m_strings; }
    quint32 references() const { return m_references; }

private:
    std::vector<SharedString> m_strings;
    QHash<QString, quint32> m_index;
    quint32 m_references = 0;
};

// Appends the cell records of one sheet row (columns 0 … cells.size()-1) to `out`.
void appendRowCells(QByteArray& out, int row, const QStringList& cells, quint16 xf,
                    StringPool& pool);

// DIMENSIONS data: the used rows [firstRow, endRow) and columns [0, endColumn).
QByteArray dimensions(int firstRow, int endRow, int endColumn);

} // namespace zpx::biff
