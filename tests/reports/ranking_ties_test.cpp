#include "data/connection.h"
#include "params/report_request.h"
#include "recording_host.h"
#include "reports/category_by_store_ranking.h"
#include "reports/category_ranking.h"
#include "reports/kitchen_type_ranking.h"
#include "reports/sales_ranking.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace zpx {
namespace {

using ReportFn = void (*)(const ReportRequest&, ReportHost&);

// The keys of the ranked rows (those starting with a rank) in the order listed.
QStringList rankedKeys(const QStringList& gridLines) {
    QStringList keys;
    for (const QString& line : gridLines) {
        const QStringList cells = line.split(u'|');
        bool isRank = false;
        if (cells.size() > 1 && cells[0].toInt(&isRank) > 0 && isRank)
            keys << cells[1];
    }
    return keys;
}

struct TieCase {
    const char* name;
    ReportFn report;
    bool byQty;
    const char* rankCount;
    QStringList expectedKeys;
};

// A rank count that cuts through a run of equal figures keeps the first rows of the
// run by key in byte order (upper case before lower case, CJK last), whatever order
// the database returns the tie in and whatever its collation.
class RankingTies : public test::HeadOfficeWithFixture {
protected:
    RankingTies()
        : HeadOfficeWithFixture("ranking_ties.sql") {}
};

TEST_P(RankingTies, TiesAreListedByKeyInByteOrderOnEveryDatabase) {
    const QStringList byQty{"B", "D", "a"};
    const QStringList byAmt{"B", "D", "Y", "Z"};
    const std::vector<TieCase> cases{
        {"sales ranking by quantity", salesRanking, true, "3", byQty},
        {"sales ranking by amount", salesRanking, false, "4", byAmt},
        {"sales ranking, every tied row kept",
         salesRanking,
         false,
         "7",
         {"B", "D", "Y", "Z", "w", "x", "甲"}},
        {"kitchen-type ranking by quantity", kitchenTypeRanking, true, "3", byQty},
        {"kitchen-type ranking by amount", kitchenTypeRanking, false, "4", byAmt},
        {"category ranking by quantity", categoryRanking, true, "3", byQty},
        {"category ranking by amount", categoryRanking, false, "4", byAmt},
        {"category-by-store ranking by amount", categoryByStoreRanking, false, "4", byAmt},
        {"category codes by quantity", categoryCodeRanking, true, "3", {"C1", "C2", "C3"}},
        {"category codes by amount", categoryCodeRanking, false, "4", {"C1", "C2", "D1", "D2"}},
    };
    for (const TieCase& c : cases) {
        ReportRequest r;
        r.txtDateB = QStringLiteral("2024/03/01");
        r.txtDateE = QStringLiteral("2024/03/01");
        r.txtRankCount = QString::fromLatin1(c.rankCount);
        r.optRankQty = c.byQty;
        r.fgStore = {QStringLiteral("S01")};
        r.fgGroup = {{QStringLiteral("1"), QStringLiteral("小吃"), false}};
        r.chkQryAllType = true;
        test::RecordingHost host;
        c.report(r, host);
        ASSERT_EQ(host.preview.shows.size(), 1u) << c.name;
        EXPECT_EQ(rankedKeys(host.gridLines()), c.expectedKeys) << c.name;
    }
}

// Figures that differ only in their last binary digits are a tie: code E1, sold as P at
// two prices, 0.7 and 0.1, adds up in the program to as much as E2's 0.8 (Q), so E1
// comes first by code; by name P and Q tie the same way.
TEST_P(RankingTies, SumsThatDifferInTheirLastBinaryDigitsStillTie) {
    for (const char* sql :
         {"insert into MenuItem values (1, 11, 'P', 'E1', 'K1', 10)",
          "insert into MenuItem values (1, 12, 'Q', 'E2', 'K1', 10)",
          "insert into ordersum values ('S01', '2024-03-02', 1, 'P', 'E1', '', 'K1', 10, '1', '', "
          "0.7, 7)",
          "insert into ordersum values ('S01', '2024-03-02', 1, 'P', 'E1', '', 'K1', 20, '1', '', "
          "0.1, 2)",
          "insert into ordersum values ('S01', '2024-03-02', 1, 'Q', 'E2', '', 'K1', 10, '1', '', "
          "0.8, 8)"})
        headOffice().execute(QString::fromLatin1(sql));
    const struct {
        ReportFn report;
        const char* first;
    } cases[] = {{salesRanking, "P"}, {categoryRanking, "P"}, {categoryCodeRanking, "E1"}};
    for (const auto& c : cases) {
        ReportRequest r;
        r.txtDateB = QStringLiteral("2024/03/02");
        r.txtDateE = QStringLiteral("2024/03/02");
        r.txtRankCount = QStringLiteral("1");
        r.fgStore = {QStringLiteral("S01")};
        r.fgGroup = {{QStringLiteral("1"), QStringLiteral("小吃"), false}};
        r.chkQryAllType = true;
        test::RecordingHost host;
        c.report(r, host);
        ASSERT_EQ(host.preview.shows.size(), 1u) << c.first;
        EXPECT_EQ(rankedKeys(host.gridLines()), QStringList{c.first});
    }
}

ZPX_ON_EVERY_CONNECTION_KIND(RankingTies);

} // namespace
} // namespace zpx
