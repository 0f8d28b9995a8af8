#include "category_ranking.h"

#include "category_sections.h"
#include "output/report_preview.h"
#include "params/report_request.h"
#include "reports/kit/ranking_document.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"
#include "reports/kit/report_statements.h"

namespace zpx {

namespace {

// Everything after the checks: turnover, the captions, the category tables of
// `printCategories` and the closing totals, then the modal preview.
void printChainReport(
    const ReportRun& run,
    const std::function<ListedSums(const CategoryBlock&, RankingDocument&)>& printCategories) {
    ReportHost& host = run.host;
    const QString filter = chainFilter(run.params);
    showStatusAndYield(host, QStringLiteral("統計日金額"));
    const CategoryBlock block{run, filter, storeInList(run.params), turnover(host, filter)};
    showStatusAndYield(host, QStringLiteral("開始列印"));

    RankingDocument doc(host.sharedPrintPreview());
    doc.begin(9, QStringLiteral("分類銷售排行表"), QStringLiteral("(B)"));
    doc.heading(QString(run.params.pvStoreList).remove(u'\''), run.screen);
    printClosingTotals(doc, printCategories(block, doc));
    doc.finishAndShow(host);
}

// The checks both layouts make, then the report.
void checkedChainReport(
    const ReportRequest& screen, ReportHost& host,
    const std::function<ListedSums(const CategoryBlock&, RankingDocument&)>& printCategories) {
    const std::optional<ReportRun> run = checkedRun(screen, host);
    if (!run || refuseEmptyCategoryGrid(*run))
        return;
    whileBusyWithCategories(*run, [&] { printChainReport(*run, printCategories); });
}

} // namespace

void categoryRanking(const ReportRequest& screen, ReportHost& host) {
    guardedReport(QString::fromLatin1(kCategoryRankingLogName), [&] {
        if (screen.mCustApp == u"HZ") {
            showStatus(host, QStringLiteral("CustApp=HZ"));
            categoryCodeRanking(screen, host);
            return;
        }
        checkedChainReport(screen, host, printItemCategories);
    });
}

void categoryCodeRanking(const ReportRequest& screen, ReportHost& host) {
    guardedReport(QString::fromLatin1(kCategoryCodeRankingLogName), [&] {
        const CodeLayout layout{.variantTitle = QStringLiteral("品項 (數量x單價)"),
                                .limitToSoldCodes = true,
                                .statusNamesCode = true};
        checkedChainReport(screen, host, [&](const CategoryBlock& block, RankingDocument& doc) {
            return printCodeCategories(block, doc, layout);
        });
    });
}

} // namespace zpx
