#pragma once

#include <QString>
#include <functional>

namespace zpx {

struct ReportRun;
class RankingDocument;

// The category tables of the category rankings, for the whole chain or for one
// store: one ranked table per chosen category, each closed by its totals row.

// What the tables of one block share.
struct CategoryBlock {
    const ReportRun& run;
    QString filter;           // business dates and stores of the sales statements
    QString productionStores; // store condition of the production statement
    double turnover = 0;      // denominator of "營收比"
};

// Sums of the listed rows, for the closing lines.
struct ListedTotals {
    double qty = 0;
    double amt = 0;
};

// Items ranked by name, among the category's menu items, with their unit price.
ListedTotals printItemCategories(const CategoryBlock& block, RankingDocument& doc);

// Statistics codes ranked, each with the names and prices it was sold under.
struct CodeLayout {
    QString variantTitle; // title of the column listing the names and prices
    // Limit the category to the codes it was ever sold under (chain layout), or take
    // the category's whole sales (by-store layout).
    bool limitToSoldCodes = true;
    // Name the code in the "統計品項:" message (else its last item name).
    bool statusNamesCode = true;
};
ListedTotals printCodeCategories(const CategoryBlock& block, RankingDocument& doc,
                                 const CodeLayout& layout);

// "總數量：" and "總金額：" after 200 twips.
void printClosingTotals(RankingDocument& doc, const ListedTotals& totals);

// "沒有設定要列印的類別" when the category grid is empty (true: the run ends).
bool refuseEmptyCategoryGrid(const ReportRun& run);
// "準備列印...", the screen busy, then the body unless no category is chosen
// ("請選擇要列印的類別").
void whileBusyWithCategories(const ReportRun& run, const std::function<void()>& body);

} // namespace zpx
