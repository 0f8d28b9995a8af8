/*
 * Prints the two-column sales statistics. mainStatement sums ORDERsum quantities and amounts per
 * category, menu item, price type and price caption over the chosen dates and stores. soldItems
 * reads that whole result before anything is printed. printCategories then prints it category by
 * category, querying each category's name once and each row's menu price once. printStatistics
 * sets up the two-column page and its export lines around that, then closes with the grand total
 * on the page and as an export line. twoColumnStatistics runs the parameter check first through
 * runReport, and a refused check stops the report before any statement.
 */
#include "two_column_statistics.h"

#include "base/globals.h"
#include "base/numbers.h"
#include "base/sql_literals.h"
#include "base/ui_hooks.h"
#include "data/recordset.h"
#include "output/page/page_surface.h"
#include "output/page/table_format.h"
#include "output/report_preview.h"
#include "params/check_form.h"
#include "params/report_request.h"
#include "reports/kit/report_document.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"
#include "reports/kit/report_statements.h"

#include <optional>
#include <vector>

namespace zpx {

namespace {

const QString kFormat = QStringLiteral("2500#>550#>570#>900;");
const QString kColumnTitles = QStringLiteral("品項名稱#原價#數量#銷售額;");

QString amountText(double value) {
    return formatNumber(value, gAmtFmt);
}

// One row of the main statement.
struct SoldItem {
    QString typeNo;
    QString name;
    QString priceType;
    QString priceCaption;
    double qty = 0;
    double amt = 0;
};

// Rows with KPType or ItemType 'NI', and rows with a negative price, are left out. Grouping and
// ordering by mi.ItemNo puts the items of a category in menu order, and the Min(ItemNo) subquery
// gives each TypeNo and ItemName pair a single number.
QString mainStatement(const ReportRun& run) {
    QString sql = QStringLiteral("Select i.TypeNo, mi.ItemNo, i.ItemName, i.PriceType, i.PriceCap, "
                                 "Sum(Qty) as SumQty, Sum(Amt) as SumAmt") +
                  // Each menu item once: a row listed twice must not double its sales.
                  QStringLiteral(" From ORDERsum i Left Join (Select TypeNo, ItemName, "
                                 "Min(ItemNo) as ItemNo From MenuItem Group By TypeNo, ItemName) "
                                 "mi ") +
                  QStringLiteral("   ON (i.TypeNo = mi.TypeNo and i.ItemName = mi.ItemName ) ") +
                  QStringLiteral(" where i.OpDate >= ") + QuotDate(run.params.pvDateB) +
                  QStringLiteral("   AND i.OpDate <= ") + QuotDate(run.params.pvDateE) +
                  QStringLiteral("   AND ( i.KPType is NULL or i.KPType <> 'NI' )") +
                  QStringLiteral("   AND i.ItemType <> 'NI' ") +
                  QStringLiteral("   and i.storeid in (") + run.params.pvStoreList + u')' +
                  QStringLiteral("   AND i.Price >= 0 ");
    // An empty category list adds no condition, so every category is counted.
    const QString categories = categoryConditionList(run.screen);
    if (!categories.isEmpty())
        sql += categoryInList(u"i.typeno", categories);
    return sql +
           QStringLiteral(" GROUP By i.TypeNo, mi.ItemNo, i.ItemName, i.PriceType, i.PriceCap") +
           QStringLiteral(" Order BY i.TypeNo, mi.ItemNo, i.ItemName, i.PriceType, i.PriceCap");
}

// Read to the end first: the per-row look-ups run on the same connection.
std::vector<SoldItem> soldItems(const ReportRun& run) {
    std::vector<SoldItem> items;
    for (Recordset rs = run.host.query(mainStatement(run)); !rs.atEnd(); rs.moveNext())
        items.push_back({rs.text(QStringLiteral("TypeNo")), rs.text(QStringLiteral("ItemName")),
                         rs.text(QStringLiteral("PriceType")), rs.text(QStringLiteral("PriceCap")),
                         rs.number(QStringLiteral("SumQty")), rs.number(QStringLiteral("SumAmt"))});
    return items;
}

// The type number passes through Val and plainNumber, so it enters the statement as a number
// rather than as quoted text. A type missing from MENUTYPE prints as (取消).
QString categoryName(ReportHost& host, const QString& typeNo) {
    const Recordset rs = host.query(QStringLiteral("Select * FROM MENUTYPE") +
                                    QStringLiteral(" WHERE TypeNo = ") + plainNumber(Val(typeNo)));
    return rs.atEnd() ? QStringLiteral("(取消)") : rs.text(QStringLiteral("TypeName"));
}

// The menu price of the item's price type as stored; "NA" when the menu does not
// list the item under its category or the price is the 0.01 placeholder.
QString menuPrice(ReportHost& host, const SoldItem& item) {
    const Recordset rs =
        host.query(QStringLiteral("Select * From MENUITEM WHERE ItemName = ") + QuotStr(item.name) +
                   QStringLiteral(" AND TypeNo  = ") + plainNumber(Val(item.typeNo)));
    if (rs.atEnd())
        return QStringLiteral("NA");
    // Price type 2 reads Price2 and 3 reads Price3; any other value, the empty one included, reads
    // Price1.
    const QString column = item.priceType == u"2"   ? QStringLiteral("Price2")
                           : item.priceType == u"3" ? QStringLiteral("Price3")
                                                    : QStringLiteral("Price1");
    const QString price = rs.text(column);
    return price == u"0.01" ? QStringLiteral("NA") : price;
}

// The running subtotal of the category being printed. Before the first row there is
// none: its name and quantity are empty and the amount reads 0.
struct Subtotal {
    QString name;
    std::optional<double> qty;
    double amt = 0;

    // The quantity cell is empty only for the subtotal that exists before the first row; the
    // amount cell is always printed.
    TableRow row() const {
        TableRow row =
            textRow({QStringLiteral("類別: ") + name, QStringLiteral("合計")}, RowKind::Subtotal);
        row.add(qty ? Cell::number(*qty) : Cell::empty()).add(Cell::amount(amt, gAmtFmt));
        return row;
    }
};

// grandTotal is only added to, so the caller must start it at 0.
void printCategories(ReportDocument& doc, ReportHost& host, const std::vector<SoldItem>& items,
                     double& grandTotal) {
    Subtotal subtotal;
    std::optional<QString> currentType;
    for (const SoldItem& item : items) {
        // currentType starts empty, so the first item always opens a category without printing a
        // subtotal. After that, a change of TypeNo closes the previous category with its subtotal
        // row and a blank page line. Because the rows come sorted by TypeNo, each category is
        // printed once.
        if (item.typeNo != currentType) {
            if (currentType) {
                doc.row(kFormat, QString(), subtotal.row(), false);
                doc.pageLine(QString());
            }
            // A fresh subtotal starts with quantity 0 rather than none, so the dereference below
            // always has a value.
            subtotal = {categoryName(host, item.typeNo), 0.0, 0};
            doc.section(subtotal.name);
            doc.row(kFormat, QString(), titleRow(kColumnTitles, u'#'), false);
            currentType = item.typeNo;
        }
        grandTotal += item.amt;
        *subtotal.qty += item.qty;
        subtotal.amt += item.amt;
        // An item named X with the caption Y prints as X-Y; without a caption it prints the name
        // alone.
        const QString name =
            item.priceCaption.isEmpty() ? item.name : item.name + u'-' + item.priceCaption;
        TableRow row = textRow({name});
        row.add(Cell::stored(menuPrice(host, item)))
            .add(Cell::number(item.qty))
            .add(Cell::amount(item.amt, gAmtFmt));
        doc.row(kFormat, kColumnTitles, row, true);
    }
    // The last category's subtotal is printed after the loop. With no rows at all this is one
    // subtotal row with an empty name and quantity and an amount of 0.
    doc.row(kFormat, QString(), subtotal.row(), false);
    doc.pageLine(QString());
}

void printStatistics(const ReportRun& run) {
    run.host.yield();
    ReportDocument doc(run.host, 10);
    doc.preview().fvHeader = QStringLiteral("2欄式銷售統計表");
    doc.startInTwoColumns(500,
                          QStringLiteral("店名: ") + shownWithoutQuotes(run.params.pvStoreList),
                          periodLine(run.params.pvDateB, run.params.pvDateE));
    // The grid's titles are the exports' own; the page prints titles above each category.
    doc.preview().AddFGLine(QStringLiteral("品  項#原價#數量#金額;"));
    doc.line(QStringLiteral(" (本表不含預收/抵扣及支出項)"));

    // Sums the amount of every printed row; the same figure goes onto the page and into the
    // exports' closing line.
    double grandTotal = 0;
    printCategories(doc, run.host, soldItems(run), grandTotal);
    doc.pageLine(QStringLiteral(" [銷售金額合計:") + amountText(grandTotal) + QStringLiteral("] "));
    doc.pageLine(QStringLiteral(" -(不含預收/抵扣及支出項)- "));
    // The exports close with the total on one line of their own wording.
    doc.preview().AddFGLine(QStringLiteral(" [銷售金額合計:") + amountText(grandTotal) +
                            QStringLiteral("] -(預收/抵扣及支出項)"));
    doc.surface().Columns = 1;
    doc.show(1);
}

} // namespace

// The batch tests show that a begin date after the end is refused by parametersChecked, so
// printStatistics never runs for it.
void twoColumnStatistics(const ReportRequest& screen, ReportHost& host) {
    runReport(screen, host,
              {.logName = QString::fromLatin1(kTwoColumnStatisticsLogName),
               .steps = {parametersChecked},
               .busy = true},
              printStatistics);
}

} // namespace zpx
