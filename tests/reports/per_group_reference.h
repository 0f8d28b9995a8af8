#pragma once

#include "params/report_request.h"

#include <QStringList>
#include <functional>
#include <vector>

namespace zpx {
class ReportHost;
}

namespace zpx::test {

// The ranking reports' tables as a statement per group gives them: the distinct
// kitchen types and a total and a ranking statement for each, a menu list and a
// ranking statement per category, a variants statement per code, the chain or one
// store at a time. The reports read every group in one grouped statement; these
// references are what they must equal, on any data and any database.
//
// Where the per-group statements leave a choice to the database, the reference applies
// the reports' own printing rules, worked out here independently: a group is named by
// the smallest of the spellings its rows hold (in byte order), rows of equal figure are
// ordered by that name in byte order, and the list is cut at the rank count.

// The report's lines after its title, store and date lines.
QStringList kitchenTypeReference(const ReportRequest& r);

// The two layouts of the category rankings: items by name with their unit price, or
// statistics codes with the names and prices each was sold under.
struct CategoryLayout {
    bool byCode = false;
    const char* variantTitle = "";
    bool limitToSoldCodes = false; // the codes the category was ever sold under
};

// A category ranking over the chain: its lines after the title, store and date lines.
QStringList chainReference(const ReportRequest& r, const CategoryLayout& layout);
// A category ranking by store: its lines after the title.
QStringList byStoreReference(const ReportRequest& r, const CategoryLayout& layout);

// The one-pass rankings, each with its reference and the heading lines (title, and the
// store and date lines where the whole report has one pair) before the reference's.
struct RankingWithReference {
    const char* name;
    void (*run)(const ReportRequest&, ReportHost&);
    std::function<QStringList(const ReportRequest&)> reference;
    int headingLines;
};
std::vector<RankingWithReference> rankingsWithReferences();

// The sales ranking's ranked rows, "rank|item|quantity|amount" (by quantity) as its
// one statement gives them.
QStringList salesRankingRowsReference(const ReportRequest& r);

} // namespace zpx::test
