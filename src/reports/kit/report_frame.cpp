/*
 * Runs a report inside a guard after checking its request. runReport builds a ReportRun and passes
 * it through the frame's steps. It then shows the start line and holds a BusyScope while the busy
 * steps and body run. guardedReport turns a failure into a reported error, and a user's stop into
 * a quiet return at the outermost guard. Each refusing step shows a status message and returns
 * false, which stops the chain.
 */
#include "reports/kit/report_frame.h"

#include "base/failure.h"
#include "base/numbers.h"
#include "base/status_line.h"
#include "base/ui_hooks.h"
#include "params/report_request.h"
#include "reports/kit/report_host.h"

#include <QScopeGuard>
#include <algorithm>

namespace zpx {

namespace {
// Guarded bodies now running on this thread: a stopped run passes the inner ones and
// ends at the outermost, so nothing a report does after an inner step (showing its
// preview) runs once the user has stopped it.
thread_local int guardedDepth = 0;
} // namespace

void guardedReport(ReportHost& host, const QString& logName, const std::function<void()>& body) {
    // The scope guard lowers the depth on every exit, rethrows included.
    ++guardedDepth;
    const auto leave = qScopeGuard([] { --guardedDepth; });
    try {
        body();
    } catch (const ProgramExit&) {
        throw;
    } catch (const RunCancelled&) {
        // A nested guard passes the cancel outward, and the outermost one ends it quietly.
        if (guardedDepth > 1)
            throw;
    } catch (...) {
        // A statement ended on the user's request may fail anywhere, also while its
        // rows are read: once the run was asked to stop, that is the stop.
        if (host.cancelToken().requested()) {
            if (guardedDepth > 1)
                throw RunCancelled{};
            return;
        }
        host.reportFailure(logName, currentFailure());
    }
}

void showStatus(ReportHost& host, const QString& text) {
    host.showMessage(text);
}

void showStatusAndYield(ReportHost& host, const QString& text) {
    showStatus(host, text);
    host.yield();
}

void showProgress(ReportHost& host, const QString& text) {
    host.statusLine().setText(text);
    host.yield();
}

void showProgress(ReportHost& host, const QString& text, qsizetype done, qsizetype total) {
    host.statusLine().setProgress(text, done, total);
    host.yield();
}

bool ReportRun::byQty() const {
    return screen.optRankQty;
}

std::optional<ReportRun> checkedRun(const ReportRequest& screen, ReportHost& host) {
    ReportRun run{screen, host, {}};
    if (!parametersChecked(run))
        return std::nullopt;
    return run;
}

namespace {
bool passes(const std::vector<RunStep>& steps, ReportRun& run) {
    // all_of stops at the first failing step, so later steps never see a refused run.
    return std::all_of(steps.begin(), steps.end(), [&](RunStep step) { return step(run); });
}
} // namespace

void runReport(const ReportRequest& screen, ReportHost& host, const RunFrame& frame,
               const std::function<void(const ReportRun&)>& body) {
    guardedReport(host, frame.logName, [&] {
        ReportRun run{screen, host, {}};
        if (!passes(frame.steps, run))
            return;
        if (!frame.startLine.isEmpty())
            showStatus(host, frame.startLine);
        // The optional BusyScope lasts until the lambda returns, covering both the busy steps and
        // the body.
        std::optional<BusyScope> busy;
        if (frame.busy)
            busy.emplace(host);
        if (passes(frame.busySteps, run))
            body(run);
    });
}

RunFrame rankingFrame(const char* logName) {
    return {.logName = QString::fromLatin1(logName),
            .steps = {parametersChecked},
            .startLine = QStringLiteral("開始列印..."),
            .busy = true};
}

bool parametersChecked(ReportRun& run) {
    return fmZPX0417_CheckForm(run.screen, run.host.statusLine(), run.params);
}

bool parametersOrTypedDates(ReportRun& run) {
    // A failed check does not stop the run. The typed dates are taken as they stand, with rank 0
    // and an empty store list.
    if (!parametersChecked(run))
        run.params = {.pvDateB = run.screen.txtDateB,
                      .pvDateE = run.screen.txtDateE,
                      .pvRank = 0,
                      .pvStoreList = QString()};
    return true;
}

namespace {
bool refuseWith(ReportRun& run, const QString& message) {
    showStatus(run.host, message);
    return false;
}
} // namespace

bool storesChosen(ReportRun& run) {
    // refuseWith shows the message and returns false, so the step fails only when the grid is
    // empty.
    return !run.screen.fgStore.isEmpty() || refuseWith(run, QStringLiteral("請選擇要列印的分店"));
}

bool categoryGridFilled(ReportRun& run) {
    return !run.screen.fgGroup.empty() || refuseWith(run, QStringLiteral("沒有設定要列印的類別"));
}

bool categoryChosen(ReportRun& run) {
    return anyCategoryChosen(run.screen) || refuseWith(run, QStringLiteral("請選擇要列印的類別"));
}

bool anyCategoryChosen(const ReportRequest& screen) {
    return screen.chkQryAllType || std::any_of(screen.fgGroup.begin(), screen.fgGroup.end(),
                                               [](const CategoryRow& row) { return row.selected; });
}

} // namespace zpx
