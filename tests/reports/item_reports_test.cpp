#include "data/connection.h"
#include "params/report_request.h"
#include "recording_host.h"
#include "reports/item_statistics.h"
#include "test_support.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::RecordingHost;
using ReportFn = void (*)(const ReportRequest&, ReportHost&);

// Stores A01 and B'02 over 2024/02/27 - 2024/03/02, every category of the grid.
ReportRequest baseRequest() {
    ReportRequest r;
    r.txtDateB = QStringLiteral("2024/02/27");
    r.txtDateE = QStringLiteral("2024/03/02");
    r.txtRankCount = QStringLiteral("50");
    r.fgStore = {QStringLiteral("A01"), QStringLiteral("B'02")};
    r.fgGroup = {{QStringLiteral("2"), QStringLiteral("點心"), false},
                 {QStringLiteral("5"), QStringLiteral("湯品"), false},
                 {QStringLiteral("10"), QStringLiteral("飲料"), false}};
    r.chkQryAllType = true;
    return r;
}

QStringList lines(std::initializer_list<const char*> texts) {
    QStringList list;
    for (const char* t : texts)
        list << QString::fromUtf8(t);
    return list;
}

struct Case {
    const char* name;
    std::function<void(ReportRequest&)> setUp;
    QStringList expectedLines; // the whole line grid
};

class ItemReports : public test::HeadOfficeOfKind {
protected:
    void SetUp() override {
        HeadOfficeOfKind::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            test::loadSqlFixture(QStringLiteral("item_reports.sql"));
    }

    // Runs one report on a fresh host; it must show exactly one item preview.
    static std::unique_ptr<RecordingHost>
    runShowingOnePreview(ReportFn report, const ReportRequest& request, const char* name) {
        auto host = std::make_unique<RecordingHost>();
        report(request, *host);
        EXPECT_EQ(host->itemPreviews.size(), 1u)
            << name << ": " << host->messages.join(u' ').toStdString();
        EXPECT_TRUE(host->preview.shows.empty()) << name << ": the shared preview is not used";
        return host;
    }

    test::RecordingUi ui;
};

// --- item sales statistics ---------------------------------------------------------

TEST_P(ItemReports, ItemStatisticsLinesWorkedOutByHand) {
    const std::vector<Case> cases{
        {"every category: 水餃 once, under category 2, summed over 2 and 10; categories in "
         "numeric order 2, 10, 100; 100 has no name",
         [](ReportRequest&) {}, lines({"店名: A01,B02",     "期間: 2024/02/27-2024/03/02",
                                       "類別: 點心",        "品  項|數量|金額",
                                       "水餃|16|96",        "燒賣|3|240",
                                       "類別: 點心|19|336", "",
                                       "類別: 飲料",        "50%折扣|1|-20",
                                       "Joe's Tea|1|50",    "a_b茶|1|10",
                                       "axb茶|2|20",        "代收|1|100",
                                       "紅茶|6|210",        "訂金|1|100",
                                       "類別: 飲料|13|470", "",
                                       "類別: N/A",         "禮盒|3|1,500",
                                       "類別: N/A|3|1,500", ""})},
        {"category 2 selected, negative prices left out: the sums keep to category 2",
         [](ReportRequest& r) {
             r.chkQryAllType = false;
             r.fgGroup[0].selected = true;
             r.chkPrice = true;
         },
         lines({"店名: A01,B02", "期間: 2024/02/27-2024/03/02", "類別: 點心", "品  項|數量|金額",
                "水餃|15|90", "燒賣|3|240", "類別: 點心|18|330", ""})},
        {"negative quantities left out, one store",
         [](ReportRequest& r) {
             r.chkQryAllType = false;
             r.fgGroup[0].selected = true;
             r.chkQty = true;
             r.fgStore = {QStringLiteral("B'02")};
         },
         lines({"店名: B02", "期間: 2024/02/27-2024/03/02", "類別: 點心", "品  項|數量|金額",
                "水餃|5|30", "類別: 點心|5|30", ""})},
        {"no store chosen: the refused check leaves every store, C03 included",
         [](ReportRequest& r) {
             r.chkQryAllType = false;
             r.fgGroup[0].selected = true;
             r.fgStore.clear();
         },
         lines({"店名: (所有分店)", "期間: 2024/02/27-2024/03/02", "類別: 點心", "品  項|數量|金額",
                "水餃|14|84", "燒賣|53|4,240", "類別: 點心|67|4,324", ""})},
    };
    for (const Case& c : cases) {
        ReportRequest request = baseRequest();
        c.setUp(request);
        const auto host = runShowingOnePreview(itemStatistics, request, c.name);
        if (host->itemPreviews.empty())
            continue;
        const RecordingPreview& preview = *host->itemPreviews[0];
        EXPECT_EQ(host->itemGridLines(), c.expectedLines) << c.name;
        EXPECT_FALSE(preview.shows[0].modal) << c.name;
        EXPECT_EQ(preview.kind(), PreviewKind::VSPBlank) << c.name;
        EXPECT_EQ(preview.fgList.Cols(), 5) << c.name;
        EXPECT_TRUE(host->busyChanges.isEmpty()) << c.name << ": the screen stays usable";
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_P(ItemReports, ItemStatisticsWithoutSalesSaysNoDataAndShowsNothing) {
    ReportRequest request = baseRequest();
    request.txtDateB = QStringLiteral("2023/01/01");
    request.txtDateE = QStringLiteral("2023/01/31");
    RecordingHost host;
    itemStatistics(request, host);
    EXPECT_TRUE(host.itemPreviews.empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("No data"));
    EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::Ok);
}

TEST_P(ItemReports, ItemStatisticsPrintsTwoNewspaperColumnsWithoutDecoration) {
    // Enough items to fill the first column of the first page.
    for (int i = 0; i < 80; ++i)
        headOffice().execute(
            QStringLiteral("insert into ordersum values ('A01', '2024-03-01', 2, '品%1', '', "
                           "'K1', 1, '1', '', 1, 1)")
                .arg(i, 3, 10, QLatin1Char('0')));
    RecordingHost host;
    itemStatistics(baseRequest(), host);
    ASSERT_EQ(host.itemPreviews.size(), 1u);
    const RecordingPreview& preview = *host.itemPreviews[0];
    const Page& first = preview.vsp.page(1);
    double leftmost = 1e9;
    double rightmost = 0;
    for (const DisplayItem& item : first.items) {
        if (const auto* text = std::get_if<TextItem>(&item)) {
            leftmost = std::min(leftmost, text->rect.left());
            rightmost = std::max(rightmost, text->rect.left());
        }
    }
    EXPECT_NEAR(leftmost, 350, 120);
    EXPECT_GT(rightmost, preview.vsp.PageWidth() / 2) << "the second column is used";
    for (int p = 1; p <= preview.vsp.PageCount(); ++p)
        for (const QString& text : preview.pageTexts(p))
            EXPECT_FALSE(text.startsWith(QStringLiteral("頁次:"))) << "no page decoration";
}

// A failure after the preview was started: reported under the report's log name,
// and the half-built preview is never shown.
TEST_P(ItemReports, FailuresAreReportedUnderEachLogNameWithoutPreview) {
    headOffice().execute(QStringLiteral("drop table MenuType"));
    const std::pair<ReportFn, const char*> cases[] = {
        {itemStatistics, "fmZPX0417_cmdItemSum_Click"},
    };
    for (const auto& [report, logName] : cases) {
        RecordingHost host;
        const size_t before = ui.boxes.size();
        report(baseRequest(), host);
        EXPECT_TRUE(host.itemPreviews.empty()) << logName;
        ASSERT_EQ(ui.boxes.size(), before + 1) << logName;
        EXPECT_TRUE(ui.boxes.back().text.startsWith(QStringLiteral("處理程序: (") +
                                                    QString::fromLatin1(logName) + u')'))
            << ui.boxes.back().text.toStdString();
    }
}

ZPX_ON_EVERY_CONNECTION_KIND(ItemReports);

} // namespace
} // namespace zpx
