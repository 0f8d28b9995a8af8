#pragma once

#include <QString>

namespace zpx {

struct ReportRequest;
class ReportHost;

// "單品銷售查詢" (cmdFindItem): the items whose name contains the text typed into the
// input box, with their sales in each chosen store side by side, the row total, the
// monthly and daily averages and a totals row, on a modeless preview of its own.
void itemQuery(const ReportRequest& screen, ReportHost& host);
inline constexpr const char* kItemQueryLogName = "fmZPX0417_cmdFindItem_Click";

// One item's figures, opened from its row in a ranking preview: the item query's
// table for exactly that item name (compared whole, not as a pattern), over the
// request's dates and stores, on a modeless preview of its own.
void itemFigures(const ReportRequest& screen, const QString& itemName, ReportHost& host);
inline constexpr const char* kItemFiguresLogName = "frmPrint_ItemRow_Open";

// "類別單品查詢" (cmdTypeItem): the same table for the items of the chosen
// categories, sorted by the row total, largest first.
void categoryItemQuery(const ReportRequest& screen, ReportHost& host);
inline constexpr const char* kCategoryItemQueryLogName = "fmZPX0417_cmdTypeItem_Click";

} // namespace zpx
