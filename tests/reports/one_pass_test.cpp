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

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <tuple>

namespace zpx {
namespace {

// The reports read every group's figures in one grouped statement. These tests run
// them on generated sales and compare every line with what the per-group statements
// give: those statements are kept here as the reference.

struct MenuEntry {
    const char* name;
    int typeNo;
    const char* kitchenType;
    const char* code = nullptr; // written as an empty code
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
    for (const char* table : {"ordersum", "MenuItem", "Dsales", "xxCode", "ProdRpt"})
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
    // Production reports for some items: made, received, opening and scrapped
    // quantities; the items without one have nothing to rate their scrap against.
    const int reports = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < reports; ++i)
        db.execute(QStringLiteral("insert into ProdRpt values ('%1', %2, %3, %4, %5, %6, %7, 0)")
                       .arg(QString::fromLatin1(pick(random, kDays)), quoted(pick(random, kStores)),
                            quoted(pick(random, kMenu).name))
                       .arg(std::uniform_int_distribution<int>(0, 9)(random))
                       .arg(std::uniform_int_distribution<int>(0, 3)(random))
                       .arg(std::uniform_int_distribution<int>(0, 2)(random))
                       .arg(std::uniform_int_distribution<int>(0, 4)(random)));
    for (const char* store : kStores)
        db.execute(QStringLiteral("insert into Dsales values ('2024-03-01', %1, 1000)")
                       .arg(quoted(store)));
}

// A request with options drawn at random: rank basis and count, the exclusion boxes,
// the turnover share, the scrap columns, every category or some.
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
    r.chkPrintODRate = chance(random, 30);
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

// The ranked tables of a reference, printed as the reports print them: a caption, the
// titles, the ranked rows and a totals row, each row with its share of the group's
// amount and, when asked, of the turnover.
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
        if (rows.empty() && !totalsWhenEmpty)
            return;
        double qty = 0;
        double amt = 0;
        ProductionFigures listed;
        if (!rows.empty()) {
            m_lines << heading;
            int rank = 0;
            for (const RankedRow& row : rows) {
                const ProductionFigures made =
                    m_request.chkPrintODRate ? scrapOf(row) : ProductionFigures{};
                m_lines << withShares(cells(++rank, row), row.amt, groupTotal, made);
                qty += row.qty;
                amt += row.amt;
                listed.produced += made.produced;
                listed.scrapped += made.scrapped;
            }
        }
        m_lines << withShares(cells(0, RankedRow{QStringLiteral("合計"), qty, amt}), amt,
                              groupTotal, listed);
        m_qty += qty;
        m_amt += amt;
    }
    QStringList lines() const { return m_lines; }
    QStringList closingLines() const {
        return {QStringLiteral("總數量：") + plainNumber(m_qty),
                QStringLiteral("總金額：") + formatAmount(m_amt)};
    }

private:
    QString withShares(RowCells cells, double amt, double groupTotal,
                       const ProductionFigures& made) const {
        cells.share(amt, groupTotal);
        if (m_request.chkSalesAmtRate)
            cells.share(amt, m_turnover);
        if (m_request.chkPrintODRate && m_scrapQuantity)
            cells.number(made.scrapped);
        if (m_request.chkPrintODRate)
            cells.share(made.scrapped, made.produced);
        return cells.line().chopped(1); // the grid keeps no row separator
    }

    const ReportRequest& m_request;
    double m_turnover = 0;
    bool m_scrapQuantity = false;
    QStringList m_lines;
    double m_qty = 0;
    double m_amt = 0;
};

// The leading cells of a ranked row (rank, key) or of a totals row (empty, 合計).
RowCells leadingCells(int rank, const RankedRow& row) {
    return rank > 0 ? RowCells().number(rank).text(row.key)
                    : RowCells().text(QString()).text(row.key);
}

QString figureTitles(const ReportRequest& r, const char* qtyTitle) {
    const QString qty = QString::fromUtf8(qtyTitle);
    return r.optRankQty ? qty + QStringLiteral("|金額") : QStringLiteral("金額|") + qty;
}

QString shareTitles(const ReportRequest& r, bool scrapQuantity) {
    return QStringLiteral("類別比") + (r.chkSalesAmtRate ? QStringLiteral("|營收比") : QString()) +
           (r.chkPrintODRate && scrapQuantity ? QStringLiteral("|報廢量") : QString()) +
           (r.chkPrintODRate ? QStringLiteral("|報廢率") : QString());
}

// The reference's own ranking of a statement's rows, kept apart from the reports'
// helpers so that a fault in those shows: every row read, ordered by the ranked figure
// (largest first), equal figures by key in byte order and then by the other figure
// (largest first), and as many rows kept as the rank count rounded up (2.5 keeps
// three). The generated figures are whole numbers, so they compare exactly.
std::vector<RankedRow> referenceRanking(ReportHost& host, const QString& sql, const char* key,
                                        bool byQty, double rankCount) {
    std::vector<RankedRow> rows;
    for (Recordset rs = host.query(sql); !rs.atEnd(); rs.moveNext())
        rows.push_back({rs.text(QString::fromLatin1(key)), rs.number(QStringLiteral("TQty")),
                        rs.number(QStringLiteral("TAmt"))});
    const auto order = [byQty](const RankedRow& row) {
        const double ranked = byQty ? row.qty : row.amt;
        const double other = byQty ? row.amt : row.qty;
        return std::tuple(-ranked, row.key.toUtf8(), -other);
    };
    std::sort(rows.begin(), rows.end(),
              [&](const RankedRow& a, const RankedRow& b) { return order(a) < order(b); });
    rows.resize(std::min(rows.size(), static_cast<std::size_t>(std::ceil(rankCount))));
    return rows;
}

QString statementOf(const char* key, const QString& filter, const QString& conditions) {
    const QString column = QString::fromLatin1(key);
    return QStringLiteral("Select ") + column +
           QStringLiteral(" , sum(Qty) as TQty , sum(Amt) as TAmt From ordersum ") + filter +
           conditions + QStringLiteral(" Group by ") + column + u' ';
}

// The kitchen-type ranking's tables as the per-kitchen-type statements give them:
// the distinct kitchen types, then each one's total and ranking.
QStringList kitchenTypeReference(const ReportRequest& r) {
    test::RecordingHost host;
    const std::optional<ReportRun> run = checkedRun(r, host);
    if (!run)
        return {};
    const QString filter = chainFilter(run->params);
    const QString categories = chosenCategoryList(r);
    const QString categoryCondition =
        categories.isEmpty() ? QString() : QStringLiteral(" and typeno in (") + categories + u')';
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

    ReferenceTables tables(r, turnover(host, filter), false);
    const QString titles =
        QStringLiteral("排行|品項|") + figureTitles(r, "數量") + u'|' + shareTitles(r, false);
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
        const std::vector<RankedRow> rows = referenceRanking(
            host,
            statementOf("ItemName", filter,
                        priceAndQtyExclusions(r) + is(" And kptype = ") + categoryCondition),
            "ItemName", r.optRankQty, run->params.pvRank);
        QString caption = QStringLiteral("送廚別：(未設定)");
        if (type) {
            const Recordset rs = host.query(
                QStringLiteral(
                    "Select Dscp from xxCode  Where Codetype = 'KPTYPE'    And Code = ") +
                QuotStr(*type));
            caption =
                QStringLiteral("送廚別：") + *type +
                (rs.atEnd() ? QString() : QStringLiteral(" - ") + rs.text(QStringLiteral("Dscp")));
        }
        tables.add(
            {caption, titles}, rows, total, true,
            [&](int rank, const RankedRow& row) {
                return leadingCells(rank, row).qtyAmt(r.optRankQty, row.qty, row.amt);
            },
            [&](const RankedRow& row) {
                return productionFigures(host, run->params, row.key, storeInList(run->params));
            });
    }
    return tables.lines();
}

// The quoted values of a statement's one column, joined with ",".
QString quotedList(ReportHost& host, const QString& sql, const char* column) {
    QStringList values;
    for (Recordset rs = host.query(sql); !rs.atEnd(); rs.moveNext())
        values << QuotStr(rs.text(QString::fromLatin1(column)));
    return values.join(u',');
}

// Price1 of the item's menu row in the category, "" when it has none.
QString unitPrice(ReportHost& host, const QString& item, const QString& number) {
    const Recordset rs = host.query(QStringLiteral("Select * From MenuItem  Where ItemName = ") +
                                    QuotStr(item) + QStringLiteral("   and TypeNo = ") + number);
    return rs.atEnd() ? QString() : rs.text(QStringLiteral("Price1"));
}

// The names, price captions and prices a code was sold under in the category. The
// statement leaves open the order of two lines with the same name and price; the
// report lists them by caption, and so does the reference.
struct Variants {
    QString cell;
    QString lastName; // the item name of the last line: its scrap is the code's
};

Variants variantsOf(ReportHost& host, const ReportRequest& r, const QString& filter,
                    const QString& code, const QString& number) {
    struct Variant {
        QString name;
        QString caption;
        double qty = 0;
        double price = 0;
    };
    std::vector<Variant> variants;
    for (Recordset rs = host.query(
             QStringLiteral("Select ItemName , PriceCap , Price , Sum(Qty) as Qty From ordersum ") +
             filter + QStringLiteral(" And ItemCode = ") + QuotStr(code) +
             QStringLiteral(" And TypeNo = ") + number + priceAndQtyExclusions(r) +
             QStringLiteral(" Group By Typeno , ItemCode ,ItemName ,PriceCap , Price ") +
             QStringLiteral(" Order By ItemName , price"));
         !rs.atEnd(); rs.moveNext())
        variants.push_back({rs.text(QStringLiteral("ItemName")),
                            rs.text(QStringLiteral("PriceCap")), rs.number(QStringLiteral("Qty")),
                            rs.number(QStringLiteral("Price"))});
    for (auto run = variants.begin(); run != variants.end();) {
        const auto end = std::find_if(run, variants.end(), [&](const Variant& v) {
            return v.name != run->name || v.price != run->price;
        });
        std::sort(run, end,
                  [](const Variant& a, const Variant& b) { return a.caption < b.caption; });
        run = end;
    }
    QStringList lines;
    for (const Variant& v : variants)
        lines << v.name + (v.caption.isEmpty() ? QString() : u'-' + v.caption) +
                     QStringLiteral(" (") + plainNumber(v.qty) + u'x' + plainNumber(v.price) + u')';
    return {lines.join(QStringLiteral("\r\n")),
            variants.empty() ? QString() : variants.back().name};
}

// The two layouts of the category rankings: items by name with their unit price, or
// statistics codes with the names and prices each was sold under.
struct CategoryLayout {
    bool byCode = false;
    const char* variantTitle = "";
    bool limitToSoldCodes = false; // the codes the category was ever sold under
};

// One block of a category ranking (the chain, or one store) as the per-category
// statements give it: each chosen category's menu or codes, its total and ranking,
// per ranked row its unit price or variants, then the closing totals.
QStringList categoryBlockReference(const ReportRequest& r, const CheckedParams& params,
                                   const QString& filter, const QString& productionStores,
                                   const CategoryLayout& layout) {
    test::RecordingHost host;
    const double rankCount = params.pvRank;
    ReferenceTables tables(r, turnover(host, filter), true);
    const QString titles =
        layout.byCode ? QStringLiteral("排行|代碼|") + QString::fromUtf8(layout.variantTitle) +
                            u'|' + figureTitles(r, "銷售數") + u'|' + shareTitles(r, true)
                      : QStringLiteral("排行|品項|") + figureTitles(r, "銷售數") +
                            QStringLiteral("|單價|") + shareTitles(r, true);
    for (const CategoryRow& category : chosenCategoryRows(r)) {
        const QString number = plainNumber(Val(category.typeNo));
        QString conditions = priceAndQtyExclusions(r);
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
            if (codes.isEmpty())
                continue;
            conditions += QStringLiteral(" And ItemCode in (") + codes + u')';
        }
        conditions += QStringLiteral(" And TypeNo = ") + number;
        const double total = firstNumber(
            host, QStringLiteral("Select sum(Amt) as TAmt From ordersum ") + filter + conditions,
            "TAmt");
        const char* key = layout.byCode ? "ItemCode" : "ItemName";
        const std::vector<RankedRow> rows = referenceRanking(
            host, statementOf(key, filter, conditions), key, r.optRankQty, rankCount);
        const QString caption =
            QStringLiteral("類別：") + category.typeName + QStringLiteral(" 編號：") + number;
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
                const QString item =
                    layout.byCode ? variantsOf(host, r, filter, row.key, number).lastName : row.key;
                return productionFigures(host, params, item, productionStores);
            });
    }
    return tables.lines() << tables.closingLines();
}

// A category ranking over the chain: one block under the chain's filter.
QStringList chainReference(const ReportRequest& r, const CategoryLayout& layout) {
    test::RecordingHost host;
    const std::optional<ReportRun> run = checkedRun(r, host);
    return run ? categoryBlockReference(r, run->params, chainFilter(run->params),
                                        storeInList(run->params), layout)
               : QStringList();
}

// A category ranking by store: each store of the grid with its store and date lines
// and its own block.
QStringList byStoreReference(const ReportRequest& r, const CategoryLayout& layout) {
    test::RecordingHost host;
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

using ReportFn = void (*)(const ReportRequest&, ReportHost&);

// The report's lines after its heading lines (the title, and the store and date lines
// where the whole report has one pair).
QStringList tableLines(ReportFn report, const ReportRequest& r, int headingLines) {
    test::RecordingHost host;
    report(r, host);
    return host.gridLines().mid(headingLines);
}

class OnePass : public test::HeadOfficeWithFixture {
protected:
    OnePass()
        : HeadOfficeWithFixture("ranking_schema.sql") {}
};

TEST_P(OnePass, RankingsEqualThePerGroupStatements) {
    struct Report {
        const char* name;
        ReportFn run;
        std::function<QStringList(const ReportRequest&)> reference;
        int headingLines;
    };
    const CategoryLayout items;
    const CategoryLayout chainCodes{true, "品項 (數量x單價)", true};
    const CategoryLayout storeCodes{true, "品項(數量x單價)", false};
    const Report reports[] = {
        {"kitchen-type ranking", kitchenTypeRanking, kitchenTypeReference, 3},
        {"category ranking", categoryRanking,
         [&](const ReportRequest& r) { return chainReference(r, items); }, 3},
        {"category-by-store ranking", categoryByStoreRanking,
         [&](const ReportRequest& r) { return byStoreReference(r, items); }, 1},
        {"category ranking by code", categoryCodeRanking,
         [&](const ReportRequest& r) { return chainReference(r, chainCodes); }, 3},
        {"category-by-store ranking by code", categoryByStoreCodeRanking,
         [&](const ReportRequest& r) { return byStoreReference(r, storeCodes); }, 1},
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
