/*
 * Validates the parameter screen's request and derives the category lists the reports filter on.
 * The check stops at the first failing rule, keeps its message in gMsg and shows it, so a caller
 * sees only that one problem. The category helpers read the grid rows and the 統計全部類別 box and
 * produce comma-joined numbers.
 */
#include "check_form.h"

#include "base/dates.h"
#include "base/globals.h"
#include "base/logs.h"
#include "base/numbers.h"
#include "base/sql_literals.h"
#include "base/status_line.h"

namespace zpx {

namespace {

// Returns false so that each check can end with a single return refuse(...).
bool refuse(StatusLine& status, const QString& message) {
    gMsg = message;
    DispElaMsg(status, gMsg);
    return false;
}

} // namespace

bool fmZPX0417_CheckForm(const ReportRequest& screen, StatusLine& status, CheckedParams& out) {
    try {
        if (screen.txtDateB.isEmpty() || screen.txtDateE.isEmpty())
            return refuse(status, QStringLiteral("請指定查詢的日期區間"));
        const QString begin = DBDateSave(screen.txtDateB);
        const QString end = DBDateSave(screen.txtDateE);
        // Compared as text, which orders dates correctly only because DBDateSave yields a
        // fixed-width year-first form, e.g. "2023/01/05" < "2023/11/30".
        if (begin > end)
            return refuse(status, QStringLiteral("日期輸入錯誤"));
        const double rank = Val(screen.txtRankCount);
        // Any value not above zero is refused, so pvRank is positive on success.
        if (rank <= 0)
            return refuse(status, QStringLiteral("排行數不可小於或等於0"));
        if (screen.fgStore.isEmpty())
            return refuse(status, QStringLiteral("未設定分店"));
        const QString stores = quotedList(screen.fgStore);
        // A non-empty store grid can still yield an empty quoted list, which gets its own message.
        if (stores.isEmpty())
            return refuse(status, QStringLiteral("請選擇要列印的分店"));
        // out is written only here, after every check has passed.
        out = {begin, end, rank, stores};
        return true;
    } catch (...) {
        ShowErrMsg(QStringLiteral("fmZPX0417_CheckForm"));
        return false;
    }
}

std::vector<CategoryRow> chosenCategoryRows(const ReportRequest& screen) {
    std::vector<CategoryRow> rows;
    for (const CategoryRow& row : screen.fgGroup)
        if (screen.chkQryAllType || row.selected)
            rows.push_back(row);
    return rows;
}

QString chosenCategoryList(const ReportRequest& screen) {
    QStringList numbers;
    for (const CategoryRow& row : chosenCategoryRows(screen))
        numbers << plainNumber(Val(row.typeNo));
    return numbers.join(u',');
}

QString selectedCategoryList(const ReportRequest& screen) {
    QString list;
    for (const CategoryRow& row : screen.fgGroup)
        if (row.selected)
            list += u',' + plainNumber(Val(row.typeNo));
    // Each number is preceded by a comma and mid(1) drops the first one; with no selected row the
    // list stays empty.
    return list.mid(1);
}

QString categoryConditionList(const ReportRequest& screen) {
    return screen.chkQryAllType ? QString() : selectedCategoryList(screen);
}

} // namespace zpx
