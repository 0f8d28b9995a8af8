/*
 * Builds the sales ranking: each item's quantity and amount over the chosen stores and dates,
 * ranked and printed with optional share, waste and order-rate columns and an optional comparison
 * period. salesRanking packs the screen's choices into Options and hands printRanking to
 * runReport. printRanking reads the ranked rows through rankedItems, which may split the stores
 * into two halves read side by side, then reads the turnover, the customer count and the
 * comparison sums, and only then lays out the document. Figures carries each row's numbers and
 * adds them into the totals row.
 */
#include "sales_ranking.h"

#include "base/numbers.h"
#include "base/sql_literals.h"
#include "data/recordset.h"
#include "params/report_request.h"
#include "reports/kit/database_keys.h"
#include "reports/kit/period_comparison.h"
#include "reports/kit/ranked_table.h"
#include "reports/kit/report_columns.h"
#include "reports/kit/report_document.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"
#include "reports/kit/report_statements.h"
#include "reports/kit/side_by_side_statements.h"

#include <QHash>
#include <vector>

namespace zpx {

namespace {

// The options of one run besides the checked parameters.
struct Options {
    QString categories; // "" = no category condition
    bool byQty = true;
    bool withShare = false;
    bool withWaste = false;
    bool withOrderRate = false;
    std::optional<PeriodComparison> comparison;
};

// Each item named by the smallest of its spellings, whichever the database met first;
// the sales of the stores in `stores` (the chosen stores' quoted ids).
QString rankingStatement(const ReportRun& run, const Options& options, const QString& stores) {
    QString sql = QStringLiteral("Select ") + groupSpelling(u"ItemName") +
                  QStringLiteral(" as ItemNameText , Sum(Qty) as TQty  , sum(Amt) as TAmt  from "
                                 "orderSum ") +
                  chainFilter(run.params, stores);
    if (!options.categories.isEmpty())
        sql += categoryInList(u"typeno", options.categories);
    // These conditions are appended before the Group by, so they filter single sale rows, not the
    // item sums.
    sql += priceAndQtyExclusions(run.screen, u"Price", u"qty");
    return sql + QStringLiteral(" Group by ItemName ") + rankOrder(options.byQty);
}

// The single-statement form over every chosen store in pvStoreList; the comparison read uses it
// too.
QString rankingStatement(const ReportRun& run, const Options& options) {
    return rankingStatement(run, options, run.params.pvStoreList);
}

// The ranked rows. Where the database runs a statement on one core (SQLite), the
// stores' two halves are summed side by side and their sums added here, each item
// under the smallest of its spellings and met as the database compares items; the rows
// are then ranked as one statement's are.
std::vector<RankedRow> rankedItems(const ReportRun& run, const Options& options) {
    const QStringList halves = storeHalves(run.screen);
    // With fewer than two chosen stores, or a database that gains nothing from side-by-side
    // statements, one statement is run and rankedRows ranks it, with pvRank passed through.
    if (!sidesGain(run.host) || run.screen.fgStore.size() < 2)
        return rankedRows(run.host, rankingStatement(run, options), QStringLiteral("ItemNameText"),
                          options.byQty, run.params.pvRank);
    QStringList statements;
    for (const QString& stores : halves)
        statements << rankingStatement(run, options, stores);
    std::vector<RankedRow> sums;
    QHash<QString, std::size_t> rowOf;
    // Rows from both halves meet under keyForMatching, so spellings the database groups as one
    // (Tea and tea on a case-blind column) share a row; rowOf holds each key's index into sums.
    for (ReadRows& part : readStatements(run.host, statements)) {
        for (; !part.atEnd(); part.moveNext()) {
            const QString spelling = part.text(QStringLiteral("ItemNameText"));
            const QString key = keyForMatching(spelling);
            auto known = rowOf.find(key);
            if (known == rowOf.end()) {
                known = rowOf.insert(key, sums.size());
                sums.push_back({spelling, 0, 0});
            }
            RankedRow& row = sums[*known];
            row.qty += part.number(QStringLiteral("TQty"));
            row.amt += part.number(QStringLiteral("TAmt"));
            // The smallest spelling by UTF-8 bytes names the row, so the shown name does not
            // depend on which half was read first.
            if (spelling.toUtf8() < row.key.toUtf8())
                row.key = spelling;
        }
    }
    // Ranking waits until both halves are summed, because an item's place depends on its total
    // over all stores.
    return rankedInProgram(std::move(sums), options.byQty, run.params.pvRank);
}

struct Production {
    double produced = 0; // P
    double waste = 0;    // D
    double tasting = 0;  // K
};

// Production over the run's whole date range and chosen stores; productionUse's made, waste and
// used become P, D and K.
Production production(const ReportRun& run, const QString& item) {
    const ProductionUse use = productionUse(run.host, run.params.pvDateB, run.params.pvDateE, item,
                                            storeInList(run.params));
    return {use.made, use.waste, use.used};
}

// Only the opening stock of the first date (pvDateB) is counted, summed over the chosen stores.
double openingQuantity(const ReportRun& run, const QString& item) {
    return firstNumber(run.host,
                       QStringLiteral("Select sum( BBQty ) as SumQty  from ProdRpt ") +
                           QStringLiteral(" Where ProdDate = ") + QuotDate(run.params.pvDateB) +
                           QStringLiteral(" And ItemName = ") + QuotStr(item) +
                           storeInList(run.params),
                       "SumQty");
}

// The comparison period's sums of every item, from the ranking statement over its dates.
void readComparison(const ReportRun& run, Options& options) {
    // The same options are used, so the category and exclusion conditions match the current
    // period; only the dates come from the comparison period. All items go into one unnamed group,
    // as this ranking has no sections.
    PeriodComparison& comparison = *options.comparison;
    for (Recordset rs =
             run.host.query(rankingStatement(runOver(run, comparison.period()), options));
         !rs.atEnd(); rs.moveNext())
        comparison.add(QString(),
                       {rs.text(QStringLiteral("ItemNameText")), rs.number(QStringLiteral("TQty")),
                        rs.number(QStringLiteral("TAmt"))});
}

// The waste flag adds three columns (quantity, rate, tasting); figureLine must add its cells in
// this same order, or the cells land under the wrong titles.
ColumnList columns(const Options& options) {
    ColumnList list;
    list.add(QStringLiteral("排行"), QStringLiteral(">600"))
        .add(QStringLiteral("品項"), QStringLiteral("<2500"))
        .addQtyAmt(options.byQty, {QStringLiteral("數量"), QStringLiteral(">800")},
                   {QStringLiteral("金額"), QStringLiteral(">1100")})
        .add(QStringLiteral("比率"), QStringLiteral(">800"), options.withShare)
        .add(QStringLiteral("報廢量"), QStringLiteral(">850"), options.withWaste)
        .add(QStringLiteral("報廢率"), QStringLiteral(">1000"), options.withWaste)
        .add(QStringLiteral("試吃"), QStringLiteral(">850"), options.withWaste)
        .add(QStringLiteral("點播率"), QStringLiteral(">1000"), options.withOrderRate);
    if (options.comparison)
        options.comparison->addColumns(list, options.byQty);
    return list;
}

// The figures of a data row, and summed over the printed rows for the totals row.
struct Figures {
    double qty = 0;
    double amt = 0;
    double waste = 0;              // D
    double producedAndOpening = 0; // P + O
    double tasting = 0;            // K

    // Used to sum the printed rows, so the totals row's waste rate is totals.waste over
    // totals.producedAndOpening, not an average of the rows' rates.
    Figures& operator+=(const Figures& o) {
        qty += o.qty;
        amt += o.amt;
        waste += o.waste;
        producedAndOpening += o.producedAndOpening;
        tasting += o.tasting;
        return *this;
    }
};

// The cells after the rank and item cells, the same for a data row and the totals.
TableRow figureLine(RowCells cells, const Options& options, const Figures& f, double turnover,
                    double customers) {
    // The shares pair amount with turnover, waste with produced plus opening, and quantity with
    // customers.
    cells.qtyAmt(options.byQty, f.qty, f.amt);
    if (options.withShare)
        cells.share(f.amt, turnover);
    if (options.withWaste)
        cells.number(f.waste).share(f.waste, f.producedAndOpening).number(f.tasting);
    if (options.withOrderRate)
        cells.share(f.qty, customers);
    return cells.row();
}

Figures rowFigures(const ReportRun& run, const Options& options, const RankedRow& item) {
    Figures row{item.qty, item.amt};
    // With waste on, the quantity shown and summed is sales minus tasting: 120 sold with 8 tasted
    // shows 112, while the amount stays as sold.
    if (options.withWaste) {
        const Production made = production(run, item.key);
        row.qty -= made.tasting; // tasting is taken off the sold quantity
        row.waste = made.waste;
        row.producedAndOpening = made.produced + openingQuantity(run, item.key);
        row.tasting = made.tasting;
    }
    return row;
}

void printRanking(const ReportRun& run, Options& options) {
    const std::vector<RankedRow> items = rankedItems(run, options);
    // With no ranked rows only the status line is set; no document is begun.
    if (items.empty()) {
        showStatus(run.host, QStringLiteral("無銷售資籵"));
        return;
    }
    // Turnover is read over chainFilter alone, without the category and exclusion conditions the
    // ranking statement adds.
    const double sales = turnover(run.host, chainFilter(run.params));
    // Customers are read only for the order-rate column; otherwise 0, which no cell then uses.
    const double customers =
        options.withOrderRate
            ? firstNumber(run.host,
                          QStringLiteral("Select Sum(custtotal) as TAmt From m_check ") +
                              chainFilter(run.params),
                          "TAmt")
            : 0;

    if (options.comparison)
        readComparison(run, options);
    const PeriodComparison* comparison = options.comparison ? &*options.comparison : nullptr;

    const ColumnList table = columns(options);
    ReportDocument doc(run.host.sharedPrintPreview());
    doc.begin(10, QStringLiteral("銷售排行表"), QStringLiteral("(A)"), table, comparison);
    doc.heading(shownWithoutQuotes(run.params.pvStoreList), run.screen,
                options.withOrderRate
                    ? QStringList{QStringLiteral("總客數:") + plainNumber(customers)}
                    : QStringList());

    doc.titleRow(table);
    Figures totals;
    RankedTable ranked(doc, table, comparison, QString(), options.byQty);
    for (const RankedRow& item : items) {
        // With waste on, each printed item runs its own production and opening-stock reads.
        const Figures row = rowFigures(run, options, item);
        ranked.item(item,
                    figureLine(RowCells().integer(ranked.nextRank()).text(item.key), options, row,
                               sales, customers),
                    item.key);
        totals += row;
    }
    // The empty rank cell and the "合計" cell keep the totals' figures under the same columns as the
    // data rows.
    ranked.totals(figureLine(RowCells().text(QString()).text(QStringLiteral("合計")), options,
                             totals, sales, customers));
    ranked.chart(items, run.screen.chkChart);
    doc.finishAndShow(run.host);
}

} // namespace

void salesRanking(const ReportRequest& screen, ReportHost& host) {
    // The order-rate option changes only the trace log name; the run is the same.
    const char* logName = screen.chkPrintCustRate ? kOrderRateLogName : kSalesRankingLogName;
    runReport(screen, host, rankingFrame(logName), [&](const ReportRun& run) {
        // Options is built inside the callback because requestedComparison needs the run that
        // runReport hands over.
        Options options{.categories = categoryConditionList(screen),
                        .byQty = screen.optRankQty,
                        .withShare = screen.chkSalesAmtRate,
                        .withWaste = screen.chkPrintODRate,
                        .withOrderRate = screen.chkPrintCustRate,
                        .comparison = requestedComparison(run)};
        printRanking(run, options);
    });
}

} // namespace zpx
