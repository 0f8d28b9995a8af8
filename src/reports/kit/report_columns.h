#pragma once

#include "output/document/report_rows.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace zpx {

// The columns of a ranking table: the title line and the format line come from one
// list, so they cannot disagree.
//
//   ColumnList columns;
//   columns.add("排行", ">600").add("品項", "<2000").addQtyAmt(byQty, qty, amt)
//          .add("營收比", ">800", withShare);
//   columns.titles();  // "排行|品項|數量|金額|營收比;"
class ColumnList {
public:
    struct Column {
        QString title;
        QString format; // alignment mark and width in twips
    };

    // Adds the column when `when` holds.
    ColumnList& add(const QString& title, const QString& format, bool when = true);
    // Quantity and amount in rank-basis order: the ranking figure comes first.
    ColumnList& addQtyAmt(bool byQty, const Column& qty, const Column& amt);

    QString titles() const; // "a|b|…;"
    TableRow titleRow() const;
    QString formats() const; // ">600|<2000|…;"
    int size() const { return static_cast<int>(m_columns.size()); }
    double width() const; // twips, the sum of the formats' widths

private:
    QString joined(QString Column::*member) const;
    std::vector<Column> m_columns;
};

// The cells of one table row, written as the ranking reports write them.
class RowCells {
public:
    RowCells& text(const QString& text);
    RowCells& integer(double value); // a rank
    RowCells& number(double value);  // plain number: no separators, decimals only when present
    RowCells& amount(double value);  // "#,##0"
    // Share in per cent with two decimals at most and "%"; "0%" when the whole is 0.
    RowCells& share(double part, double whole);
    // The change from `before` to `now` in per cent, "—" when there was nothing.
    RowCells& growth(double now, double before);
    // A figure as the database stored it (a price), printed as stored.
    RowCells& stored(const QString& text);
    // Quantity and amount in rank-basis order, as the columns of addQtyAmt.
    RowCells& qtyAmt(bool byQty, double qty, double amt);

    TableRow row(RowKind kind = RowKind::Body) const { return {kind, m_cells}; }

private:
    std::vector<Cell> m_cells;
};

} // namespace zpx
