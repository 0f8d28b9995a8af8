#pragma once

#include "store_figures.h"

#include <QHash>
#include <QString>
#include <vector>

namespace zpx {

struct ReportRequest;
class ReportHost;

// The summary of every store side by side, six columns a store, written to
// ZPX<YYYYMMDD>.CSV in the DAT folder; the message window names the file. Store
// quantities are the raw sold quantities and no row is hidden. Failures are reported
// under "fmZPX0417_PrintPO_OrderI_CSV" and leave an older file of the day untouched.
// Store sales are those the summary read (`sold`, by store id); a store missing there
// could not be read and gets its orders only, so no store is asked or waited for twice.
void writeStoreSummaryCsv(const ReportRequest& screen, ReportHost& host, ChosenMenu& menu,
                          const QString& begin, const QString& end,
                          const QHash<QString, std::vector<ItemFigures>>& sold);

} // namespace zpx
