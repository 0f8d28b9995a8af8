#pragma once

#include "params/check_form.h"

#include <QString>
#include <functional>
#include <optional>

namespace zpx {

struct ReportRequest;
class ReportHost;

// Runs a report's body; an unexpected failure is reported through the host (ShowErrMsg)
// under the report's log name and ends the run there. A program exit passes through.
// A run the user stopped (RunCancelled) ends quietly at the outermost guarded body.
void guardedReport(ReportHost& host, const QString& logName, const std::function<void()>& body);

// gMsg = text, shown on the host's status line (DispElaMsg).
void showStatus(ReportHost& host, const QString& text);
// The same, then the event loop runs, so the line repaints during long work.
void showStatusAndYield(ReportHost& host, const QString& text);
// A progress line of a loop (one per item, category or store): set on the status
// line and the event loop runs, without showStatus's beeps and pause, which would
// cost 200 ms and two beeps per row.
void showProgress(ReportHost& host, const QString& text);
// The same for the `done`th of `total` rows: the desktop adds "done / total".
void showProgress(ReportHost& host, const QString& text, qsizetype done, qsizetype total);

// A report run after the parameter check: the screen, the host and the checked
// parameters.
struct ReportRun {
    const ReportRequest& screen;
    ReportHost& host;
    CheckedParams params;

    bool byQty() const;
};

// The parameter check; it shows its own message when it refuses.
std::optional<ReportRun> checkedRun(const ReportRequest& screen, ReportHost& host);

// The usual frame of a ranking: parameter check, "開始列印...", the screen busy for
// as long as the body runs, failures reported under the log name.
void rankingFrame(const ReportRequest& screen, ReportHost& host, const QString& logName,
                  const std::function<void(const ReportRun&)>& body);

// True when "統計全部類別" is ticked or a category row is selected.
bool anyCategoryChosen(const ReportRequest& screen);

} // namespace zpx
