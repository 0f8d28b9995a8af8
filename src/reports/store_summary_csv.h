#pragma once

#include <QString>
#include <QStringList>

namespace zpx {

struct ReportRequest;
class ReportHost;

// The summary of every store side by side, six columns a store, written to
// ZPX<YYYYMMDD>.CSV in the DAT folder; the message window names the file. Store
// quantities are the raw sold quantities and no row is hidden. Failures are reported
// under "fmZPX0417_PrintPO_OrderI_CSV" and leave an older file of the day untouched.
// The stores of `unreadStores` (the summary could not read their sales) and any store
// that cannot be read now get their orders only: a stalled store is not waited for
// twice.
void writeStoreSummaryCsv(const ReportRequest& screen, ReportHost& host, const QString& categories,
                          const QString& begin, const QString& end,
                          const QStringList& unreadStores = {});

} // namespace zpx
