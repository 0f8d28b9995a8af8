/*
 * Builds a ranking table's columns and the cells of its rows. ColumnList keeps each title with its
 * format in one vector, so titles(), formats() and titleRow() all read the columns in the same
 * order, while RowCells appends cells in call order.
 */
#include "reports/kit/report_columns.h"

namespace zpx {

ColumnList& ColumnList::add(const QString& title, const QString& format, bool when) {
    if (when)
        m_columns.push_back({title, format});
    return *this;
}

ColumnList& ColumnList::addQtyAmt(bool byQty, const Column& qty, const Column& amt) {
    // With byQty the quantity column leads. qtyAmt must be given the same byQty, or its cells land
    // under the wrong titles.
    m_columns.push_back(byQty ? qty : amt);
    m_columns.push_back(byQty ? amt : qty);
    return *this;
}

double ColumnList::width() const {
    double sum = 0;
    for (const Column& column : m_columns)
        sum += column.format.mid(1).toDouble();
    return sum;
}

QString ColumnList::titles() const {
    return joined(&Column::title);
}

QString ColumnList::formats() const {
    return joined(&Column::format);
}

QString ColumnList::joined(QString Column::*member) const {
    QStringList cells;
    for (const Column& column : m_columns)
        cells << column.*member;
    // The joined list also ends in ";", so "排行" and "品項" give "排行|品項;".
    return cells.join(u'|') + u';';
}

TableRow ColumnList::titleRow() const {
    TableRow row{RowKind::Title, {}};
    for (const Column& column : m_columns)
        row.add(Cell::ofText(column.title));
    return row;
}

RowCells& RowCells::text(const QString& text) {
    m_cells.push_back(Cell::ofText(text));
    return *this;
}

RowCells& RowCells::integer(double value) {
    m_cells.push_back(Cell::integer(value));
    return *this;
}

RowCells& RowCells::number(double value) {
    m_cells.push_back(Cell::number(value));
    return *this;
}

RowCells& RowCells::amount(double value) {
    m_cells.push_back(Cell::amount(value));
    return *this;
}

RowCells& RowCells::share(double part, double whole) {
    m_cells.push_back(Cell::share(part, whole));
    return *this;
}

RowCells& RowCells::growth(double now, double before) {
    m_cells.push_back(Cell::growth(now, before));
    return *this;
}

RowCells& RowCells::stored(const QString& text) {
    m_cells.push_back(Cell::stored(text));
    return *this;
}

RowCells& RowCells::qtyAmt(bool byQty, double qty, double amt) {
    return byQty ? number(qty).amount(amt) : amount(amt).number(qty);
}

} // namespace zpx
