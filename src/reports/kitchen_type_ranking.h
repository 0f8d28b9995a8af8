#pragma once

namespace zpx {

struct ReportRequest;
class ReportHost;

inline constexpr char kKitchenTypeRankingLogName[] = "fmZPX0417_cmdPrintByKPType_Click";

// "廚別排行表": one ranked item table per kitchen type found in the sales of the
// chosen stores and dates, with each item's share of its kitchen type and optional
// turnover share and scrap rate, into the shared frmPrint preview. Under the site
// variant "WVD" the button asks for the kitchen-type file by store and period.
void kitchenTypeRanking(const ReportRequest& screen, ReportHost& host);

} // namespace zpx
