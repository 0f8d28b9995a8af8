#pragma once

#include "reports/kit/period_comparison.h"
#include "reports/kit/report_document.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_statements.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace zpx {

struct ReportRun;
struct CategoryBlock;
struct CodeLayout;
class PeriodComparison;
class ReportHost;

// One category's sales in a block: its rows by item name or statistics code; for
// items their unit prices, for codes the names and prices each was sold under, one
// line each.
struct CategorySales {
    std::vector<RankedRow> rows;
    QHash<QString, QString> unitPrices;       // by item: Price1 of its first menu row
    QHash<QString, QStringList> variantLines; // by code (keyForMatching)
    QHash<QString, QString> lastNames;        // by code: the item name of the last line
};
using BlockSales = QHash<QString, CategorySales>; // by category number

// The sales of every store of a by-store run, read in one statement on first use and
// handed out by the store's position in the store grid: the run reads the range once
// instead of once per store.
class StoreSales {
public:
    BlockSales of(const CategoryBlock& block, const CodeLayout* layout);
    // The turnover (Sum(OrderAmt) of Dsales over the range) of the store at `storeKey`,
    // from one grouped statement over every store of the run.
    double turnoverOf(const ReportRun& run, const QString& storeKey);

private:
    std::optional<QHash<QString, BlockSales>> m_byStore;
    std::optional<QHash<QString, double>> m_turnover;
};

// Which categories list menu items, read in one statement on first use instead of one
// per category and store.
class MenuFacts {
public:
    bool listsItems(ReportHost& host, const QString& category);

private:
    std::optional<QSet<QString>> m_categories; // by category number
};

// How far a run is through its category tables: every table of every block is counted
// once, so the status line's "n / N" goes through the whole run without starting again.
struct TableCount {
    qsizetype done = 0;
    qsizetype total = 0;
};

// The number of chosen categories: the tables of one block.
qsizetype chosenCategoryCount(const ReportRequest& screen);

// The category tables of the category rankings, for the whole chain or for one
// store: one ranked table per chosen category, each closed by its totals row.

// What the tables of one block share.
struct CategoryBlock {
    const ReportRun& run;
    QString filter;           // business dates and stores of the sales statements
    QString productionStores; // store condition of the production statement
    double turnover = 0;      // denominator of "營收比"
    // A by-store block: its store's position in the store grid, and the run's sales of
    // every store.
    QString storeKey;
    StoreSales* storeSales = nullptr;
    // The figures each row is compared with, when comparing.
    const PeriodComparison* comparison = nullptr;
    // The run's menu, shared by its blocks.
    MenuFacts* menu = nullptr;
    // The run's count of tables, shared by its blocks.
    TableCount* tables = nullptr;
};

// Items ranked by name, among the category's menu items, with their unit price.
ListedSums printItemCategories(const CategoryBlock& block, ReportDocument& doc);

// Statistics codes ranked, each with the names and prices it was sold under.
struct CodeLayout {
    QString variantTitle; // title of the column listing the names and prices
    // Limit the category to the codes it was ever sold under (chain layout), or take
    // the category's whole sales (by-store layout).
    bool limitToSoldCodes = true;
    // Name the code in the "統計品項:" message (else its last item name).
    bool statusNamesCode = true;
};
ListedSums printCodeCategories(const CategoryBlock& block, ReportDocument& doc,
                               const CodeLayout& layout);

// The tables of either layout: items (no layout) or statistics codes.
ListedSums printCategoryTables(const CategoryBlock& block, ReportDocument& doc,
                               const CodeLayout* layout);
// The columns of a category table of either layout.
ColumnList categoryColumns(const ReportRequest& screen, const CodeLayout* layout,
                           const PeriodComparison* comparison);

// The comparison period of the run, when asked for, with the sales of every chosen
// category (and every store, for a by-store run) over its dates, read in one statement.
std::optional<PeriodComparison> comparedSales(const ReportRun& run, const CodeLayout* layout,
                                              bool byStore);

// "總數量：" and "總金額：" after 200 twips.
void printClosingTotals(ReportDocument& doc, const ListedSums& totals);

// The frame of the category rankings: the given steps, "準備列印...", the screen busy,
// and no run unless a category is chosen ("請選擇要列印的類別").
RunFrame categoryFrame(const char* logName, std::vector<RunStep> steps);

// Whether the run prints the statistics-code layout instead of the category layout:
// the site's CustApp is HZ.
bool codeLayoutSite(const ReportRequest& screen);
// A step that says so on the status line ("CustApp=HZ"); it refuses nothing.
bool codeLayoutNoted(ReportRun& run);

} // namespace zpx
