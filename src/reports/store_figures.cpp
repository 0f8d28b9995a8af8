/*
 * Gathers what the store summaries need: the chosen categories' menu from the host, each store's
 * own sales from its database, and the head office's shipped order lines per store. storeSales
 * reads grouped check lines first, then drops every check named by checksWithAPickUp, so the
 * pick-up question is one statement per store. storeSalesReads wraps storeSales in a
 * StoresSideBySide reader, and readStoreSales takes one store's result from it, turning an
 * unreachable store or a database error into a reason and nullopt. orderFigures builds one grouped
 * statement, placing the store condition where the caller asks.
 */
#include "store_figures.h"

#include "base/sql_literals.h"
#include "base/ui_hooks.h"
#include "data/db_error.h"
#include "data/recordset.h"
#include "reports/kit/report_host.h"
#include "reports/kit/report_statements.h"

namespace zpx {

namespace {

// Walks the recordset to its end and expects the columns itemname, sumqty and sumamt, as the
// grouped statement of orderFigures names them.
std::vector<ItemFigures> figuresOf(Recordset rs) {
    std::vector<ItemFigures> rows;
    for (; !rs.atEnd(); rs.moveNext())
        rows.push_back({rs.text(QStringLiteral("itemname")), rs.number(QStringLiteral("sumqty")),
                        rs.number(QStringLiteral("sumamt"))});
    return rows;
}

} // namespace

// True as soon as the statement returns any row, since only whether the recordset starts at its
// end is checked.
bool checkHoldsAPickUp(StoreDatabase& store, const QString& check) {
    return !store
                .query(QStringLiteral("select * from orderi ") +
                       QStringLiteral(" where refcheckno =  ") + QuotStr(check) +
                       QStringLiteral("   and ( itemname = '訂單提貨' or itemname = "
                                      "'訂金提貨' ) "))
                .atEnd();
}

QSet<QString> checksWithAPickUp(StoreDatabase& store) {
    QSet<QString> checks;
    for (Recordset rs =
             store.query(QStringLiteral("select distinct refcheckno from orderi ") +
                         QStringLiteral(" where itemname = '訂單提貨' or itemname = '訂金提貨' "));
         !rs.atEnd(); rs.moveNext()) {
        // A pick-up line without a check number answers no check's "= ''".
        if (!rs.isNull(QStringLiteral("refcheckno")))
            checks.insert(rs.text(QStringLiteral("refcheckno")));
    }
    return checks;
}

std::vector<MenuCategory> menuOfCategories(ReportHost& host, const QString& categoryList) {
    struct Category {
        QString number;
        QString name;
    };
    std::vector<Category> categories;
    // All categories are read in full before any item statement is sent, one statement per
    // category after that.
    for (Recordset rs = host.query(QStringLiteral("Select typeno ,typename from menutype ") +
                                   QStringLiteral(" where typeno < 900 ") +
                                   categoryInList(u"typeno", categoryList) +
                                   QStringLiteral(" order by typeno "));
         !rs.atEnd(); rs.moveNext())
        categories.push_back(
            {rs.text(QStringLiteral("typeno")), rs.text(QStringLiteral("typename"))});
    std::vector<MenuCategory> menu;
    for (const Category& c : categories) {
        QStringList items;
        for (Recordset rs = host.query(QStringLiteral("Select itemname From menuitem ") +
                                       QStringLiteral(" where typeno = ") + c.number +
                                       QStringLiteral(" order by itemno "));
             !rs.atEnd(); rs.moveNext())
            items << rs.text(QStringLiteral("itemname"));
        // A category with no menu items gets no entry, so the menu is empty when none of the
        // chosen categories has items.
        if (!items.isEmpty())
            menu.push_back({c.name, items});
    }
    return menu;
}

std::vector<ItemFigures> storeSales(StoreDatabase& store, const QString& storeID,
                                    const QString& begin, const QString& end) {
    struct CheckItem {
        QString check;
        ItemFigures figures;
    };
    std::vector<CheckItem> lines;
    // Grouping by check and item gives one row per pair, and a pair whose quantities cancel (a
    // sale of 2 and a return of 2 on one check) is left out by the having clause.
    for (Recordset rs = store.query(
             QStringLiteral("select refcheckno , itemname , sum(qty) as sumqty , sum(Amt) as "
                            "sumamt from orderi ") +
             QStringLiteral(" where opdate >= ") + QuotDate(begin) +
             QStringLiteral("   and opdate <= ") + QuotDate(end) +
             QStringLiteral("   and storeid = ") + QuotStr(storeID) +
             QStringLiteral(" group by refcheckno , itemname ") +
             QStringLiteral(" having sum(qty) <> 0 "));
         !rs.atEnd(); rs.moveNext())
        lines.push_back({rs.text(QStringLiteral("refcheckno")),
                         {rs.text(QStringLiteral("itemname")), rs.number(QStringLiteral("sumqty")),
                          rs.number(QStringLiteral("sumamt"))}});
    // Asked once for the store: a month of a busy store has hundreds of thousands of
    // check lines, and a statement each made the summary wait on the database.
    const QSet<QString> pickUps = checksWithAPickUp(store);
    // With lines (C1, A), (C1, B), (C2, A) and pick-up checks {C1}, only (C2, A) is kept, in the
    // order the statement returned it.
    std::vector<ItemFigures> sales;
    for (const CheckItem& line : lines) {
        if (!pickUps.contains(line.check))
            sales.push_back(line.figures);
    }
    store.yield();
    return sales;
}

StoreSalesReads storeSalesReads(ReportHost& host, const QStringList& storeIDs, const QString& begin,
                                const QString& end) {
    // begin and end are captured by value, so the reader keeps its own copies for whenever it runs
    // each store.
    return StoreSalesReads(host, storeIDs,
                           [begin, end](StoreDatabase& store, const QString& storeID) {
                               return storeSales(store, storeID, begin, end);
                           });
}

std::optional<std::vector<ItemFigures>> readStoreSales(StoreSalesReads& reads, qsizetype index,
                                                       QString& reason) {
    // Only StoreUnreachable and DbError become a reason; any other exception leaves this function,
    // and on success `reason` is left untouched.
    try {
        return reads.take(index);
    } catch (const StoreUnreachable& unreachable) {
        reason = unreachable.reason;
    } catch (const DbError& failure) { // a database's answer; anything else stays a failure
        reason = failure.description();
    }
    return std::nullopt;
}

std::vector<ItemFigures> orderFigures(ReportHost& host, const QString& storeID,
                                      const QString& begin, const QString& end,
                                      StoreConditionPlace place) {
    const QString store = QStringLiteral("   and storeid = ") + QuotStr(storeID);
    // substring(orderno, 7, 1) is the seventh character, counting from 1.
    const QString orderNumber = QStringLiteral("   and substring(orderno, 7, 1) <> 'S' ");
    // With BeforeOrderNumber the text reads "… shipdate <= end and storeid = 'S01' and
    // substring(…) <> 'S'"; AfterOrderNumber swaps the two conditions, which leaves the rows the
    // same.
    const bool storeFirst = place == StoreConditionPlace::BeforeOrderNumber;
    return figuresOf(host.query(
        QStringLiteral("select itemname , sum(qty) as sumqty , sum(Amt) as sumamt from PO_I ") +
        QStringLiteral(" where shipdate >= ") + QuotDate(begin) +
        QStringLiteral("   and shipdate <= ") + QuotDate(end) +
        (storeFirst ? store + orderNumber : orderNumber + store) +
        QStringLiteral(" group by itemname ") + QStringLiteral(" having sum(qty) <> 0 ")));
}

} // namespace zpx
