#include "report_catalogue.h"

#include "category_by_store_ranking.h"
#include "category_ranking.h"
#include "item_queries.h"
#include "item_statistics.h"
#include "kitchen_type_ranking.h"
#include "sales_ranking.h"
#include "store_summary.h"
#include "two_column_statistics.h"

#include <algorithm>
#include <array>

namespace zpx {

namespace {

constexpr std::array kCatalogue{
    ReportEntry{"cmdPrint", "sales-ranking", salesRanking, kSalesRankingLogName},
    ReportEntry{"cmdPrintByKPType", "kitchen-type", kitchenTypeRanking, kKitchenTypeRankingLogName},
    ReportEntry{"cmdPrintPO_OrderI", "store-summary", storeSummary, kStoreSummaryLogName},
    ReportEntry{"cmdPrintByGroupS", "category-by-store", categoryByStoreRanking,
                kCategoryByStoreRankingLogName},
    ReportEntry{"cmdPrintByGroup", "category", categoryRanking, kCategoryRankingLogName},
    ReportEntry{"cmdFindItem", "item-query", itemQuery, kItemQueryLogName},
    ReportEntry{"cmdTypeItem", "category-item-query", categoryItemQuery, kCategoryItemQueryLogName},
    ReportEntry{"cmdItemSum", "item-statistics", itemStatistics, kItemStatisticsLogName},
    ReportEntry{"cmdTypeRpt_2Col", "two-column", twoColumnStatistics, kTwoColumnStatisticsLogName},
};

} // namespace

std::span<const ReportEntry> reportCatalogue() {
    return kCatalogue;
}

const ReportEntry* reportNamed(const QString& batchName) {
    const auto it = std::find_if(kCatalogue.begin(), kCatalogue.end(), [&](const ReportEntry& e) {
        return e.commandName() == batchName;
    });
    return it == kCatalogue.end() ? nullptr : &*it;
}

} // namespace zpx
