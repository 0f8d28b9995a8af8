/*
 * Checks the kitchen-type, category and category-by-store ranking reports, and their code
 * variants, against the ranking_family.sql fixture on a head-office database. Each test starts
 * from rankingFamilyRequest() and changes only a few fields. It calls a report function with a
 * RecordingHost, then compares what the host captured: grid lines, messages, busy toggles, preview
 * shows, SQL statements and progress pairs. Some tests first add rows, load another fixture or
 * drop a table. expectCases is the shared driver for hand-worked grids and also checks the
 * finishing state that every successful run must leave.
 */
#include "base/globals.h"
#include "data/connection.h"
#include "params/report_request.h"
#include "ranking_family_request.h"
#include "recording_host.h"
#include "reports/category_by_store_ranking.h"
#include "reports/category_ranking.h"
#include "reports/kit/database_keys.h"
#include "reports/kitchen_type_ranking.h"
#include "reports/sales_ranking.h"
#include "test_support.h"

#include <functional>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::RecordingHost;
using ReportFn = void (*)(const ReportRequest&, ReportHost&);

const QString kDateLine = QStringLiteral("日期:2024/03/01 - 2024/03/02");

// One hand-worked scenario. The name is streamed into every failed expectation, so a broken case
// can be found inside the shared loop.
struct Case {
    const char* name;
    // Receives a fresh default request and edits only what the case needs, so no case sees another
    // case's settings.
    std::function<void(ReportRequest&)> setUp;
    // Every grid line in order, with cells joined by '|', as RecordingHost::gridLines returns
    // them.
    QStringList expectedLines; // the whole line grid
};

using test::lines;

// Parameterised fixture. The suite runs once per connection kind, and each run starts on a
// database loaded from ranking_family.sql.
class RankingFamily : public test::HeadOfficeWithFixture {
protected:
    RankingFamily()
        : HeadOfficeWithFixture("ranking_family.sql") {}

    // Runs every case; each must show the preview modally with exactly its lines.
    void expectCases(ReportFn report, const std::vector<Case>& cases) {
        // Builds a new request and a new host for each case, so messages, statements and busy
        // changes are counted from zero every time.
        for (const Case& c : cases) {
            ReportRequest request = test::rankingFamilyRequest();
            c.setUp(request);
            RecordingHost host;
            report(request, host);
            // ASSERT ends the whole test at the first case that does not preview exactly once. The
            // joined messages usually show which refusal happened instead.
            ASSERT_EQ(host.preview.shows.size(), 1u)
                << c.name << ": " << host.messages.join(u' ').toStdString();
            EXPECT_TRUE(host.preview.shows[0].modal) << c.name;
            EXPECT_EQ(host.gridLines(), c.expectedLines) << c.name;
            // Busy must be switched on and then off once each. Any other sequence would leave the
            // host in the wrong state.
            EXPECT_EQ(host.busyChanges, QList<bool>({true, false})) << c.name;
            EXPECT_EQ(host.messages.last(), QStringLiteral("列印完成...")) << c.name;
        }
        // Checked once, after all cases. Failures surface as boxes on ui, as the failure test
        // shows, so a successful run must raise none.
        EXPECT_TRUE(ui.boxes.empty());
    }

    // Collects message boxes across the whole test. Tests that expect boxes compare counts from
    // before and after each call.
    test::RecordingUi ui;
};

// Sales with no kitchen type form a group of their own with their real figures,
// printed last whatever order the database sorts NULL in.
TEST_P(RankingFamily, SalesWithoutAKitchenTypeComeLastAsTheirOwnGroup) {
    // Adds sales on top of the base fixture before the report runs. The test comment above says
    // which sales these are.
    test::loadSqlFixture(QStringLiteral("kitchen_type_unset.sql"));
    RecordingHost host;
    kitchenTypeRanking(test::rankingFamilyRequest(), host);
    ASSERT_EQ(host.preview.shows.size(), 1u) << host.messages.join(u' ').toStdString();
    const QStringList grid = host.gridLines();
    // At least five lines are needed before taking the last five as caption, header, two item rows
    // and totals.
    ASSERT_GE(grid.size(), 5);
    // The class share is item amount over group amount: 160/210 = 76.19% and 50/210 = 23.81%,
    // which sum to 100%.
    EXPECT_EQ(grid.mid(grid.size() - 5),
              lines({"送廚別：(未設定)", "排行|品項|數量|金額|類別比", "1|無廚別麵|2|160|76.19%",
                     "2|無廚別點心|1|50|23.81%", "|合計|3|210|100%"}));
    // No group may print an all-zero totals row. Such a row would mean the unset group was also
    // emitted a second time as empty.
    EXPECT_EQ(grid.count(QStringLiteral("|合計|0|0|0%")), 0);
}

// The exclusion boxes leave out sales below zero only: a sale at no price (a gift) and
// a line of no quantity are counted with either box ticked, in every ranking.
TEST_P(RankingFamily, ExclusionBoxesKeepSalesAtZeroPriceOrQuantity) {
    // On 2024-03-04 at S01, in category 3 (name, price, quantity): 紅茶 10 x 3, 贈茶 0 x 2,
    // 折讓 -10 x 1, 補登 10 x 0 and 退茶 10 x -1.
    const struct {
        const char* name;
        int price;
        int qty;
    } sales[] = {
        {"紅茶", 10, 3}, {"贈茶", 0, 2}, {"折讓", -10, 1}, {"補登", 10, 0}, {"退茶", 10, -1}};
    // Pre-incremented in the loop, so the five items get numbers 11 to 15 and menu codes T11 to
    // T15.
    int itemNo = 10;
    for (const auto& sale : sales) {
        const QString name = QString::fromUtf8(sale.name);
        // Each item is registered in category 3 under its code, so the category reports can match
        // the sale to a menu item.
        headOffice().execute(QStringLiteral("insert into MenuItem values (3, %1, '%2', 'T%1', "
                                            "'K1', 10)")
                                 .arg(++itemNo)
                                 .arg(name));
        // Per the .arg order, the last three values are price, quantity and their product. For
        // example 折讓 gives -10 x 1 = -10 and 退茶 gives 10 x -1 = -10.
        headOffice().execute(QStringLiteral("insert into ordersum values ('S01', '2024-03-04', 3, "
                                            "'%1', 'T%2', '', 'K1', %3, '1', '', %4, %5)")
                                 .arg(name)
                                 .arg(itemNo)
                                 .arg(sale.price)
                                 .arg(sale.qty)
                                 .arg(sale.price * sale.qty));
    }
    // Each expected list is in quantity order 3, 2, 1, 0, -1. chkPrice drops only 折讓 (price -10)
    // and chkQty drops only 退茶 (quantity -1), while the zero-price and zero-quantity lines stay.
    const struct {
        bool skipNegativePrice;
        bool skipNegativeQty;
        QStringList listed; // by quantity
    } cases[] = {
        {false, false, {"紅茶", "贈茶", "折讓", "補登", "退茶"}},
        {true, false, {"紅茶", "贈茶", "補登", "退茶"}},
        {false, true, {"紅茶", "贈茶", "折讓", "補登"}},
        {true, true, {"紅茶", "贈茶", "補登"}},
    };
    // The same four option combinations must give the same names in all four rankings, whatever
    // their layout.
    for (const ReportFn report :
         {salesRanking, kitchenTypeRanking, categoryRanking, categoryByStoreRanking}) {
        for (const auto& c : cases) {
            ReportRequest r = test::rankingFamilyRequest();
            // The default request covers 2024/03/01 to 2024/03/02. Narrowing it to the inserted
            // day and store S01 leaves only the five new sales.
            r.txtDateB = r.txtDateE = QStringLiteral("2024/03/04");
            r.fgStore = {QStringLiteral("S01")};
            r.chkPrice = c.skipNegativePrice;
            r.chkQty = c.skipNegativeQty;
            RecordingHost host;
            report(r, host);
            ASSERT_EQ(host.preview.shows.size(), 1u) << host.messages.join(u' ').toStdString();
            QStringList listed;
            for (const QString& line : host.gridLines()) {
                const QStringList cells = line.split(u'|');
                // Item rows are the ones whose first cell is a positive rank. Captions have no
                // '|', header cells parse to 0, and totals rows start empty.
                if (cells.size() > 1 && cells[0].toInt() > 0)
                    listed << cells[1];
            }
            EXPECT_EQ(listed, c.listed) << c.skipNegativePrice << c.skipNegativeQty;
        }
    }
}

// Class share here is item amount over kitchen-type amount. In K1, 260/3800 = 6.84%, 1,140/3800 =
// 30% and 2,400/3800 = 63.16%.
TEST_P(RankingFamily, KitchenTypeLinesWorkedOutByHand) {
    expectCases(kitchenTypeRanking,
                {{"every kitchen type in code order, by quantity; K3 has no description",
                  [](ReportRequest&) {},
                  lines({"分類銷售排行表",
                         "店別:S01,S02",
                         "日期:2024/03/01 - 2024/03/02",
                         "送廚別：K1 - 麵站",
                         "排行|品項|數量|金額|類別比",
                         "1|水餃|40|260|6.84%",
                         "2|乾麵|19|1,140|30%",
                         "3|牛肉麵|17|2,400|63.16%",
                         "|合計|76|3,800|100%",
                         "送廚別：K2 - 湯站",
                         "排行|品項|數量|金額|類別比",
                         "1|湯|4|80|25%",
                         "2|燒賣|3|240|75%",
                         "|合計|7|320|100%",
                         "送廚別：K3",
                         "排行|品項|數量|金額|類別比",
                         "1|水餃大|6|60|100%",
                         "|合計|6|60|100%",
                         "送廚別：K9",
                         "排行|品項|數量|金額|類別比",
                         "1|退貨|-1|-5|100%",
                         "|合計|-1|-5|100%",
                         "送廚別：NI - 非品項",
                         "排行|品項|數量|金額|類別比",
                         "1|訂金|1|500|100%",
                         "|合計|1|500|100%"})},
                 {"by amount, rank 1, negative prices left out: K9 keeps only its totals row",
                  [](ReportRequest& r) {
                      // Ranking by amount also moves the amount column ahead of quantity, as the
                      // expected header shows.
                      r.optRankQty = false;
                      // With rank 1, only the top row of each kitchen type is listed, while each
                      // totals row still covers the listed rows. The K9 totals row in this case
                      // comes without a caption or header line.
                      r.txtRankCount = QStringLiteral("1");
                      r.chkPrice = true;
                      // Adds the 營收比 column, which is amount over turnover. 2,400 becomes 60% and
                      // 500 becomes 12.5%, both consistent with a turnover of 4,000.
                      r.chkSalesAmtRate = true;
                      // Adds the 報廢率 column to the kitchen-type layout.
                      r.chkPrintODRate = true;
                  },
                  lines({"分類銷售排行表",
                         "店別:S01,S02",
                         "日期:2024/03/01 - 2024/03/02",
                         "送廚別：K1 - 麵站",
                         "排行|品項|金額|數量|類別比|營收比|報廢率",
                         "1|牛肉麵|2,400|17|62.18%|60%|12.5%",
                         "|合計|2,400|17|62.18%|60%|12.5%",
                         "送廚別：K2 - 湯站",
                         "排行|品項|金額|數量|類別比|營收比|報廢率",
                         "1|燒賣|240|3|75%|6%|0%",
                         "|合計|240|3|75%|6%|0%",
                         "送廚別：K3",
                         "排行|品項|金額|數量|類別比|營收比|報廢率",
                         "1|水餃大|60|6|100%|1.5%|25%",
                         "|合計|60|6|100%|1.5%|25%",
                         "|合計|0|0|0%|0%|0%",
                         "送廚別：NI - 非品項",
                         "排行|品項|金額|數量|類別比|營收比|報廢率",
                         "1|訂金|500|1|100%|12.5%|0%",
                         "|合計|500|1|100%|12.5%|0%"})},
                 {"one selected category: the item sold under two categories counts there too; "
                  "rank 2.5 lists three rows",
                  [](ReportRequest& r) {
                      // With the all-categories box cleared, only rows marked selected in fgGroup
                      // take part.
                      r.chkQryAllType = false;
                      // Index 2 is the category with code "2" in rankingFamilyRequest's grid
                      // order.
                      r.fgGroup[2].selected = true;
                      r.txtRankCount = QStringLiteral("2.5");
                  },
                  lines({"分類銷售排行表", "店別:S01,S02", "日期:2024/03/01 - 2024/03/02",
                         "送廚別：K1 - 麵站", "排行|品項|數量|金額|類別比", "1|水餃|40|260|46.43%",
                         "2|牛肉麵|2|300|53.57%", "|合計|42|560|100%", "送廚別：K2 - 湯站",
                         "排行|品項|數量|金額|類別比", "1|燒賣|3|240|100%", "|合計|3|240|100%",
                         "送廚別：K3", "排行|品項|數量|金額|類別比", "1|水餃大|6|60|100%",
                         "|合計|6|60|100%"})}});
}

// The first run uses a day without sales. The second run uses the WVD setting, under which the
// report stops before any query or preview.
TEST_P(RankingFamily, KitchenTypeWithoutSalesAndUnderWvd) {
    ReportRequest request = test::rankingFamilyRequest();
    request.txtDateB = request.txtDateE = QStringLiteral("2024/04/01");
    RecordingHost empty;
    kitchenTypeRanking(request, empty);
    // A day without sales still finishes normally and previews the title, store and date lines.
    EXPECT_EQ(empty.messages, lines({"開始列印...", "沒有點單資料", "列印完成..."}));
    ASSERT_EQ(empty.preview.shows.size(), 1u);
    EXPECT_EQ(empty.gridLines(),
              lines({"分類銷售排行表", "店別:S01,S02", "日期:2024/04/01 - 2024/04/01"}));
    // The preview's program id is set even when there are no data rows.
    EXPECT_EQ(empty.preview.fvProgID, QStringLiteral("ZPX0417(C)"));

    request = test::rankingFamilyRequest();
    request.mCustApp = QStringLiteral("WVD");
    RecordingHost wvd;
    kitchenTypeRanking(request, wvd);
    EXPECT_EQ(wvd.messages.first(), QStringLiteral("開始列印..."));
    // Under WVD exactly two messages are emitted, and no statement is run.
    EXPECT_EQ(wvd.messages.size(), 2);
    EXPECT_TRUE(wvd.preview.shows.empty());
    EXPECT_TRUE(wvd.statements.isEmpty());
    EXPECT_EQ(wvd.busyChanges, QList<bool>({true, false}));
}

// Store S'02 alone, quoted whole: the turnover; one statement reads every kitchen
// type's items with their sums, none marked excluded, ordered by kitchen type; then
// each kitchen type's name.
TEST_P(RankingFamily, KitchenTypeStatementsReadTheStoreQuotedWhole) {
    ReportRequest request = test::rankingFamilyRequest();
    request.fgStore = {QStringLiteral("S'02")};
    // Negative quantities are excluded here, and the last column of every row read back is still
    // 0.
    request.chkQty = true;
    RecordingHost host;
    kitchenTypeRanking(request, host);
    ASSERT_GE(host.statements.size(), 3);
    // The first statement returns S'02's turnover, 1000. The same figure explains S'02's 營收比 of
    // 600/1000 = 60% in the by-store grid.
    EXPECT_EQ(test::resultRows(host.statements[0]), QStringList{"1000"});
    EXPECT_EQ(test::resultRows(host.statements[1]),
              (QStringList{"K1|牛肉麵|5|600|0", "K2|燒賣|3|240|0"}));
    // Only K1's name is checked here. The third statement returns its single description row.
    EXPECT_EQ(test::resultRows(host.statements[2]), QStringList{"麵站"});
}

// Class share here is item amount over category amount, for example 1,140/3,240 = 35.19%. The
// closing totals are 4+34+43+1 = 82 pieces and 80+3,240+500+500 = 4,320.
TEST_P(RankingFamily, CategoryLinesWorkedOutByHand) {
    expectCases(
        categoryRanking,
        {{"every category: one without menu items is skipped, sales of a name missing "
          "from the category's menu are left out",
          [](ReportRequest&) {},
          lines({"分類銷售排行表",
                 "店別:S01,S02",
                 "日期:2024/03/01 - 2024/03/02",
                 "類別：其他 編號：0",
                 "排行|品項|銷售數|金額|單價|類別比",
                 "1|湯|4|80|20|100%",
                 "|合計|4|80||100%",
                 "類別：麵食 編號：1",
                 "排行|品項|銷售數|金額|單價|類別比",
                 "1|乾麵|19|1,140|60|35.19%",
                 "2|牛肉麵|15|2,100|150|64.81%",
                 "|合計|34|3,240||100%",
                 "類別：點心 編號：2",
                 "排行|品項|銷售數|金額|單價|類別比",
                 "1|水餃|40|260|6.5|52%",
                 "2|燒賣|3|240|80|48%",
                 "|合計|43|500||100%",
                 "類別：訂金 編號：901",
                 "排行|品項|銷售數|金額|單價|類別比",
                 "1|訂金|1|500|0|100%",
                 "|合計|1|500||100%",
                 "總數量：82",
                 "總金額：4,320"})},
         {"one selected category by amount with every option and the negative line left out",
          [](ReportRequest& r) {
              // Only category 1 is selected. It is ranked by amount, capped at one row and has
              // negative quantities excluded.
              r.chkQryAllType = false;
              r.fgGroup[1].selected = true;
              r.optRankQty = false;
              r.txtRankCount = QStringLiteral("1");
              r.chkQty = true;
              r.chkSalesAmtRate = true;
              // In this layout the scrap option adds both 報廢量 and 報廢率. 營收比 is 2,100/4,000 = 52.5%.
              r.chkPrintODRate = true;
          },
          lines({"分類銷售排行表", "店別:S01,S02", "日期:2024/03/01 - 2024/03/02",
                 "類別：麵食 編號：1", "排行|品項|金額|銷售數|單價|類別比|營收比|報廢量|報廢率",
                 "1|牛肉麵|2,100|15|150|63.64%|52.5%|5|12.5%",
                 "|合計|2,100|15||63.64%|52.5%|5|12.5%", "總數量：15", "總金額：2,100"})}});
}

// First checks the progress messages of a one-category, one-row run. Then it checks runs that
// refuse before printing.
TEST_P(RankingFamily, CategoryMessagesAndRefusals) {
    ReportRequest request = test::rankingFamilyRequest();
    request.chkQryAllType = false;
    request.fgGroup[1].selected = true;
    request.txtRankCount = QStringLiteral("1");
    RecordingHost host;
    categoryRanking(request, host);
    // 統計品項 names only 乾麵 because rank 1 by quantity keeps only category 1's top item.
    EXPECT_EQ(host.messages, lines({"準備列印...", "統計日金額", "開始列印", "列印MENU",
                                    "統計類別:麵食", "統計品項:乾麵", "列印完成..."}));
    EXPECT_EQ(host.preview.fvProgID, QStringLiteral("ZPX0417(B)"));

    // Each refusal pairs a request edit with the exact messages it must produce. The loop then
    // checks that no preview was shown and busy is off.
    const std::pair<std::function<void(ReportRequest&)>, QStringList> refusals[] = {
        {[](ReportRequest& r) { r.fgGroup.clear(); }, lines({"沒有設定要列印的類別"})},
        {[](ReportRequest& r) { r.chkQryAllType = false; },
         lines({"準備列印...", "請選擇要列印的類別"})},
        // The second layout makes its own checks, after saying which layout runs.
        {[](ReportRequest& r) {
             // The second layout runs on HZ. The cleared start date triggers its own date check.
             r.mCustApp = QStringLiteral("HZ");
             r.txtDateB.clear();
         },
         lines({"CustApp=HZ", "請指定查詢的日期區間"})},
    };
    for (const auto& [setUp, expected] : refusals) {
        ReportRequest r = test::rankingFamilyRequest();
        setUp(r);
        RecordingHost refused;
        categoryRanking(r, refused);
        EXPECT_EQ(refused.messages, expected);
        EXPECT_TRUE(refused.preview.shows.empty());
        EXPECT_FALSE(refused.busy);
    }
}

// The HZ layout lists codes. An item cell joins every name and price a code was sold under with
// CRLF, so B01 sums to 40+6 = 46 pieces and 260+60 = 320. The totals are 4+34+51-1+1 = 89 pieces
// and 80+3,240+860-5+500 = 4,675. Category 3, which the default layout skips, is listed here.
TEST_P(RankingFamily, CategorySecondLayoutRanksCodes) {
    expectCases(categoryRanking,
                {{"codes with every name and price they were sold under, one line each",
                  [](ReportRequest& r) { r.mCustApp = QStringLiteral("HZ"); },
                  lines({"分類銷售排行表",
                         "店別:S01,S02",
                         "日期:2024/03/01 - 2024/03/02",
                         "類別：其他 編號：0",
                         "排行|代碼|品項 (數量x單價)|銷售數|金額|類別比",
                         "1|Z01|湯 (4x20)|4|80|100%",
                         "|合計||4|80|100%",
                         "類別：麵食 編號：1",
                         "排行|代碼|品項 (數量x單價)|銷售數|金額|類別比",
                         "1|A02|乾麵 (-1x-60)\r\n乾麵 (20x60)|19|1,140|35.19%",
                         "2|A01|牛肉麵-小 (5x120)\r\n牛肉麵-大 (10x150)|15|2,100|64.81%",
                         "|合計||34|3,240|100%",
                         "類別：點心 編號：2",
                         "排行|代碼|品項 (數量x單價)|銷售數|金額|類別比",
                         "1|B01|水餃 (40x6.5)\r\n水餃大 (6x10)|46|320|37.21%",
                         "2|B02|燒賣 (3x80)|3|240|27.91%",
                         "3|A01|牛肉麵-大 (2x150)|2|300|34.88%",
                         "|合計||51|860|100%",
                         "類別：飲料 編號：3",
                         "排行|代碼|品項 (數量x單價)|銷售數|金額|類別比",
                         "1|R01|退貨 (-1x-5)|-1|-5|100%",
                         "|合計||-1|-5|100%",
                         "類別：訂金 編號：901",
                         "排行|代碼|品項 (數量x單價)|銷售數|金額|類別比",
                         "1|D01|訂金 (1x500)|1|500|100%",
                         "|合計||1|500|100%",
                         "總數量：89",
                         "總金額：4,675"})}});
}

// Each store gets its own block and its own totals. Only the first block carries the report title.
// For S01, 營收比 80/3,000 = 2.67%, and its total is 80+2,640+260+500 = 3,480.
TEST_P(RankingFamily, CategoryByStoreLinesWorkedOutByHand) {
    expectCases(
        categoryByStoreRanking,
        {{"one block per store in grid order; a store without sales keeps its captions "
          "and totals",
          [](ReportRequest& r) {
              // The appended store has no sales in the fixture, so its block has only captions and
              // zero totals.
              r.fgStore << QStringLiteral("S09");
              r.chkSalesAmtRate = true;
          },
          lines({"類別分店排行表",
                 "店別:S01",
                 "日期:2024/03/01 - 2024/03/02",
                 "類別：其他 編號：0",
                 "排行|品項|銷售數|金額|單價|類別比|營收比",
                 "1|湯|4|80|20|100%|2.67%",
                 "|合計|4|80||100%|2.67%",
                 "類別：麵食 編號：1",
                 "排行|品項|銷售數|金額|單價|類別比|營收比",
                 "1|乾麵|19|1,140|60|43.18%|38%",
                 "2|牛肉麵|10|1,500|150|56.82%|50%",
                 "|合計|29|2,640||100%|88%",
                 "類別：點心 編號：2",
                 "排行|品項|銷售數|金額|單價|類別比|營收比",
                 "1|水餃|40|260|6.5|100%|8.67%",
                 "|合計|40|260||100%|8.67%",
                 "類別：訂金 編號：901",
                 "排行|品項|銷售數|金額|單價|類別比|營收比",
                 "1|訂金|1|500|0|100%|16.67%",
                 "|合計|1|500||100%|16.67%",
                 "總數量：74",
                 "總金額：3,480",
                 "店別:S'02",
                 "日期:2024/03/01 - 2024/03/02",
                 "類別：麵食 編號：1",
                 "排行|品項|銷售數|金額|單價|類別比|營收比",
                 "1|牛肉麵|5|600|150|100%|60%",
                 "|合計|5|600||100%|60%",
                 "類別：點心 編號：2",
                 "排行|品項|銷售數|金額|單價|類別比|營收比",
                 "1|燒賣|3|240|80|100%|24%",
                 "|合計|3|240||100%|24%",
                 "總數量：8",
                 "總金額：840",
                 "店別:S09",
                 "日期:2024/03/01 - 2024/03/02",
                 "總數量：0",
                 "總金額：0"})},
         {"second layout: scrap of a code looked up by its last name",
          [](ReportRequest& r) {
              r.mCustApp = QStringLiteral("HZ");
              r.chkQryAllType = false;
              // Only category 2 is selected. In the HZ layout, A01 appears under it at S01, as the
              // expected lines show.
              r.fgGroup[2].selected = true;
              r.chkPrintODRate = true;
          },
          lines({"類別分店排行表", "店別:S01", "日期:2024/03/01 - 2024/03/02", "類別：點心 編號：2",
                 "排行|代碼|品項(數量x單價)|銷售數|金額|類別比|報廢量|報廢率",
                 "1|B01|水餃 (40x6.5)\r\n水餃大 (6x10)|46|320|51.61%|2|25%",
                 "2|A01|牛肉麵-大 (2x150)|2|300|48.39%|4|14.29%", "|合計||48|620|100%|6|16.67%",
                 "總數量：48", "總金額：620", "店別:S'02", "日期:2024/03/01 - 2024/03/02",
                 "類別：點心 編號：2", "排行|代碼|品項(數量x單價)|銷售數|金額|類別比|報廢量|報廢率",
                 "1|B02|燒賣 (3x80)|3|240|100%|0|0%", "|合計||3|240|100%|0|0%", "總數量：3",
                 "總金額：240"})}});
}

TEST_P(RankingFamily, CategoryByStoreQuotesEachStoreIdAsTheGridHoldsIt) {
    ReportRequest request = test::rankingFamilyRequest();
    request.mCustApp = QStringLiteral("HZ");
    request.fgStore = {QStringLiteral("S'02")};
    RecordingHost host;
    categoryByStoreRanking(request, host);
    // The store's turnover and sales are asked with the id as the grid holds it, quoted
    // whole.
    ASSERT_GE(host.statements.size(), 2);
    // The turnover statement must contain the text numberedKeys builds for the raw id, including
    // its apostrophe.
    EXPECT_TRUE(host.statements[0].contains(numberedKeys({QStringLiteral("S'02")})))
        << host.statements[0].toStdString();
    // The sales statement quotes the id whole, doubling the apostrophe inside it.
    EXPECT_TRUE(host.statements[1].contains(QStringLiteral("   And StoreID = 'S''02'")))
        << host.statements[1].toStdString();
    EXPECT_TRUE(host.messages.contains(QStringLiteral("統計品項:燒賣")));
    // The store caption shows the id exactly as it sits in the grid, not the quoted form.
    EXPECT_EQ(host.gridLines()[1], QStringLiteral("店別:S'02"));
}

// A run counts its tables, not each table's rows: every category table of every store
// once, so the count goes up through the whole run and ends at its total.
TEST_P(RankingFamily, ProgressCountsTheTablesOfTheWholeRun) {
    // Progress arrives as (done, total) pairs. The total must stay fixed for a run, and done must
    // never go down.
    for (const auto report : {categoryRanking, categoryByStoreRanking, categoryCodeRanking,
                              categoryByStoreCodeRanking}) {
        RecordingHost host;
        report(test::rankingFamilyRequest(), host);
        ASSERT_FALSE(host.progress.empty());
        // Tables are stores times grid categories. The default request has 2 stores and 5
        // categories, so by-store runs count 10 and the others count 5.
        const qsizetype tables =
            (report == categoryByStoreRanking || report == categoryByStoreCodeRanking ? 2 : 1) * 5;
        qsizetype last = 0;
        for (const auto& [done, total] : host.progress) {
            EXPECT_EQ(total, tables);
            EXPECT_GE(done, last);
            last = done;
        }
        EXPECT_LE(last, tables);
        // The last reported count must pass half the total, which proves the count was not reset
        // per store.
        EXPECT_GT(last, tables / 2) << "the count reaches the run's later tables";
    }
}

TEST_P(RankingFamily, FailuresAreReportedUnderEachLogNameWithoutPreview) {
    // Dropping the sales table makes every report's query fail, so each failure path runs.
    headOffice().execute(QStringLiteral("drop table ordersum"));
    // Each case gives a report, its mCustApp value and the name the failure box must carry. Both
    // by-store layouts share one name.
    const std::tuple<ReportFn, const char*, const char*> cases[] = {
        {kitchenTypeRanking, "", "fmZPX0417_cmdPrintByKPType_Click"},
        {categoryRanking, "", "fmZPX0417_cmdPrintByGroup_Click"},
        {categoryRanking, "HZ", "fmZPX0417_PrintByGroup_HZ"},
        {categoryByStoreRanking, "", "fmZPX0417_cmdPrintByGroupS_Click"},
        {categoryByStoreRanking, "HZ", "fmZPX0417_cmdPrintByGroupS_Click"},
    };
    for (const auto& [report, custApp, logName] : cases) {
        ReportRequest request = test::rankingFamilyRequest();
        // An empty string leaves mCustApp empty, which selects the default layout.
        request.mCustApp = QString::fromLatin1(custApp);
        RecordingHost host;
        // ui keeps its boxes across iterations, so each case expects exactly one more box than
        // before its run.
        const size_t before = ui.boxes.size();
        report(request, host);
        EXPECT_TRUE(host.preview.shows.empty()) << logName;
        EXPECT_FALSE(host.busy) << logName;
        ASSERT_EQ(ui.boxes.size(), before + 1) << logName;
        // The box text must begin with 處理程序: ( followed by the log name and a closing bracket.
        EXPECT_TRUE(ui.boxes.back().text.startsWith(QStringLiteral("處理程序: (") +
                                                    QString::fromLatin1(logName) + u')'))
            << ui.boxes.back().text.toStdString();
    }
}

ZPX_ON_EVERY_CONNECTION_KIND(RankingFamily);

} // namespace
} // namespace zpx
