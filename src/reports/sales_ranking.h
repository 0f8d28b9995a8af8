#pragma once

namespace zpx {

struct ReportRequest;
class ReportHost;

// Log names of the sales ranking's failures: the button's, and the order-rate layout's.
inline constexpr char kSalesRankingLogName[] = "fmZPX0417_cmdPrint_Click";
inline constexpr char kOrderRateLogName[] = "fmZPX0417_PrintCustRate";

// "銷售排行表": the best-selling items of the chosen stores and dates, ranked by
// quantity or amount, with optional share, waste and (with "列印點餐率") order-rate
// columns, into the shared frmPrint preview.
void salesRanking(const ReportRequest& screen, ReportHost& host);

} // namespace zpx
