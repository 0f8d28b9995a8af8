#pragma once

#include "params/report_button.h"

#include <QString>
#include <span>
#include <vector>

namespace zpx {

struct ReportRequest;
class ReportHost;

using ReportFunction = void (*)(const ReportRequest&, ReportHost&);

// One report of the parameter screen: its button (object name, caption, on yellow or
// not), its name in the batch command, the function that runs it (nullptr: not in
// this version) and whether it ranks tables, which can be compared with another
// period and charted.
struct ReportEntry {
    const char* button;
    const char* caption; // UTF-8
    bool highlighted;
    const char* batchName;
    ReportFunction run;
    bool ranksTables = false;

    QString buttonName() const { return QString::fromLatin1(button); }
    QString commandName() const { return QString::fromLatin1(batchName); }
};

// The nine reports in the order of the screen's buttons. This list alone decides
// which buttons the screen has, which of them run a report and which names the batch
// command accepts.
std::span<const ReportEntry> reportCatalogue();

// The screen's report buttons, in catalogue order.
std::vector<ReportButton> reportButtons();

// The entry of a batch name, nullptr when there is none.
const ReportEntry* reportNamed(const QString& batchName);

} // namespace zpx
