#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <vector>

namespace zpx {

// One row of the category grid fgGroup: the category number kept as the row's
// data, its name, and whether the user selected it.
struct CategoryRow {
    QString typeNo;
    QString typeName;
    bool selected = false;
};

// The period a ranking is compared with: none, the same dates a year earlier, or as
// many days right before the start.
enum class Comparison { None, LastYear, PreviousPeriod };

// A snapshot of the parameter screen at the moment a report button was pressed:
// what the boxes show, the rows of the two grids and every option. Reports and the
// parameter check read this, never the widgets.
struct ReportRequest {
    QString txtDateB;
    QString txtDateE;
    QString txtRankCount;
    QStringList fgStore; // store ids of the data rows, in grid order
    std::vector<CategoryRow> fgGroup;
    bool chkQryAllType = false;
    bool chkPrice = false;
    bool chkQty = false;
    bool chkSalesAmtRate = false;
    bool chkPrintODRate = false;
    bool chkPrintCustRate = false;
    bool optRankQty = true; // false: optRankAmt
    QString mCustApp;
    // Additions to the rankings, off unless asked for: 對照去年同期 (the batch command
    // also offers the previous period) and 圖表, a bar chart after each ranked table.
    Comparison compareWith = Comparison::None;
    bool chkChart = false;
    // 顯示店名: the reports' store line names the stores it lists. The names of the
    // chosen stores by id come with it, where the Store table has them.
    bool chkStoreName = false;
    QHash<QString, QString> storeNames;
};

} // namespace zpx
