#pragma once

#include "output/document/report_rows.h"

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

namespace zpx {

// The line grid `fgList`: an in-memory table that receives the report's lines and is
// the source of the exports. Every row holds exactly Cols() cells. Rows added from a
// table row keep what each cell holds (its kind and figure) beside its text, so a
// workbook can store figures as numbers without reading them back from the text.
class LineGrid {
public:
    // What a cell holds beyond its text.
    struct Figure {
        CellKind kind = CellKind::Empty;
        double value = 0;
        QString format; // of an Amount
    };

    int Cols() const { return m_cols; }
    int Rows() const { return static_cast<int>(m_rows.size()); }
    // Sets the column count; existing rows are cut or padded to it.
    void setCols(int cols);
    void clear();

    void setSeparators(QChar column, QChar row);
    QChar columnSeparator() const { return m_columnSep; }
    QChar rowSeparator() const { return m_rowSep; }

    // Adds one row split at the column separator; cells beyond the column count are
    // dropped, missing cells are empty. Protected cells come back as they were.
    void addItem(const QString& line);
    // Adds one row of cells as they are (a cell may hold the separators); padded or
    // cut to the column count. Its cells are text.
    void addCells(QStringList cells);
    // Adds a table row: its cells' texts (a spanned cell followed by the empty cells it
    // covers) and what they hold.
    void addRow(const TableRow& row);

    const QString& cell(int row, int col) const;
    const std::vector<QStringList>& rows() const { return m_rows; }
    // What the cell holds: text for a row added as text.
    Figure figure(int row, int col) const;
    RowKind rowKind(int row) const;

private:
    struct RowMeaning {
        RowKind kind = RowKind::Caption;
        std::vector<Figure> figures; // empty for a row of text
    };

    int m_cols = 0;
    QChar m_columnSep = QLatin1Char('|');
    QChar m_rowSep = QLatin1Char(';');
    std::vector<QStringList> m_rows;
    std::vector<RowMeaning> m_meanings; // one per row
};

} // namespace zpx
