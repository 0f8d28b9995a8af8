/*
 * Checks the sales ranking report against a small hand-made fixture on every connection kind: the
 * line grid it previews, its status messages and busy changes, the statements it reads with, and
 * what it does when there are no sales or a table is missing. Each test starts from baseRequest,
 * changes a few options, runs salesRanking on a fresh RecordingHost and compares what the host
 * recorded. The grid's first three lines are the title, store and date headings, which the
 * per-case lists leave out.
 */
#include "base/globals.h"
#include "data/connection.h"
#include "params/report_request.h"
#include "recording_host.h"
#include "reports/kit/database_keys.h"
#include "reports/sales_ranking.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <memory>

namespace zpx {
namespace {

using test::RecordingHost;

// The request of the hand-made fixture: stores S01 and S'02, 2023/11/01 - 2023/11/02.
ReportRequest baseRequest() {
    ReportRequest r;
    r.txtDateB = QStringLiteral("2023/11/01");
    r.txtDateE = QStringLiteral("2023/11/02");
    r.txtRankCount = QStringLiteral("50");
    // The second store id holds an apostrophe, so any statement naming it has to quote it.
    r.fgStore = {QStringLiteral("S01"), QStringLiteral("S'02")};
    r.fgGroup = {{QStringLiteral("1"), QStringLiteral("麵食"), false},
                 {QStringLiteral("2"), QStringLiteral("點心"), false},
                 {QStringLiteral("3"), QStringLiteral("飲料"), false}};
    r.chkQryAllType = true;
    return r;
}

const QString kTitleLine = QStringLiteral("銷售排行表");
const QString kStoreLine = QStringLiteral("店別:S01,S02");
const QString kDateLine = QStringLiteral("日期:2023/11/01 - 2023/11/02");

struct RankingCase {
    const char* name;
    std::function<void(ReportRequest&)> setUp;
    QStringList expectedLines; // the line grid after the three heading lines
};

class SalesRanking : public test::HeadOfficeWithFixture {
protected:
    SalesRanking()
        : HeadOfficeWithFixture("sales_small.sql") {}

    test::RecordingUi ui;
};

// Shares are taken against the two stores' turnover of 4000: 540 / 4000 = 13.5%, 2250 / 4000 =
// 56.25%, 720 / 4000 = 18%, and the total 3510 / 4000 = 87.75%. A rank count of 2.5 keeps three
// rows. In the last case no category is selected, which counts all of them, and once negative
// prices are left out the top item's 600 is 15% of 4000.
TEST_P(SalesRanking, LinesWorkedOutByHand) {
    const RankingCase cases[] = {
        {"by quantity, rank 3, share of 4000 turnover",
         [](ReportRequest& r) {
             r.txtRankCount = QStringLiteral("3");
             r.chkSalesAmtRate = true;
         },
         {QStringLiteral("排行|品項|數量|金額|比率"), QStringLiteral("1|紅茶|18|540|13.5%"),
          QStringLiteral("2|牛肉麵|15|2,250|56.25%"), QStringLiteral("3|水餃|12|720|18%"),
          QStringLiteral("|合計|45|3,510|87.75%")}},
        {"by amount swaps the columns; rank 2.5 lists three rows",
         [](ReportRequest& r) {
             r.optRankQty = false;
             r.txtRankCount = QStringLiteral("2.5");
         },
         {QStringLiteral("排行|品項|金額|數量"), QStringLiteral("1|牛肉麵|2,250|15"),
          QStringLiteral("2|水餃|720|12"), QStringLiteral("3|紅茶|540|18"),
          QStringLiteral("|合計|3,510|45")}},
        {"selected categories, waste columns, tasting taken off, apostrophe item",
         [](ReportRequest& r) {
             r.chkQryAllType = false;
             r.fgGroup[0].selected = true;
             r.fgGroup[1].selected = true;
             r.chkPrintODRate = true;
         },
         {QStringLiteral("排行|品項|數量|金額|報廢量|報廢率|試吃"),
          QStringLiteral("1|牛肉麵|12|2,250|6|15.79%|3"), QStringLiteral("2|水餃|12|720|0|0%|0"),
          QStringLiteral("3|O'Brien 堡|3|300|0|0%|0"), QStringLiteral("|合計|27|3,270|6|12%|3")}},
        {"no category selected counts every category; negative prices left out",
         [](ReportRequest& r) {
             r.chkQryAllType = false;
             r.chkPrice = true;
             r.chkSalesAmtRate = true;
             r.txtRankCount = QStringLiteral("1");
         },
         {QStringLiteral("排行|品項|數量|金額|比率"), QStringLiteral("1|紅茶|20|600|15%"),
          QStringLiteral("|合計|20|600|15%")}},
    };
    for (const RankingCase& c : cases) {
        ReportRequest request = baseRequest();
        c.setUp(request);
        RecordingHost host;
        salesRanking(request, host);
        ASSERT_EQ(host.preview.shows.size(), 1u) << c.name;
        // Every successful case shows the preview once, modally.
        EXPECT_TRUE(host.preview.shows[0].modal) << c.name;
        const QStringList expected =
            QStringList{kTitleLine, kStoreLine, kDateLine} + c.expectedLines;
        EXPECT_EQ(host.gridLines(), expected) << c.name;
        // A successful run writes only the start and finished messages and sets the host busy,
        // then idle again.
        EXPECT_EQ(host.messages,
                  QStringList({QStringLiteral("開始列印..."), QStringLiteral("列印完成...")}))
            << c.name;
        EXPECT_EQ(host.busyChanges, QList<bool>({true, false})) << c.name;
        EXPECT_EQ(host.preview.fvHeader, kTitleLine);
        EXPECT_EQ(host.preview.fvProgID, QStringLiteral("ZPX0417(A)"));
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// The order rate is each quantity over the 1000 customers: 18 / 1000 = 1.8%, 12 / 1000 = 1.2%, and
// the total 30 / 1000 = 3%. The customer count gets its own line ahead of the column titles.
TEST_P(SalesRanking, OrderRateAgainstTheCustomerCount) {
    ReportRequest request = baseRequest();
    request.chkPrintCustRate = true;
    request.chkPrintODRate = true;
    request.txtRankCount = QStringLiteral("2");
    RecordingHost host;
    salesRanking(request, host);
    EXPECT_EQ(host.gridLines(),
              QStringList({kTitleLine, kStoreLine, kDateLine, QStringLiteral("總客數:1000"),
                           QStringLiteral("排行|品項|數量|金額|報廢量|報廢率|試吃|點播率"),
                           QStringLiteral("1|紅茶|18|540|0|0%|0|1.8%"),
                           QStringLiteral("2|牛肉麵|12|2,250|6|15.79%|3|1.2%"),
                           QStringLiteral("|合計|30|2,790|6|15.79%|3|3%")}));
}

// One store on one day whose turnover and customer count are both zero: shares and order rates
// print 0% instead of failing, and a row with negative quantity and amount is still ranked. mid(1)
// drops only the title line.
TEST_P(SalesRanking, ZeroTurnoverAndCustomersGiveZeroShares) {
    ReportRequest request = baseRequest();
    request.txtDateB = QStringLiteral("2023/11/02");
    request.fgStore = {QStringLiteral("S01")};
    request.chkSalesAmtRate = true;
    request.chkPrintCustRate = true;
    RecordingHost host;
    salesRanking(request, host);
    EXPECT_EQ(
        host.gridLines().mid(1),
        QStringList({QStringLiteral("店別:S01"), QStringLiteral("日期:2023/11/02 - 2023/11/02"),
                     QStringLiteral("總客數:0"), QStringLiteral("排行|品項|數量|金額|比率|點播率"),
                     QStringLiteral("1|滷蛋|8|80|0%|0%"), QStringLiteral("2|紅茶|-2|-60|0%|0%"),
                     QStringLiteral("|合計|6|20|0%|0%")}));
}

// Rounding to two decimals: on the second day 2 / 3 of the turnover prints 66.67% and 1 / 3 prints
// 33.33%, while 125 out of 1000 customers is exactly 12.5%. mid(3) drops the three heading lines.
TEST_P(SalesRanking, SharesAndOrderRatesRoundToTwoDecimals) {
    const std::pair<const char*, QStringList> cases[] = {
        {"2023/12/01",
         {QStringLiteral("總客數:1000"), QStringLiteral("排行|品項|數量|金額|比率|點播率"),
          QStringLiteral("1|A|125|1|12.5%|12.5%"), QStringLiteral("|合計|125|1|12.5%|12.5%")}},
        {"2023/12/02",
         {QStringLiteral("總客數:0"), QStringLiteral("排行|品項|數量|金額|比率|點播率"),
          QStringLiteral("1|C|2|2|66.67%|0%"), QStringLiteral("2|B|1|1|33.33%|0%"),
          QStringLiteral("|合計|3|3|100%|0%")}},
    };
    for (const auto& [day, expected] : cases) {
        ReportRequest request = baseRequest();
        request.txtDateB = request.txtDateE = QString::fromUtf8(day);
        request.fgStore = {QStringLiteral("R1")};
        request.chkSalesAmtRate = true;
        request.chkPrintCustRate = true;
        RecordingHost host;
        salesRanking(request, host);
        EXPECT_EQ(host.gridLines().mid(3), expected) << day;
    }
}

// The statements read the chosen category of both stores over the two days, S'02
// quoted whole: the ranked items with their sums, largest quantity first, and the
// stores' turnover (S03 and the third day left out).
TEST_P(SalesRanking, StatementsReadTheChosenStoresAndCategoriesQuotingTheStoreIds) {
    ReportRequest request = baseRequest();
    request.chkQryAllType = false;
    request.fgGroup[1].selected = true;
    request.chkQty = true;
    RecordingHost host;
    salesRanking(request, host);
    // The first recorded statement is the ranking and the second the turnover; each is compared by
    // the rows it returns, cells joined with |.
    ASSERT_GE(host.statements.size(), 2);
    EXPECT_EQ(test::resultRows(host.statements[0]),
              (QStringList{"水餃|12|720", "O'Brien 堡|3|300"}));
    EXPECT_EQ(test::resultRows(host.statements[1]), QStringList{"4000"});
}

// No sales in the chosen range: the run stops after the start line with the no-sales message,
// shows no preview and still sets busy back to false.
TEST_P(SalesRanking, NoSalesShowsNoPreview) {
    ReportRequest request = baseRequest();
    request.txtDateB = QStringLiteral("2023/12/01");
    request.txtDateE = QStringLiteral("2023/12/31");
    RecordingHost host;
    salesRanking(request, host);
    EXPECT_EQ(host.messages,
              QStringList({QStringLiteral("開始列印..."), QStringLiteral("無銷售資籵")}));
    EXPECT_TRUE(host.preview.shows.empty());
    EXPECT_EQ(host.busyChanges, QList<bool>({true, false}));
}

TEST_P(SalesRanking, FailureIsReportedAndNoHalfBuiltPreviewIsShown) {
    // Dropping ProdRpt makes the run fail partway through.
    headOffice().execute(QStringLiteral("drop table ProdRpt"));
    ReportRequest request = baseRequest();
    request.chkPrintODRate = true;
    RecordingHost host;
    // The preview is not shown, busy ends false, and one message box names the click handler's log
    // name.
    salesRanking(request, host);
    EXPECT_TRUE(host.preview.shows.empty());
    EXPECT_FALSE(host.busy);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(
        ui.boxes[0].text.startsWith(QStringLiteral("處理程序: (fmZPX0417_cmdPrint_Click)")));

    // The same host and UI are reused, so this second failure raises the second box.
    request.chkPrintCustRate = true; // the order-rate layout reports under its own name
    salesRanking(request, host);
    ASSERT_EQ(ui.boxes.size(), 2u);
    EXPECT_TRUE(ui.boxes[1].text.startsWith(QStringLiteral("處理程序: (fmZPX0417_PrintCustRate)")));
    // Each failed run resets the pointer once, so two runs give two.
    EXPECT_EQ(ui.pointerResets, 2);
}

// Instantiates every test above once for each connection kind the test support offers.
ZPX_ON_EVERY_CONNECTION_KIND(SalesRanking);

} // namespace
} // namespace zpx
