#pragma once

#include "params/report_request.h"

#include <QString>

namespace zpx {

class StatusLine;

// The report parameters the parameter check hands to the reports.
struct CheckedParams {
    QString pvDateB;     // canonical begin date "YYYY/MM/DD"
    QString pvDateE;     // canonical end date
    double pvRank = 0;   // rank count, > 0
    QString pvStoreList; // 'A001','A002'
};

// Checks the request in a fixed order and stops at the first problem with its
// message in the status line (false, `out` untouched). On success fills `out`.
bool fmZPX0417_CheckForm(const ReportRequest& screen, StatusLine& status, CheckedParams& out);

// The numbers of the selected category rows joined with ",", "" when none.
QString selectedCategoryList(const ReportRequest& screen);

// The category rows a report counts: every row of the grid when "統計全部類別" is
// ticked, else the selected ones.
std::vector<CategoryRow> chosenCategoryRows(const ReportRequest& screen);
// Their numbers for "typeno in (…)", "" when none.
QString chosenCategoryList(const ReportRequest& screen);
// The category condition of the reports that drop it when "統計全部類別" is ticked
// (every category, also those not in the grid): "" then, else the selected numbers.
QString categoryConditionList(const ReportRequest& screen);

} // namespace zpx
