/*
 * Builds the SQL pieces that the ranking reports splice together, and reads ranking results into
 * rows cut at the rank count. The text pieces depend only on the checked parameters, the screen's
 * boxes and gDBType. rankedRows and rankedInProgram apply one ranking rule: the ranked figure,
 * rounded to a millionth, sets the order; ties go by key bytes and then by the other figure;
 * cutAtRank keeps every row whose index is below a possibly fractional rank count. The remaining
 * helpers run single-row aggregate statements through the host and answer 0 or empty figures when
 * no row comes back.
 */
#include "reports/kit/report_statements.h"

#include "base/globals.h"
#include "base/sql_literals.h"
#include "data/recordset.h"
#include "params/check_form.h"
#include "params/report_request.h"
#include "reports/kit/report_host.h"

#include <algorithm>
#include <cmath>

namespace zpx {

QString salesDateRange(const CheckedParams& params) {
    return QStringLiteral(" Where OPDate >= ") + QuotDate(params.pvDateB) +
           QStringLiteral("   And OPDate <= ") + QuotDate(params.pvDateE);
}

QString storeInList(const CheckedParams& params) {
    return QStringLiteral("   And StoreID in (") + params.pvStoreList + u')';
}

QString chainFilter(const CheckedParams& params) {
    return chainFilter(params, params.pvStoreList);
}

QString chainFilter(const CheckedParams& params, const QString& quotedStores) {
    return salesDateRange(params) + QStringLiteral("   And StoreID in (") + quotedStores + u')';
}

QStringList storeHalves(const ReportRequest& screen) {
    const QStringList& ids = screen.fgStore;
    // The first half takes the odd id: 5 ids give halves of 3 and 2, 1 id gives it and an empty
    // half, and an empty grid gives two empty strings.
    const qsizetype half = (ids.size() + 1) / 2;
    QStringList halves;
    for (const QStringList& part : {ids.mid(0, half), ids.mid(half)}) {
        QStringList quoted;
        for (const QString& id : part)
            quoted << QuotStr(id);
        halves << quoted.join(u',');
    }
    return halves;
}

QString priceAndQtyExclusions(const ReportRequest& screen, QStringView price, QStringView qty) {
    QString sql;
    // Each ticked box appends " And <column> >= 0 "; with no box ticked the text stays empty, and
    // excludedRowFlag depends on that.
    const auto notBelowZero = [&sql](QStringView column) {
        sql += u" And ";
        sql += column;
        sql += u" >= 0 ";
    };
    if (screen.chkPrice)
        notBelowZero(price);
    if (screen.chkQty)
        notBelowZero(qty);
    return sql;
}

QString categoryInList(QStringView column, const QString& numbers) {
    return QStringLiteral(" And ") + column.toString() + QStringLiteral(" in (") + numbers + u')';
}

QString rankOrder(bool byQty) {
    return byQty ? QStringLiteral(" Order by sum(Qty) desc ")
                 : QStringLiteral(" Order by sum(Amt) desc ");
}

QString firstValue(QStringView column, QStringView fromWhere) {
    // Any other gDBType gets the "limit 1" form.
    if (gDBType == u"MS_SQL" || gDBType == u"SQL_DB")
        return QStringLiteral("(Select top 1 ") + column.toString() + u' ' + fromWhere.toString() +
               u')';
    return QStringLiteral("(Select ") + column.toString() + u' ' + fromWhere.toString() +
           QStringLiteral(" limit 1)");
}

double firstNumber(ReportHost& host, const QString& sql, const char* column) {
    const Recordset rs = host.query(sql);
    // Only a missing row falls back to 0.
    return rs.atEnd() ? 0 : rs.number(QString::fromLatin1(column));
}

namespace {

// The ranked figure to a millionth: sums the program adds up may differ from the
// database's own in the last binary digits, which must not split a tie.
long long rankedFigure(const RankedRow& row, bool byQty) {
    // Example: amounts 10.0000004 and 10.0000001 both round to 10000000, so they count as a tie.
    return std::llround((byQty ? row.qty : row.amt) * 1e6);
}

// The order of two rows with the same ranked figure: by key in byte order, then (two
// rows may share a key, such as a code that is empty and one that is not set) by the
// other figure, the larger first.
bool tieBefore(const RankedRow& a, const RankedRow& b, bool byQty) {
    const QByteArray keyA = a.key.toUtf8();
    const QByteArray keyB = b.key.toUtf8();
    if (keyA != keyB)
        return keyA < keyB;
    // The other figure decides here: when ranking by amount, the row with the larger quantity
    // comes first among rows with a shared key.
    return rankedFigure(a, !byQty) > rankedFigure(b, !byQty);
}

// Puts each run of rows with an equal ranked figure in tie order.
void orderTiesByKey(std::vector<RankedRow>& rows, bool byQty) {
    // Expects rows already ordered by ranked figure, so equal figures sit next to each other; each
    // run is sorted on its own, and the order of the runs is left as read.
    auto runStart = rows.begin();
    while (runStart != rows.end()) {
        const long long figure = rankedFigure(*runStart, byQty);
        const auto runEnd = std::find_if(runStart, rows.end(), [&](const RankedRow& row) {
            return rankedFigure(row, byQty) != figure;
        });
        std::sort(runStart, runEnd, [byQty](const RankedRow& a, const RankedRow& b) {
            return tieBefore(a, b, byQty);
        });
        runStart = runEnd;
    }
}

bool withinRank(std::size_t count, double rankCount) {
    // A row at index n is kept while n < rankCount: 2.5 keeps indexes 0, 1 and 2; 3 keeps three
    // rows; 0 or less keeps none.
    return static_cast<double>(count) < rankCount;
}

void cutAtRank(std::vector<RankedRow>& rows, double rankCount) {
    std::size_t kept = 0;
    while (kept < rows.size() && withinRank(kept, rankCount))
        ++kept;
    rows.resize(kept);
}

} // namespace

std::vector<RankedRow> rankedInProgram(std::vector<RankedRow> rows, bool byQty, double rankCount) {
    std::sort(rows.begin(), rows.end(), [byQty](const RankedRow& a, const RankedRow& b) {
        const long long figureA = rankedFigure(a, byQty);
        const long long figureB = rankedFigure(b, byQty);
        // Figure descending, then tie order: the same result as the statement's order plus
        // orderTiesByKey, so sums from the program and sums from the database list alike.
        return figureA != figureB ? figureA > figureB : tieBefore(a, b, byQty);
    });
    cutAtRank(rows, rankCount);
    return rows;
}

QString excludedRowFlag(const ReportRequest& screen) {
    const QString exclusions = priceAndQtyExclusions(screen);
    // With both boxes ticked: "case when 1 = 1 And Price >= 0  And Qty >= 0 then 0 else 1 end";
    // the "1 = 1" lets every exclusion begin with And.
    return exclusions.isEmpty() ? QString()
                                : QStringLiteral("case when 1 = 1") + exclusions +
                                      QStringLiteral("then 0 else 1 end");
}

std::vector<RankedRow> rankedRows(ReportHost& host, const QString& sql, const QString& keyColumn,
                                  bool byQty, double rankCount) {
    std::vector<RankedRow> rows;
    for (Recordset rs = host.query(sql); !rs.atEnd(); rs.moveNext()) {
        RankedRow row{rs.text(keyColumn), rs.number(QStringLiteral("TQty")),
                      rs.number(QStringLiteral("TAmt"))};
        // Past the rank count only rows tied with the last one kept still count: by
        // name they may come before it.
        if (!withinRank(rows.size(), rankCount) &&
            (rows.empty() || rankedFigure(row, byQty) != rankedFigure(rows.back(), byQty)))
            break;
        rows.push_back(std::move(row));
    }
    // Reading stops at the first row past the rank count whose figure differs from the last row
    // kept, so all rows tied at the cut are present before tie ordering picks which of them
    // survive. Example: rank count 2 with figures 9, 5, 5, 4 reads three rows, orders the two 5s
    // by key, and keeps the 9 and the first 5. A rank count of 0 or less breaks on the first row.
    orderTiesByKey(rows, byQty);
    cutAtRank(rows, rankCount);
    return rows;
}

double turnover(ReportHost& host, const QString& filter) {
    return firstNumber(host, QStringLiteral("Select Sum(OrderAmt) as TAmt From Dsales ") + filter,
                       "TAmt");
}

ProductionUse productionUse(ReportHost& host, const QString& begin, const QString& end,
                            const QString& itemName, const QString& storeCondition) {
    // storeCondition is appended as it is after the item name, so it needs its own leading And, or
    // is empty for no store filter.
    const Recordset rs = host.query(
        QStringLiteral("Select sum(Qty + inQty) as TQty , Sum(ODQty) as TODQty , sum(TQty) as "
                       "sumTQty from ProdRpt ") +
        QStringLiteral(" Where ProdDate >= ") + QuotDate(begin) +
        QStringLiteral(" And ProdDate <= ") + QuotDate(end) + QStringLiteral(" And ItemName = ") +
        QuotStr(itemName) + storeCondition);
    // No row gives all-zero figures.
    if (rs.atEnd())
        return {};
    return {rs.number(QStringLiteral("TQty")), rs.number(QStringLiteral("TODQty")),
            rs.number(QStringLiteral("sumTQty"))};
}

ProductionFigures productionFigures(ReportHost& host, const CheckedParams& params,
                                    const QString& itemName, const QString& storeCondition) {
    // Unlike productionUse, the produced sum adds BBQty to Qty and inQty.
    const Recordset rs = host.query(
        QStringLiteral("Select sum(BBQty + Qty + inQty) as TQty , Sum(ODQty) as TODQty from "
                       "ProdRpt ") +
        QStringLiteral(" Where ProdDate >= ") + QuotDate(params.pvDateB) +
        QStringLiteral(" And ProdDate <= ") + QuotDate(params.pvDateE) +
        QStringLiteral(" And ItemName = ") + QuotStr(itemName) + storeCondition);
    if (rs.atEnd())
        return {};
    return {rs.number(QStringLiteral("TQty")), rs.number(QStringLiteral("TODQty"))};
}

} // namespace zpx
