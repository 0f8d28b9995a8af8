#include "base/numbers.h"
#include "base/sql_literals.h"
#include "data/connection.h"
#include "params/check_form.h"
#include "params/report_request.h"
#include "recording_host.h"
#include "reports/category_by_store_ranking.h"
#include "reports/category_ranking.h"
#include "reports/kit/report_columns.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_statements.h"
#include "reports/kitchen_type_ranking.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <optional>
#include <random>

namespace zpx {
namespace {

// The reports read every group's figures in one grouped statement. These tests run
// them on generated sales and compare every line with what the per-group statements
// give: those statements are kept here as the reference.

struct MenuEntry {
    const char* name;
    int typeNo;
    const char* kitchenType;
    const char* code;
};

// 牛肉麵 is also sold under category 2; O'Tea has an apostrophe; 訂金 is a deposit
// (category 901), 湯 of category 0.
constexpr MenuEntry kMenu[] = {
    {"牛肉麵", 1, "K1"}, {"乾麵", 1, "K1"}, {"水餃", 2, "K2"}, {"燒賣", 2, "K2"},  {"湯", 0, "K3"},
    {"訂金", 901, "NI"}, {"紅茶", 3, "K3"}, {"奶茶", 3, "K3"}, {"O'Tea", 3, "K3"},
};

template <typename T, std::size_t N> const T& pick(std::mt19937& random, const T (&values)[N]) {
    return values[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

bool chance(std::mt19937& random, int percent) {
    return std::uniform_int_distribution<int>(1, 100)(random) <= percent;
}

QString quoted(const char* text) {
    return QuotStr(QString::fromUtf8(text));
}

// A day's sales at S01, S'02 and S03 (not chosen) on three days (the last out of
// range): small figures, so that ties are common, with negative prices and quantities,
// items sold under a second category and sales without a kitchen type.
void generateSales(std::mt19937& random) {
    Connection& db = headOffice();
    for (const char* table : {"ordersum", "MenuItem", "Dsales", "xxCode"})
        db.execute(QStringLiteral("delete from ") + QString::fromLatin1(table));
    int itemNo = 0;
    for (const MenuEntry& item : kMenu)
        db.execute(QStringLiteral("insert into MenuItem values (%1, %2, %3, %4, %5, 50)")
                       .arg(item.typeNo)
                       .arg(++itemNo)
                       .arg(quoted(item.name), quoted(item.code), quoted(item.kitchenType)));
    // A menu item listed twice must not count its sales twice.
    db.execute(QStringLiteral("insert into MenuItem values (2, 99, '水餃', 'B01', 'K2', 7)"));
    db.execute(QStringLiteral("insert into xxCode values ('KPTYPE', 'K1', '麵站', '')"));
    db.execute(QStringLiteral("insert into xxCode values ('KPTYPE', 'K2', '點心站', '')"));
    constexpr const char* kStores[] = {"S01", "S'02", "S03"};
    constexpr const char* kDays[] = {"2024-03-01", "2024-03-02", "2024-03-03"};
    constexpr int kPrices[] = {-50, 0, 20, 35, 60};
    constexpr int kQuantities[] = {-2, -1, 1, 2, 3, 5};
    const int rows = std::uniform_int_distribution<int>(5, 40)(random);
    for (int i = 0; i < rows; ++i) {
        const MenuEntry& item = pick(random, kMenu);
        const int typeNo = item.typeNo == 1 && chance(random, 20) ? 2 : item.typeNo;
        const QString kitchenType = chance(random, 10)   ? QStringLiteral("NULL")
                                    : chance(random, 10) ? quoted("K2")
                                                         : quoted(item.kitchenType);
        const int price = pick(random, kPrices);
        const int qty = pick(random, kQuantities);
        // Mostly the item's own code; sometimes another item's (one code, two names),
        // none, or an empty one.
        const int codeDraw = std::uniform_int_distribution<int>(1, 100)(random);
        const QString code = codeDraw <= 70   ? quoted(item.code)
                             : codeDraw <= 80 ? quoted(pick(random, kMenu).code)
                             : codeDraw <= 90 ? QStringLiteral("NULL")
                                              : QStringLiteral("''");
        const QString caption = chance(random, 20) ? QStringLiteral("'大'") : QStringLiteral("''");
        db.execute(QStringLiteral("insert into ordersum values (%1, '%2', %3, %4, %5, '', %6, "
                                  "%7, '1', %8, %9, %10)")
                       .arg(quoted(pick(random, kStores)), QString::fromLatin1(pick(random, kDays)))
                       .arg(typeNo)
                       .arg(quoted(item.name), code, kitchenType)
                       .arg(price)
                       .arg(caption)
                       .arg(qty)
                       .arg(price * qty));
    }
    for (const char* store : kStores)
        db.execute(QStringLiteral("insert into Dsales values ('2024-03-01', %1, 1000)")
                       .arg(quoted(store)));
}

// A request with options drawn at random: rank basis and count, the exclusion boxes,
// the turnover share, every category or some.
ReportRequest generateRequest(std::mt19937& random) {
    ReportRequest r;
    r.txtDateB = QStringLiteral("2024/03/01");
    r.txtDateE = QStringLiteral("2024/03/02");
    constexpr const char* kRanks[] = {"1", "2", "2.5", "50"};
    r.txtRankCount = QString::fromLatin1(pick(random, kRanks));
    r.optRankQty = chance(random, 50);
    r.chkPrice = chance(random, 40);
    r.chkQty = chance(random, 40);
    r.chkSalesAmtRate = chance(random, 30);
    r.fgStore = {QStringLiteral("S01"), QStringLiteral("S'02")};
    r.fgGroup = {{QStringLiteral("0"), QStringLiteral("其他"), chance(random, 50)},
                 {QStringLiteral("1"), QStringLiteral("麵食"), chance(random, 50)},
                 {QStringLiteral("2"), QStringLiteral("點心"), chance(random, 50)},
                 {QStringLiteral("3"), QStringLiteral("飲料"), chance(random, 50)},
                 {QStringLiteral("901"), QStringLiteral("訂金"), chance(random, 50)}};
    r.chkQryAllType = chance(random, 40);
    if (!anyCategoryChosen(r))
        r.fgGroup[1].selected = true;
    return r;
}

QString rowLine(const RowCells& cells) {
    return cells.line().chopped(1); // the grid keeps no row separator
}

// The kitchen-type ranking's tables as the per-kitchen-type statements give them:
// the distinct kitchen types, then each one's total and ranking.
QStringList kitchenTypeReference(const ReportRequest& r) {
    test::RecordingHost host;
    const std::optional<ReportRun> run = checkedRun(r, host);
    if (!run)
        return {};
    const bool byQty = r.optRankQty;
    const QString filter = chainFilter(run->params);
    const QString categories = chosenCategoryList(r);
    const QString categoryCondition =
        categories.isEmpty() ? QString() : QStringLiteral(" and typeno in (") + categories + u')';
    const double sales = turnover(host, filter);
    std::vector<std::optional<QString>> types;
    bool anyUnset = false;
    for (Recordset rs =
             host.query(QStringLiteral("Select distinct KPtype from orderSum ") + filter +
                        categoryCondition + QStringLiteral(" order by kptype "));
         !rs.atEnd(); rs.moveNext()) {
        if (rs.isNull(QStringLiteral("KPtype")))
            anyUnset = true;
        else
            types.emplace_back(rs.text(QStringLiteral("KPtype")));
    }
    if (anyUnset)
        types.emplace_back(std::nullopt);

    QStringList lines;
    const QString titles = QStringLiteral("排行|品項|") +
                           (byQty ? QStringLiteral("數量|金額") : QStringLiteral("金額|數量")) +
                           QStringLiteral("|類別比") +
                           (r.chkSalesAmtRate ? QStringLiteral("|營收比") : QString());
    for (const std::optional<QString>& type : types) {
        const auto is = [&](const char* equals) {
            return type ? QString::fromLatin1(equals) + QuotStr(*type)
                        : QStringLiteral(" And KPType is null ");
        };
        const double total =
            firstNumber(host,
                        QStringLiteral("Select sum(Amt) as TAmt From ordersum ") + filter +
                            priceAndQtyExclusions(r) + is(" And KPType = ") + categoryCondition,
                        "TAmt");
        const std::vector<RankedRow> rows = rankedRows(
            host,
            QStringLiteral("Select ItemName , sum(Qty) as TQty , sum(Amt) as TAmt From ordersum ") +
                filter + priceAndQtyExclusions(r) + is(" And kptype = ") + categoryCondition +
                QStringLiteral(" Group by ItemName ") + rankOrder(byQty),
            QStringLiteral("ItemName"), byQty, run->params.pvRank);
        const auto shares = [&](RowCells cells, double amt) {
            cells.share(amt, total);
            if (r.chkSalesAmtRate)
                cells.share(amt, sales);
            return rowLine(cells);
        };
        double qty = 0;
        double amt = 0;
        if (!rows.empty()) {
            QString caption = QStringLiteral("送廚別：(未設定)");
            if (type) {
                const Recordset rs = host.query(
                    QStringLiteral("Select Dscp from xxCode  Where Codetype = 'KPTYPE'    And "
                                   "Code = ") +
                    QuotStr(*type));
                caption = QStringLiteral("送廚別：") + *type +
                          (rs.atEnd() ? QString()
                                      : QStringLiteral(" - ") + rs.text(QStringLiteral("Dscp")));
            }
            lines << caption << titles;
            int rank = 0;
            for (const RankedRow& row : rows) {
                lines << shares(
                    RowCells().number(++rank).text(row.key).qtyAmt(byQty, row.qty, row.amt),
                    row.amt);
                qty += row.qty;
                amt += row.amt;
            }
        }
        lines << shares(
            RowCells().text(QString()).text(QStringLiteral("合計")).qtyAmt(byQty, qty, amt), amt);
    }
    return lines;
}

// One block of the category ranking (the chain, or one store) as the per-category
// statements give it: each chosen category's menu, total and ranking, then the
// closing totals.
QStringList categoryBlockReference(const ReportRequest& r, double rankCount,
                                   const QString& filter) {
    test::RecordingHost host;
    const bool byQty = r.optRankQty;
    const double sales = turnover(host, filter);
    const QString titles = QStringLiteral("排行|品項|") +
                           (byQty ? QStringLiteral("銷售數|金額") : QStringLiteral("金額|銷售數")) +
                           QStringLiteral("|單價|類別比") +
                           (r.chkSalesAmtRate ? QStringLiteral("|營收比") : QString());
    QStringList lines;
    double blockQty = 0;
    double blockAmt = 0;
    for (const CategoryRow& category : chosenCategoryRows(r)) {
        const QString number = plainNumber(Val(category.typeNo));
        QStringList menu;
        for (Recordset rs = host.query(QStringLiteral("Select ItemName from MenuItem  Where "
                                                      "TypeNo = ") +
                                       number + QStringLiteral(" Order by ItemNo "));
             !rs.atEnd(); rs.moveNext())
            menu << QuotStr(rs.text(QStringLiteral("ItemName")));
        if (menu.isEmpty())
            continue;
        const QString conditions = priceAndQtyExclusions(r) + QStringLiteral(" And ItemName in (") +
                                   menu.join(u',') + QStringLiteral(") And TypeNo = ") + number;
        const double total = firstNumber(
            host, QStringLiteral("Select sum(Amt) as TAmt From ordersum ") + filter + conditions,
            "TAmt");
        const std::vector<RankedRow> rows = rankedRows(
            host,
            QStringLiteral("Select ItemName , sum(Qty) as TQty , sum(Amt) as TAmt From ordersum ") +
                filter + conditions + QStringLiteral(" Group by ItemName ") + rankOrder(byQty),
            QStringLiteral("ItemName"), byQty, rankCount);
        if (rows.empty())
            continue;
        const auto shares = [&](RowCells cells, double amt) {
            cells.share(amt, total);
            if (r.chkSalesAmtRate)
                cells.share(amt, sales);
            return rowLine(cells);
        };
        lines << QStringLiteral("類別：") + category.typeName + QStringLiteral(" 編號：") + number
              << titles;
        double qty = 0;
        double amt = 0;
        int rank = 0;
        for (const RankedRow& row : rows) {
            const Recordset price =
                host.query(QStringLiteral("Select * From MenuItem  Where ItemName = ") +
                           QuotStr(row.key) + QStringLiteral("   and TypeNo = ") + number);
            lines << shares(
                RowCells()
                    .number(++rank)
                    .text(row.key)
                    .qtyAmt(byQty, row.qty, row.amt)
                    .text(price.atEnd() ? QString() : price.text(QStringLiteral("Price1"))),
                row.amt);
            qty += row.qty;
            amt += row.amt;
        }
        lines << shares(RowCells()
                            .text(QString())
                            .text(QStringLiteral("合計"))
                            .qtyAmt(byQty, qty, amt)
                            .text(QString()),
                        amt);
        blockQty += qty;
        blockAmt += amt;
    }
    return lines << QStringLiteral("總數量：") + plainNumber(blockQty)
                 << QStringLiteral("總金額：") + formatAmount(blockAmt);
}

QStringList categoryReference(const ReportRequest& r) {
    test::RecordingHost host;
    const std::optional<ReportRun> run = checkedRun(r, host);
    return run ? categoryBlockReference(r, run->params.pvRank, chainFilter(run->params))
               : QStringList();
}

// The category-by-store ranking: each store of the grid with its own block.
QStringList categoryByStoreReference(const ReportRequest& r) {
    test::RecordingHost host;
    const std::optional<ReportRun> run = checkedRun(r, host);
    if (!run)
        return {};
    QStringList lines;
    for (const QString& store : r.fgStore)
        lines << QStringLiteral("店別:") + store
              << QStringLiteral("日期:") + r.txtDateB + QStringLiteral(" - ") + r.txtDateE
              << categoryBlockReference(r, run->params.pvRank,
                                        salesDateRange(run->params) +
                                            QStringLiteral("   And StoreID  = ") + QuotStr(store));
    return lines;
}

// One block of the category ranking by statistics code as the per-category
// statements give it: the codes the category was ever sold under (chain layout), each
// category's total and ranking by code, and each ranked code's names and prices.
QStringList codeBlockReference(const ReportRequest& r, double rankCount, const QString& filter,
                               const char* variantTitle, bool limitToSoldCodes) {
    test::RecordingHost host;
    const bool byQty = r.optRankQty;
    const double sales = turnover(host, filter);
    const QString titles =
        QStringLiteral("排行|代碼|") + QString::fromUtf8(variantTitle) +
        (byQty ? QStringLiteral("|銷售數|金額") : QStringLiteral("|金額|銷售數")) +
        QStringLiteral("|類別比") + (r.chkSalesAmtRate ? QStringLiteral("|營收比") : QString());
    QStringList lines;
    double blockQty = 0;
    double blockAmt = 0;
    for (const CategoryRow& category : chosenCategoryRows(r)) {
        const QString number = plainNumber(Val(category.typeNo));
        QString codeCondition;
        if (limitToSoldCodes) {
            QStringList codes;
            for (Recordset rs = host.query(
                     QStringLiteral("Select distinct ItemCode from ordersum  Where TypeNo = ") +
                     number + QStringLiteral(" Order by ItemCode "));
                 !rs.atEnd(); rs.moveNext())
                codes << QuotStr(rs.text(QStringLiteral("ItemCode")));
            if (codes.isEmpty())
                continue;
            codeCondition = QStringLiteral(" And ItemCode in (") + codes.join(u',') + u')';
        }
        const QString conditions =
            priceAndQtyExclusions(r) + codeCondition + QStringLiteral(" And TypeNo = ") + number;
        const double total = firstNumber(
            host, QStringLiteral("Select sum(Amt) as TAmt From ordersum ") + filter + conditions,
            "TAmt");
        const std::vector<RankedRow> rows = rankedRows(
            host,
            QStringLiteral("Select ItemCode , sum(Qty) as TQty , sum(Amt) as TAmt From ordersum ") +
                filter + conditions + QStringLiteral(" Group by ItemCode ") + rankOrder(byQty),
            QStringLiteral("ItemCode"), byQty, rankCount);
        if (rows.empty())
            continue;
        const auto shares = [&](RowCells cells, double amt) {
            cells.share(amt, total);
            if (r.chkSalesAmtRate)
                cells.share(amt, sales);
            return rowLine(cells);
        };
        lines << QStringLiteral("類別：") + category.typeName + QStringLiteral(" 編號：") + number
              << titles;
        double qty = 0;
        double amt = 0;
        int rank = 0;
        for (const RankedRow& row : rows) {
            QStringList variants;
            for (Recordset rs = host.query(
                     QStringLiteral("Select ItemName , PriceCap , Price , Sum(Qty) as Qty From "
                                    "ordersum ") +
                     filter + QStringLiteral(" And ItemCode = ") + QuotStr(row.key) +
                     QStringLiteral(" And TypeNo = ") + number + priceAndQtyExclusions(r) +
                     QStringLiteral(" Group By Typeno , ItemCode ,ItemName ,PriceCap , Price ") +
                     QStringLiteral(" Order By ItemName , price"));
                 !rs.atEnd(); rs.moveNext()) {
                const QString caption = rs.text(QStringLiteral("PriceCap"));
                variants << rs.text(QStringLiteral("ItemName")) +
                                (caption.isEmpty() ? QString() : u'-' + caption) +
                                QStringLiteral(" (") +
                                plainNumber(rs.number(QStringLiteral("Qty"))) + u'x' +
                                plainNumber(rs.number(QStringLiteral("Price"))) + u')';
            }
            lines << shares(RowCells()
                                .number(++rank)
                                .text(row.key)
                                .text(variants.join(QStringLiteral("\r\n")))
                                .qtyAmt(byQty, row.qty, row.amt),
                            row.amt);
            qty += row.qty;
            amt += row.amt;
        }
        lines << shares(RowCells()
                            .text(QString())
                            .text(QStringLiteral("合計"))
                            .text(QString())
                            .qtyAmt(byQty, qty, amt),
                        amt);
        blockQty += qty;
        blockAmt += amt;
    }
    return lines << QStringLiteral("總數量：") + plainNumber(blockQty)
                 << QStringLiteral("總金額：") + formatAmount(blockAmt);
}

QStringList categoryCodeReference(const ReportRequest& r) {
    test::RecordingHost host;
    const std::optional<ReportRun> run = checkedRun(r, host);
    return run ? codeBlockReference(r, run->params.pvRank, chainFilter(run->params),
                                    "品項 (數量x單價)", true)
               : QStringList();
}

QStringList categoryByStoreCodeReference(const ReportRequest& r) {
    test::RecordingHost host;
    const std::optional<ReportRun> run = checkedRun(r, host);
    if (!run)
        return {};
    QStringList lines;
    for (const QString& store : r.fgStore)
        lines << QStringLiteral("店別:") + store
              << QStringLiteral("日期:") + r.txtDateB + QStringLiteral(" - ") + r.txtDateE
              << codeBlockReference(r, run->params.pvRank,
                                    salesDateRange(run->params) +
                                        QStringLiteral("   And StoreID  = ") + QuotStr(store),
                                    "品項(數量x單價)", false);
    return lines;
}

using ReportFn = void (*)(const ReportRequest&, ReportHost&);

// The report's lines after its heading lines (the title, and the store and date lines
// where the whole report has one pair).
QStringList tableLines(ReportFn report, const ReportRequest& r, int headingLines) {
    test::RecordingHost host;
    report(r, host);
    return host.gridLines().mid(headingLines);
}

class OnePass : public test::HeadOfficeOfKind {
protected:
    void SetUp() override {
        HeadOfficeOfKind::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            test::loadSqlFixture(QStringLiteral("ranking_schema.sql"));
    }
};

TEST_P(OnePass, RankingsEqualThePerGroupStatements) {
    struct Report {
        const char* name;
        ReportFn run;
        QStringList (*reference)(const ReportRequest&);
        int headingLines;
    };
    const Report reports[] = {
        {"kitchen-type ranking", kitchenTypeRanking, kitchenTypeReference, 3},
        {"category ranking", categoryRanking, categoryReference, 3},
        {"category-by-store ranking", categoryByStoreRanking, categoryByStoreReference, 1},
        {"category ranking by code", categoryCodeRanking, categoryCodeReference, 3},
        {"category-by-store ranking by code", categoryByStoreCodeRanking,
         categoryByStoreCodeReference, 1},
    };
    std::mt19937 random(417);
    bool anyTable = false;
    for (int dataSet = 0; dataSet < 25; ++dataSet) {
        generateSales(random);
        for (int request = 0; request < 4; ++request) {
            const ReportRequest r = generateRequest(random);
            for (const Report& report : reports) {
                const QStringList reference = report.reference(r);
                ASSERT_EQ(tableLines(report.run, r, report.headingLines), reference)
                    << report.name << ", data set " << dataSet << ", request " << request;
                anyTable = anyTable || reference.size() > 5;
            }
        }
    }
    EXPECT_TRUE(anyTable) << "the generated sales never made a table";
}

ZPX_ON_EVERY_CONNECTION_KIND(OnePass);

} // namespace
} // namespace zpx
