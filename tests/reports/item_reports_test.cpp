/*
 * Runs the item reports (itemStatistics, itemQuery, itemFigures, categoryItemQuery and
 * twoColumnStatistics) against a head-office database loaded from item_reports.sql, once for each
 * connection kind the fixture is parameterized on. Each test starts from baseRequest, changes a
 * few fields and runs a report on a fresh RecordingHost. It then compares what the host recorded
 * with figures worked out by hand: the preview grid lines, the executed statements, the status
 * messages, the input-box captions and the busy toggles. The fixture's RecordingUi collects
 * message boxes and windows for the whole test, so loops compare counts taken before and after
 * each run. Some tests add or drop tables or rows first, so the fixture data differs between
 * tests.
 */
#include "base/globals.h"
#include "data/connection.h"
#include "params/report_request.h"
#include "recording_host.h"
#include "reports/item_queries.h"
#include "reports/item_statistics.h"
#include "reports/two_column_statistics.h"
#include "test_support.h"

#include <QScopeGuard>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::RecordingHost;
using ReportFn = void (*)(const ReportRequest&, ReportHost&);

// Stores A01 and B'02 over 2024/02/27 - 2024/03/02, every category of the grid.
ReportRequest baseRequest() {
    // The rank count is 50. The store B'02 carries an apostrophe, which tests how codes are
    // quoted. The statistics heading prints it as "B02", while the query headings print "B'02"
    // unchanged.
    ReportRequest r;
    r.txtDateB = QStringLiteral("2024/02/27");
    r.txtDateE = QStringLiteral("2024/03/02");
    r.txtRankCount = QStringLiteral("50");
    r.fgStore = {QStringLiteral("A01"), QStringLiteral("B'02")};
    r.fgGroup = {{QStringLiteral("2"), QStringLiteral("點心"), false},
                 {QStringLiteral("5"), QStringLiteral("湯品"), false},
                 {QStringLiteral("10"), QStringLiteral("飲料"), false}};
    // No grid row is selected, so chkQryAllType alone makes the reports cover every category.
    r.chkQryAllType = true;
    return r;
}

using test::lines;

// One hand-worked case: setUp changes the base request, and expectedLines is the whole grid, one
// string per row with cells joined by "|".
struct Case {
    const char* name;
    std::function<void(ReportRequest&)> setUp;
    QStringList expectedLines; // the whole line grid
};

// Parameterized (TEST_P) fixture: each test gets a head office filled from item_reports.sql on one
// connection kind.
class ItemReports : public test::HeadOfficeWithFixture {
protected:
    ItemReports()
        : HeadOfficeWithFixture("item_reports.sql") {}

    // Runs one report on a fresh host; it must show exactly one item preview.
    static std::unique_ptr<RecordingHost>
    runShowingOnePreview(ReportFn report, const ReportRequest& request, const char* name) {
        // The host is returned even when the count check fails. Callers then test
        // itemPreviews.empty() before indexing, so a failed case does not crash the loop.
        auto host = std::make_unique<RecordingHost>();
        report(request, *host);
        // On failure the host's status messages are joined into the failure text to show why no
        // preview appeared.
        EXPECT_EQ(host->itemPreviews.size(), 1u)
            << name << ": " << host->messages.join(u' ').toStdString();
        EXPECT_TRUE(host->preview.shows.empty()) << name << ": the shared preview is not used";
        return host;
    }

    // One RecordingUi for the whole test: boxes and windows accumulate across loop iterations and
    // cases.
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
             // Turning off chkQryAllType and selecting only the first grid row limits the report
             // to category 2.
             r.chkQryAllType = false;
             r.fgGroup[0].selected = true;
             // chkPrice leaves out negative prices. The first case shows the effect: the dumplings
             // row drops from 16/96 to 15/90, so the category total falls from 19/336 to 18/330.
             r.chkPrice = true;
         },
         lines({"店名: A01,B02", "期間: 2024/02/27-2024/03/02", "類別: 點心", "品  項|數量|金額",
                "水餃|15|90", "燒賣|3|240", "類別: 點心|18|330", ""})},
        {"negative quantities left out, one store",
         [](ReportRequest& r) {
             r.chkQryAllType = false;
             r.fgGroup[0].selected = true;
             // chkQty leaves out negative quantities. B'02 alone sells 5 dumplings for 30.
             r.chkQty = true;
             r.fgStore = {QStringLiteral("B'02")};
         },
         lines({"店名: B02", "期間: 2024/02/27-2024/03/02", "類別: 點心", "品  項|數量|金額",
                "水餃|5|30", "類別: 點心|5|30", ""})},
        {"no store chosen: the refused check leaves every store, C03 included",
         [](ReportRequest& r) {
             r.chkQryAllType = false;
             r.fgGroup[0].selected = true;
             // With no store chosen the check is refused but the report still runs, over every
             // store, including C03, which the other cases never name. The heading then names all
             // stores rather than a list.
             r.fgStore.clear();
         },
         lines({"店名: (所有分店)", "期間: 2024/02/27-2024/03/02", "類別: 點心", "品  項|數量|金額",
                "水餃|14|84", "燒賣|53|4,240", "類別: 點心|67|4,324", ""})},
    };
    for (const Case& c : cases) {
        ReportRequest request = baseRequest();
        c.setUp(request);
        const auto host = runShowingOnePreview(itemStatistics, request, c.name);
        // The count check has already failed here, so skip the case instead of reading
        // itemPreviews[0].
        if (host->itemPreviews.empty())
            continue;
        const RecordingPreview& preview = *host->itemPreviews[0];
        EXPECT_EQ(host->itemGridLines(), c.expectedLines) << c.name;
        // Item statistics opens its preview modeless, on a VSPBlank page, with a five-column grid,
        // and never toggles the busy state.
        EXPECT_FALSE(preview.shows[0].modal) << c.name;
        EXPECT_EQ(preview.kind(), PreviewKind::VSPBlank) << c.name;
        EXPECT_EQ(preview.fgList.Cols(), 5) << c.name;
        EXPECT_TRUE(host->busyChanges.isEmpty()) << c.name << ": the screen stays usable";
    }
    // No case may raise a message box.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_P(ItemReports, ItemStatisticsWithoutSalesSaysNoDataAndShowsNothing) {
    ReportRequest request = baseRequest();
    // A 2023 range, for which the fixture holds no sales, so the report shows the no-data box
    // instead of a preview.
    request.txtDateB = QStringLiteral("2023/01/01");
    request.txtDateE = QStringLiteral("2023/01/31");
    RecordingHost host;
    itemStatistics(request, host);
    EXPECT_TRUE(host.itemPreviews.empty());
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("No data"));
    EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::Ok);
}

// Eighty extra rows are enough to fill the first newspaper column of page 1, so the second column
// must be used.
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
    // Starting leftmost high and rightmost at 0 lets std::min and std::max track the extreme left
    // edges of the text items.
    double leftmost = 1e9;
    double rightmost = 0;
    for (const DisplayItem& item : first.items) {
        if (const auto* text = std::get_if<TextItem>(&item)) {
            leftmost = std::min(leftmost, text->rect.left());
            rightmost = std::max(rightmost, text->rect.left());
        }
    }
    // The first column's left edge must lie within 120 of 350, that is between 230 and 470. A text
    // starting beyond half the page width proves a second column exists.
    EXPECT_NEAR(leftmost, 350, 120);
    EXPECT_GT(rightmost, preview.vsp.PageWidth() / 2) << "the second column is used";
    // Pages are numbered from 1. No text on any page may start with the page label, so no page
    // decoration is drawn.
    for (int p = 1; p <= preview.vsp.PageCount(); ++p)
        for (const QString& text : preview.pageTexts(p))
            EXPECT_FALSE(text.startsWith(QStringLiteral("頁次:"))) << "no page decoration";
}

// --- item sales query and category item query ------------------------------------

struct QueryCase {
    const char* name;
    // The text the recording input box returns for this case.
    const char* typed; // into the input box
    std::function<void(ReportRequest&)> setUp;
    QStringList expectedLines; // the whole line grid
};

// A set-up that keeps the base request as it is.
void noChange(ReportRequest&) {}

// Runs the cases of one query: each shows one modeless preview with exactly its lines.
void expectQueryCases(ReportFn report, const std::vector<QueryCase>& cases,
                      const std::function<void(RecordingHost&, const char*)>& also = {}) {
    for (const QueryCase& c : cases) {
        ReportRequest request = baseRequest();
        RecordingHost host;
        // The answer is set before setUp runs, so every query case answers the input box the same
        // way.
        host.inputAnswer = QString::fromUtf8(c.typed);
        c.setUp(request);
        report(request, host);
        ASSERT_EQ(host.itemPreviews.size(), 1u)
            << c.name << ": " << host.messages.join(u' ').toStdString();
        EXPECT_FALSE(host.itemPreviews[0]->shows[0].modal) << c.name;
        EXPECT_EQ(host.itemGridLines(), c.expectedLines) << c.name;
        // The grid has one column per store plus four: the item name, the total, the monthly
        // average and the daily average. Two stores give 6 columns.
        EXPECT_EQ(host.itemPreviews[0]->fgList.Cols(), request.fgStore.size() + 4) << c.name;
        EXPECT_TRUE(host.busyChanges.isEmpty()) << c.name << ": the screen stays usable";
        // Optional extra checks, run once per case against that case's host.
        if (also)
            also(host, c.name);
    }
}

// Builds the expected query grid in the order the reports print it: period, stores, the condition
// line passed in, the unit line, then the rows.
QStringList queryLines(const char* condition, const char* unit, const char* stores,
                       std::initializer_list<const char*> rows) {
    // The period always reads 2024/02/27-2024/03/02 here. Cases with another range build their
    // list by hand.
    QStringList list = lines({"統計期間: 2024/02/27-2024/03/02"});
    list << QStringLiteral("統計店家: ") + QString::fromUtf8(stores) << QString::fromUtf8(condition)
         << QStringLiteral("銷售統計(單位):") + QString::fromUtf8(unit);
    return list << lines(rows);
}

// Averages divide by the months and days touched and round half up. For the tea case the total of
// 9 gives 9/2 = 4.5 → 5 per month and 9/5 = 1.8 → 2 per day. A store without sales of an item
// shows 0.
TEST_P(ItemReports, ItemQueryLinesWorkedOutByHand) {
    // Over 2024/02/27 - 2024/03/02: 2 months and 5 days unless a case changes the range.
    expectQueryCases(
        itemQuery,
        {{"CJK text; an item one store did not sell prints 0 there; averages round half up", "茶",
          noChange,
          queryLines("統計條件: 茶", "數量", "A01+B'02",
                     {"品  項|A01|B'02|加總|月平均|日平均", "a_b茶|1|0|1|1|0", "axb茶|2|0|2|1|0",
                      "紅茶|4|2|6|3|1", "合計|7|2|9|5|2"})},
         {"an apostrophe is matched literally", "Joe's", noChange,
          queryLines(
              "統計條件: Joe's", "數量", "A01+B'02",
              {"品  項|A01|B'02|加總|月平均|日平均", "Joe's Tea|0|1|1|1|0", "合計|0|1|1|1|0"})},
         {"\"_\" stays a wildcard of LIKE", "a_b", noChange,
          queryLines("統計條件: a_b", "數量", "A01+B'02",
                     {"品  項|A01|B'02|加總|月平均|日平均", "a_b茶|1|0|1|1|0", "axb茶|2|0|2|1|0",
                      "合計|3|0|3|2|1"})},
         {"\"%\" stays a wildcard of LIKE", "50%折", noChange,
          queryLines(
              "統計條件: 50%折", "數量", "A01+B'02",
              {"品  項|A01|B'02|加總|月平均|日平均", "50%折扣|1|0|1|1|0", "合計|1|0|1|1|0"})},
         {"blanks around the text are dropped by the input box", "  水餃  ", noChange,
          queryLines(
              "統計條件: 水餃", "數量", "A01+B'02",
              {"品  項|A01|B'02|加總|月平均|日平均", "水餃|11|5|16|8|3", "合計|11|5|16|8|3"})},
         {"by amount: every figure with thousands separators", "禮盒",
          [](ReportRequest& r) { r.optRankQty = false; },
          queryLines("統計條件: 禮盒", "金額", "A01+B'02",
                     {"品  項|A01|B'02|加總|月平均|日平均", "禮盒|1,500|0|1,500|750|300",
                      "合計|1,500|0|1,500|750|300"})},
         {"no match: the titles and a totals row of zeros", "咖啡", noChange,
          queryLines("統計條件: 咖啡", "數量", "A01+B'02",
                     {"品  項|A01|B'02|加總|月平均|日平均", "合計|0|0|0|0|0"})},
         {"one store", "水餃", [](ReportRequest& r) { r.fgStore = {QStringLiteral("B'02")}; },
          queryLines("統計條件: 水餃", "數量", "B'02",
                     {"品  項|B'02|加總|月平均|日平均", "水餃|5|5|3|1", "合計|5|5|3|1"})},
         {"one day: 1 month, 1 day", "燒賣",
          [](ReportRequest& r) { r.txtDateB = r.txtDateE = QStringLiteral("2024/02/29"); },
          QStringList{QStringLiteral("統計期間: 2024/02/29-2024/02/29")}
              << lines({"統計店家: A01+B'02", "統計條件: 燒賣", "銷售統計(單位):數量",
                        "品  項|A01|B'02|加總|月平均|日平均", "燒賣|3|0|3|3|3", "合計|3|0|3|3|3"})},
         {"the last day of a month to the first of the next: 2 months, 2 days", "紅茶",
          [](ReportRequest& r) {
              // 2024/02/29 to 2024/03/01 touches two months and two days: 6/2 = 3 and 6/2 = 3.
              r.txtDateB = QStringLiteral("2024/02/29");
              r.txtDateE = QStringLiteral("2024/03/01");
          },
          QStringList{QStringLiteral("統計期間: 2024/02/29-2024/03/01")}
              << lines({"統計店家: A01+B'02", "統計條件: 紅茶", "銷售統計(單位):數量",
                        "品  項|A01|B'02|加總|月平均|日平均", "紅茶|4|2|6|3|3", "合計|4|2|6|3|3"})},
         {"31 days across the leap February (1,500 / 31 rounds to 48, not 50)", "禮盒",
          [](ReportRequest& r) {
              // 2024/02/01 to 2024/03/02 spans 29 + 2 = 31 days in two months: 1,500/2 = 750 and
              // 1,500/31 ≈ 48.4 → 48.
              r.txtDateB = QStringLiteral("2024/02/01");
              r.optRankQty = false;
          },
          QStringList{QStringLiteral("統計期間: 2024/02/01-2024/03/02")}
              << lines({"統計店家: A01+B'02", "統計條件: 禮盒", "銷售統計(單位):金額",
                        "品  項|A01|B'02|加總|月平均|日平均", "禮盒|1,500|0|1,500|750|48",
                        "合計|1,500|0|1,500|750|48"})}},
        [](RecordingHost& host, const char* name) {
            // Every item query asks through the input box exactly once, with the same caption.
            EXPECT_EQ(host.inputCaptions, QStringList{QStringLiteral("請輸入查詢條件")}) << name;
        });
}

// A backslash in the search is an ordinary character on every database, while "%" and
// "_" stay wildcards: A\B finds A\B茶, not AB茶.
TEST_P(ItemReports, ItemQueryBackslashIsLiteralEverywhere) {
    // Three names are inserted, holding one backslash, none and two. The typed text must select
    // among them by exact backslashes.
    for (const char* name : {"A\\B茶", "AB茶", "A\\\\B茶"})
        headOffice().execute(QStringLiteral("insert into ordersum values ('A01', '2024-03-01', "
                                            "10, '%1', '', 'K3', 10, '1', '', 1, 10)")
                                 .arg(QString::fromUtf8(name)));
    // A\_B finds A\\B茶 because "_" matches the second backslash. A\B茶 has only one character
    // between A and B, so it does not match.
    expectQueryCases(
        itemQuery,
        {{"one backslash", "A\\B", noChange,
          queryLines("統計條件: A\\B", "數量", "A01+B'02",
                     {"品  項|A01|B'02|加總|月平均|日平均", "A\\B茶|1|0|1|1|0", "合計|1|0|1|1|0"})},
         {"two backslashes", "A\\\\B", noChange,
          queryLines(
              "統計條件: A\\\\B", "數量", "A01+B'02",
              {"品  項|A01|B'02|加總|月平均|日平均", "A\\\\B茶|1|0|1|1|0", "合計|1|0|1|1|0"})},
         {"a wildcard after a backslash is still a wildcard", "A\\_B", noChange,
          queryLines(
              "統計條件: A\\_B", "數量", "A01+B'02",
              {"品  項|A01|B'02|加總|月平均|日平均", "A\\\\B茶|1|0|1|1|0", "合計|1|0|1|1|0"})}});
}

// A name holding the table and grid separators reaches the page and the grid whole,
// in one cell, in each item report.
TEST_P(ItemReports, NamesWithSeparatorsStayInOneCell) {
    // The name holds the "|", "#" and ";" separators. The input answer "Z;W" lets the item query
    // find it.
    const QString name = QStringLiteral("X|Y#Z;W茶");
    headOffice().execute(
        QStringLiteral("insert into MenuItem values (10, 9, '%1', 10, 0, 0)").arg(name));
    headOffice().execute(QStringLiteral("insert into ordersum values ('A01', '2024-03-01', 10, "
                                        "'%1', '', 'K3', 10, '1', '', 1, 10)")
                             .arg(name));
    // Each report is run with the same request and answer. The inserted row is dated 2024-03-01 at
    // store A01.
    const struct {
        const char* report;
        ReportFn run;
    } cases[] = {{"item query", itemQuery},
                 {"item statistics", itemStatistics},
                 {"two-column statistics", twoColumnStatistics}};
    for (const auto& c : cases) {
        RecordingHost host;
        host.inputAnswer = QStringLiteral("Z;W");
        c.run(baseRequest(), host);
        ASSERT_EQ(host.itemPreviews.size(), 1u) << c.report;
        const RecordingPreview& preview = *host.itemPreviews[0];
        const auto& rows = preview.fgList.rows();
        const auto row = std::find_if(rows.begin(), rows.end(),
                                      [&](const QStringList& cells) { return cells[0] == name; });
        ASSERT_NE(row, rows.end()) << c.report;
        // In the two-column report the second cell is the original price, 10. In the other two it
        // is the quantity or the A01 count, 1.
        EXPECT_EQ((*row)[1],
                  c.run == twoColumnStatistics ? QStringLiteral("10") : QStringLiteral("1"))
            << c.report << ": " << row->join(u'/').toStdString();
        QStringList pageText;
        for (int page = 1; page <= preview.vsp.PageCount(); ++page)
            pageText << pageTexts(preview.vsp.page(page));
        EXPECT_TRUE(pageText.contains(name)) << c.report;
    }
}

// A NUL inside a name, which an SQLite head office keeps, reaches every statement that
// names the item intact: the reports run and list the name whole.
TEST_P(ItemReports, NulInsideANameIsCarriedThroughTheStatements) {
    // Skipped on PostgreSQL, which cannot store the name at all.
    if (isPostgres())
        GTEST_SKIP() << "PostgreSQL texts cannot hold NUL";
    const QString name = QStringLiteral("X") + QChar(0) + QStringLiteral("NUL茶");
    // The NUL is produced in SQL with char(0) and string concatenation, so the database itself
    // stores a name with a NUL inside.
    const QString literal = QStringLiteral("'X' || char(0) || 'NUL茶'");
    headOffice().execute(
        QStringLiteral("insert into MenuItem values (10, 9, %1, 10, 0, 0)").arg(literal));
    headOffice().execute(QStringLiteral("insert into ordersum values ('A01', '2024-03-01', 10, "
                                        "%1, '', 'K3', 10, '1', '', 1, 10)")
                             .arg(literal));
    for (const ReportFn run : {itemStatistics, twoColumnStatistics}) {
        RecordingHost host;
        run(baseRequest(), host);
        // On failure the text of the first message box is shown, if there is one.
        ASSERT_EQ(host.itemPreviews.size(), 1u)
            << (ui.boxes.empty() ? std::string() : ui.boxes[0].text.toStdString());
        const auto& rows = host.itemPreviews[0]->fgList.rows();
        EXPECT_TRUE(std::any_of(rows.begin(), rows.end(),
                                [&](const QStringList& cells) { return cells[0] == name; }));
    }
    // Neither report may raise a box.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_P(ItemReports, ItemQuerySearchTextCannotChangeTheStatement) {
    RecordingHost host;
    // A quote-breaking answer. It must be matched as plain text and find nothing, leaving only the
    // zero totals row.
    host.inputAnswer = QStringLiteral("x' or '1'='1");
    itemQuery(baseRequest(), host);
    ASSERT_EQ(host.itemPreviews.size(), 1u);
    EXPECT_EQ(host.itemGridLines().last(), QStringLiteral("合計|0|0|0|0|0"));
    ASSERT_FALSE(host.statements.isEmpty());
    // Inside the like pattern each single quote is doubled, and the text sits between two "%"
    // signs.
    EXPECT_TRUE(host.statements[0].contains(QStringLiteral("like '%x'' or ''1''=''1%'")))
        << host.statements[0].toStdString();
}

// An item opened from its ranking row: that name whole, never a pattern or a trimmed
// text, so "水餃" leaves out "水餃 " and "_" and "%" match only themselves.
TEST_P(ItemReports, ItemFiguresMatchTheWholeNameOnly) {
    // Adds "水餃 " with a trailing blank at B'02: 7 sold, which over 2 months and 5 days averages
    // 7/2 = 3.5 → 4 and 7/5 = 1.4 → 1.
    headOffice().execute(QStringLiteral("insert into ordersum values ('B''02', '2024-03-01', 2, "
                                        "'水餃 ', '', 'K1', 6, '1', '', 7, 42)"));
    const struct {
        const char* item;
        QStringList expectedRows; // after the titles
    } cases[] = {
        {"水餃", lines({"水餃|11|5|16|8|3", "合計|11|5|16|8|3"})},
        {"水餃 ", lines({"水餃 |0|7|7|4|1", "合計|0|7|7|4|1"})},
        {"a_b茶", lines({"a_b茶|1|0|1|1|0", "合計|1|0|1|1|0"})},
        {"50%折扣", lines({"50%折扣|1|0|1|1|0", "合計|1|0|1|1|0"})},
        {"Joe's Tea", lines({"Joe's Tea|0|1|1|1|0", "合計|0|1|1|1|0"})},
        {"茶", lines({"合計|0|0|0|0|0"})},
    };
    for (const auto& c : cases) {
        const QString item = QString::fromUtf8(c.item);
        RecordingHost host;
        // The item name is passed straight in, so no input box is asked. The grid heading names
        // the item instead of a search condition.
        itemFigures(baseRequest(), item, host);
        ASSERT_EQ(host.itemPreviews.size(), 1u) << c.item;
        EXPECT_FALSE(host.itemPreviews[0]->shows[0].modal) << c.item;
        EXPECT_TRUE(host.inputCaptions.isEmpty()) << c.item << ": nothing is asked";
        QStringList expected = lines({"統計期間: 2024/02/27-2024/03/02", "統計店家: A01+B'02"});
        expected << QStringLiteral("統計品項: ") + item << QStringLiteral("銷售統計(單位):數量")
                 << QStringLiteral("品  項|A01|B'02|加總|月平均|日平均") << c.expectedRows;
        EXPECT_EQ(host.itemGridLines(), expected) << c.item;
        // An exact match: no statement of itemFigures may use LIKE.
        for (const QString& sql : host.statements)
            EXPECT_FALSE(sql.contains(QStringLiteral(" like "), Qt::CaseInsensitive))
                << sql.toStdString();
    }
    RecordingHost host;
    itemFigures(baseRequest(), QStringLiteral("x' or '1'='1"), host);
    ASSERT_FALSE(host.statements.isEmpty());
    // The name is compared with "=" and its single quotes are doubled, so the text cannot change
    // the statement.
    EXPECT_TRUE(host.statements[0].contains(QStringLiteral("itemname = 'x'' or ''1''=''1'")))
        << host.statements[0].toStdString();
    EXPECT_EQ(host.itemGridLines().last(), QStringLiteral("合計|0|0|0|0|0"));
}

// The totals row comes first, then items by descending total. The dumplings show 14, not 16,
// because the 2 sold under category 10 are left out; the totals row averages 17/2 = 8.5 → 9 and
// 17/5 = 3.4 → 3.
TEST_P(ItemReports, CategoryItemQueryLinesWorkedOutByHand) {
    expectQueryCases(
        categoryItemQuery,
        {{"one category: the sales of 水餃 under category 10 do not count; largest total first, "
          "the totals row on top",
          "",
          [](ReportRequest& r) {
              r.chkQryAllType = false;
              r.fgGroup[0].selected = true;
          },
          queryLines("統計類別: 點心", "數量", "A01+B'02",
                     {"品  項|A01|B'02|加總|月平均|日平均", "合計|12|5|17|9|3", "水餃|9|5|14|7|3",
                      "燒賣|3|0|3|2|1"})},
         {"every category ticked, negative prices left out of both queries, by amount", "",
          [](ReportRequest& r) {
              // chkPrice leaves out negative prices both when finding the items and when summing
              // them; optRankQty false switches the unit to amount.
              r.chkPrice = true;
              r.optRankQty = false;
          },
          queryLines("統計類別: 點心,湯品,飲料", "金額", "A01+B'02",
                     {"品  項|A01|B'02|加總|月平均|日平均", "合計|662|170|832|416|166",
                      "燒賣|240|0|240|120|48", "紅茶|120|90|210|105|42", "水餃|72|30|102|51|20",
                      "代收|100|0|100|50|20", "訂金|100|0|100|50|20", "Joe's Tea|0|50|50|25|10",
                      "axb茶|20|0|20|10|4", "a_b茶|10|0|10|5|2"})},
         {"one store: a negative total sorts last", "",
          [](ReportRequest& r) {
              // Only the third grid row, category 10, at A01. The discount item's -20 averages to
              // -10 per month and -4 per day and sorts last.
              r.chkQryAllType = false;
              r.fgGroup[2].selected = true;
              r.optRankQty = false;
              r.fgStore = {QStringLiteral("A01")};
          },
          queryLines("統計類別: 飲料", "金額", "A01",
                     {"品  項|A01|加總|月平均|日平均", "合計|342|342|171|68", "紅茶|120|120|60|24",
                      "代收|100|100|50|20", "訂金|100|100|50|20", "axb茶|20|20|10|4",
                      "水餃|12|12|6|2", "a_b茶|10|10|5|2", "50%折扣|-20|-20|-10|-4"})},
         {"a category without sales", "",
          [](ReportRequest& r) {
              r.chkQryAllType = false;
              r.fgGroup[1].selected = true;
          },
          queryLines("統計類別: 湯品", "數量", "A01+B'02",
                     {"品  項|A01|B'02|加總|月平均|日平均", "合計|0|0|0|0|0"})}},
        [](RecordingHost& host, const char* name) {
            // The category query takes its condition from the grid, so it never opens the input
            // box.
            EXPECT_TRUE(host.inputCaptions.isEmpty()) << name;
        });
}

// Each case must stop before any statement runs and before any preview is shown. It leaves the
// given status message as the last one, or no message when the status is empty.
TEST_P(ItemReports, QueriesStopOnTheirChecks) {
    const struct {
        const char* name;
        ReportFn report;
        std::function<void(ReportRequest&, RecordingHost&)> setUp;
        const char* status;     // the status line's last message, "" for none
        const char* windowText; // the message window's text, "" for none
    } cases[] = {
        {"no begin date", itemQuery, [](ReportRequest& r, RecordingHost&) { r.txtDateB.clear(); },
         "請指定查詢的日期區間", ""},
        {"begin after end", categoryItemQuery,
         [](ReportRequest& r, RecordingHost&) { r.txtDateB = QStringLiteral("2024/03/03"); },
         "日期輸入錯誤", ""},
        {"a date that is no day", itemQuery,
         [](ReportRequest& r, RecordingHost&) { r.txtDateE = QStringLiteral("2024/02/30"); },
         "日期輸入錯誤", ""},
        {"no store", itemQuery, [](ReportRequest& r, RecordingHost&) { r.fgStore.clear(); },
         "請選擇要列印的分店", ""},
        {"no store, category query", categoryItemQuery,
         [](ReportRequest& r, RecordingHost&) { r.fgStore.clear(); }, "請選擇要列印的分店", ""},
        {"only blanks typed", itemQuery,
         [](ReportRequest&, RecordingHost& h) { h.inputAnswer = QStringLiteral("   "); },
         "請輸入查詢條件(菜式名)", ""},
        {"input box cancelled: silently", itemQuery,
         [](ReportRequest&, RecordingHost& h) { h.inputAnswer.reset(); }, "", ""},
        {"no category chosen: the message window", categoryItemQuery,
         [](ReportRequest& r, RecordingHost&) { r.chkQryAllType = false; }, "",
         "請先選擇至少一個類別"},
    };
    for (const auto& c : cases) {
        ReportRequest request = baseRequest();
        RecordingHost host;
        // An answer is preset so that only the case's own change can stop the report.
        host.inputAnswer = QStringLiteral("茶");
        c.setUp(request, host);
        // The window count is taken per case because ui keeps windows from earlier iterations.
        const size_t windowsBefore = ui.windows.size();
        c.report(request, host);
        EXPECT_TRUE(host.itemPreviews.empty()) << c.name;
        EXPECT_TRUE(host.statements.isEmpty()) << c.name;
        EXPECT_EQ(host.messages.isEmpty() ? QString() : host.messages.last(),
                  QString::fromUtf8(c.status))
            << c.name;
        // A non-empty windowText means the case expects exactly one new message window, with that
        // text and the message-window title.
        if (*c.windowText) {
            ASSERT_EQ(ui.windows.size(), windowsBefore + 1) << c.name;
            EXPECT_EQ(ui.windows.back().text, QString::fromUtf8(c.windowText));
            EXPECT_EQ(ui.windows.back().title, QStringLiteral("訊息視窗"));
        } else {
            EXPECT_EQ(ui.windows.size(), windowsBefore) << c.name;
        }
    }
    // None of these checks may raise a message box.
    EXPECT_TRUE(ui.boxes.empty());
}

// Four stores print in portrait, five in landscape, for both queries. The paper size of page 1
// tells which.
TEST_P(ItemReports, FiveStoresOrMorePrintLandscape) {
    for (const auto& [stores, landscape] :
         {std::pair{QStringList{"A01", "B'02", "C03", "D04"}, false},
          std::pair{QStringList{"A01", "B'02", "C03", "D04", "E05"}, true}}) {
        for (const ReportFn report : {itemQuery, categoryItemQuery}) {
            ReportRequest request = baseRequest();
            request.fgStore = stores;
            RecordingHost host;
            host.inputAnswer = QStringLiteral("茶");
            report(request, host);
            ASSERT_EQ(host.itemPreviews.size(), 1u);
            const QSizeF paper = host.itemPreviews[0]->vsp.page(1).paper;
            EXPECT_EQ(paper.width() > paper.height(), landscape) << stores.size() << " stores";
        }
    }
}

// --- two-column sales statistics --------------------------------------------------

TEST_P(ItemReports, TwoColumnStatisticsLinesWorkedOutByHand) {
    // gAmtFmt is a global, so the guard restores the default pattern when the test ends, even
    // after an early return from a failed ASSERT.
    const auto restoreFormat = qScopeGuard([] { gAmtFmt = QStringLiteral("#,##0"); });
    const QStringList heading = lines({"店名: A01,B02", "期間: 2024/02/27-2024/03/02",
                                       "品  項|原價|數量|金額", " (本表不含預收/抵扣及支出項)"});
    // The figures add up: 90 + 240 = 330 for category 2; 120 + 90 + 50 + 10 + 20 + 12 = 302 for
    // category 10; and 330 + 302 + 1,500 = 2,132 for the grand total.
    const QStringList everyCategory =
        heading + lines({"品項名稱|原價|數量|銷售額", "水餃|6|15|90", "燒賣|80|3|240",
                         "類別: 點心|合計|18|330", "品項名稱|原價|數量|銷售額", "紅茶|30|4|120",
                         "紅茶-大杯|45|2|90", "Joe's Tea|NA|1|50", "a_b茶|10|1|10", "axb茶|10|2|20",
                         "水餃|6|2|12", "類別: 飲料|合計|12|302", "品項名稱|原價|數量|銷售額",
                         "禮盒|NA|3|1,500", "類別: (取消)|合計|3|1,500",
                         " [銷售金額合計:2,132] -(預收/抵扣及支出項)"});
    const std::vector<Case> cases{
        {"every category: menu order, a row per price type and caption, 0.01 and items off "
         "the menu as NA, a category missing from MENUTYPE as (取消); negative prices and "
         "'NI' item or kitchen types left out, a NULL kitchen type counted",
         [](ReportRequest&) {}, everyCategory},
        {"one category, the amount pattern of the settings",
         [](ReportRequest& r) {
             r.chkQryAllType = false;
             r.fgGroup[0].selected = true;
             gAmtFmt = QStringLiteral("#,##0.00");
         },
         heading +
             lines({"品項名稱|原價|數量|銷售額", "水餃|6|15|90.00", "燒賣|80|3|240.00",
                    "類別: 點心|合計|18|330.00", " [銷售金額合計:330.00] -(預收/抵扣及支出項)"})},
        {"no sales: the closing subtotal has no name and no quantity, the total reads 0",
         [](ReportRequest& r) {
             r.txtDateB = QStringLiteral("2023/01/01");
             r.txtDateE = QStringLiteral("2023/01/31");
         },
         QStringList{QStringLiteral("店名: A01,B02"), QStringLiteral("期間: 2023/01/01-2023/01/31"),
                     heading[2], heading[3]}
             << lines({"類別: |合計||0", " [銷售金額合計:0] -(預收/抵扣及支出項)"})},
        {"menu items listed twice, once as they are and once under another number: the "
         "sales count once, as on a menu without duplicates (last: it changes the menu)",
         [](ReportRequest&) {
             // These inserts change the shared head office for the rest of the test, which is why
             // this case runs last. The expected grid equals everyCategory.
             headOffice().execute(
                 QStringLiteral("insert into MenuItem values (10, 1, '紅茶', 30, 45, 0)"));
             headOffice().execute(
                 QStringLiteral("insert into MenuItem values (2, 7, '燒賣', 80, 0, 0)"));
         },
         everyCategory},
    };
    for (const Case& c : cases) {
        // Reset before each case, because the second case changes the pattern through setUp.
        gAmtFmt = QStringLiteral("#,##0");
        ReportRequest request = baseRequest();
        c.setUp(request);
        const auto host = runShowingOnePreview(twoColumnStatistics, request, c.name);
        if (host->itemPreviews.empty())
            continue;
        const RecordingPreview& preview = *host->itemPreviews[0];
        EXPECT_EQ(host->itemGridLines(), c.expectedLines) << c.name;
        // The two-column report opens a modal preview with its own header and a ten-column grid.
        // It sets busy on and then off around the work.
        EXPECT_TRUE(preview.shows[0].modal) << c.name;
        EXPECT_EQ(preview.fvHeader, QStringLiteral("2欄式銷售統計表"));
        EXPECT_EQ(preview.fgList.Cols(), 10) << c.name;
        EXPECT_EQ(host->busyChanges, QList<bool>({true, false})) << c.name;
    }
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_P(ItemReports, TwoColumnStatisticsStopsOnTheParameterCheck) {
    ReportRequest request = baseRequest();
    // With no store chosen the check fails. No statement runs, busy is never set, and a status
    // message is left.
    request.fgStore.clear();
    RecordingHost host;
    twoColumnStatistics(request, host);
    EXPECT_TRUE(host.itemPreviews.empty());
    EXPECT_TRUE(host.statements.isEmpty());
    EXPECT_FALSE(host.messages.isEmpty());
    EXPECT_TRUE(host.busyChanges.isEmpty());
}

// A failure after the preview was started: reported under the report's log name,
// and the half-built preview is never shown.
TEST_P(ItemReports, FailuresAreReportedUnderEachLogNameWithoutPreview) {
    // Dropping MenuType makes both statistics reports fail after their preview was begun.
    headOffice().execute(QStringLiteral("drop table MenuType"));
    const std::pair<ReportFn, const char*> cases[] = {
        {itemStatistics, "fmZPX0417_cmdItemSum_Click"},
        {twoColumnStatistics, "fmZPX0417_cmdTypeRpt_2Col_Click"},
    };
    for (const auto& [report, logName] : cases) {
        RecordingHost host;
        const size_t before = ui.boxes.size();
        report(baseRequest(), host);
        EXPECT_TRUE(host.itemPreviews.empty()) << logName;
        // Exactly one new box per report; its text starts with the label followed by the log name
        // in parentheses.
        ASSERT_EQ(ui.boxes.size(), before + 1) << logName;
        EXPECT_TRUE(ui.boxes.back().text.startsWith(QStringLiteral("處理程序: (") +
                                                    QString::fromLatin1(logName) + u')'))
            << ui.boxes.back().text.toStdString();
    }
    // Dropping ordersum as well makes the two queries fail. Each is given an answer so the item
    // query gets past its input box.
    headOffice().execute(QStringLiteral("drop table ordersum"));
    const std::pair<ReportFn, const char*> queries[] = {
        {itemQuery, "fmZPX0417_cmdFindItem_Click"},
        {categoryItemQuery, "fmZPX0417_cmdTypeItem_Click"},
    };
    for (const auto& [report, logName] : queries) {
        RecordingHost host;
        host.inputAnswer = QStringLiteral("茶");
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
