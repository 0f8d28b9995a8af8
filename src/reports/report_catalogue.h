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
// this version), whether it ranks tables, which can be compared with another period
// and charted, whether it asks for a search text (the input box), and the site
// variant (CustApp) under which it writes a site file instead of showing a preview.
struct ReportEntry {
    const char* button;
    const char* caption; // UTF-8
    bool highlighted;
    const char* batchName;
    ReportFunction run;
    bool ranksTables = false;
    bool asksSearchText = false;
    const char* siteFileCustApp = nullptr;

    QString buttonName() const { return QString::fromLatin1(button); }
    QString commandName() const { return QString::fromLatin1(batchName); }
    // Whether the run writes its site file under this CustApp, with no preview.
    bool writesSiteFile(const QString& custApp) const {
        return siteFileCustApp && custApp == QLatin1String(siteFileCustApp);
    }
};

// The nine reports in the order of the screen's buttons. This list alone decides
// which buttons the screen has, which of them run a report and which names the batch
// command accepts.
std::span<const ReportEntry> reportCatalogue();

// The screen's report buttons, in catalogue order.
std::vector<ReportButton> reportButtons();

// The entry of a batch name, nullptr when there is none.
const ReportEntry* reportNamed(const QString& batchName);

// The batch names of the runnable entries `chosen` picks, in catalogue order, as a
// message lists them: "a", "a and b", "a, b and c".
QString reportNamesWhere(bool (*chosen)(const ReportEntry&));

} // namespace zpx
