#pragma once

#include <QString>
#include <span>

namespace zpx {

struct ReportRequest;
class ReportHost;

using ReportFunction = void (*)(const ReportRequest&, ReportHost&);

// One report of the parameter screen: its button, its name in the batch command, the
// function that runs it (nullptr: not in this version) and the log name its failures
// are recorded under.
struct ReportEntry {
    const char* button;
    const char* batchName;
    ReportFunction run;
    const char* logName;

    QString buttonName() const { return QString::fromLatin1(button); }
    QString commandName() const { return QString::fromLatin1(batchName); }
};

// The nine reports in the order of the screen's buttons. This list alone decides
// which buttons run a report and which names the batch command accepts.
std::span<const ReportEntry> reportCatalogue();

// The entry of a batch name, nullptr when there is none.
const ReportEntry* reportNamed(const QString& batchName);

} // namespace zpx
