#include "kitchen_type_ranking.h"

#include "base/sql_literals.h"
#include "data/recordset.h"
#include "kitchen_type_file.h"
#include "output/report_preview.h"
#include "params/report_request.h"
#include "reports/kit/ranking_document.h"
#include "reports/kit/report_columns.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"
#include "reports/kit/report_statements.h"

#include <optional>
#include <vector>

namespace zpx {

namespace {

// What every kitchen type's table shares.
struct Setting {
    const ReportRun& run;
    QString filter;     // F: business dates and stores
    QString categories; // C, "" for every category
    double turnover = 0;
    bool withTurnoverShare = false;
    bool withScrap = false;
};

QString categoryCondition(const Setting& s) {
    return s.categories.isEmpty() ? QString()
                                  : QStringLiteral(" and typeno in (") + s.categories + u')';
}

// A kitchen type of the sales; nullopt for the sales that have none (KPType NULL).
using KitchenType = std::optional<QString>;

// " And KPType = 'K1'" as each statement spells the column, or the null test.
QString kitchenTypeCondition(const QString& equalsPrefix, const KitchenType& type) {
    return type ? equalsPrefix + QuotStr(*type) : QStringLiteral(" And KPType is null ");
}

QString kitchenTypesStatement(const Setting& s) {
    return QStringLiteral("Select distinct KPtype from orderSum ") + s.filter +
           categoryCondition(s) + QStringLiteral(" order by kptype ");
}

QString description(const Setting& s, const QString& kitchenType) {
    const Recordset rs = s.run.host.query(QStringLiteral("Select Dscp from xxCode ") +
                                          QStringLiteral(" Where Codetype = 'KPTYPE' ") +
                                          QStringLiteral("   And Code = ") + QuotStr(kitchenType));
    return rs.atEnd() ? QString() : rs.text(QStringLiteral("Dscp"));
}

double kitchenTypeTotal(const Setting& s, const KitchenType& kitchenType) {
    return firstNumber(s.run.host,
                       QStringLiteral("Select sum(Amt) as TAmt From ordersum ") + s.filter +
                           priceAndQtyExclusions(s.run.screen) +
                           kitchenTypeCondition(QStringLiteral(" And KPType = "), kitchenType) +
                           categoryCondition(s),
                       "TAmt");
}

QString itemRankingStatement(const Setting& s, const KitchenType& kitchenType) {
    return QStringLiteral("Select ItemName , sum(Qty) as TQty , sum(Amt) as TAmt From ordersum ") +
           s.filter + priceAndQtyExclusions(s.run.screen) +
           kitchenTypeCondition(QStringLiteral(" And kptype = "), kitchenType) +
           categoryCondition(s) + QStringLiteral(" Group by ItemName ") + rankOrder(s.run.byQty());
}

QString sectionCaption(const Setting& s, const KitchenType& kitchenType) {
    if (!kitchenType)
        return QStringLiteral("送廚別：(未設定)");
    const QString dscp = description(s, *kitchenType);
    return QStringLiteral("送廚別：") + *kitchenType +
           (dscp.isEmpty() ? QString() : QStringLiteral(" - ") + dscp);
}

ColumnList columns(const Setting& s) {
    ColumnList list;
    list.add(QStringLiteral("排行"), QStringLiteral(">600"))
        .add(QStringLiteral("品項"), QStringLiteral("<2000"))
        .addQtyAmt(s.run.byQty(), {QStringLiteral("數量"), QStringLiteral(">800")},
                   {QStringLiteral("金額"), QStringLiteral(">1100")})
        .add(QStringLiteral("類別比"), QStringLiteral(">800"))
        .add(QStringLiteral("營收比"), QStringLiteral(">800"), s.withTurnoverShare)
        .add(QStringLiteral("報廢率"), QStringLiteral(">800"), s.withScrap);
    return list;
}

ShareColumns shareColumns(const Setting& s) {
    return {.turnoverShare = s.withTurnoverShare, .scrapQuantity = false, .scrapRate = s.withScrap};
}

void printKitchenType(const Setting& s, RankingDocument& doc, const ColumnList& table,
                      const KitchenType& kitchenType) {
    const ReportRun& run = s.run;
    const QString caption = sectionCaption(s, kitchenType);
    const double typeTotal = kitchenTypeTotal(s, kitchenType);
    ListedSums listed;
    const std::vector<RankedRow> items =
        rankedRows(run.host, itemRankingStatement(s, kitchenType), QStringLiteral("ItemName"),
                   run.byQty(), run.params.pvRank);
    if (!items.empty()) {
        doc.sectionCaption(caption);
        doc.titleRow(table);
        int rank = 0;
        for (const RankedRow& item : items) {
            const ProductionFigures made =
                s.withScrap
                    ? productionFigures(run.host, run.params, item.key, storeInList(run.params))
                    : ProductionFigures{};
            listed.add(item, made);
            doc.row(table, shareCells(RowCells().number(++rank).text(item.key).qtyAmt(
                                          run.byQty(), item.qty, item.amt),
                                      shareColumns(s), item.amt, typeTotal, s.turnover, made));
        }
    }
    // Every kitchen type gets its totals row, also one whose items were all left out.
    doc.row(table,
            shareCells(RowCells()
                           .text(QString())
                           .text(QStringLiteral("合計"))
                           .qtyAmt(run.byQty(), listed.qty, listed.amt),
                       shareColumns(s), listed.amt, typeTotal, s.turnover, listed.production()));
}

// The kitchen types in the statement's order; the sales without one, where there are
// any, come last on every database (they sort first on some and last on others).
std::vector<KitchenType> kitchenTypes(const Setting& s) {
    std::vector<KitchenType> types;
    bool anyUnset = false;
    for (Recordset rs = s.run.host.query(kitchenTypesStatement(s)); !rs.atEnd(); rs.moveNext()) {
        if (rs.isNull(QStringLiteral("KPtype")))
            anyUnset = true;
        else
            types.emplace_back(rs.text(QStringLiteral("KPtype")));
    }
    if (anyUnset)
        types.emplace_back(std::nullopt);
    return types;
}

void printReport(const ReportRun& run) {
    const QString filter = chainFilter(run.params);
    const Setting s{.run = run,
                    .filter = filter,
                    .categories = chosenCategoryList(run.screen),
                    .turnover = turnover(run.host, filter),
                    .withTurnoverShare = run.screen.chkSalesAmtRate,
                    .withScrap = run.screen.chkPrintODRate};
    const std::vector<KitchenType> types = kitchenTypes(s);
    if (types.empty())
        showStatus(run.host, QStringLiteral("沒有點單資料"));

    RankingDocument doc(run.host.sharedPrintPreview());
    doc.begin(7, QStringLiteral("分類銷售排行表"), QStringLiteral("(C)"));
    doc.surface().FontName = QStringLiteral("新細明體");
    doc.heading(QString(run.params.pvStoreList).remove(u'\''), run.screen);
    const ColumnList table = columns(s);
    for (const KitchenType& type : types)
        printKitchenType(s, doc, table, type);
    doc.finishAndShow(run.host);
}

} // namespace

void kitchenTypeRanking(const ReportRequest& screen, ReportHost& host) {
    rankingFrame(screen, host, QString::fromLatin1(kKitchenTypeRankingLogName),
                 [](const ReportRun& run) {
                     if (run.screen.mCustApp == u"WVD") {
                         kitchenTypeFile(run);
                         return;
                     }
                     printReport(run);
                 });
}

} // namespace zpx
