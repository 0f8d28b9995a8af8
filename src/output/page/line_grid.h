#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

namespace zpx {

// The line grid `fgList`: an in-memory table that receives the report's lines and is
// the source of the exports. Every row holds exactly Cols() cells.
class LineGrid {
public:
    int Cols() const { return m_cols; }
    int Rows() const { return static_cast<int>(m_rows.size()); }
    // Sets the column count; existing rows are cut or padded to it.
    void setCols(int cols);
    void clear() { m_rows.clear(); }

    void setSeparators(QChar column, QChar row);
    QChar columnSeparator() const { return m_columnSep; }
    QChar rowSeparator() const { return m_rowSep; }

    // Adds one row split at the column separator; cells beyond the column count are
    // dropped, missing cells are empty. Protected cells come back as they were.
    void addItem(const QString& line);
    // Adds one row of cells as they are (a cell may hold the separators); padded or
    // cut to the column count.
    void addCells(QStringList cells);

    const QString& cell(int row, int col) const;
    const std::vector<QStringList>& rows() const { return m_rows; }

private:
    int m_cols = 0;
    QChar m_columnSep = QLatin1Char('|');
    QChar m_rowSep = QLatin1Char(';');
    std::vector<QStringList> m_rows;
};

} // namespace zpx
