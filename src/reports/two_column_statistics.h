#pragma once

namespace zpx {

struct ReportRequest;
class ReportHost;

// "2欄式銷售統計表" (cmdTypeRpt_2Col): one row per item, price type and price caption
// in menu order within each category, with its menu price, quantity and amount, a
// subtotal per category and the grand total; prepayments, deductions and expenses
// left out. Two newspaper columns on a modal preview of its own.
void twoColumnStatistics(const ReportRequest& screen, ReportHost& host);
inline constexpr const char* kTwoColumnStatisticsLogName = "fmZPX0417_cmdTypeRpt_2Col_Click";

} // namespace zpx
