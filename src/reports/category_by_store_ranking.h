#pragma once

namespace zpx {

struct ReportRequest;
class ReportHost;

// Both layouts report their failures under the button's name.
inline constexpr char kCategoryByStoreRankingLogName[] = "fmZPX0417_cmdPrintByGroupS_Click";

// "類別分店排行表": for every chosen store, one ranked item table per chosen
// category with unit price, category share and the store's turnover share, closed
// by the store's listed totals. Under the site variant "HZ" the second layout ranks
// statistics codes instead.
void categoryByStoreRanking(const ReportRequest& screen, ReportHost& host);

// The second layout (PrintByGroupS_HZ): statistics codes ranked per store and
// category, each with the names and prices it was sold under.
void categoryByStoreCodeRanking(const ReportRequest& screen, ReportHost& host);

} // namespace zpx
