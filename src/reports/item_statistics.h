#pragma once

namespace zpx {

struct ReportRequest;
class ReportHost;

// "單品銷售統計表" (cmdItemSum): every item sold, grouped by category in category
// number and item name order, with quantity, amount and a subtotal per category, in
// two newspaper columns on a modeless preview of its own.
void itemStatistics(const ReportRequest& screen, ReportHost& host);
inline constexpr const char* kItemStatisticsLogName = "fmZPX0417_cmdItemSum_Click";

} // namespace zpx
