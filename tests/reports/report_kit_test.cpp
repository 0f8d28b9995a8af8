/*
 * Checks the report kit's building blocks: column lists that pair each title with its format, row
 * builders that print quantities, amounts, shares and growth with a cell kind per value, and the
 * frame that guards a report and runs its steps. The step functions below talk only to the host,
 * so each frame test reads what happened from the recording host's messages and busy changes. The
 * TempInstall and RecordingUi objects catch the message boxes a failure raises.
 */
#include "base/logs.h"
#include "params/report_request.h"
#include "recording_host.h"
#include "reports/kit/report_columns.h"
#include "reports/kit/report_frame.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace zpx {
namespace {

// Five columns are added but four come out, because the share column added with false is left out
// and the one added with true is kept. addQtyAmt puts quantity before amount when byQty holds and
// swaps them otherwise. Titles and formats follow the same order, each joined by | and ended with
// a semicolon.
TEST(ReportKit, ColumnListKeepsTitlesAndFormatsTogether) {
    for (const bool byQty : {true, false}) {
        ColumnList list;
        list.add(QStringLiteral("排行"), QStringLiteral(">600"))
            .addQtyAmt(byQty, {QStringLiteral("數量"), QStringLiteral(">800")},
                       {QStringLiteral("金額"), QStringLiteral(">1100")})
            .add(QStringLiteral("營收比"), QStringLiteral(">800"), false)
            .add(QStringLiteral("報廢率"), QStringLiteral(">1000"), true);
        EXPECT_EQ(list.size(), 4);
        EXPECT_EQ(list.titles(), byQty ? QStringLiteral("排行|數量|金額|報廢率;")
                                       : QStringLiteral("排行|金額|數量|報廢率;"));
        EXPECT_EQ(list.formats(), byQty ? QStringLiteral(">600|>800|>1100|>1000;")
                                        : QStringLiteral(">600|>1100|>800|>1000;"));
    }
}

// Worked cells: an empty text becomes an Empty cell, 1234567.5 prints rounded to whole units with
// thousands separators, share(1, 3) is 33.33%, share(5, 0) gives 0% on a zero base, and growth(3,
// 0) prints a dash as a Text cell.
TEST(ReportKit, RowCellsWriteNumbersAmountsAndSharesAndKeepWhatEachHolds) {
    const TableRow totals = RowCells()
                                .text(QString())
                                .text(QStringLiteral("合計"))
                                .qtyAmt(true, 2.5, 1234567.5)
                                .share(1, 3)
                                .share(5, 0)
                                .growth(3, 0)
                                .row(RowKind::Total);
    EXPECT_EQ(totals.tableLine(), QStringLiteral("|合計|2.5|1,234,568|33.33%|0%|—;"));
    EXPECT_EQ(totals.kind, RowKind::Total);
    std::vector<CellKind> kinds;
    for (const Cell& cell : totals.cells)
        kinds.push_back(cell.kind);
    EXPECT_EQ(kinds,
              (std::vector{CellKind::Empty, CellKind::Text, CellKind::Number, CellKind::Amount,
                           CellKind::Rate, CellKind::Rate, CellKind::Text}));
    // The amount keeps its figure, the share its per cent as printed.
    EXPECT_EQ(totals.cells[3].value, 1234567.5);
    EXPECT_EQ(totals.cells[4].value, 33.33);
    // qtyAmt(false, …) puts the amount first, so -2.5 prints as -3 ahead of the quantity -3;
    // share(1, 8) is 12.5% and growth(5, 4) is (5 - 4) / 4 = 25%.
    EXPECT_EQ(RowCells().qtyAmt(false, -3, -2.5).share(1, 8).growth(5, 4).row().tableLine(),
              QStringLiteral("-3|-3|12.5%|25%;"));
}

// guardedReport catches a std::runtime_error from its body and raises one message box naming the
// log name passed in. A ProgramExit is not caught: it reaches the caller and adds no box.
TEST(ReportKit, FrameReportsAFailureUnderTheLogNameAndLetsAProgramExitPass) {
    test::TempInstall install;
    test::RecordingUi ui;
    test::RecordingHost host;
    guardedReport(host, QStringLiteral("fmZPX0417_cmdPrintByGroup_Click"),
                  [] { throw std::runtime_error("boom"); });
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(
        ui.boxes[0].text.startsWith(QStringLiteral("處理程序: (fmZPX0417_cmdPrintByGroup_Click)")));
    EXPECT_THROW(guardedReport(host, QStringLiteral("x"), [] { throw ProgramExit{3}; }),
                 ProgramExit);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

// Steps of a made-up frame: each says on the status line what it saw.
bool noteStep(ReportRun& run) {
    showStatus(run.host, QStringLiteral("step"));
    return true;
}
bool refusingStep(ReportRun& run) {
    showStatus(run.host, QStringLiteral("refused"));
    return false;
}
// Casts the host back to RecordingHost to read its busy flag, so it may only be used where the
// run's host is one.
bool busyStep(ReportRun& run) {
    showStatus(run.host, static_cast<test::RecordingHost&>(run.host).busy ? QStringLiteral("busy")
                                                                          : QStringLiteral("idle"));
    return true;
}

// Traced cases: a refusing step stops every later step, the start line, the busy state and the
// body. Steps run before the start line and see the host idle; then the host goes busy, the busy
// steps see it busy and the body runs. A refusal among the busy steps still sets busy back to
// false, and with no start line and no busy flag setBusy is never called.
TEST(ReportKit, FrameRunsItsStepsInOrderAndEndsAtTheFirstRefusal) {
    test::TempInstall install;
    test::RecordingUi ui;
    const struct {
        const char* name;
        RunFrame frame;
        QStringList messages; // the step notes, then "body" when the body ran
        QList<bool> busyChanges;
    } cases[] = {
        {"refused before the start line",
         {.logName = QStringLiteral("x"),
          .steps = {noteStep, refusingStep, noteStep},
          .startLine = QStringLiteral("開始列印..."),
          .busy = true},
         {QStringLiteral("step"), QStringLiteral("refused")},
         {}},
        {"start line, then busy, then the busy steps and the body",
         {.logName = QStringLiteral("x"),
          .steps = {noteStep, busyStep},
          .startLine = QStringLiteral("準備列印..."),
          .busy = true,
          .busySteps = {busyStep}},
         {QStringLiteral("step"), QStringLiteral("idle"), QStringLiteral("準備列印..."),
          QStringLiteral("busy"), QStringLiteral("body")},
         {true, false}},
        {"refused once busy: the screen is given back",
         {.logName = QStringLiteral("x"), .busy = true, .busySteps = {refusingStep}},
         {QStringLiteral("refused")},
         {true, false}},
        {"no start line, never busy",
         {.logName = QStringLiteral("x"), .steps = {busyStep}},
         {QStringLiteral("idle"), QStringLiteral("body")},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::RecordingHost host;
        runReport(ReportRequest{}, host, c.frame,
                  [](const ReportRun& run) { showStatus(run.host, QStringLiteral("body")); });
        EXPECT_EQ(host.messages, c.messages);
        EXPECT_EQ(host.busyChanges, c.busyChanges);
        // A refusal ends the run normally, so no case raises a message box.
        EXPECT_TRUE(ui.boxes.empty());
    }
}

} // namespace
} // namespace zpx
