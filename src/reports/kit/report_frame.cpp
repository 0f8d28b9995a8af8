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
    ++guardedDepth;
    const auto leave = qScopeGuard([] { --guardedDepth; });
    try {
        body();
    } catch (const ProgramExit&) {
        throw;
    } catch (const RunCancelled&) {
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
    CheckedParams params;
    if (!fmZPX0417_CheckForm(screen, host.statusLine(), params))
        return std::nullopt;
    return ReportRun{screen, host, params};
}

void rankingFrame(const ReportRequest& screen, ReportHost& host, const QString& logName,
                  const std::function<void(const ReportRun&)>& body) {
    guardedReport(host, logName, [&] {
        const std::optional<ReportRun> run = checkedRun(screen, host);
        if (!run)
            return;
        showStatus(host, QStringLiteral("開始列印..."));
        const BusyScope busy(host);
        body(*run);
    });
}

bool anyCategoryChosen(const ReportRequest& screen) {
    return screen.chkQryAllType || std::any_of(screen.fgGroup.begin(), screen.fgGroup.end(),
                                               [](const CategoryRow& row) { return row.selected; });
}

} // namespace zpx
