#pragma once

#include <QHash>
#include <QString>
#include <vector>

namespace zpx {

struct CheckedParams;
struct ReportRequest;
class ReportHost;

// Pieces of the statements the ranking reports share. Each returns the text exactly
// as the reports splice it (spacing included); a report whose statement differs
// builds its own piece instead of having one normalised here.

// " Where OPDate >= B   And OPDate <= E": the business-date range of the sales tables.
QString salesDateRange(const CheckedParams& params);
// "   And StoreID in (S)": the chosen stores.
QString storeInList(const CheckedParams& params);
// salesDateRange + storeInList: the store filter of the chain-wide rankings.
QString chainFilter(const CheckedParams& params);
// The same over some of the stores (quoted ids, as storeHalves gives them).
QString chainFilter(const CheckedParams& params, const QString& quotedStores);
// The chosen stores (the store grid's ids, quoted) in two halves, for a chain-wide
// statement read in two parts side by side; each half as "S01','S02" is spliced in
// "StoreID in (…)".
QStringList storeHalves(const ReportRequest& screen);
// " And Price >= 0 " and " And Qty >= 0 " as the two exclusion boxes ask; `price` and
// `qty` are the columns as each statement spells them.
QString priceAndQtyExclusions(const ReportRequest& screen, QStringView price = u"Price",
                              QStringView qty = u"Qty");
// " And <column> in (<numbers>)": the rows of the chosen categories, their numbers
// joined by ","; `column` as each statement spells it ("i.typeno", or "+typeno" to keep
// SQLite off the category's index).
QString categoryInList(QStringView column, const QString& numbers);
// " Order by sum(Qty) desc " or " Order by sum(Amt) desc ".
QString rankOrder(bool byQty);

// A scalar subquery giving `column` of the first row that `fromWhere` ("From … Where
// …") finds, NULL when it finds none: "limit 1" where the database has it, "top 1"
// on SQL Server.
QString firstValue(QStringView column, QStringView fromWhere);

// The value of a column in the first row of a statement, 0 when there is no row.
double firstNumber(ReportHost& host, const QString& sql, const char* column);

// One row of a ranking statement: its key (item name or code), TQty and TAmt.
struct RankedRow {
    QString key;
    double qty = 0;
    double amt = 0;
};
// The rows to list, in the statement's order of the ranked figure (TQty when `byQty`,
// else TAmt), rows of equal figure by key in byte order, cut at the rank count (2.5
// lists three rows). Databases return ties in orders of their own, so the tie order
// is the program's: the same request lists the same rows on every database. Read
// completely, so per-row statements can run on the same connection.
std::vector<RankedRow> rankedRows(ReportHost& host, const QString& sql, const QString& keyColumn,
                                  bool byQty, double rankCount);
// Rows the program summed itself, ranked as rankedRows ranks a statement's: ranked
// figure descending, ties by key in byte order, cut at the rank count.
std::vector<RankedRow> rankedInProgram(std::vector<RankedRow> rows, bool byQty, double rankCount);

// "case when 1 = 1 And Price >= 0 … then 0 else 1 end": 1 for a sales row the
// exclusion boxes leave out, so one grouped statement can keep those rows apart
// instead of losing the groups they alone make up; "" when no box is ticked.
QString excludedRowFlag(const ReportRequest& screen);

// The stores' whole turnover: Sum(OrderAmt) of Dsales under the filter.
double turnover(ReportHost& host, const QString& filter);

// Produced quantity (opening + made + received) and scrap of one item over the
// range, from the production reports of the stores named by `storeCondition`.
struct ProductionFigures {
    double produced = 0;
    double scrapped = 0;
};
ProductionFigures productionFigures(ReportHost& host, const CheckedParams& params,
                                    const QString& itemName, const QString& storeCondition);

// What the production reports record of one item over the dates: made and received
// (TQty), waste (TODQty) and used (sumTQty), for the stores of `storeCondition`.
struct ProductionUse {
    double made = 0;
    double waste = 0;
    double used = 0;
};
ProductionUse productionUse(ReportHost& host, const QString& begin, const QString& end,
                            const QString& itemName, const QString& storeCondition);

} // namespace zpx
