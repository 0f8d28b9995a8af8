#pragma once

namespace zpx {

struct ReportRequest;
class ReportHost;

inline constexpr char kCategoryRankingLogName[] = "fmZPX0417_cmdPrintByGroup_Click";
inline constexpr char kCategoryCodeRankingLogName[] = "fmZPX0417_PrintByGroup_HZ";

// "分類排行表": one ranked item table per chosen category over all chosen stores,
// with unit price and category share, closed by the report's listed totals. Under
// the site variant "HZ" the second layout ranks statistics codes instead.
void categoryRanking(const ReportRequest& screen, ReportHost& host);

// The second layout (PrintByGroup_HZ): statistics codes ranked per category, each
// with the names and prices it was sold under. Makes its own checks.
void categoryCodeRanking(const ReportRequest& screen, ReportHost& host);

} // namespace zpx
