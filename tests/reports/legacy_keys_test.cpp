#include "base/program_paths.h"
#include "base/text_encoding.h"
#include "params/report_request.h"
#include "per_group_reference.h"
#include "recording_host.h"
#include "reports/category_by_store_ranking.h"
#include "reports/category_ranking.h"
#include "reports/item_queries.h"
#include "reports/kitchen_type_ranking.h"
#include "reports/sales_ranking.h"
#include "reports/store_summary.h"
#include "store_databases.h"
#include "test_support.h"

#include <QDate>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::RecordingHost;
using ReportFn = void (*)(const ReportRequest&, ReportHost&);

// The ranking reports on a head office's data as it really is (legacy_keys.sql): keys
// in several spellings and padded, a menu name with a stray blank, missing figures.
// Which spellings are one key is the database's to say: SQLite's NOCASE columns (as a
// case-blind SQL Server) take S01 and s01 as one store, PostgreSQL takes them as two
// but ignores the padding of its char(n) keys.
class LegacyKeys : public test::HeadOfficeWithFixture {
protected:
    LegacyKeys()
        : HeadOfficeWithFixture("legacy_keys.sql") {}

    static ReportRequest request() {
        ReportRequest r;
        r.txtDateB = QStringLiteral("2024/03/01");
        r.txtDateE = QStringLiteral("2024/03/02");
        r.txtRankCount = QStringLiteral("50");
        r.fgStore = {QStringLiteral("S01"), QStringLiteral("S02")};
        r.fgGroup = {{QStringLiteral("1"), QStringLiteral("麵食"), false},
                     {QStringLiteral("2"), QStringLiteral("點心"), false},
                     {QStringLiteral("3"), QStringLiteral("飲料"), false},
                     {QStringLiteral("5"), QStringLiteral("套餐"), false}};
        r.chkQryAllType = true;
        return r;
    }
    bool caseBlind() const { return !isPostgres(); }

    // `jobs`: statements a run may read side by side (SQLite reads a ranking's parts so).
    static QStringList linesOf(ReportFn report, const ReportRequest& r, int jobs = 1) {
        RecordingHost host;
        host.storeReadJobs = jobs;
        report(r, host);
        return host.gridLines();
    }
};

// A grid line's cells without the padding char(n) keys come with.
QStringList cellsOf(const QString& line) {
    QStringList cells = line.split(u'|');
    for (QString& cell : cells)
        cell = cell.trimmed();
    return cells;
}

// The body rows of one section: the lines after the heading that starts with
// `heading`, up to its totals row.
QList<QStringList> sectionRows(const QStringList& lines, const QString& heading) {
    QList<QStringList> rows;
    const auto start = std::find_if(lines.begin(), lines.end(),
                                    [&](const QString& l) { return l.startsWith(heading); });
    if (start == lines.end())
        return rows;
    for (auto it = start + 2; it != lines.end() && !it->startsWith(u'|'); ++it)
        rows << cellsOf(*it);
    return rows;
}

TEST_P(LegacyKeys, EveryRankingEqualsItsPerGroupStatements) {
    const std::vector<test::RankingWithReference> reports = test::rankingsWithReferences();
    // By quantity with everything listed; by amount, cut at 2 with the shares and the
    // exclusion boxes; two categories only.
    std::vector<ReportRequest> requests(3, request());
    requests[1].optRankQty = false;
    requests[1].txtRankCount = QStringLiteral("2");
    requests[1].chkPrice = requests[1].chkQty = true;
    requests[1].chkSalesAmtRate = requests[1].chkPrintODRate = true;
    requests[2].chkQryAllType = false;
    requests[2].fgGroup[0].selected = requests[2].fgGroup[2].selected = true;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        const ReportRequest& r = requests[i];
        for (const int jobs : {1, 2}) {
            for (const test::RankingWithReference& report : reports)
                EXPECT_EQ(linesOf(report.run, r, jobs).mid(report.headingLines),
                          report.reference(r))
                    << report.name << ", request " << i << ", jobs " << jobs;
            // The sales ranking's rows name each item by its smallest spelling, whether
            // one statement sums them or its stores' halves are summed side by side.
            QStringList ranked;
            for (const QString& line : linesOf(salesRanking, r, jobs).mid(4)) {
                const QStringList cells = line.split(u'|');
                if (cells.value(0).isEmpty())
                    break; // the totals row
                ranked << cells.mid(0, 4).join(u'|');
            }
            EXPECT_EQ(ranked, test::salesRankingRowsReference(r))
                << "sales ranking, request " << i << ", jobs " << jobs;
        }
    }
}

// What a statement per group gives, shown on the keys themselves.
TEST_P(LegacyKeys, SpellingsOfOneKeyMakeOneGroupWhereTheDatabaseTakesThemAsOne) {
    // Kitchen type NI, also stored as ni: one section where the column is case-blind.
    const QStringList kitchenTypes = linesOf(kitchenTypeRanking, request());
    EXPECT_EQ(kitchenTypes
                  .filter(QRegularExpression(QStringLiteral("^送廚別：NI"),
                                             QRegularExpression::CaseInsensitiveOption))
                  .size(),
              caseBlind() ? 1 : 2)
        << kitchenTypes.join(u'\n').toStdString();
    // A sale stored under s01 while S01 is chosen belongs to S01's block; the padded
    // S01 of a char(6) column is S01.
    const QStringList byStore = linesOf(categoryByStoreRanking, request());
    const QList<QStringList> noodles = sectionRows(byStore, QStringLiteral("類別：麵食"));
    ASSERT_FALSE(noodles.isEmpty()) << byStore.join(u'\n').toStdString();
    EXPECT_EQ(noodles[0].mid(1, 2),
              (QStringList{QStringLiteral("牛肉麵"),
                           caseBlind() ? QStringLiteral("3") : QStringLiteral("2")}));
    // Codes N04 and n04: one code where the column is case-blind (its variants listed
    // under the one code), two where it is not.
    const QList<QStringList> drinkCodes =
        sectionRows(linesOf(categoryCodeRanking, request()), QStringLiteral("類別：飲料"));
    QStringList codes;
    for (const QStringList& row : drinkCodes)
        codes << row[1] + u'=' + row[3];
    EXPECT_EQ(codes, caseBlind() ? QStringList{QStringLiteral("N04=10")}
                                 : QStringList({QStringLiteral("N04=7"), QStringLiteral("n04=1")}));
    // The menu's "Milk " names the sales of Milk, as the trimmed menu list does, and
    // gives its unit price.
    const QList<QStringList> drinks =
        sectionRows(linesOf(categoryRanking, request()), QStringLiteral("類別：飲料"));
    QStringList listed;
    for (const QStringList& row : drinks)
        listed << row[1] + u'=' + row[2] + u'@' + row[4];
    EXPECT_EQ(listed, caseBlind()
                          ? QStringList({QStringLiteral("Milk=5@40"), QStringLiteral("TEA=5@30")})
                          : QStringList({QStringLiteral("Tea=4@30"), QStringLiteral("Milk=3@40")}));
}

// A period and the one it is compared with may each name an item by another of its
// spellings: Milk sold as milk on 2024/03/02 and as Milk the day before, Tea as TEA and
// Tea. Where the database tells the spellings apart, so does the comparison.
TEST_P(LegacyKeys, ComparedPeriodsMeetOnTheKeyNotOnItsSpelling) {
    ReportRequest r = request();
    r.txtDateB = QStringLiteral("2024/03/02");
    r.compareWith = Comparison::PreviousPeriod;
    QStringList compared;
    for (const QString& line : linesOf(salesRanking, r))
        if (line.contains(QStringLiteral("ilk")) || line.contains(QStringLiteral("TEA")))
            compared << cellsOf(line).join(u'|');
    // Rank, item, quantity, amount, the previous period's quantity and amount, growth.
    EXPECT_EQ(compared, caseBlind() ? QStringList({QStringLiteral("2|milk|2|80|3|120|-33.33%"),
                                                   QStringLiteral("3|TEA|1|0|4|120|-75%")})
                                    : QStringList{QStringLiteral("2|TEA|1|0|0|0|—")})
        << compared.join(u'\n').toStdString();
}

// The item queries list the items once over every store, then read each store's
// figures: a store may name an item by another of its spellings (MILK at S02 where
// the list has Milk), and its figures still land on the item's row.
TEST_P(LegacyKeys, ItemQueryPutsEveryStoresSpellingOnTheItemsRow) {
    headOffice().execute(QStringLiteral("insert into ordersum values ('S02', '2024-03-02', 3, "
                                        "'MILK', 'N04', '', 'NI', 40, '1', '', 7, 280)"));
    ReportRequest r = request();
    r.chkQryAllType = false;
    r.fgGroup[2].selected = true;
    RecordingHost host;
    categoryItemQuery(r, host);
    ASSERT_EQ(host.itemPreviews.size(), 1u) << host.messages.join(u'\n').toStdString();
    QStringList milk;
    for (const QString& line : host.itemGridLines())
        if (line.contains(QStringLiteral("ilk"), Qt::CaseInsensitive))
            milk << cellsOf(line).mid(0, 4).join(u'|');
    // Item, S01, S02, both.
    EXPECT_EQ(milk, caseBlind()
                        ? QStringList{QStringLiteral("MILK|5|7|12")}
                        : QStringList({QStringLiteral("MILK|0|7|7"), QStringLiteral("Milk|3|0|3")}))
        << milk.join(u'\n').toStdString();
}

ZPX_ON_EVERY_CONNECTION_KIND(LegacyKeys);

// The summary, its TK file and the kitchen-type file on stores whose own databases
// spell the menu's "Milk " (a stray blank kept) as it is and as MILK, and kitchen type
// K1 also as k1.
class LegacyStoreKeys : public test::StoreDatabasesOfKind {
protected:
    void SetUp() override {
        StoreDatabasesOfKind::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        headOffice().execute(QStringLiteral("insert into MenuItem values (3, 1, 'Milk ')"));
        // One Milk of S01 was used up by the kitchen: the production report names it
        // without the blank.
        headOffice().execute(QStringLiteral(
            "insert into ProdRpt values ('2024-03-01', 'S01', 'Milk', 10, 0, 0, 0, 1)"));
        executeInStore(QStringLiteral("01"),
                       QStringLiteral("insert into orderi values ('S01', '2024-03-01', 'C8', 1, 3, "
                                      "'Milk ', '', 'NI', 40, 3, 120)"));
        executeInStore(QStringLiteral("02"),
                       QStringLiteral("insert into orderi values ('S02', '2024-03-02', 'C9', 1, 3, "
                                      "'MILK ', '', 'ni', 40, 2, 80)"));
        executeInStore(QStringLiteral("02"),
                       QStringLiteral("insert into orderi values ('S02', '2024-03-02', 'C9', 2, 2, "
                                      "'水餃', '', 'k1', 6, 1, 6)"));
    }
    static ReportRequest request() {
        ReportRequest r;
        r.txtDateB = QStringLiteral("2024/03/01");
        r.txtDateE = QStringLiteral("2024/03/02");
        r.txtRankCount = QStringLiteral("50");
        r.fgStore = {QStringLiteral("S01"), QStringLiteral("S02")};
        r.fgGroup = {{QStringLiteral("1"), QStringLiteral("麵食"), true},
                     {QStringLiteral("2"), QStringLiteral("點心"), true},
                     {QStringLiteral("3"), QStringLiteral("飲料"), true}};
        return r;
    }
    bool caseBlind() const { return !isPostgres(); }

    test::RecordingUi ui;
};

TEST_P(LegacyStoreKeys, SummaryMatchesNamesAndProductionAsTheHeadOfficeComparesThem) {
    ReportRequest r = request();
    r.mCustApp = QStringLiteral("TK");
    RecordingHost host;
    storeSummary(r, host);
    const QStringList grid = host.gridLines();
    // S01 sold three Milk; the production report's use of one is taken off.
    EXPECT_TRUE(grid.contains(QStringLiteral("Milk |2|120"))) << grid.join(u'\n').toStdString();
    // S02's MILK is the menu's Milk where the head office compares without case.
    EXPECT_EQ(grid.contains(QStringLiteral("Milk |2|80")), caseBlind())
        << grid.join(u'\n').toStdString();

    const QString path = dataFolder() + QStringLiteral("ZPX") +
                         QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                         QStringLiteral(".CSV");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    const QStringList rows = fromCp950(file.readAll()).split(QStringLiteral("\r\n"));
    EXPECT_TRUE(rows.contains(caseBlind() ? QStringLiteral("Milk ,3,120,,,,Milk ,2,80,,,")
                                          : QStringLiteral("Milk ,3,120,,,,Milk ,,,,,")))
        << rows.join(u'\n').toStdString();
}

TEST_P(LegacyStoreKeys, KitchenTypeFileKeepsOneKitchenTypeForItsSpellings) {
    ReportRequest r = request();
    r.mCustApp = QStringLiteral("WVD");
    RecordingHost host;
    host.saveAnswer = install.root() + QStringLiteral("/kitchen.csv");
    kitchenTypeRanking(r, host);
    ASSERT_EQ(host.opened, QStringList{host.saveAnswer}) << host.messages.join(u'|').toStdString();
    QFile file(host.saveAnswer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = fromCp950(file.readAll()).split(QStringLiteral("\r\n"));
    // K1 and k1, NI and ni: one kitchen type each where the head office compares
    // without case, two each where it does not.
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^送廚別:"))).size(),
              caseBlind() ? 2 : 4)
        << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(QRegularExpression(QStringLiteral("^\\d+,,水餃,15,90,"))).size(),
              caseBlind() ? 1 : 0)
        << lines.join(u'\n').toStdString();
}

ZPX_ON_EVERY_CONNECTION_KIND(LegacyStoreKeys);

} // namespace
} // namespace zpx
