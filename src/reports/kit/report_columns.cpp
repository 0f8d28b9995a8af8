#include "reports/kit/report_columns.h"

#include "base/numbers.h"
#include "output/page/table_format.h"

namespace zpx {

ColumnList& ColumnList::add(const QString& title, const QString& format, bool when) {
    if (when)
        m_columns.push_back({title, format});
    return *this;
}

ColumnList& ColumnList::addQtyAmt(bool byQty, const Column& qty, const Column& amt) {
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
    return cells.join(u'|') + u';';
}

RowCells& RowCells::text(const QString& text) {
    m_cells << protectedCell(text);
    return *this;
}

RowCells& RowCells::number(double value) {
    return text(plainNumber(value));
}

RowCells& RowCells::amount(double value) {
    return text(formatAmount(value));
}

RowCells& RowCells::share(double part, double whole) {
    return text(shareText(part, whole));
}

RowCells& RowCells::qtyAmt(bool byQty, double qty, double amt) {
    return byQty ? number(qty).amount(amt) : amount(amt).number(qty);
}

QString RowCells::line() const {
    return m_cells.join(u'|') + u';';
}

} // namespace zpx
