/*
 * Builds, for each ranking report, the table lines that one statement per group gives, so the
 * one-pass reports can be compared with them line by line. Each reference uses its own
 * `RecordingHost` and checks the request with `checkedRun`. It queries ordersum once per kitchen
 * type or category and ranks the rows with `rankAndCut`. `ReferenceTables` then adds the share and
 * scrap columns and a totals row in the report's grid format. Keys that the database takes as
 * equal are printed under their smallest spelling in byte order, and ties are broken by key and
 * then by the other figure, so each reference is fully determined. `rankingsWithReferences` pairs
 * each report with its reference and its count of heading lines.
 */
#include "per_group_reference.h"

#include "base/globals.h"
#include "base/numbers.h"
#include "base/sql_literals.h"
#include "data/recordset.h"
#include "params/check_form.h"
#include "recording_host.h"
#include "reports/category_by_store_ranking.h"
#include "reports/category_ranking.h"
#include "reports/kit/report_columns.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_statements.h"
#include "reports/kitchen_type_ranking.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace zpx::test {

namespace {

// --- what the database leaves open ---------------------------------------------------

// The smallest spelling, in byte order, of `key` among the rows of `from` (a table with
// its conditions, "ordersum  Where …") that the database takes as equal to it.
QString smallestSpelling(ReportHost& host, const QString& column, const QString& from,
                         const QString& key) {
    // Empty means no row matched; an optional lets an empty spelling still win as the smallest.
    std::optional<QByteArray> smallest;
    // `from` must already end in a Where clause, because the key test is appended with " And ".
    for (Recordset rs =
             host.query(QStringLiteral("Select ") + column + QStringLiteral(" From ") + from +
                        QStringLiteral(" And ") + column + QStringLiteral(" = ") + QuotStr(key));
         !rs.atEnd(); rs.moveNext()) {
        // Compared as UTF-8 bytes, the same order `rankAndCut` uses for keys.
        const QByteArray spelling = rs.text(column).toUtf8();
        if (!smallest || spelling < *smallest)
            smallest = spelling;
    }
    // With no matching row the key comes back as given.
    return smallest ? QString::fromUtf8(*smallest) : key;
}

// One row of a ranking statement; `unset` for a key that is NULL.
struct Row {
    QString key;
    double qty = 0;
    double amt = 0;
    // The text of a NULL key is kept as read; only this flag tells it apart from an empty key.
    bool unset = false;
};

// Every row of a ranking statement, each key under its smallest spelling.
std::vector<Row> allRows(ReportHost& host, const QString& keyColumn, const QString& from,
                         const QString& groupAndOrder) {
    std::vector<Row> rows;
    // Rows arrive in the statement's order; `rankAndCut` decides the final order.
    for (Recordset rs = host.query(QStringLiteral("Select ") + keyColumn +
                                   QStringLiteral(" , sum(Qty) as TQty , sum(Amt) as TAmt From ") +
                                   from + groupAndOrder);
         !rs.atEnd(); rs.moveNext())
        rows.push_back({rs.text(keyColumn), rs.number(QStringLiteral("TQty")),
                        rs.number(QStringLiteral("TAmt")), rs.isNull(keyColumn)});
    // NULL keys are not looked up, because "= ''" would find the empty-key rows and not the NULL
    // ones.
    for (Row& row : rows)
        if (!row.unset)
            row.key = smallestSpelling(host, keyColumn, from, row.key);
    return rows;
}

// Ranked figure descending; equal figures (to a millionth) by key in byte order, then
// (a NULL and an empty key print alike) by the other figure, larger first; cut at the
// rank count, which a fractional count rounds up.
std::vector<RankedRow> rankAndCut(std::vector<Row> rows, bool byQty, double rankCount) {
    const auto figure = [](const Row& row, bool qty) {
        // Figures are compared as whole millionths, so 2.0000004 and 2.0 both become 2000000 and
        // count as a tie.
        return std::llround((qty ? row.qty : row.amt) * 1e6);
    };
    // A stable sort keeps rows that tie on all three tests in statement order.
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        if (figure(a, byQty) != figure(b, byQty))
            return figure(a, byQty) > figure(b, byQty);
        if (a.key.toUtf8() != b.key.toUtf8())
            return a.key.toUtf8() < b.key.toUtf8();
        // A NULL key and an empty key both read as "", so the other figure decides between them.
        return figure(a, !byQty) > figure(b, !byQty);
    });
    std::vector<RankedRow> listed;
    for (const Row& row : rows) {
        // A fractional count rounds up: with 2.5, rows are taken while the list holds 0, 1 or 2,
        // giving three rows.
        if (static_cast<double>(listed.size()) >= rankCount)
            break;
        listed.push_back({row.key, row.qty, row.amt});
    }
    return listed;
}

// --- the tables as the reports print them --------------------------------------------

// The ranked tables of a reference: a caption, the titles, the ranked rows and a
// totals row, each row with its share of the group's amount and, when asked, of the
// turnover.
class ReferenceTables {
public:
    // `scrapQuantity`: the scrapped quantity is a column of its own before its rate.
    ReferenceTables(const ReportRequest& r, double turnover, bool scrapQuantity)
        : m_request(r)
        , m_turnover(turnover)
        , m_scrapQuantity(scrapQuantity) {}

    // `cells` gives a row's cells before the shares: for a ranked row (rank >= 1) and
    // for the totals row (rank 0, key "合計"); `scrapOf` a ranked row's production
    // figures. A group with no rows prints its totals row alone when
    // `totalsWhenEmpty`, else nothing.
    template <typename Cells, typename ScrapOf>
    void add(const QStringList& heading, const std::vector<RankedRow>& rows, double groupTotal,
             bool totalsWhenEmpty, Cells cells, ScrapOf scrapOf) {
        // Such a group adds nothing, not even to the closing totals.
        if (rows.empty() && !totalsWhenEmpty)
            return;
        double qty = 0;
        double amt = 0;
        ProductionFigures listed;
        // The caption and titles appear only above ranked rows, so with `totalsWhenEmpty` an empty
        // group prints just a zero totals row.
        if (!rows.empty()) {
            m_lines << heading;
            int rank = 0;
            for (const RankedRow& row : rows) {
                // Production figures are read only when the scrap columns are asked for; otherwise
                // they stay zero.
                const ProductionFigures made =
                    m_request.chkPrintODRate ? scrapOf(row) : ProductionFigures{};
                // Rank is pre-incremented, so ranks start at 1 and 0 stays reserved for the totals
                // row.
                m_lines << withShares(cells(++rank, row), row.amt, groupTotal, made);
                qty += row.qty;
                amt += row.amt;
                // The totals row's scrap rate is made from the listed rows only.
                listed.produced += made.produced;
                listed.scrapped += made.scrapped;
            }
        }
        // The totals sum only the rows kept after the cut, yet share against the whole group's
        // amount: rows totalling 80 of a group of 100 give the totals row an 80% share.
        m_lines << withShares(cells(0, RankedRow{QStringLiteral("合計"), qty, amt}), amt,
                              groupTotal, listed);
        // These running sums feed `closingLines` across every group added.
        m_qty += qty;
        m_amt += amt;
    }
    QStringList lines() const { return m_lines; }
    QStringList closingLines() const {
        return {QStringLiteral("總數量：") + plainNumber(m_qty),
                QStringLiteral("總金額：") + formatAmount(m_amt)};
    }

private:
    // Appends the shares in a fixed order (group share, turnover share, scrap quantity, scrap
    // rate), which must match `shareTitles`.
    QString withShares(RowCells cells, double amt, double groupTotal,
                       const ProductionFigures& made) const {
        cells.share(amt, groupTotal);
        if (m_request.chkSalesAmtRate)
            cells.share(amt, m_turnover);
        if (m_request.chkPrintODRate && m_scrapQuantity)
            cells.number(made.scrapped);
        if (m_request.chkPrintODRate)
            cells.share(made.scrapped, made.produced);
        return cells.row().tableLine().chopped(1); // the grid keeps no row separator
    }

    // A reference: the request must outlive the tables.
    const ReportRequest& m_request;
    double m_turnover = 0;
    bool m_scrapQuantity = false;
    QStringList m_lines;
    double m_qty = 0;
    double m_amt = 0;
};

// The leading cells of a ranked row (rank, key) or of a totals row (empty, 合計).
RowCells leadingCells(int rank, const RankedRow& row) {
    // A totals row has an empty rank cell and 合計 as its key.
    return rank > 0 ? RowCells().number(rank).text(row.key)
                    : RowCells().text(QString()).text(row.key);
}

QString figureTitles(const ReportRequest& r, const char* qtyTitle) {
    const QString qty = QString::fromUtf8(qtyTitle);
    // The ranked figure comes first: quantity then amount when ranking by quantity, else the
    // reverse.
    return r.optRankQty ? qty + QStringLiteral("|金額") : QStringLiteral("金額|") + qty;
}

QString shareTitles(const ReportRequest& r, bool scrapQuantity) {
    // The titles follow the column order that `withShares` writes.
    return QStringLiteral("類別比") + (r.chkSalesAmtRate ? QStringLiteral("|營收比") : QString()) +
           (r.chkPrintODRate && scrapQuantity ? QStringLiteral("|報廢量") : QString()) +
           (r.chkPrintODRate ? QStringLiteral("|報廢率") : QString());
}

QString groupBy(const char* key) {
    // The trailing blank separates the key from the rank order that callers append.
    return QStringLiteral(" Group by ") + QString::fromLatin1(key) + u' ';
}

// The quoted values of a statement's one column, joined with ",".
QString quotedList(ReportHost& host, const QString& sql, const char* column) {
    QStringList values;
    for (Recordset rs = host.query(sql); !rs.atEnd(); rs.moveNext())
        values << QuotStr(rs.text(QString::fromLatin1(column)));
    return values.join(u',');
}

// Price1 of the item's first menu row in the category, in menu order, its name taken
// without outer blanks as the menu list takes it; "" when it has none.
QString unitPrice(ReportHost& host, const QString& item, const QString& number) {
    // On SQLite the name test is made case-blind with `collate nocase`; other kinds keep the
    // column's own comparison.
    const QString caseBlind = gDBType == u"SQLITE" ? QStringLiteral(" collate nocase") : QString();
    const Recordset rs = host.query(
        QStringLiteral("Select * From MenuItem  Where ltrim(rtrim(ItemName))") + caseBlind +
        QStringLiteral(" = ") + QuotStr(item) + QStringLiteral("   and TypeNo = ") + number +
        QStringLiteral(" Order by ItemNo"));
    // Only the first row in ItemNo order counts, so an item listed twice in the category takes its
    // first price.
    return rs.atEnd() ? QString() : rs.text(QStringLiteral("Price1"));
}

// The names, price captions and prices a code was sold under in the category, each
// name under its smallest spelling among the rows of its line. The statement leaves
// open the order of two lines with the same name and price; the report lists them by
// caption, and so does the reference.
struct Variants {
    // The variant lines joined with CRLF, empty when the code had no sales.
    QString cell;
    QString lastName; // the item name of the last line: its scrap is the code's
};

// A NULL value needs "is null", since "= NULL" matches no row.
QString equalsOrNull(const char* column, const QString& literal, bool isNull) {
    const QString name = QString::fromLatin1(column);
    return isNull ? QStringLiteral(" And ") + name + QStringLiteral(" is null")
                  : QStringLiteral(" And ") + name + QStringLiteral(" = ") + literal;
}

Variants variantsOf(ReportHost& host, const ReportRequest& r, const QString& filter,
                    const QString& code, const QString& number) {
    struct Variant {
        QString name;
        QString caption;
        double qty = 0;
        double price = 0;
        bool captionNull = false;
        bool priceNull = false;
    };
    // Carries the same exclusions as the ranking, so variants cover just the counted sales.
    const QString from = QStringLiteral("ordersum ") + filter + QStringLiteral(" And ItemCode = ") +
                         QuotStr(code) + QStringLiteral(" And TypeNo = ") + number +
                         priceAndQtyExclusions(r);
    std::vector<Variant> variants;
    for (Recordset rs = host.query(
             QStringLiteral("Select ItemName , PriceCap , Price , Sum(Qty) as Qty From ") + from +
             QStringLiteral(" Group By Typeno , ItemCode ,ItemName ,PriceCap , Price ") +
             QStringLiteral(" Order By ItemName , price"));
         !rs.atEnd(); rs.moveNext())
        variants.push_back(
            {rs.text(QStringLiteral("ItemName")), rs.text(QStringLiteral("PriceCap")),
             rs.number(QStringLiteral("Qty")), rs.number(QStringLiteral("Price")),
             rs.isNull(QStringLiteral("PriceCap")), rs.isNull(QStringLiteral("Price"))});
    // Each name is looked up only among rows with the same caption and price, with NULLs tested as
    // NULL.
    for (Variant& v : variants)
        v.name =
            smallestSpelling(host, QStringLiteral("ItemName"),
                             from + equalsOrNull("PriceCap", QuotStr(v.caption), v.captionNull) +
                                 equalsOrNull("Price", plainNumber(v.price), v.priceNull),
                             v.name);
    // Within a run of equal name and price the statement's order is open, so the run is sorted by
    // caption as the report sorts it.
    for (auto run = variants.begin(); run != variants.end();) {
        const auto end = std::find_if(run, variants.end(), [&](const Variant& v) {
            return v.name != run->name || v.price != run->price;
        });
        std::sort(run, end,
                  [](const Variant& a, const Variant& b) { return a.caption < b.caption; });
        run = end;
    }
    QStringList lines;
    // Each line reads as the name, then "-" and the caption when there is one, then the quantity
    // and price in parentheses.
    for (const Variant& v : variants)
        lines << v.name + (v.caption.isEmpty() ? QString() : u'-' + v.caption) +
                     QStringLiteral(" (") + plainNumber(v.qty) + u'x' + plainNumber(v.price) + u')';
    // The last variant after the caption sort supplies the name whose scrap is charged to the
    // code.
    return {lines.join(QStringLiteral("\r\n")),
            variants.empty() ? QString() : variants.back().name};
}

// One block of a category ranking (the chain, or one store) as the per-category
// statements give it: each chosen category's menu or codes, its total and ranking,
// per ranked row its unit price or variants, then the closing totals.
QStringList categoryBlockReference(const ReportRequest& r, const CheckedParams& params,
                                   const QString& filter, const QString& productionStores,
                                   const CategoryLayout& layout) {
    RecordingHost host;
    // Category reports always print the scrap quantity as a column of its own.
    ReferenceTables tables(r, turnover(host, filter), true);
    const QString titles =
        layout.byCode ? QStringLiteral("排行|代碼|") + QString::fromUtf8(layout.variantTitle) +
                            u'|' + figureTitles(r, "銷售數") + u'|' + shareTitles(r, true)
                      : QStringLiteral("排行|品項|") + figureTitles(r, "銷售數") +
                            QStringLiteral("|單價|") + shareTitles(r, true);
    for (const CategoryRow& category : chosenCategoryRows(r)) {
        const QString number = plainNumber(Val(category.typeNo));
        QString conditions = priceAndQtyExclusions(r);
        // The item layout ranks only names on the category's menu; a category without a menu is
        // skipped, with no totals row.
        if (!layout.byCode) {
            const QString menu =
                quotedList(host,
                           QStringLiteral("Select ItemName from MenuItem  Where TypeNo = ") +
                               number + QStringLiteral(" Order by ItemNo "),
                           "ItemName");
            if (menu.isEmpty())
                continue;
            conditions += QStringLiteral(" And ItemName in (") + menu + u')';
        } else if (layout.limitToSoldCodes) {
            const QString codes = quotedList(
                host,
                QStringLiteral("Select distinct ItemCode from ordersum  Where TypeNo = ") + number +
                    QStringLiteral(" Order by ItemCode "),
                "ItemCode");
            // A category whose code was never sold is skipped entirely.
            if (codes.isEmpty())
                continue;
            conditions += QStringLiteral(" And ItemCode in (") + codes + u')';
        }
        conditions += QStringLiteral(" And TypeNo = ") + number;
        const QString from = QStringLiteral("ordersum ") + filter + conditions;
        // The total uses the same conditions as the ranking, so shares are of this category's
        // counted amount.
        const double total =
            firstNumber(host, QStringLiteral("Select sum(Amt) as TAmt From ") + from, "TAmt");
        const char* key = layout.byCode ? "ItemCode" : "ItemName";
        const std::vector<RankedRow> rows = rankAndCut(
            allRows(host, QString::fromLatin1(key), from, groupBy(key) + rankOrder(r.optRankQty)),
            r.optRankQty, params.pvRank);
        const QString caption =
            QStringLiteral("類別：") + category.typeName + QStringLiteral(" 編號：") + number;
        // `totalsWhenEmpty` is false here, so a category with no matching sales prints nothing.
        tables.add(
            {caption, titles}, rows, total, false,
            [&](int rank, const RankedRow& row) {
                RowCells cells = leadingCells(rank, row);
                if (layout.byCode)
                    cells.text(rank > 0 ? variantsOf(host, r, filter, row.key, number).cell
                                        : QString());
                cells.qtyAmt(r.optRankQty, row.qty, row.amt);
                if (!layout.byCode)
                    cells.text(rank > 0 ? unitPrice(host, row.key, number) : QString());
                return cells;
            },
            [&](const RankedRow& row) {
                // In the code layout, scrap is read under the item name of the code's last
                // variant.
                const QString item =
                    layout.byCode ? variantsOf(host, r, filter, row.key, number).lastName : row.key;
                return productionFigures(host, params, item, productionStores);
            });
    }
    // The closing totals cover every category in the block.
    return tables.lines() << tables.closingLines();
}

} // namespace

// Ranks the items of each kitchen type sold under the chain filter and the chosen categories.
QStringList kitchenTypeReference(const ReportRequest& r) {
    RecordingHost host;
    const std::optional<ReportRun> run = checkedRun(r, host);
    if (!run)
        return {};
    const QString filter = chainFilter(run->params);
    const QString categories = chosenCategoryList(r);
    // With no category list there is no category condition at all.
    const QString categoryCondition =
        categories.isEmpty() ? QString() : QStringLiteral(" and typeno in (") + categories + u')';
    std::vector<std::optional<QString>> types;
    bool anyUnset = false;
    // The type list ignores the price and quantity exclusions, so a type whose sales are all
    // excluded still prints a zero totals row.
    const QString sold = QStringLiteral("orderSum ") + filter + categoryCondition;
    for (Recordset rs = host.query(QStringLiteral("Select distinct KPtype from ") + sold +
                                   QStringLiteral(" order by kptype "));
         !rs.atEnd(); rs.moveNext()) {
        if (rs.isNull(QStringLiteral("KPtype")))
            anyUnset = true;
        else
            types.emplace_back(rs.text(QStringLiteral("KPtype")));
    }
    for (std::optional<QString>& type : types)
        type = smallestSpelling(host, QStringLiteral("KPType"), sold, *type);
    // The type that is not set comes last, after the named types in the statement's order.
    if (anyUnset)
        types.emplace_back(std::nullopt);

    // This report has no scrap quantity column, only the scrap rate.
    ReferenceTables tables(r, turnover(host, filter), false);
    const QString titles =
        QStringLiteral("排行|品項|") + figureTitles(r, "數量") + u'|' + shareTitles(r, false);
    for (const std::optional<QString>& type : types) {
        const QString is = type ? QStringLiteral(" And kptype = ") + QuotStr(*type)
                                : QStringLiteral(" And KPType is null ");
        const QString from = QStringLiteral("ordersum ") + filter + priceAndQtyExclusions(r) + is +
                             categoryCondition;
        const double total =
            firstNumber(host, QStringLiteral("Select sum(Amt) as TAmt From ") + from, "TAmt");
        const std::vector<RankedRow> rows =
            rankAndCut(allRows(host, QStringLiteral("ItemName"), from,
                               groupBy("ItemName") + rankOrder(r.optRankQty)),
                       r.optRankQty, run->params.pvRank);
        QString caption = QStringLiteral("送廚別：(未設定)");
        if (type) {
            // The description is looked up under the type's smallest spelling; without a match the
            // caption shows the code alone.
            const Recordset rs = host.query(
                QStringLiteral(
                    "Select Dscp from xxCode  Where Codetype = 'KPTYPE'    And Code = ") +
                QuotStr(*type));
            caption =
                QStringLiteral("送廚別：") + *type +
                (rs.atEnd() ? QString() : QStringLiteral(" - ") + rs.text(QStringLiteral("Dscp")));
        }
        // `totalsWhenEmpty` is true, so every listed type prints at least its totals row.
        tables.add(
            {caption, titles}, rows, total, true,
            [&](int rank, const RankedRow& row) {
                return leadingCells(rank, row).qtyAmt(r.optRankQty, row.qty, row.amt);
            },
            [&](const RankedRow& row) {
                // Scrap is read across all the requested stores.
                return productionFigures(host, run->params, row.key, storeInList(run->params));
            });
    }
    // This report has no closing totals lines.
    return tables.lines();
}

// The whole chain forms one block, with scrap read across the requested stores.
QStringList chainReference(const ReportRequest& r, const CategoryLayout& layout) {
    RecordingHost host;
    const std::optional<ReportRun> run = checkedRun(r, host);
    return run ? categoryBlockReference(r, run->params, chainFilter(run->params),
                                        storeInList(run->params), layout)
               : QStringList();
}

// Builds one block per requested store, in request order, each headed by its store and date lines
// and filtered to that store alone.
QStringList byStoreReference(const ReportRequest& r, const CategoryLayout& layout) {
    RecordingHost host;
    const std::optional<ReportRun> run = checkedRun(r, host);
    if (!run)
        return {};
    QStringList lines;
    for (const QString& store : r.fgStore)
        lines << QStringLiteral("店別:") + store
              << QStringLiteral("日期:") + r.txtDateB + QStringLiteral(" - ") + r.txtDateE
              << categoryBlockReference(r, run->params,
                                        salesDateRange(run->params) +
                                            QStringLiteral("   And StoreID  = ") + QuotStr(store),
                                        QStringLiteral("   And StoreID = ") + QuotStr(store),
                                        layout);
    return lines;
}

// Heading lines are 3 for the chain reports and 1 for the store reports, whose store and date
// lines repeat inside the tables.
std::vector<RankingWithReference> rankingsWithReferences() {
    const CategoryLayout items;
    // The two code layouts differ in their title spelling and in their third flag.
    const CategoryLayout chainCodes{true, "品項 (數量x單價)", true};
    const CategoryLayout storeCodes{true, "品項(數量x單價)", false};
    return {
        {"kitchen-type ranking", kitchenTypeRanking, kitchenTypeReference, 3},
        {"category ranking", categoryRanking,
         [=](const ReportRequest& r) { return chainReference(r, items); }, 3},
        {"category-by-store ranking", categoryByStoreRanking,
         [=](const ReportRequest& r) { return byStoreReference(r, items); }, 1},
        {"category ranking by code", categoryCodeRanking,
         [=](const ReportRequest& r) { return chainReference(r, chainCodes); }, 3},
        {"category-by-store ranking by code", categoryByStoreCodeRanking,
         [=](const ReportRequest& r) { return byStoreReference(r, storeCodes); }, 1},
    };
}

// Builds a single ranking over every chosen category; its rows carry integer ranks with no shares
// and no totals row.
QStringList salesRankingRowsReference(const ReportRequest& r) {
    RecordingHost host;
    const std::optional<ReportRun> run = checkedRun(r, host);
    if (!run)
        return {};
    const QString categories = chosenCategoryList(r);
    // The category condition is left out when no list is given.
    const QString from =
        QStringLiteral("orderSum ") + chainFilter(run->params) +
        (categories.isEmpty() ? QString()
                              : QStringLiteral("   And typeno in (") + categories + u')') +
        priceAndQtyExclusions(r);
    QStringList lines;
    int rank = 0;
    for (const RankedRow& row : rankAndCut(allRows(host, QStringLiteral("ItemName"), from,
                                                   groupBy("ItemName") + rankOrder(r.optRankQty)),
                                           r.optRankQty, run->params.pvRank))
        lines << RowCells()
                     .integer(++rank)
                     .text(row.key)
                     .qtyAmt(r.optRankQty, row.qty, row.amt)
                     .row()
                     .tableLine()
                     .chopped(1);
    return lines;
}

} // namespace zpx::test
