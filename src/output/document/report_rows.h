#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

// The rows of a report's tables as the report means them: each row says what it is
// and each cell what it holds, beside the text every output prints. The page and the
// line grid print the text; a workbook stores the figure with a format that shows it
// the same way; the HTML page marks the totals.
namespace zpx {

enum class CellKind : quint8 {
    Empty,
    Text,
    Integer, // a count or a rank, printed without separators
    Number,  // a quantity: no separators, decimals only when it has them
    Amount,  // money, or a figure printed as money: a "#,##0"-family format
    Rate,    // a share or a growth in per cent, printed with "%"
    Date,    // a business date, "yyyy/MM/dd"
};

struct Cell {
    CellKind kind = CellKind::Empty;
    // Integer, Number and Amount: the figure; Rate: the per cent as printed (23.08 for
    // "23.08%"). Nothing for the other kinds.
    double value = 0;
    QString text;   // as every output prints it
    QString format; // Amount: the "#,##0"-family format the text was written with
    // How many table columns the cell covers on the page (a title over two columns).
    int span = 1;

    static Cell empty() { return {}; }
    static Cell ofText(const QString& text);
    static Cell integer(double value);
    static Cell number(double value);
    static Cell amount(double value, const QString& format = QStringLiteral("#,##0"));
    // The share of `part` in `whole` in per cent, "0%" when the whole is 0.
    static Cell share(double part, double whole);
    // The change from `before` to `now` in per cent, "—" (text) when there was nothing.
    static Cell growth(double now, double before);
    static Cell date(const QString& text);
    // A figure as the database stored it (a menu price): printed as stored, a Number
    // when it is one, else text ("NA").
    static Cell stored(const QString& text);
};

// Whether a cell of this kind holds a figure.
constexpr bool isFigure(CellKind kind) {
    return kind == CellKind::Integer || kind == CellKind::Number || kind == CellKind::Amount ||
           kind == CellKind::Rate;
}

enum class RowKind : quint8 {
    Title,    // the column titles of a table
    Body,     // a ranked item, a store, a category's line
    Subtotal, // closes a group inside the table (a category)
    Total,    // closes the table
    Caption,  // a line of text on its own: a heading, the period, a note
};

struct TableRow {
    RowKind kind = RowKind::Body;
    std::vector<Cell> cells;

    TableRow& add(Cell cell) {
        cells.push_back(std::move(cell));
        return *this;
    }
    // The cells' texts, a spanned cell followed by the empty cells it covers: the row
    // as the line grid holds it.
    QStringList gridCells() const;
    // The cells as the page prints them: each spanned cell once.
    QStringList pageCells() const;
    // The row as a table line of the page: cells protected from the separators, each
    // spanned cell once, and the row separator at the end.
    QString tableLine(QChar columnSep = QLatin1Char('|'), QChar rowSep = QLatin1Char(';')) const;
    bool hasSpans() const;
    bool closesGroup() const { return kind == RowKind::Subtotal || kind == RowKind::Total; }
};

// A row of text cells, of the given kind.
TableRow textRow(const QStringList& texts, RowKind kind = RowKind::Body);
// The title row of a table line as the reports spell their titles ("品名|數量|金額;").
TableRow titleRow(const QString& line, QChar columnSep, QChar rowSep = QLatin1Char(';'));

} // namespace zpx
