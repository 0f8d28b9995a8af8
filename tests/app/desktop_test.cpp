#include "../reports/recording_host.h"
#include "base/globals.h"
#include "data/connection.h"
#include "desktop_screen.h"
#include "output/ui/preview_window.h"
#include "params/ui/fm_zpx0417.h"
#include "reports/report_catalogue.h"
#include "test_support.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::child;

// The parameter screen on the hand-made head office, with the reports on its buttons.
class DesktopReports : public test::ReportScreenOfKind {
protected:
    void loadHeadOffice() override {
        test::loadSqlFixture(QStringLiteral("sales_small.sql"));
        test::loadSqlFixture(QStringLiteral("pickers.sql")); // hides S05 from group G1
    }
};

TEST_P(DesktopReports, SalesRankingButtonOpensTheModalPreview) {
    // Every store the picker offers this group: S01, S02 and S06.
    test::chooseDatesEveryCategoryAndStore(*form, "2023/11/01", "2023/11/02");

    QStringList lines;
    QStringList firstPage;
    bool screenDisabled = false;
    Qt::CursorShape pointerInPreview = Qt::WaitCursor;
    test::whenModal([&](QWidget& modal) {
        auto* preview = dynamic_cast<PreviewWindow*>(&modal);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->objectName(), QStringLiteral("frmPrint"));
        screenDisabled = !form->isEnabled();
        if (const QCursor* pointer = QApplication::overrideCursor())
            pointerInPreview = pointer->shape();
        lines = test::lineGridTexts(preview->fgList);
        firstPage = pageTexts(preview->vsp.page(1));
        preview->cmdExit_Click();
    });
    child<QPushButton>(*form, "cmdPrint").click();

    EXPECT_EQ(lines, QStringList(
                         {QStringLiteral("銷售排行表"), QStringLiteral("店別:S01,S02,S06"),
                          QStringLiteral("日期:2023/11/01 - 2023/11/02"),
                          QStringLiteral("排行|品項|數量|金額"), QStringLiteral("1|紅茶|18|540"),
                          QStringLiteral("2|牛肉麵|10|1,500"), QStringLiteral("3|滷蛋|8|80"),
                          QStringLiteral("4|O'Brien 堡|3|300"), QStringLiteral("|合計|39|2,420")}));
    EXPECT_TRUE(firstPage.contains(QStringLiteral("紅茶")));
    EXPECT_TRUE(firstPage.contains(QStringLiteral("頁次:1/1")));
    EXPECT_TRUE(screenDisabled);
    EXPECT_EQ(pointerInPreview, Qt::ArrowCursor); // the preview is browsed, not waited on
    EXPECT_TRUE(form->isEnabled());               // enabled again once the preview is left
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(child<QLabel>(*form, "elaMsg").text(), QStringLiteral("列印完成..."));
    EXPECT_TRUE(ui.boxes.empty());
}

// 存檔HTML in the modal ranking preview, pressed by its name: the page of the report
// just shown, saved where the dialog answers.
TEST_P(DesktopReports, RankingPreviewSavesItsPageAsHtml) {
    test::chooseDatesEveryCategoryAndStore(*form, "2023/11/01", "2023/11/02");
    const QString target = install.root() + QStringLiteral("/ranking.html");
    test::whenModal([&](QWidget& modal) {
        auto& preview = dynamic_cast<PreviewWindow&>(modal);
        preview.setSaveDialog([&](QWidget*, const QString&, const QString&) { return target; });
        child<QPushButton>(preview, "cmdSaveHTML").click();
        preview.cmdExit_Click();
    });
    child<QPushButton>(*form, "cmdPrint").click();

    const QString page = QString::fromUtf8(test::readFile(target));
    EXPECT_TRUE(page.contains(QStringLiteral("<h1>銷售排行表</h1>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>O&#39;Brien 堡</td>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<tr class=\"total\">")));
    EXPECT_TRUE(ui.boxes.empty());
}

ZPX_ON_BOTH_DATABASE_KINDS(DesktopReports);

// The ranking family on its buttons, through the same screen, picker and preview.
class DesktopRankingFamily : public test::ReportScreenOfKind {
protected:
    void loadHeadOffice() override {
        loadFixtureAndStores(QStringLiteral("ranking_family.sql"),
                             {QStringLiteral("S01"), QStringLiteral("S'02")});
    }

    // Both business days of the fixture, every category and every store offered.
    void chooseBothDaysEveryCategoryAndStore() {
        test::chooseDatesEveryCategoryAndStore(*form, "2024/03/01", "2024/03/02");
    }
};

TEST_P(DesktopRankingFamily, EachButtonOpensItsReportInTheSharedPreview) {
    chooseBothDaysEveryCategoryAndStore();

    const struct {
        const char* button;
        const char* title;
        const char* lastLine;
    } cases[] = {
        {"cmdPrintByKPType", "分類銷售排行表", "|合計|1|500|100%"},
        {"cmdPrintByGroup", "分類銷售排行表", "總金額：4,320"},
        {"cmdPrintByGroupS", "類別分店排行表", "總金額：840"},
    };
    for (const auto& c : cases) {
        QStringList lines;
        test::whenModal([&](QWidget& modal) {
            auto* preview = dynamic_cast<PreviewWindow*>(&modal);
            ASSERT_NE(preview, nullptr);
            lines = test::lineGridTexts(preview->fgList);
            preview->cmdExit_Click();
        });
        child<QPushButton>(*form, c.button).click();
        ASSERT_FALSE(lines.isEmpty()) << c.button;
        EXPECT_EQ(lines.first(), QString::fromUtf8(c.title)) << c.button;
        EXPECT_EQ(lines[1], c.button == std::string("cmdPrintByGroupS")
                                ? QStringLiteral("店別:S01")
                                : QStringLiteral("店別:S01,S02"));
        EXPECT_EQ(lines.last(), QString::fromUtf8(c.lastLine)) << c.button;
        EXPECT_TRUE(form->isEnabled()) << c.button;
    }
    EXPECT_TRUE(ui.boxes.empty());
}

// The category reports on the desktop with the status line's real pauses: only their
// few step messages beep and wait; the per-item, per-category and per-store progress
// lines do not, so a chain with more items costs no more pauses than a small one.
TEST_P(DesktopRankingFamily, CategoryReportsPauseForTheirStepsNotForEachRow) {
    ui.realPauses = true;
    chooseBothDaysEveryCategoryAndStore();

    struct Run {
        int pauses = 0;
        int beeps = 0;
        int rows = 0;
    };
    const auto runReport = [&](const char* button) {
        Run r;
        const int pausesBefore = ui.pauses;
        const int beepsBefore = ui.beeps;
        test::whenModal([&](QWidget& modal) {
            auto* preview = dynamic_cast<PreviewWindow*>(&modal);
            ASSERT_NE(preview, nullptr);
            r.rows = static_cast<int>(preview->fgList.Rows());
            preview->cmdExit_Click();
        });
        child<QPushButton>(*form, button).click();
        r.pauses = ui.pauses - pausesBefore;
        r.beeps = ui.beeps - beepsBefore;
        return r;
    };
    const char* buttons[] = {"cmdPrintByGroup", "cmdPrintByGroupS"};
    std::vector<Run> small;
    for (const char* button : buttons)
        small.push_back(runReport(button));

    // Thirty more items of category 1 sold at both stores on both days.
    for (int i = 0; i < 30; ++i) {
        const QString name = QStringLiteral("加點%1").arg(i, 2, 10, QLatin1Char('0'));
        headOffice().execute(QStringLiteral("insert into MenuItem values (1, %1, '%2', 'X%1', "
                                            "'K1', 10)")
                                 .arg(i + 10)
                                 .arg(name));
        for (const char* store : {"S01", "S''02"})
            headOffice().execute(QStringLiteral("insert into ordersum values ('%1', '2024-03-01', "
                                                "1, '%2', 'X%3', '', 'K1', 10, '1', '', 1, 10)")
                                     .arg(QString::fromLatin1(store), name)
                                     .arg(i + 10));
    }
    for (std::size_t i = 0; i < std::size(buttons); ++i) {
        const Run large = runReport(buttons[i]);
        EXPECT_GE(large.rows, small[i].rows + 30) << buttons[i];
        EXPECT_EQ(large.pauses, small[i].pauses) << buttons[i];
        EXPECT_EQ(large.beeps, small[i].beeps) << buttons[i];
        EXPECT_LE(small[i].pauses, 4) << buttons[i];
    }
}

// The sales a statement would read for hours: a view of a trillion generated rows on
// SQLite, a view that sleeps for ten minutes on PostgreSQL.
void makeSalesThatTakeHours(bool postgres) {
    Connection& db = headOffice();
    db.execute(QStringLiteral("drop table ordersum"));
    const QString date =
        postgres ? QStringLiteral("date '2024-03-01'") : QStringLiteral("'2024-03-01'");
    // The sleep is a figure of every row, so no planner can leave it out.
    const QString qty =
        postgres ? QStringLiteral("(select 1 from pg_sleep(600))") : QStringLiteral("1");
    const QString columns =
        QStringLiteral("'S01' as StoreID, ") + date +
        QStringLiteral(
            " as OpDate, 1 as TypeNo, 'Item' as ItemName, '' as ItemCode, '' as "
            "ItemType, 'K1' as KPType, 10 as Price, '1' as PriceType, '' as PriceCap, ") +
        qty + QStringLiteral(" as Qty, 10 as Amt");
    db.execute(postgres ? QStringLiteral("create view ordersum as select ") + columns +
                              QStringLiteral(" from generate_series(1, 3) g")
                        : QStringLiteral("create view ordersum as with recursive n(i) as (select 1 "
                                         "union all select i + 1 from n where i < 1000000000000) "
                                         "select ") +
                              columns + QStringLiteral(" from n"));
}

// A report whose statement would run for hours is stopped with 取消 or Esc while the
// statement runs: the window paints and takes input meanwhile (the button appears and
// takes the click or the key), the statement is ended on the database, no preview
// opens, and the screen is enabled again with the line saying so. Were the statement
// not ended, the run would outlast the test's time limit.
TEST_P(DesktopRankingFamily, AStatementThatWouldRunForHoursStopsWithCancelOrEscape) {
    chooseBothDaysEveryCategoryAndStore();
    makeSalesThatTakeHours(isPostgres());
    for (const bool byEscape : {false, true}) {
        bool pressed = false;
        bool previewShown = false;
        // Stops the run once 取消 is offered, however long the steps before it take; a
        // run that ends first shows its preview.
        test::pollUntilDone([&](bool lastTry) {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                previewShown = true;
                if (auto* preview = dynamic_cast<PreviewWindow*>(modal))
                    preview->cmdExit_Click();
                return true;
            }
            auto* cancel = form->findChild<QPushButton*>(QStringLiteral("cmdCancelRun"));
            if (!cancel || !cancel->isVisible() || !cancel->isEnabled())
                return lastTry;
            pressed = true;
            if (byEscape)
                QTest::keyClick(form.get(), Qt::Key_Escape);
            else
                cancel->click();
            return true;
        });
        child<QPushButton>(*form, "cmdPrint").click();

        EXPECT_TRUE(pressed) << byEscape;
        EXPECT_FALSE(previewShown) << byEscape;
        EXPECT_TRUE(form->isEnabled()) << byEscape;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_EQ(child<QLabel>(*form, "elaMsg").text(), QStringLiteral("已取消"));
        EXPECT_FALSE(form->findChild<QPushButton*>(QStringLiteral("cmdCancelRun"))->isVisible());
        EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text.toStdString();
    }
}

ZPX_ON_BOTH_DATABASE_KINDS(DesktopRankingFamily);

// The store summary on its button: a preview of its own for the run, store sales read
// from the store's own database.
TEST(DesktopStoreSummary, ButtonOpensAPreviewOfItsOwnWithTheStoresSales) {
    test::TempInstall install;
    test::RecordingUi ui;
    const QString head = test::createSqliteDatabase(install.datDir() + QStringLiteral("/hq.db"));
    for (const char* company : {"01", "02"}) {
        const QString store = QString::fromLatin1(company);
        ASSERT_TRUE(test::openHeadOffice(test::createSqliteDatabase(
            install.datDir() + QStringLiteral("/store_%1.db").arg(store))));
        test::loadSqlFixture(QStringLiteral("store_orders_%1.sql").arg(store));
    }
    ASSERT_TRUE(test::openHeadOffice(head));
    test::loadSqlFixture(QStringLiteral("store_summary.sql"));
    headOffice().execute(
        QStringLiteral("insert into id_apsys values ('QJ', 'Provider=SQLite;Data Source=") +
        install.datDir() + QStringLiteral("/store_[DBNAME].db', '')"));
    test::createEmptyStoreRights();
    std::unique_ptr<FmZPX0417> form;
    ASSERT_NO_FATAL_FAILURE(test::showReportScreen(form));
    test::chooseDatesEveryCategoryAndStore(*form, "2024/03/01", "2024/03/02");

    QStringList lines;
    bool shared = true;
    test::whenModal([&](QWidget& modal) {
        auto* preview = dynamic_cast<PreviewWindow*>(&modal);
        ASSERT_NE(preview, nullptr);
        shared = preview == &PreviewWindow::shared();
        lines = test::lineGridTexts(preview->fgList);
        preview->cmdExit_Click();
    });
    child<QPushButton>(*form, "cmdPrintPO_OrderI").click();
    EXPECT_FALSE(shared);
    ASSERT_GE(lines.size(), 5);
    EXPECT_EQ(lines[1], QStringLiteral("分店別: S01"));
    EXPECT_TRUE(lines.contains(QStringLiteral("牛肉麵|3|750|3|450")));
    EXPECT_TRUE(form->isEnabled());
    // S03's own database does not exist: the run says so once it is over.
    ASSERT_EQ(ui.windows.size(), 1u);
    EXPECT_TRUE(ui.windows[0].text.contains(QStringLiteral("S03: 連接S03資料庫失敗")));
    form.reset();
    gCNT.reset();
    gDBType.clear();
}

// The item reports on their buttons: each run opens a modeless preview of its own.
class DesktopItemReports : public test::ReportScreenOfKind {
protected:
    void loadHeadOffice() override {
        loadFixtureAndStores(QStringLiteral("item_reports.sql"),
                             {QStringLiteral("A01"), QStringLiteral("B'02")});
    }
    void SetUp() override {
        ReportScreenOfKind::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            test::chooseDatesEveryCategoryAndStore(*form, "2024/02/27", "2024/03/02");
    }
    // The item previews open on the screen, oldest first.
    QList<PreviewWindow*> openItemPreviews() const {
        QList<PreviewWindow*> open;
        for (PreviewWindow* preview : form->findChildren<PreviewWindow*>())
            if (preview->objectName() == u"frmVSPBlank" && preview->isVisible())
                open << preview;
        return open;
    }
};

TEST_P(DesktopItemReports, TwoStatisticsRunsLeaveTwoIndependentPreviewsOpen) {
    child<QPushButton>(*form, "cmdItemSum").click();
    child<QCheckBox>(*form, "chkPrice").setChecked(true);
    child<QPushButton>(*form, "cmdItemSum").click();

    const QList<PreviewWindow*> open = openItemPreviews();
    ASSERT_EQ(open.size(), 2);
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    const QStringList first = test::lineGridTexts(open[0]->fgList);
    const QStringList second = test::lineGridTexts(open[1]->fgList);
    EXPECT_TRUE(first.contains(QStringLiteral("50%折扣|1|-20")));
    EXPECT_FALSE(second.contains(QStringLiteral("50%折扣|1|-20"))); // its price is negative
    EXPECT_TRUE(second.contains(QStringLiteral("水餃|17|102")));
    EXPECT_NE(&open[0]->vsp, &open[1]->vsp);
    EXPECT_GE(open[0]->vsp.PageCount(), 1);

    // Leaving one preview closes and frees it; the other stays as it was.
    const QPointer<PreviewWindow> left = open[0];
    left->cmdExit_Click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(left.isNull());
    ASSERT_EQ(openItemPreviews().size(), 1);
    EXPECT_EQ(test::lineGridTexts(openItemPreviews()[0]->fgList), second);
    EXPECT_TRUE(ui.boxes.empty());
}

// 存檔HTML in a modeless item preview: the statistics' categories become sections
// listed at the top of the page.
TEST_P(DesktopItemReports, ItemPreviewSavesItsPageAsHtml) {
    child<QPushButton>(*form, "cmdItemSum").click();
    const QList<PreviewWindow*> open = openItemPreviews();
    ASSERT_EQ(open.size(), 1);
    const QString target = install.root() + QStringLiteral("/items.html");
    open[0]->setSaveDialog([&](QWidget*, const QString&, const QString&) { return target; });
    child<QPushButton>(*open[0], "cmdSaveHTML").click();

    const QString page = QString::fromUtf8(test::readFile(target));
    EXPECT_TRUE(page.contains(QStringLiteral("<nav>")));
    EXPECT_TRUE(page.contains(QStringLiteral("<a href=\"#s1\">類別: ")));
    EXPECT_TRUE(page.contains(QStringLiteral("<td>水餃</td>")));
    EXPECT_TRUE(ui.boxes.empty());
    open[0]->cmdExit_Click();
}

TEST_P(DesktopItemReports, ItemQueryAsksForItsTextAndCancellingEndsSilently) {
    child<QLabel>(*form, "elaMsg").setText(QString());
    QString caption;
    test::whenModal([&](QWidget& box) {
        EXPECT_EQ(box.objectName(), QStringLiteral("frmInputBox"));
        caption = child<QLabel>(box, "lblCaption").text();
        child<QPushButton>(box, "cmdCancel").click();
    });
    child<QPushButton>(*form, "cmdFindItem").click();
    EXPECT_EQ(caption, QStringLiteral("請輸入查詢條件"));
    EXPECT_TRUE(openItemPreviews().isEmpty());
    EXPECT_EQ(child<QLabel>(*form, "elaMsg").text(), QString());

    test::whenModal([](QWidget& box) {
        child<QPlainTextEdit>(box, "txtInputText").setPlainText(QStringLiteral(" 紅茶 "));
        child<QPushButton>(box, "cmdOK").click();
    });
    child<QPushButton>(*form, "cmdFindItem").click();
    child<QPushButton>(*form, "cmdTypeItem").click();
    const QList<PreviewWindow*> open = openItemPreviews();
    ASSERT_EQ(open.size(), 2);
    EXPECT_EQ(test::lineGridTexts(open[0]->fgList).last(), QStringLiteral("合計|4|2|6|3|1"));
    EXPECT_EQ(test::lineGridTexts(open[1]->fgList)[2], QStringLiteral("統計類別: 點心,湯品,飲料"));
    EXPECT_TRUE(form->isEnabled());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_P(DesktopItemReports, TwoColumnStatisticsShowsItsOwnPreviewModally) {
    QStringList lines;
    bool screenDisabled = false;
    QPointer<PreviewWindow> shown;
    test::whenModal([&](QWidget& modal) {
        auto* preview = dynamic_cast<PreviewWindow*>(&modal);
        ASSERT_NE(preview, nullptr);
        EXPECT_EQ(preview->objectName(), QStringLiteral("frmVSPBlank"));
        EXPECT_NE(preview, &PreviewWindow::shared());
        shown = preview;
        screenDisabled = !form->isEnabled();
        lines = test::lineGridTexts(preview->fgList);
        preview->cmdExit_Click();
    });
    child<QPushButton>(*form, "cmdTypeRpt_2Col").click();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(), QStringLiteral(" [銷售金額合計:2,132] -(預收/抵扣及支出項)"));
    EXPECT_TRUE(screenDisabled);
    EXPECT_TRUE(shown.isNull()) << "a modal item preview is gone once left";
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(ui.boxes.empty());
}

ZPX_ON_BOTH_DATABASE_KINDS(DesktopItemReports);

// The screen's report buttons are exactly the catalogue's, in its order, with its
// captions and colours, each running its report: a report is added in one place.
TEST(DesktopScreen, ReportButtonsAreTheCatalogues) {
    test::TempInstall install;
    test::RecordingUi ui;
    FmZPX0417 form;
    installReportButtons(form);
    QStringList catalogueNames;
    for (const ReportEntry& entry : reportCatalogue()) {
        catalogueNames << entry.buttonName();
        auto& button = child<QPushButton>(form, entry.button);
        EXPECT_EQ(button.text(), QString::fromUtf8(entry.caption)) << entry.button;
        EXPECT_EQ(button.styleSheet().contains(QStringLiteral("#FFFF00")), entry.highlighted)
            << entry.button;
    }
    EXPECT_EQ(form.reportButtonNames(), catalogueNames);
    // Every button has its report: none says it is not provided.
    gDBType.clear();
    for (const QString& name : form.reportButtonNames()) {
        child<QPushButton>(form, name.toLatin1().constData()).click();
        EXPECT_NE(form.findChild<QLabel*>(QStringLiteral("elaMsg"))->text(),
                  QStringLiteral("尚未提供"))
            << name.toStdString();
    }
}

} // namespace
} // namespace zpx
