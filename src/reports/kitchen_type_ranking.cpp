#include "kitchen_type_ranking.h"

#include "base/sql_literals.h"
#include "data/recordset.h"
#include "kitchen_type_file.h"
#include "output/report_preview.h"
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
#include <algorithm>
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
    std::optional<PeriodComparison> comparison;

    const PeriodComparison* compared() const { return comparison ? &*comparison : nullptr; }
};

// The unary plus leaves the value alone but keeps SQLite from reading the range
// through an index on the category: without planner statistics it would rather take
// that index than the one covering stores and dates, and fetch every row on its own.
QString categoryCondition(const Setting& s) {
    return s.categories.isEmpty() ? QString() : categoryInList(u"+typeno", s.categories);
}

// A kitchen type of the sales; nullopt for the sales that have none (KPType NULL).
using KitchenType = std::optional<QString>;

// Every kitchen type's sales over the range in one grouped statement, by item and
// kitchen type (item first: neighbouring rows mostly differ by item, which makes the
// grouping sort about as cheap as the sales ranking's), in kitchen-type order. Rows
// the exclusion boxes leave out are grouped apart (Excluded = 1), so a kitchen type
// whose every row is left out is still listed, with its totals row only. The database
// groups the keys: each row carries the spelling of its whole kitchen type
// (KPTypeText) and of its item, so spellings the database takes as one (NI and ni on
// a case-blind column) make one kitchen type, as a statement per kitchen type would.
QString salesStatement(const Setting& s, const QString& excluded) {
    return QStringLiteral("Select ") + partitionSpelling(u"KPType", u"KPType") +
           QStringLiteral(" as KPTypeText , ") + groupSpelling(u"ItemName") +
           QStringLiteral(" as ItemNameText , sum(Qty) as TQty , sum(Amt) as TAmt") +
           (excluded.isEmpty()
                ? QString()
                : QStringLiteral(" , ") + excluded + QStringLiteral(" as Excluded")) +
           QStringLiteral(" From ordersum ") + s.filter + categoryCondition(s) +
           QStringLiteral(" Group by ItemName , KPType") +
           (excluded.isEmpty() ? QString() : QStringLiteral(" , ") + excluded) +
           QStringLiteral(" Order by KPType ");
}

// One kitchen type: its items' figures (rows left out excluded) and their amount.
struct KitchenTypeSales {
    KitchenType type;
    std::vector<RankedRow> items;
    double total = 0;
};

// The kitchen types read as the stores' two halves side by side (where the database
// runs a statement on one core) and merged: each kitchen type and item met as the
// database compares keys and named by the smallest spelling of either half, the kitchen
// types in the order the statement gives them (ascending as the database compares
// them), the sales without one last.
std::vector<KitchenTypeSales> mergedHalves(const Setting& s, const QString& excluded) {
    struct Type {
        KitchenTypeSales sales;
        QHash<QString, std::size_t> itemOf;
    };
    QHash<QString, Type> byKey;
    QStringList statements;
    for (const QString& stores : storeHalves(s.run.screen)) {
        Setting half = s;
        half.filter = chainFilter(s.run.params, stores);
        statements << salesStatement(half, excluded);
    }
    for (ReadRows& rs : readStatements(s.run.host, statements)) {
        for (; !rs.atEnd(); rs.moveNext()) {
            const bool unset = rs.isNull(QStringLiteral("KPTypeText"));
            const QString spelling = rs.text(QStringLiteral("KPTypeText"));
            Type& type = byKey[unset ? QStringLiteral("\x01") : u'=' + keyForMatching(spelling)];
            if (!unset && (!type.sales.type || spelling.toUtf8() < type.sales.type->toUtf8()))
                type.sales.type = spelling;
            if (!excluded.isEmpty() && rs.number(QStringLiteral("Excluded")) != 0)
                continue;
            const QString item = rs.text(QStringLiteral("ItemNameText"));
            const QString itemKey = keyForMatching(item);
            auto known = type.itemOf.find(itemKey);
            if (known == type.itemOf.end()) {
                known = type.itemOf.insert(itemKey, type.sales.items.size());
                type.sales.items.push_back({item, 0, 0});
            }
            RankedRow& sums = type.sales.items[*known];
            sums.qty += rs.number(QStringLiteral("TQty"));
            sums.amt += rs.number(QStringLiteral("TAmt"));
            if (item.toUtf8() < sums.key.toUtf8())
                sums.key = item;
            type.sales.total += rs.number(QStringLiteral("TAmt"));
        }
    }
    std::vector<KitchenTypeSales> types;
    std::optional<KitchenTypeSales> unset;
    for (Type& type : byKey) {
        if (type.sales.type)
            types.push_back(std::move(type.sales));
        else
            unset = std::move(type.sales);
    }
    std::sort(types.begin(), types.end(), [](const KitchenTypeSales& a, const KitchenTypeSales& b) {
        return keyForMatching(*a.type).toUtf8() < keyForMatching(*b.type).toUtf8();
    });
    if (unset)
        types.push_back(std::move(*unset));
    return types;
}

// The kitchen types in the statement's order, each with its sales; the sales without
// one, where there are any, come last on every database (NULL sorts first on some and
// last on others).
std::vector<KitchenTypeSales> kitchenTypeSales(const Setting& s) {
    if (sidesGain(s.run.host) && s.run.screen.fgStore.size() > 1)
        return mergedHalves(s, excludedRowFlag(s.run.screen));
    std::vector<KitchenTypeSales> types;
    std::optional<KitchenTypeSales> unset;
    const QString excluded = excludedRowFlag(s.run.screen);
    for (Recordset rs = s.run.host.query(salesStatement(s, excluded)); !rs.atEnd(); rs.moveNext()) {
        KitchenTypeSales* group = nullptr;
        if (rs.isNull(QStringLiteral("KPTypeText"))) {
            if (!unset)
                unset.emplace();
            group = &*unset;
        } else {
            const QString type = rs.text(QStringLiteral("KPTypeText"));
            if (types.empty() || types.back().type != type)
                types.push_back({type, {}, 0});
            group = &types.back();
        }
        if (!excluded.isEmpty() && rs.number(QStringLiteral("Excluded")) != 0)
            continue;
        group->items.push_back({rs.text(QStringLiteral("ItemNameText")),
                                rs.number(QStringLiteral("TQty")),
                                rs.number(QStringLiteral("TAmt"))});
        group->total += group->items.back().amt;
    }
    if (unset)
        types.push_back(std::move(*unset));
    return types;
}

// The comparison figures' group of a kitchen type.
QString groupOf(const KitchenType& type) {
    return type ? u'=' + *type : QString();
}

// The comparison period's sales of every kitchen type, from the same statement over
// its dates.
void readComparison(Setting& s) {
    const ReportRun past = runOver(s.run, s.comparison->period());
    const Setting pastSetting{.run = past,
                              .filter = chainFilter(past.params),
                              .categories = s.categories,
                              .turnover = 0,
                              .withTurnoverShare = false,
                              .withScrap = false,
                              .comparison = std::nullopt};
    for (const KitchenTypeSales& type : kitchenTypeSales(pastSetting))
        for (const RankedRow& item : type.items)
            s.comparison->add(groupOf(type.type), item);
}

QString description(const Setting& s, const QString& kitchenType) {
    const Recordset rs = s.run.host.query(QStringLiteral("Select Dscp from xxCode ") +
                                          QStringLiteral(" Where Codetype = 'KPTYPE' ") +
                                          QStringLiteral("   And Code = ") + QuotStr(kitchenType));
    return rs.atEnd() ? QString() : rs.text(QStringLiteral("Dscp"));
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
    if (s.comparison)
        s.comparison->addColumns(list, s.run.byQty());
    return list;
}

ShareColumns shareColumns(const Setting& s) {
    return {.turnoverShare = s.withTurnoverShare, .scrapQuantity = false, .scrapRate = s.withScrap};
}

void printKitchenType(const Setting& s, ReportDocument& doc, const ColumnList& table,
                      const KitchenTypeSales& sales) {
    const ReportRun& run = s.run;
    const QString caption = sectionCaption(s, sales.type);
    const double typeTotal = sales.total;
    ListedSums listed;
    RankedTable ranked(doc, table, s.compared(), groupOf(sales.type), run.byQty());
    const std::vector<RankedRow> items =
        rankedInProgram(sales.items, run.byQty(), run.params.pvRank);
    if (!items.empty()) {
        // The caption and titles stay with the first two rows (the totals row included).
        doc.tableHeading(caption, table,
                         static_cast<int>(std::min<std::size_t>(2, items.size() + 1)));
        for (const RankedRow& item : items) {
            const ProductionFigures made =
                s.withScrap
                    ? productionFigures(run.host, run.params, item.key, storeInList(run.params))
                    : ProductionFigures{};
            listed.add(item, made);
            ranked.item(item,
                        shareCells(RowCells()
                                       .integer(ranked.nextRank())
                                       .text(item.key)
                                       .qtyAmt(run.byQty(), item.qty, item.amt),
                                   shareColumns(s), item.amt, typeTotal, s.turnover, made),
                        item.key);
        }
    }
    // Every kitchen type gets its totals row, also one whose items were all left out.
    ranked.totals(shareCells(RowCells()
                                 .text(QString())
                                 .text(QStringLiteral("合計"))
                                 .qtyAmt(run.byQty(), listed.qty, listed.amt),
                             shareColumns(s), listed.amt, typeTotal, s.turnover,
                             listed.production()));
    ranked.chart(items, run.screen.chkChart);
}

void printReport(const ReportRun& run) {
    const QString filter = chainFilter(run.params);
    Setting s{.run = run,
              .filter = filter,
              .categories = chosenCategoryList(run.screen),
              .turnover = turnover(run.host, filter),
              .withTurnoverShare = run.screen.chkSalesAmtRate,
              .withScrap = run.screen.chkPrintODRate,
              .comparison = requestedComparison(run)};
    const std::vector<KitchenTypeSales> types = kitchenTypeSales(s);
    if (types.empty())
        showStatus(run.host, QStringLiteral("沒有點單資料"));
    if (s.comparison)
        readComparison(s);

    const ColumnList table = columns(s);
    ReportDocument doc(run.host.sharedPrintPreview());
    doc.begin(7, QStringLiteral("分類銷售排行表"), QStringLiteral("(C)"), table, s.compared());
    doc.surface().FontName = QStringLiteral("新細明體");
    doc.heading(shownWithoutQuotes(run.params.pvStoreList), run.screen);
    for (const KitchenTypeSales& type : types)
        printKitchenType(s, doc, table, type);
    doc.finishAndShow(run.host);
}

} // namespace

void kitchenTypeRanking(const ReportRequest& screen, ReportHost& host) {
    runReport(screen, host, rankingFrame(kKitchenTypeRankingLogName), [](const ReportRun& run) {
        if (run.screen.mCustApp == u"WVD") {
            kitchenTypeFile(run);
            return;
        }
        printReport(run);
    });
}

} // namespace zpx
