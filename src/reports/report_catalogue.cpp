/*
 * Holds the fixed table of the parameter screen's reports and answers every question about it from
 * that one array: the buttons to build, the entry behind a batch name and a readable list of batch
 * names. Each function walks kCatalogue front to back, so buttons and listed names keep the
 * screen's order. An entry whose run is nullptr still gets its button but is never listed by
 * reportNamesWhere.
 */
#include "report_catalogue.h"

#include "category_by_store_ranking.h"
#include "category_ranking.h"
#include "item_queries.h"
#include "item_statistics.h"
#include "kitchen_type_ranking.h"
#include "sales_ranking.h"
#include "store_summary.h"
#include "two_column_statistics.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace zpx {

namespace {

// The item queries and statistics sit on yellow; the four rankings rank tables.
constexpr std::array kCatalogue{
    ReportEntry{"cmdPrint", "銷售排行表", false, "sales-ranking", salesRanking, true},
    ReportEntry{"cmdPrintByKPType", "廚別排行表", false, "kitchen-type", kitchenTypeRanking, true,
                false, "WVD"},
    ReportEntry{"cmdPrintPO_OrderI", "店賣和訂單彙總表", false, "store-summary", storeSummary},
    ReportEntry{"cmdPrintByGroupS", "類別分店排行表", false, "category-by-store",
                categoryByStoreRanking, true},
    ReportEntry{"cmdPrintByGroup", "分類排行表", false, "category", categoryRanking, true},
    ReportEntry{"cmdFindItem", "單品銷售查詢", true, "item-query", itemQuery, false, true},
    ReportEntry{"cmdTypeItem", "類別單品查詢", true, "category-item-query", categoryItemQuery},
    ReportEntry{"cmdItemSum", "單品銷售統計表", true, "item-statistics", itemStatistics},
    ReportEntry{"cmdTypeRpt_2Col", "2欄式銷售統計表", true, "two-column", twoColumnStatistics},
};

} // namespace

std::span<const ReportEntry> reportCatalogue() {
    return kCatalogue;
}

std::vector<ReportButton> reportButtons() {
    std::vector<ReportButton> buttons;
    for (const ReportEntry& entry : kCatalogue)
        buttons.push_back(
            {entry.buttonName(), QString::fromUtf8(entry.caption), entry.highlighted});
    return buttons;
}

// The match is exact and case-sensitive, and find_if stops at the first hit, so a second entry
// with the same batch name could never be found.
const ReportEntry* reportNamed(const QString& batchName) {
    const auto it = std::find_if(kCatalogue.begin(), kCatalogue.end(), [&](const ReportEntry& e) {
        return e.commandName() == batchName;
    });
    return it == kCatalogue.end() ? nullptr : &*it;
}

QString reportNamesWhere(bool (*chosen)(const ReportEntry&)) {
    QStringList names;
    for (const ReportEntry& entry : kCatalogue)
        if (entry.run && chosen(entry))
            names << entry.commandName();
    // Zero names give an empty string and one name comes back alone; from two on, the last name is
    // taken off so it can follow " and ".
    if (names.size() < 2)
        return names.join(QString());
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace zpx
