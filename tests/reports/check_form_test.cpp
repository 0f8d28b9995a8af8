/*
 * Tests fmZPX0417_CheckForm, the parameter check behind the reports. Each failing case starts from
 * complete(), breaks one field and expects three things: a false return, exactly one status
 * message, and an output that was never written. The passing case checks the values derived for
 * the statements, then checks selectedCategoryList.
 */
#include "params/check_form.h"
#include "recording_host.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace zpx {
namespace {

// Builds a request that passes every check. The rank text "12abc" still yields a rank of 12, as
// OutputsForTheStatements expects, so only the leading digits count.
ReportRequest complete() {
    ReportRequest r;
    r.txtDateB = QStringLiteral("2023/11/01");
    r.txtDateE = QStringLiteral("2023/11/30");
    r.txtRankCount = QStringLiteral("12abc");
    r.fgStore = {QStringLiteral("A001"), QStringLiteral("O'Neil")};
    return r;
}

// The first case clears both the begin date and the stores but expects only the date message. This
// shows that the checks run in a fixed order and stop at the first problem.
TEST(CheckForm, MessagesInTheirOrderFirstProblemOnly) {
    test::RecordingUi ui;
    const std::pair<std::function<void(ReportRequest&)>, const char*> cases[] = {
        {[](ReportRequest& r) {
             r.txtDateB.clear();
             r.fgStore.clear();
         },
         "請指定查詢的日期區間"},
        {[](ReportRequest& r) { r.txtDateE = QStringLiteral("2023/10/31"); }, "日期輸入錯誤"},
        {[](ReportRequest& r) { r.txtDateE = QStringLiteral("2023/1/31"); }, "日期輸入錯誤"},
        {[](ReportRequest& r) { r.txtRankCount = QStringLiteral("0"); }, "排行數不可小於或等於0"},
        {[](ReportRequest& r) { r.txtRankCount = QStringLiteral("-3"); }, "排行數不可小於或等於0"},
        {[](ReportRequest& r) { r.txtRankCount = QString(); }, "排行數不可小於或等於0"},
        {[](ReportRequest& r) { r.fgStore.clear(); }, "未設定分店"},
    };
    for (const auto& [change, message] : cases) {
        ReportRequest r = complete();
        change(r);
        test::RecordingHost host;
        // The output is pre-filled with "untouched" so each failing case can prove that a refused
        // check leaves pvDateB as it was.
        CheckedParams out{QStringLiteral("untouched"), {}, 0, {}};
        EXPECT_FALSE(fmZPX0417_CheckForm(r, host.statusLine(), out)) << message;
        EXPECT_EQ(host.messages, QStringList(QString::fromUtf8(message)));
        EXPECT_EQ(out.pvDateB, QStringLiteral("untouched"));
    }
}

TEST(CheckForm, OutputsForTheStatements) {
    test::RecordingUi ui;
    test::RecordingHost host;
    CheckedParams out;
    ReportRequest r = complete();
    // Setting the end to the begin date makes begin == end, and that passes. An end before the
    // begin (2023/10/31) fails in the first test.
    r.txtDateE = r.txtDateB; // a one-day range passes
    ASSERT_TRUE(fmZPX0417_CheckForm(r, host.statusLine(), out));
    EXPECT_TRUE(host.messages.isEmpty());
    EXPECT_EQ(out.pvDateB, QStringLiteral("2023/11/01"));
    EXPECT_EQ(out.pvDateE, QStringLiteral("2023/11/01"));
    EXPECT_DOUBLE_EQ(out.pvRank, 12);
    // Each store code is quoted and any apostrophe inside is doubled, so "O'Neil" becomes
    // 'O''Neil'. The codes are joined with commas.
    EXPECT_EQ(out.pvStoreList, QStringLiteral("'A001','O''Neil'"));

    r.fgGroup = {{QStringLiteral("3"), {}, true},
                 {QStringLiteral("1"), {}, false},
                 {QStringLiteral("12"), {}, true}};
    // Only selected codes are kept, in grid order, joined by commas. With none selected the result
    // is an empty QString.
    EXPECT_EQ(selectedCategoryList(r), QStringLiteral("3,12"));
    r.fgGroup[0].selected = r.fgGroup[2].selected = false;
    EXPECT_EQ(selectedCategoryList(r), QString());
}

} // namespace
} // namespace zpx
