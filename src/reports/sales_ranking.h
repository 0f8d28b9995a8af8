#pragma once

namespace zpx {

struct ReportRequest;
class ReportHost;

// "銷售排行表": the best-selling items of the chosen stores and dates, ranked by
// quantity or amount, with optional share, waste and (with "列印點餐率") order-rate
// columns, into the shared frmPrint preview.
void cmdPrint_Click(const ReportRequest& screen, ReportHost& host);

} // namespace zpx
