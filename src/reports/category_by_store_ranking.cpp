#include "category_by_store_ranking.h"

#include "base/sql_literals.h"
#include "category_sections.h"
#include "output/report_preview.h"
#include "params/report_request.h"
#include "reports/kit/ranking_document.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"
#include "reports/kit/report_statements.h"

namespace zpx {

namespace {

using PrintCategories = std::function<ListedSums(const CategoryBlock&, RankingDocument&)>;

// One store's block: its captions, its category tables and its listed totals.
void printStoreBlock(const ReportRun& run, RankingDocument& doc, const QString& storeId,
                     StoreSales& sales, const PrintCategories& printCategories) {
    const QString filter =
        salesDateRange(run.params) + QStringLiteral("   And StoreID  = ") + QuotStr(storeId);
    const CategoryBlock block{.run = run,
                              .filter = filter,
                              .productionStores =
                                  QStringLiteral("   And StoreID = ") + QuotStr(storeId),
                              .turnover = sales.turnoverOf(run, storeId),
                              .storeID = storeId,
                              .storeSales = &sales};
    doc.storeSection(storeId);
    doc.heading(storeId, run.screen);
    printClosingTotals(doc, printCategories(block, doc));
    doc.space(300);
}

void printByStore(const ReportRun& run, const PrintCategories& printCategories) {
    whileBusyWithCategories(run, [&] {
        ReportHost& host = run.host;
        showStatusAndYield(host, QStringLiteral("開始列印"));
        RankingDocument doc(host.sharedPrintPreview());
        doc.begin(9, QStringLiteral("類別分店排行表"), QStringLiteral("(B)"));
        // Each store id as the store grid holds it: an id such as S'06 stays whole.
        StoreSales sales;
        for (const QString& storeId : run.screen.fgStore)
            printStoreBlock(run, doc, storeId, sales, printCategories);
        doc.finishAndShow(host);
    });
}

} // namespace

void categoryByStoreRanking(const ReportRequest& screen, ReportHost& host) {
    guardedReport(QString::fromLatin1(kCategoryByStoreRankingLogName), [&] {
        const std::optional<ReportRun> run = checkedRun(screen, host);
        if (!run || refuseEmptyCategoryGrid(*run))
            return;
        if (screen.mCustApp == u"HZ") {
            showStatus(host, QStringLiteral("CustApp=HZ"));
            categoryByStoreCodeRanking(screen, host);
            return;
        }
        printByStore(*run, printItemCategories);
    });
}

void categoryByStoreCodeRanking(const ReportRequest& screen, ReportHost& host) {
    guardedReport(QString::fromLatin1(kCategoryByStoreRankingLogName), [&] {
        const std::optional<ReportRun> run = checkedRun(screen, host);
        if (!run)
            return;
        const CodeLayout layout{.variantTitle = QStringLiteral("品項(數量x單價)"),
                                .limitToSoldCodes = false,
                                .statusNamesCode = false};
        printByStore(*run, [&](const CategoryBlock& block, RankingDocument& doc) {
            return printCodeCategories(block, doc, layout);
        });
    });
}

} // namespace zpx
