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

    QString cell(int row, int col) const;
    QStringList row(int row) const; // its Cols() cells
    // Every row unpacked: a copy as large as the grid, for small grids.
    std::vector<QStringList> rows() const;
    // What the cell holds: a figure with its kind, value and format; otherwise text, or
    // empty for an empty cell.
    Figure figure(int row, int col) const;
    RowKind rowKind(int row) const;

private:
    // Kept small: a report of a year of hundreds of stores has tens of thousands of
    // rows. The amount formats are few and kept once.
    struct StoredFigure {
        double value = 0;
        CellKind kind = CellKind::Empty;
        quint8 format = 0; // index into m_formats
    };
    struct RowMeaning {
        RowKind kind = RowKind::Caption;
        std::vector<StoredFigure> figures; // empty for a row without figures
    };
    quint8 formatIndex(const QString& format);
    // The text of a cell as the row holds it; valid while the row is unchanged.
    QStringView cellView(int row, int col) const;

    int m_cols = 0;
    QChar m_columnSep = QLatin1Char('|');
    QChar m_rowSep = QLatin1Char(';');
    // Each row's cells in one string (see packCells): one allocation per row instead
    // of one per cell and one for the list.
    std::vector<QString> m_rows;
    std::vector<RowMeaning> m_meanings; // one per row
    QStringList m_formats{QString()};
};

} // namespace zpx
