#pragma once

namespace zpx {

struct ReportRequest;
class ReportHost;

inline constexpr char kStoreSummaryLogName[] = "fmZPX0417_cmdPrintPO_OrderI_Click";

// "店賣和訂單彙總表": per store of the store grid and per chosen category, what each
// menu item sold in the store (from the store's own database) beside what was
// shipped against orders, with subtotals and the store's total, on a preview of its
// own. Under the site variant "TK" the run also writes all stores side by side into
// ZPX<date>.CSV in the DAT folder.
void storeSummary(const ReportRequest& screen, ReportHost& host);

} // namespace zpx
