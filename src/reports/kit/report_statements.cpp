#include "reports/kit/report_statements.h"

#include "base/sql_literals.h"
#include "data/recordset.h"
#include "params/check_form.h"
#include "params/report_request.h"
#include "reports/kit/report_host.h"

namespace zpx {

QString salesDateRange(const CheckedParams& params) {
    return QStringLiteral(" Where OPDate >= ") + QuotDate(params.pvDateB) +
           QStringLiteral("   And OPDate <= ") + QuotDate(params.pvDateE);
}

QString storeInList(const CheckedParams& params) {
    return QStringLiteral("   And StoreID in (") + params.pvStoreList + u')';
}

QString chainFilter(const CheckedParams& params) {
    return salesDateRange(params) + storeInList(params);
}

QString priceAndQtyExclusions(const ReportRequest& screen, QStringView price, QStringView qty) {
    QString sql;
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

QString rankOrder(bool byQty) {
    return byQty ? QStringLiteral(" Order by sum(Qty) desc ")
                 : QStringLiteral(" Order by sum(Amt) desc ");
}

double firstNumber(ReportHost& host, const QString& sql, const char* column) {
    const Recordset rs = host.query(sql);
    return rs.atEnd() ? 0 : rs.number(QString::fromLatin1(column));
}

std::vector<RankedRow> rankedRows(ReportHost& host, const QString& sql, const QString& keyColumn,
                                  double rankCount) {
    std::vector<RankedRow> rows;
    for (Recordset rs = host.query(sql);
         !rs.atEnd() && static_cast<double>(rows.size()) < rankCount; rs.moveNext())
        rows.push_back({rs.text(keyColumn), rs.number(QStringLiteral("TQty")),
                        rs.number(QStringLiteral("TAmt"))});
    return rows;
}

double turnover(ReportHost& host, const QString& filter) {
    return firstNumber(host, QStringLiteral("Select Sum(OrderAmt) as TAmt From Dsales ") + filter,
                       "TAmt");
}

ProductionUse productionUse(ReportHost& host, const QString& begin, const QString& end,
                            const QString& itemName, const QString& storeCondition) {
    const Recordset rs = host.query(
        QStringLiteral("Select sum(Qty + inQty) as TQty , Sum(ODQty) as TODQty , sum(TQty) as "
                       "sumTQty from ProdRpt ") +
        QStringLiteral(" Where ProdDate >= ") + QuotDate(begin) +
        QStringLiteral(" And ProdDate <= ") + QuotDate(end) + QStringLiteral(" And ItemName = ") +
        QuotStr(itemName) + storeCondition);
    if (rs.atEnd())
        return {};
    return {rs.number(QStringLiteral("TQty")), rs.number(QStringLiteral("TODQty")),
            rs.number(QStringLiteral("sumTQty"))};
}

ProductionFigures productionFigures(ReportHost& host, const CheckedParams& params,
                                    const QString& itemName, const QString& storeCondition) {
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
