#include "base/sql_literals.h"
#include "data/connection.h"
#include "params/check_form.h"
#include "params/report_request.h"
#include "per_group_reference.h"
#include "recording_host.h"
#include "reports/category_by_store_ranking.h"
#include "reports/category_ranking.h"
#include "reports/kit/report_frame.h"
#include "reports/kitchen_type_ranking.h"
#include "test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>

namespace zpx {
namespace {

// The reports read every group's figures in one grouped statement. These tests run
// them on generated sales and compare every line with what the per-group statements
// give (per_group_reference.h). The sales are shaped as a head office's are: store
// ids, kitchen types, statistics codes and item names in several letter cases, keys
// blank-padded in char(n) columns on PostgreSQL, menu names with a stray blank.

struct MenuEntry {
    const char* name;
    int typeNo;
    const char* kitchenType;
    const char* codes[2]; // the statistics codes the item is sold under
};

// 牛肉麵 is on the menus of categories 1 and 2; O'Tea has an apostrophe; Milk is on the
// menu as "Milk " (a stray blank) and sold as Milk; X01 is a code of two categories;
// 訂金 is a deposit (category 901), 湯 of category 0; category 5 has sales and no menu.
constexpr MenuEntry kMenu[] = {
    {"牛肉麵", 1, "K1", {"A01", "X01"}}, {"乾麵", 1, "K1", {"A02", "A02"}},
    {"水餃", 2, "K2", {"B01", "N04"}},   {"燒賣", 2, "K2", {"N04", "B02"}},
    {"湯", 0, "K3", {"C01", "C01"}},     {"訂金", 901, "NI", {"", ""}},
    {"紅茶", 3, "K3", {"X01", "D01"}},   {"Milk", 3, "K3", {"D02", "X01"}},
    {"O'Tea", 3, "NI", {"D03", "D03"}},  {"套餐", 5, "K1", {"E01", "E02"}},
};

template <typename T, std::size_t N> const T& pick(std::mt19937& random, const T (&values)[N]) {
    return values[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

bool chance(std::mt19937& random, int percent) {
    return std::uniform_int_distribution<int>(1, 100)(random) <= percent;
}

QString quoted(const QString& text) {
    return QuotStr(text);
}

// A key as some POS version stored it: mostly as it is, sometimes in other letter
// cases.
QString spelling(std::mt19937& random, const char* key) {
    const QString text = QString::fromUtf8(key);
    const int draw = std::uniform_int_distribution<int>(1, 100)(random);
    return draw <= 70 ? text : draw <= 85 ? text.toLower() : text.toUpper();
}

QString menuName(const MenuEntry& item) {
    const QString name = QString::fromUtf8(item.name);
    return name == u"Milk" ? QStringLiteral("Milk ") : name;
}

void insertMenu(Connection& db) {
    int itemNo = 0;
    for (const MenuEntry& item : kMenu) {
        if (item.typeNo == 5)
            continue; // sold, never on the menu
        db.execute(QStringLiteral("insert into MenuItem values (%1, %2, %3, %4, %5, 50)")
                       .arg(item.typeNo)
                       .arg(++itemNo)
                       .arg(quoted(menuName(item)), quoted(QString::fromUtf8(item.codes[0])),
                            quoted(QString::fromUtf8(item.kitchenType))));
    }
    // 牛肉麵 on a second menu; a menu item listed twice must not count its sales twice,
    // and its first row gives the unit price.
    db.execute(QStringLiteral("insert into MenuItem values (2, 98, '牛肉麵', 'A01', 'K1', 55)"));
    db.execute(QStringLiteral("insert into MenuItem values (2, 99, '水餃', 'B01', 'K2', 7)"));
    db.execute(QStringLiteral("insert into xxCode values ('KPTYPE', 'K1', '麵站', '')"));
    db.execute(QStringLiteral("insert into xxCode values ('KPTYPE', 'k2', '點心站', '')"));
}

// The statistics code of one sale: mostly one of the item's own codes (in some
// spelling), sometimes another item's (one code, two names), none, or an empty one.
QString codeOf(std::mt19937& random, const MenuEntry& item) {
    const int draw = std::uniform_int_distribution<int>(1, 100)(random);
    if (draw <= 70)
        return quoted(spelling(random, item.codes[chance(random, 50) ? 0 : 1]));
    if (draw <= 80)
        return quoted(spelling(random, pick(random, kMenu).codes[0]));
    return draw <= 90 ? QStringLiteral("NULL") : QStringLiteral("''");
}

// A kitchen type: mostly the item's own, in some spelling; sometimes none, an empty
// one, or another.
QString kitchenTypeOf(std::mt19937& random, const MenuEntry& item) {
    const int draw = std::uniform_int_distribution<int>(1, 100)(random);
    return draw <= 8    ? QStringLiteral("NULL")
           : draw <= 14 ? QStringLiteral("''")
           : draw <= 24 ? quoted(spelling(random, "K2"))
                        : quoted(spelling(random, item.kitchenType));
}

// A figure that is sometimes not recorded (NULL).
QString maybeNull(std::mt19937& random, int value) {
    return chance(random, 4) ? QStringLiteral("NULL") : QString::number(value);
}

// Sales at S01, S'02 and S03 (not chosen), each under some spelling of its id, on
// three days (the last out of range): small figures, so that ties are common, with
// negative and missing prices and quantities, items sold under a second category and
// sales without a kitchen type.
void generateSales(std::mt19937& random) {
    Connection& db = headOffice();
    for (const char* table : {"ordersum", "MenuItem", "Dsales", "xxCode", "ProdRpt"})
        db.execute(QStringLiteral("delete from ") + QString::fromLatin1(table));
    insertMenu(db);
    constexpr const char* kStores[] = {"S01", "S'02", "S03"};
    constexpr const char* kDays[] = {"2024-03-01", "2024-03-02", "2024-03-03"};
    constexpr int kPrices[] = {-50, 0, 20, 35, 60};
    constexpr int kQuantities[] = {-2, -1, 1, 2, 3, 5};
    const int rows = std::uniform_int_distribution<int>(5, 50)(random);
    for (int i = 0; i < rows; ++i) {
        const MenuEntry& item = pick(random, kMenu);
        const int typeNo = item.typeNo == 1 && chance(random, 20) ? 2 : item.typeNo;
        const int price = pick(random, kPrices);
        const int qty = pick(random, kQuantities);
        const QString caption = chance(random, 20) ? QStringLiteral("'大'") : QStringLiteral("''");
        db.execute(QStringLiteral("insert into ordersum values (%1, '%2', %3, %4, %5, '', %6, "
                                  "%7, '1', %8, %9, %10)")
                       .arg(quoted(spelling(random, pick(random, kStores))),
                            QString::fromLatin1(pick(random, kDays)))
                       .arg(typeNo)
                       .arg(quoted(spelling(random, item.name)), codeOf(random, item),
                            kitchenTypeOf(random, item), maybeNull(random, price), caption,
                            maybeNull(random, qty), QString::number(price * qty)));
    }
    // Production reports for some items: made, received, opening and scrapped
    // quantities; the items without one have nothing to rate their scrap against.
    const int reports = std::uniform_int_distribution<int>(0, 12)(random);
    for (int i = 0; i < reports; ++i)
        db.execute(QStringLiteral("insert into ProdRpt values ('%1', %2, %3, %4, %5, %6, %7, 0)")
                       .arg(QString::fromLatin1(pick(random, kDays)),
                            quoted(spelling(random, pick(random, kStores))),
                            quoted(spelling(random, pick(random, kMenu).name)))
                       .arg(std::uniform_int_distribution<int>(0, 9)(random))
                       .arg(std::uniform_int_distribution<int>(0, 3)(random))
                       .arg(std::uniform_int_distribution<int>(0, 2)(random))
                       .arg(std::uniform_int_distribution<int>(0, 4)(random)));
    for (const char* store : kStores)
        db.execute(QStringLiteral("insert into Dsales values ('2024-03-01', %1, 1000)")
                       .arg(quoted(spelling(random, store))));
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
                 {QStringLiteral("5"), QStringLiteral("套餐"), chance(random, 50)},
                 {QStringLiteral("901"), QStringLiteral("訂金"), chance(random, 50)}};
    r.chkQryAllType = chance(random, 40);
    if (!anyCategoryChosen(r))
        r.fgGroup[1].selected = true;
    return r;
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
        : HeadOfficeWithFixture("legacy_schema.sql") {}
};

TEST_P(OnePass, RankingsEqualThePerGroupStatements) {
    const std::vector<test::RankingWithReference> reports = test::rankingsWithReferences();
    std::mt19937 random(417);
    bool anyTable = false;
    for (int dataSet = 0; dataSet < 25; ++dataSet) {
        generateSales(random);
        for (int request = 0; request < 4; ++request) {
            const ReportRequest r = generateRequest(random);
            for (const test::RankingWithReference& report : reports) {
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
