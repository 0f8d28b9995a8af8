/*
 * Prints "分類銷售排行表", one block over the whole chain of chosen stores. categoryRanking hands
 * code-layout sites to categoryCodeRanking before any check runs, so the code layout's own log
 * name and checks apply there. printChainReport builds a single CategoryBlock with no store key
 * and no per-store sales. It takes turnover from one query on the chain filter, prints one heading
 * naming the store list, then the category tables and their closing totals.
 */
#include "category_ranking.h"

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

// Everything after the checks: turnover, the captions, the category tables of the
// layout (items when none) and the closing totals, then the modal preview.
void printChainReport(const ReportRun& run, const CodeLayout* layout) {
    ReportHost& host = run.host;
    // The same filter drives the turnover query and every category table of the block.
    const QString filter = chainFilter(run.params);
    showStatusAndYield(host, QStringLiteral("統計日金額"));
    const std::optional<PeriodComparison> comparison = comparedSales(run, layout, false);
    MenuFacts menu;
    // A single block, so the total is just the number of chosen categories.
    TableCount tables{.done = 0, .total = chosenCategoryCount(run.screen)};
    const CategoryBlock block{.run = run,
                              .filter = filter,
                              .productionStores = storeInList(run.params),
                              .turnover = turnover(host, filter),
                              .storeKey = QString(),
                              .storeSales = nullptr,
                              .comparison = comparison ? &*comparison : nullptr,
                              .menu = &menu,
                              .tables = &tables};
    showStatusAndYield(host, QStringLiteral("開始列印"));

    ReportDocument doc(host.sharedPrintPreview());
    doc.begin(9, QStringLiteral("分類銷售排行表"), QStringLiteral("(B)"),
              categoryColumns(run.screen, layout, block.comparison), block.comparison);
    // The heading names the chosen store list with its quotes removed.
    doc.heading(shownWithoutQuotes(run.params.pvStoreList), run.screen);
    printClosingTotals(doc, printCategoryTables(block, doc, layout));
    doc.finishAndShow(host);
}

} // namespace

void categoryRanking(const ReportRequest& screen, ReportHost& host) {
    if (codeLayoutSite(screen)) {
        categoryCodeRanking(screen, host);
        return;
    }
    runReport(screen, host,
              categoryFrame(kCategoryRankingLogName, {parametersChecked, categoryGridFilled}),
              [](const ReportRun& run) { printChainReport(run, nullptr); });
}

void categoryCodeRanking(const ReportRequest& screen, ReportHost& host) {
    // Unlike the by-store code layout, this one limits itself to sold codes and names codes by
    // status.
    const CodeLayout layout{.variantTitle = QStringLiteral("品項 (數量x單價)"),
                            .limitToSoldCodes = true,
                            .statusNamesCode = true};
    runReport(screen, host,
              categoryFrame(kCategoryCodeRankingLogName,
                            {codeLayoutNoted, parametersChecked, categoryGridFilled}),
              [&](const ReportRun& run) { printChainReport(run, &layout); });
}

} // namespace zpx
