#pragma once

#include "params/check_form.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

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

// One step of a run's start: a check that shows its own message and answers false when
// it refuses the run (the parameter check fills the run's parameters), or a note on the
// status line that always answers true.
using RunStep = bool (*)(ReportRun& run);

// How a report starts. Every report runs in its own frame: failures reported under its
// log name, its steps in order, its start line (none when empty), the screen busy for
// as long as the body runs when `busy`, and the steps made once the screen is busy.
struct RunFrame {
    QString logName;
    std::vector<RunStep> steps{};
    QString startLine{};
    bool busy = false;
    std::vector<RunStep> busySteps{};
};

void runReport(const ReportRequest& screen, ReportHost& host, const RunFrame& frame,
               const std::function<void(const ReportRun&)>& body);

// The frame of the sales and kitchen-type rankings: the parameter check, "開始列印...",
// the screen busy.
RunFrame rankingFrame(const char* logName);

// The steps the reports share.
// The parameter check (dates, rank count, stores); fills the run's parameters.
bool parametersChecked(ReportRun& run);
// The parameter check whose refusal does not stop the run: its message stays on the
// status line and the run goes on over all stores with the dates as typed.
bool parametersOrTypedDates(ReportRun& run);
// "請選擇要列印的分店" when the store grid is empty.
bool storesChosen(ReportRun& run);
// "沒有設定要列印的類別" when the category grid is empty.
bool categoryGridFilled(ReportRun& run);
// "請選擇要列印的類別" unless "統計全部類別" is ticked or a category row is selected.
bool categoryChosen(ReportRun& run);

// True when "統計全部類別" is ticked or a category row is selected.
bool anyCategoryChosen(const ReportRequest& screen);

} // namespace zpx
