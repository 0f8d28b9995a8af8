/*
 * Checks that every ranking layout keeps each number it prints on one line that fits its box, even
 * when the figures grow very large. The fixture loads the ranking family's data and a one-row
 * customer-count table. `scale` then multiplies quantities and amounts in place. The test scales
 * twice and runs eight layouts with every option on after each step. `expectNumbersOnOneLine`
 * walks every page's text items and checks each number for wrapping and for its measured width.
 */
#include "base/globals.h"
#include "data/connection.h"
#include "output/page/cell_fit.h"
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

// The ranking family's head office with its figures grown to what 200 stores sell in
// a year, so that totals reach ten characters and more.
class NumberFit : public test::HeadOfficeOfKind {
protected:
    void SetUp() override {
        HeadOfficeOfKind::SetUp();
        // Nothing more is loaded once the base set-up has skipped the test or failed fatally.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::loadSqlFixture(QStringLiteral("ranking_family.sql"));
        // Holds a single customer count, for S01 on the first day of the requested range.
        gCNT->execute(QStringLiteral("create table m_check (OPDate date, StoreID varchar(10), "
                                     "CustTotal int)"));
        gCNT->execute(QStringLiteral("insert into m_check values ('2024-03-01', 'S01', 3)"));
    }
    // Multiplies in place, so calls accumulate: `scale(10000)` then `scale(100)` leaves every
    // figure 1,000,000 times its fixture value.
    void scale(int factor) {
        const QString f = QString::number(factor);
        gCNT->execute(QStringLiteral("update ordersum set Qty = Qty * %1, Amt = Amt * %1").arg(f));
        gCNT->execute(QStringLiteral("update Dsales set OrderAmt = OrderAmt * %1").arg(f));
        gCNT->execute(QStringLiteral("update ProdRpt set Qty = Qty * %1, inQty = inQty * %1, "
                                     "BBQty = BBQty * %1, ODQty = ODQty * %1")
                          .arg(f));
    }
    test::RecordingUi ui;
};

ReportRequest everyOption(const char* custApp) {
    ReportRequest r;
    r.txtDateB = QStringLiteral("2024/03/01");
    r.txtDateE = QStringLiteral("2024/03/02");
    r.txtRankCount = QStringLiteral("50");
    // S'02 carries an apostrophe, so every statement that names the store must quote it.
    r.fgStore = {QStringLiteral("S01"), QStringLiteral("S'02")};
    r.fgGroup = {{QStringLiteral("1"), QStringLiteral("麵食"), true},
                 {QStringLiteral("2"), QStringLiteral("點心"), true}};
    r.chkQryAllType = true;
    r.chkSalesAmtRate = true;
    r.chkPrintODRate = true;
    // An `custApp` of "HZ" picks the code layouts of the category reports; an empty one picks the
    // item layouts.
    r.mCustApp = QString::fromUtf8(custApp);
    return r;
}

// Every number drawn on the pages is one line that fits the box it is drawn in.
void expectNumbersOnOneLine(const PageSurface& vsp, const char* name) {
    int numbers = 0;
    for (int p = 1; p <= vsp.PageCount(); ++p)
        for (const DisplayItem& item : vsp.page(p).items) {
            const auto* text = std::get_if<TextItem>(&item);
            // The lines are joined before testing, so a number that did wrap is still recognised
            // and then caught by the one-line check.
            if (!text || !isNumberText(text->lines.join(QString())))
                continue;
            ++numbers;
            // `ASSERT` ends this helper at the first wrapped number, so the width check never
            // reads a line that is missing.
            ASSERT_EQ(text->lines.size(), 1)
                << name << ": " << text->lines.join(u'/').toStdString();
            // Allows half a unit of slack for rounding in the measured width.
            EXPECT_LE(vsp.measurer().width(text->font, text->lines.front()),
                      text->rect.width() + 0.5)
                << name << ": " << text->lines.front().toStdString();
        }
    // Requires more than ten numbers, so the check cannot pass on pages that print none.
    EXPECT_GT(numbers, 10) << name;
}

TEST_P(NumberFit, EveryRankingLayoutKeepsEachNumberOnOneLine) {
    struct Layout {
        const char* name;
        ReportFn report;
        const char* custApp;
        bool byAmount;
        bool orderRate;
    };
    const Layout layouts[] = {
        {"sales ranking, every option", salesRanking, "", false, false},
        {"sales ranking by amount", salesRanking, "", true, false},
        {"sales ranking with order rate", salesRanking, "", false, true},
        {"kitchen type", kitchenTypeRanking, "", false, false},
        {"category", categoryRanking, "", true, false},
        {"category, HZ", categoryCodeRanking, "HZ", false, false},
        {"category by store", categoryByStoreRanking, "", false, false},
        {"category by store, HZ", categoryByStoreCodeRanking, "HZ", true, false},
    };
    // 10,000 times: totals of ten characters such as 37,459,175; then 100 times more.
    for (const int factor : {10000, 100}) {
        // The second pass starts from figures already scaled by 10,000.
        scale(factor);
        for (const Layout& layout : layouts) {
            ReportRequest request = everyOption(layout.custApp);
            // Ranking by quantity is the opposite of `byAmount`.
            request.optRankQty = !layout.byAmount;
            request.chkPrintCustRate = layout.orderRate;
            test::RecordingHost host;
            layout.report(request, host);
            // Exactly one preview must be shown; otherwise the host's messages are printed to tell
            // why the report stopped.
            ASSERT_EQ(host.preview.shows.size(), 1u)
                << layout.name << ": " << host.messages.join(u' ').toStdString();
            expectNumbersOnOneLine(host.preview.vsp, layout.name);
        }
    }
}

// Runs the suite once for each database kind.
ZPX_ON_BOTH_DATABASE_KINDS(NumberFit);

} // namespace
} // namespace zpx
