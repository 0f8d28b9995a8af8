/*
 * Describes the report's option check boxes in one table: each entry ties a control name and
 * caption to its screen placement, its storage form, a getter and setter on ReportRequest and an
 * optional batch flag with help text. Plain bool fields get their accessors from the get and set
 * templates; the comparison box maps onto an enum through hand-written functions. optionBoxNamed
 * looks an entry up by control name, and optionFlagsUsage builds the flag section of the batch
 * help from the same entries.
 */
#include "report_options.h"

#include "base/usage_text.h"

#include <QStringList>
#include <algorithm>
#include <array>

namespace zpx {

namespace {

// Each instantiation for a bool field is a plain function usable as a pointer in the constexpr
// table, so no separate accessor is written per field.
template <bool ReportRequest::*member> bool get(const ReportRequest& r) {
    return r.*member;
}
template <bool ReportRequest::*member> void set(ReportRequest& r, bool on) {
    r.*member = on;
}

// 對照去年同期 on the screen; the batch command's --compare also names the previous period.
bool comparesLastYear(const ReportRequest& r) {
    return r.compareWith == Comparison::LastYear;
}
// Unticking sets None whatever comparison was chosen before, and ticking always selects LastYear.
void compareLastYear(ReportRequest& r, bool on) {
    r.compareWith = on ? Comparison::LastYear : Comparison::None;
}

using R = ReportRequest;
// An entry with a null batch flag, such as chkCompareLastYear, is left out of the batch help; a
// null help text puts its flag on the shared line instead of a line of its own.
constexpr std::array kBoxes{
    OptionBox{"chkPrice", "不要統計單價小於0的品項", Placement::Row, StoredAs::Number,
              get<&R::chkPrice>, set<&R::chkPrice>, "skip-negative-price", nullptr, false},
    OptionBox{"chkQty", "不要統計數量小於0的品項", Placement::Hidden, StoredAs::Number,
              get<&R::chkQty>, set<&R::chkQty>, "skip-negative-qty", nullptr, false},
    OptionBox{"chkSalesAmtRate", "加上營業額比例", Placement::Row, StoredAs::Number,
              get<&R::chkSalesAmtRate>, set<&R::chkSalesAmtRate>, "revenue-share", nullptr, false},
    OptionBox{"chkPrintCustRate", "列印點餐率", Placement::Row, StoredAs::YesNo,
              get<&R::chkPrintCustRate>, set<&R::chkPrintCustRate>, "order-rate", nullptr, false},
    OptionBox{"chkPrintODRate", "列印報廢率", Placement::Row, StoredAs::YesNo,
              get<&R::chkPrintODRate>, set<&R::chkPrintODRate>, "waste", nullptr, false},
    OptionBox{"chkCompareLastYear", "對照去年同期", Placement::HalfRow, StoredAs::Number,
              comparesLastYear, compareLastYear, nullptr, nullptr, true},
    OptionBox{"chkChart", "圖表", Placement::HalfRow, StoredAs::Number, get<&R::chkChart>,
              set<&R::chkChart>, "chart", "rankings: a bar chart after each ranked table", true},
    OptionBox{"chkStoreName", "顯示店名", Placement::Row, StoredAs::Number, get<&R::chkStoreName>,
              set<&R::chkStoreName>, "store-names",
              "the rankings' store line (店別:) names each store after\n"
              "its id, where the Store table has a StoreName column;\n"
              "list stores adds the name as a third column",
              false},
    OptionBox{"chkQryAllType", "統計全部類別", Placement::UnderCategories, StoredAs::NotSaved,
              get<&R::chkQryAllType>, set<&R::chkQryAllType>, "all-categories", nullptr, false},
};

} // namespace

std::span<const OptionBox> optionBoxes() {
    return kBoxes;
}

// Linear search with an exact, case-sensitive match on the control name; nullptr for an unknown
// name.
const OptionBox* optionBoxNamed(const QString& control) {
    const auto it = std::find_if(kBoxes.begin(), kBoxes.end(), [&](const OptionBox& box) {
        return control == QLatin1String(box.control);
    });
    return it == kBoxes.end() ? nullptr : &*it;
}

QString optionFlagsUsage() {
    // The flags without a line of their own share one, as the screen's wording says
    // what they do.
    QStringList together;
    QString described;
    for (const OptionBox& box : kBoxes) {
        if (!box.batchFlag)
            continue;
        if (box.batchHelp)
            described +=
                usageLine(QStringLiteral("  --") + box.flag(), QString::fromUtf8(box.batchHelp));
        else
            together << QStringLiteral("--") + box.flag();
    }
    QString lines = QStringLiteral("  ");
    // lineStart is kept so that lines.size() - lineStart is the current line's length including
    // its two-space indent; a length of 2 means the line holds no flag yet.
    qsizetype lineStart = 0;
    for (const QString& flag : together) {
        // A flag wraps only when the line already holds one and the flag plus its separating space
        // would pass 79 columns: at length 70 a 12-character flag gives 83 and starts a new line,
        // while the first flag on a line is placed whatever its length.
        if (lines.size() - lineStart > 2 && lines.size() - lineStart + flag.size() + 1 > 79) {
            lines += QStringLiteral("\n  ");
            lineStart = lines.size() - 2;
        } else if (lines.size() - lineStart > 2) {
            lines += u' ';
        }
        lines += flag;
    }
    // With no shared flags the result still begins with an indented empty line before the
    // described ones.
    return lines + u'\n' + described;
}

} // namespace zpx
