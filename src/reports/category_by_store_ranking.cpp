/*
 * Prints "類別分店排行表", with one block per row of the store grid. Both entry points run through
 * runReport with the category frame and their own list of checks. printByStore opens a document on
 * the shared preview and computes the period comparison once. It then prints each store with a
 * filter narrowed to that store's id. The StoreSales, MenuFacts and TableCount objects are shared
 * by all blocks, so the table count spans every store and category.
 */
#include "category_by_store_ranking.h"

#include "base/sql_literals.h"
#include "category_sections.h"
#include "output/report_preview.h"
#include "params/report_request.h"
#include "reports/kit/report_document.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"
#include "reports/kit/report_statements.h"

namespace zpx {

namespace {

// The statistics-code layout of the store blocks.
const CodeLayout kCodeLayout{.variantTitle = QStringLiteral("品項(數量x單價)"),
                             .limitToSoldCodes = false,
                             .statusNamesCode = false};

// One store's block: its captions, its category tables and its listed totals.
void printStoreBlock(const ReportRun& run, ReportDocument& doc, qsizetype gridRow,
                     StoreSales& sales, MenuFacts& menu, TableCount& tables,
                     const CodeLayout* layout, const PeriodComparison* comparison) {
    // storeKey is the row index, not the id, so two rows holding the same id keep separate
    // turnover entries.
    const QString& storeId = run.screen.fgStore[gridRow];
    const QString storeKey = QString::number(gridRow);
    const QString filter =
        salesDateRange(run.params) + QStringLiteral("   And StoreID  = ") + QuotStr(storeId);
    // The production-store clause carries the store condition alone, without the sales date range.
    const CategoryBlock block{.run = run,
                              .filter = filter,
                              .productionStores =
                                  QStringLiteral("   And StoreID = ") + QuotStr(storeId),
                              .turnover = sales.turnoverOf(run, storeKey),
                              .storeKey = storeKey,
                              .storeSales = &sales,
                              .comparison = comparison,
                              .menu = &menu,
                              .tables = &tables};
    doc.storeSection(storeId);
    doc.heading(storeId, run.screen);
    // The category tables print first; what they return feeds the store's closing totals.
    printClosingTotals(doc, printCategoryTables(block, doc, layout));
    doc.space(300);
}

void printByStore(const ReportRun& run, const CodeLayout* layout) {
    ReportHost& host = run.host;
    showStatusAndYield(host, QStringLiteral("開始列印"));
    // Computed once for all stores; compared stays null when there is no comparison, and the
    // column set and document header follow that.
    const std::optional<PeriodComparison> comparison = comparedSales(run, layout, true);
    const PeriodComparison* compared = comparison ? &*comparison : nullptr;
    ReportDocument doc(host.sharedPrintPreview());
    doc.begin(9, QStringLiteral("類別分店排行表"), QStringLiteral("(B)"),
              categoryColumns(run.screen, layout, compared), compared);
    // Each store id as the store grid holds it: an id such as S'06 stays whole.
    StoreSales sales;
    MenuFacts menu;
    // One table per store and category: for example 3 stores and 4 chosen categories give a total
    // of 12.
    TableCount tables{.done = 0,
                      .total = run.screen.fgStore.size() * chosenCategoryCount(run.screen)};
    for (qsizetype row = 0; row < run.screen.fgStore.size(); ++row)
        printStoreBlock(run, doc, row, sales, menu, tables, layout, compared);
    doc.finishAndShow(host);
}

} // namespace

void categoryByStoreRanking(const ReportRequest& screen, ReportHost& host) {
    // The parameters are checked once, whichever layout follows.
    runReport(screen, host,
              categoryFrame(kCategoryByStoreRankingLogName,
                            {parametersChecked, categoryGridFilled, codeLayoutNoted}),
              [](const ReportRun& run) {
                  // The first layout switches to statistics codes only at the code-layout site,
                  // using the same constant layout as the second entry point.
                  printByStore(run, codeLayoutSite(run.screen) ? &kCodeLayout : nullptr);
              });
}

void categoryByStoreCodeRanking(const ReportRequest& screen, ReportHost& host) {
    // Only the parameters are checked here; the category grid is not required to be filled.
    runReport(screen, host, categoryFrame(kCategoryByStoreRankingLogName, {parametersChecked}),
              [](const ReportRun& run) { printByStore(run, &kCodeLayout); });
}

} // namespace zpx
