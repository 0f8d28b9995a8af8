/*
 * Checks the period comparison of the ranking reports. comparisonPeriod's date arithmetic is
 * tested on its own. The other tests run on the period_comparison.sql fixture: each builds a
 * request with comparedRequest, may adjust it, and runs a report into a RecordingHost. It then
 * requires exactly one preview to have been shown before it compares the recorded line grid or the
 * items drawn on the pages. The four rankings are tested for their compared rows and totals, for
 * growth from a figure below zero, for turning a wide page to landscape, and for charts that leave
 * the grid unchanged.
 */
#include "base/globals.h"
#include "data/connection.h"
#include "output/page/bar_chart.h"
#include "params/report_request.h"
#include "recording_host.h"
#include "reports/category_by_store_ranking.h"
#include "reports/category_ranking.h"
#include "reports/kit/period_comparison.h"
#include "reports/kitchen_type_ranking.h"
#include "reports/sales_ranking.h"
#include "test_support.h"

#include <functional>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::lines;
using test::RecordingHost;
using ReportFn = void (*)(const ReportRequest&, ReportHost&);

// LastYear moves both dates back one year, and a 29 February with no counterpart falls to 28
// February. PreviousPeriod takes the same number of days ending the day before the begin date. For
// example, 2024/03/01 - 2024/03/31 is 31 days, so the comparison period is 2024/01/30 -
// 2024/02/29.
TEST(ComparisonPeriod, SameDatesAYearEarlierOrAsManyDaysBefore) {
    const struct {
        Comparison kind;
        const char* begin;
        const char* end;
        const char* thenBegin;
        const char* thenEnd;
    } cases[] = {
        {Comparison::LastYear, "2024/02/28", "2024/02/29", "2023/02/28", "2023/02/28"},
        {Comparison::LastYear, "2025/03/01", "2025/03/31", "2024/03/01", "2024/03/31"},
        {Comparison::LastYear, "2028/02/29", "2028/02/29", "2027/02/28", "2027/02/28"},
        {Comparison::PreviousPeriod, "2024/03/01", "2024/03/31", "2024/01/30", "2024/02/29"},
        {Comparison::PreviousPeriod, "2025/01/01", "2025/01/01", "2024/12/31", "2024/12/31"},
    };
    for (const auto& c : cases) {
        // The request's third field is the rank count; it takes no part in the date arithmetic
        // checked here.
        const auto period = comparisonPeriod(
            c.kind, {QString::fromLatin1(c.begin), QString::fromLatin1(c.end), 50, {}});
        // A period must exist for every kind except None. The begin date is streamed out so a
        // failure names its case.
        ASSERT_TRUE(period) << c.begin;
        EXPECT_EQ(period->begin, QLatin1String(c.thenBegin)) << c.begin;
        EXPECT_EQ(period->end, QLatin1String(c.thenEnd)) << c.begin;
    }
    // With no comparison asked for, comparisonPeriod gives no period at all.
    EXPECT_FALSE(comparisonPeriod(Comparison::None, {"2024/02/28", "2024/02/29", 50, {}}));
}

// S01 and S'02 over 2024/02/28 - 2024/02/29, both categories, ranked by quantity.
ReportRequest comparedRequest(Comparison kind) {
    // Store S'02 carries a quote so that the SQL the reports build is exercised with a quoted
    // literal. Its store line prints it as S02, as the expected lines in the tests below show.
    ReportRequest r;
    r.txtDateB = QStringLiteral("2024/02/28");
    r.txtDateE = QStringLiteral("2024/02/29");
    r.txtRankCount = QStringLiteral("50");
    r.fgStore = {QStringLiteral("S01"), QStringLiteral("S'02")};
    r.fgGroup = {{QStringLiteral("1"), QStringLiteral("麵食"), false},
                 {QStringLiteral("2"), QStringLiteral("湯品"), false}};
    // Every category is queried, so all the fixture's items are ranked.
    r.chkQryAllType = true;
    r.compareWith = kind;
    return r;
}

// The date line of every last-year case. The 2024/02/29 end falls back to 2023/02/28, so the
// comparison period is a single day.
const char* const kLastYearDates = "日期:2024/02/28 - 2024/02/29  去年:2023/02/28 - 2023/02/28";

// One report run: the report function, a change made to the shared last-year request, and the full
// grid expected.
struct Case {
    const char* name;
    ReportFn report;
    std::function<void(ReportRequest&)> setUp;
    // Every line of the recorded grid, headings included, compared as a whole.
    QStringList expectedLines; // the whole line grid
};

class PeriodComparisonReports : public test::HeadOfficeWithFixture {
protected:
    PeriodComparisonReports()
        : HeadOfficeWithFixture("period_comparison.sql") {}
    test::RecordingUi ui;
};

// Worked out by hand from the fixture: 成長率 is the ranked figure's change, "—" for an
// item not sold in the comparison period; 舊品, sold only a year earlier, is not listed;
// the totals compare the listed rows.
TEST_P(PeriodComparisonReports, RowsAndTotalsCarryTheComparisonPeriod) {
    // Growth is the ranked figure's change over the comparison figure. By quantity, 牛肉麵 gives (16
    // - 13) / 13 = 23.08% and the total gives (26 - 17) / 17 = 52.94%. By amount, 牛肉麵 gives (1,600
    // - 1,170) / 1,170 = 36.75%. The by-store case ranks each store against its own earlier
    // figures.
    const std::vector<Case> cases{
        {"sales ranking, last year", salesRanking, [](ReportRequest&) {},
         lines({"銷售排行表", "店別:S01,S02", kLastYearDates,
                "排行|品項|數量|金額|去年數量|去年金額|成長率", "1|牛肉麵|16|1,600|13|1,170|23.08%",
                "2|乾麵|8|400|0|0|—", "3|湯|2|60|4|120|-50%", "|合計|26|2,060|17|1,290|52.94%"})},
        {"sales ranking by amount, last year", salesRanking,
         [](ReportRequest& r) { r.optRankQty = false; },
         lines({"銷售排行表", "店別:S01,S02", kLastYearDates,
                "排行|品項|金額|數量|去年金額|去年數量|成長率", "1|牛肉麵|1,600|16|1,170|13|36.75%",
                "2|乾麵|400|8|0|0|—", "3|湯|60|2|120|4|-50%", "|合計|2,060|26|1,290|17|59.69%"})},
        {"sales ranking, previous period", salesRanking,
         [](ReportRequest& r) { r.compareWith = Comparison::PreviousPeriod; },
         lines({"銷售排行表", "店別:S01,S02",
                "日期:2024/02/28 - 2024/02/29  前期:2024/02/26 - 2024/02/27",
                "排行|品項|數量|金額|前期數量|前期金額|成長率", "1|牛肉麵|16|1,600|20|2,000|-20%",
                "2|乾麵|8|400|4|200|100%", "3|湯|2|60|0|0|—", "|合計|26|2,060|24|2,200|8.33%"})},
        {"kitchen types, last year", kitchenTypeRanking, [](ReportRequest&) {},
         lines({"分類銷售排行表", "店別:S01,S02", kLastYearDates, "送廚別：K1 - 麵站",
                "排行|品項|數量|金額|類別比|去年數量|去年金額|成長率",
                "1|牛肉麵|16|1,600|80%|13|1,170|23.08%", "2|乾麵|8|400|20%|0|0|—",
                "|合計|24|2,000|100%|13|1,170|84.62%", "送廚別：K2 - 湯站",
                "排行|品項|數量|金額|類別比|去年數量|去年金額|成長率", "1|湯|2|60|100%|4|120|-50%",
                "|合計|2|60|100%|4|120|-50%"})},
        {"categories, last year", categoryRanking, [](ReportRequest&) {},
         lines({"分類銷售排行表", "店別:S01,S02", kLastYearDates, "類別：麵食 編號：1",
                "排行|品項|銷售數|金額|單價|類別比|去年數量|去年金額|成長率",
                "1|牛肉麵|16|1,600|100|80%|13|1,170|23.08%", "2|乾麵|8|400|50|20%|0|0|—",
                "|合計|24|2,000||100%|13|1,170|84.62%", "類別：湯品 編號：2",
                "排行|品項|銷售數|金額|單價|類別比|去年數量|去年金額|成長率",
                "1|湯|2|60|30|100%|4|120|-50%", "|合計|2|60||100%|4|120|-50%", "總數量：26",
                "總金額：2,060"})},
        {"categories by store, last year: each store against its own year", categoryByStoreRanking,
         [](ReportRequest&) {},
         lines({"類別分店排行表",
                "店別:S01",
                kLastYearDates,
                "類別：麵食 編號：1",
                "排行|品項|銷售數|金額|單價|類別比|去年數量|去年金額|成長率",
                "1|牛肉麵|15|1,500|100|78.95%|10|900|50%",
                "2|乾麵|8|400|50|21.05%|0|0|—",
                "|合計|23|1,900||100%|10|900|130%",
                "類別：湯品 編號：2",
                "排行|品項|銷售數|金額|單價|類別比|去年數量|去年金額|成長率",
                "1|湯|2|60|30|100%|4|120|-50%",
                "|合計|2|60||100%|4|120|-50%",
                "總數量：25",
                "總金額：1,960",
                "店別:S'02",
                kLastYearDates,
                "類別：麵食 編號：1",
                "排行|品項|銷售數|金額|單價|類別比|去年數量|去年金額|成長率",
                "1|牛肉麵|1|100|100|100%|3|270|-66.67%",
                "|合計|1|100||100%|3|270|-66.67%",
                "總數量：1",
                "總金額：100"})},
    };
    for (const Case& c : cases) {
        ReportRequest request = comparedRequest(Comparison::LastYear);
        // The case's setUp runs on a fresh copy of the last-year request, so one case's change
        // never reaches the next.
        c.setUp(request);
        RecordingHost host;
        c.report(request, host);
        // Without exactly one shown preview, the grid compare would be meaningless. The host's
        // messages are printed to explain why no preview appeared.
        ASSERT_EQ(host.preview.shows.size(), 1u)
            << c.name << ": " << host.messages.join(u' ').toStdString();
        EXPECT_EQ(host.gridLines(), c.expectedLines) << c.name;
    }
}

// More returns than sales in the comparison period put its figure below zero: 成長率
// measures the change against the size of that figure, so a rise stays a rise.
TEST_P(PeriodComparisonReports, GrowthFromAFigureBelowZeroKeepsItsSign) {
    // 湯: five returned on 2024-02-27 and none sold in the two days before the period.
    headOffice().execute(
        QStringLiteral("insert into ordersum values ('S01', '2024-02-27', 2, '湯', "
                       "'Z01', '', 'K2', 30, '1', '', -5, -150)"));
    // Ranked by quantity and by amount; both use the previous period, in which 湯 goes below zero.
    const struct {
        bool byQty;
        QStringList expectedLines;
    } cases[] = {
        {true, lines({"銷售排行表", "店別:S01,S02",
                      "日期:2024/02/28 - 2024/02/29  前期:2024/02/26 - 2024/02/27",
                      "排行|品項|數量|金額|前期數量|前期金額|成長率",
                      "1|牛肉麵|16|1,600|20|2,000|-20%", "2|乾麵|8|400|4|200|100%",
                      "3|湯|2|60|-5|-150|140%", "|合計|26|2,060|19|2,050|36.84%"})},
        {false, lines({"銷售排行表", "店別:S01,S02",
                       "日期:2024/02/28 - 2024/02/29  前期:2024/02/26 - 2024/02/27",
                       "排行|品項|金額|數量|前期金額|前期數量|成長率",
                       "1|牛肉麵|1,600|16|2,000|20|-20%", "2|乾麵|400|8|200|4|100%",
                       "3|湯|60|2|-150|-5|140%", "|合計|2,060|26|2,050|19|0.49%"})},
    };
    // Growth divides by the magnitude of the earlier figure. 湯 by quantity is (2 - (-5)) / 5 =
    // 140%, and by amount (60 + 150) / 150 = 140%. The amount total is (2,060 - 2,050) / 2,050 =
    // 0.49%, and the quantity total is (26 - 19) / 19 = 36.84%.
    for (const auto& c : cases) {
        ReportRequest request = comparedRequest(Comparison::PreviousPeriod);
        request.optRankQty = c.byQty;
        RecordingHost host;
        salesRanking(request, host);
        ASSERT_EQ(host.preview.shows.size(), 1u) << host.messages.join(u' ').toStdString();
        EXPECT_EQ(host.gridLines(), c.expectedLines) << c.byQty;
    }
}

// With the shares and the scrap columns the compared table is wider than a portrait
// page: the document turns to landscape and keeps the table's font, every cell on one
// line.
TEST_P(PeriodComparisonReports, AWideComparedTableTurnsThePageInsteadOfShrinking) {
    // The same widened request is run once plain and once compared; only the compared table needs
    // a landscape page.
    for (const bool compared : {false, true}) {
        ReportRequest request = comparedRequest(compared ? Comparison::LastYear : Comparison::None);
        // Both share columns are switched on to push the compared table past the width of a
        // portrait page.
        request.chkSalesAmtRate = true;
        request.chkPrintODRate = true;
        RecordingHost host;
        salesRanking(request, host);
        ASSERT_EQ(host.preview.shows.size(), 1u) << host.messages.join(u' ').toStdString();
        const PageSurface& vsp = host.preview.vsp;
        // The first page is landscape exactly when the report is compared.
        EXPECT_EQ(vsp.page(1).paper.width() > vsp.page(1).paper.height(), compared);
        if (!compared)
            continue;
        for (const DisplayItem& item : vsp.page(1).items) {
            const auto* text = std::get_if<TextItem>(&item);
            if (!text)
                continue;
            // The growth column's title keeps font size 10 on the turned page instead of being
            // shrunk to fit.
            if (text->lines.value(0) == u"成長率") {
                EXPECT_EQ(text->font.size, 10);
            }
            // No text item wraps: every cell still fits on one line.
            EXPECT_EQ(text->lines.size(), 1) << text->lines.join(u'/').toStdString();
        }
    }
}

// 圖表 draws a bar per ranked row after each ranked table (and one for the comparison
// period, with a legend of a swatch per colour: 本期 and 去年), labelled with the item;
// the line grid, and so every export, stays as it was.
TEST_P(PeriodComparisonReports, ChartsFollowEachRankedTableAndLeaveTheGridAlone) {
    // Each report is run on the same fixture with and without comparison, and without and with the
    // chart option.
    const struct {
        const char* name;
        ReportFn report;
        // The by-store ranking has four ranked rows: three for S01 and one for S'02.
        int bars; // ranked rows of every table
    } cases[] = {{"sales ranking", salesRanking, 3},
                 {"kitchen types", kitchenTypeRanking, 3},
                 {"categories", categoryRanking, 3},
                 {"categories by store", categoryByStoreRanking, 4}};
    for (const auto& c : cases) {
        for (const Comparison kind : {Comparison::None, Comparison::LastYear}) {
            ReportRequest request = comparedRequest(kind);
            RecordingHost plain;
            c.report(request, plain);
            request.chkChart = true;
            RecordingHost charted;
            c.report(request, charted);
            ASSERT_EQ(charted.preview.shows.size(), 1u) << c.name;
            // Turning charts on must leave the recorded grid exactly as it was.
            EXPECT_EQ(charted.gridLines(), plain.gridLines()) << c.name;
            int bars = 0;
            int comparedBars = 0;
            int legends = 0;
            int legendsThen = 0;
            const PageSurface& vsp = charted.preview.vsp;
            for (int p = 1; p <= vsp.PageCount(); ++p) {
                for (const DisplayItem& item : vsp.page(p).items) {
                    // Bars are told apart only by fill colour: kBarColor for the current period,
                    // kComparedBarColor for the comparison period.
                    if (const auto* fill = std::get_if<FillItem>(&item)) {
                        bars += fill->color == kBarColor;
                        comparedBars += fill->color == kComparedBarColor;
                    } else if (const auto* text = std::get_if<TextItem>(&item)) {
                        legends += text->lines == QStringList{QStringLiteral("本期")};
                        legendsThen += text->lines == QStringList{QStringLiteral("去年")};
                    }
                }
            }
            // A legend's swatches have the bars' colours.
            EXPECT_EQ(bars - legends, c.bars) << c.name;
            // A legend's swatches have the bars' colours, so each legend adds one fill of each
            // colour; subtracting the legends leaves only real bars. Uncompared charts draw no
            // comparison bars.
            EXPECT_EQ(comparedBars - legends, kind == Comparison::None ? 0 : c.bars) << c.name;
            EXPECT_EQ(legends > 0, kind != Comparison::None) << c.name;
            // Each legend pairs one 本期 label with one 去年 label.
            EXPECT_EQ(legendsThen, legends) << c.name;
            // Bars carry item labels, so the first ranked item's name appears on page 1.
            EXPECT_TRUE(pageTexts(vsp.page(1)).contains(QStringLiteral("牛肉麵"))) << c.name;
        }
    }
}

// Gives the TEST_P cases above their parameters, so each case runs for every connection kind the
// macro covers.
ZPX_ON_EVERY_CONNECTION_KIND(PeriodComparisonReports);

} // namespace
} // namespace zpx
