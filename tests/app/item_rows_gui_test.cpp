#include "../reports/recording_host.h"
#include "desktop_screen.h"
#include "output/ui/page_view.h"
#include "output/ui/preview_window.h"
#include "params/ui/fm_zpx0417.h"
#include "test_support.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::child;

// The ranking previews on the real screen, where a ranked item's row opens the item's
// figures per store: 奶茶 and 珍珠奶茶 (a name that holds the other) sold at S01 and
// S02 over the two days chosen.
class DesktopItemRows : public test::ReportScreenOfKind {
protected:
    void loadHeadOffice() override {
        loadFixtureAndStores(QStringLiteral("item_rows.sql"),
                             {QStringLiteral("S01"), QStringLiteral("S02")});
    }
    void SetUp() override {
        ReportScreenOfKind::SetUp();
        if (!IsSkipped() && !HasFatalFailure())
            test::chooseDatesEveryCategoryAndStore(*form, "2024/05/01", "2024/05/02");
    }
    void TearDown() override {
        closeItemPreviews();
        ReportScreenOfKind::TearDown();
    }

    static QList<PreviewWindow*> openItemPreviews() {
        QList<PreviewWindow*> open;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* preview = qobject_cast<PreviewWindow*>(window);
                preview && preview->objectName() == u"frmVSPBlank" && preview->isVisible())
                open << preview;
        return open;
    }
    static void closeItemPreviews() {
        for (PreviewWindow* preview : openItemPreviews())
            preview->cmdExit_Click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// The centre of the first text item reading `text` on the page shown, in the page
// view's coordinates: where a user would point at it.
QPoint whereShown(PreviewWindow& preview, const char* text) {
    const Page& page = preview.vsp.page(preview.vsp.PreviewPage);
    for (const DisplayItem& item : page.items) {
        const auto* shown = std::get_if<TextItem>(&item);
        if (shown && shown->lines.join(u'\n') == QString::fromUtf8(text))
            return child<PageView>(preview, "vsp").widgetPoint(shown->rect.center()).toPoint();
    }
    ADD_FAILURE() << "no text " << text << " on the page shown";
    return {};
}

// The lines of one item's preview: its row, then a totals row of the same figures.
QStringList itemLines(const char* item, const char* figures) {
    const QString name = QString::fromUtf8(item);
    const QString cells = QString::fromUtf8(figures);
    return test::lines({"統計期間: 2024/05/01-2024/05/02", "統計店家: S01+S02"})
           << QStringLiteral("統計品項: ") + name
           << test::lines({"銷售統計(單位):數量", "品  項|S01|S02|加總|月平均|日平均"})
           << name + cells << QStringLiteral("合計") + cells;
}

TEST_P(DesktopItemRows, DoubleClickOrEnterOnAnItemRowOpensItsFiguresPerStore) {
    const QStringList milkTea = itemLines("奶茶", "|3|5|8|8|4");
    const QStringList blackTea = itemLines("紅茶", "|2|0|2|2|1");
    for (const char* button :
         {"cmdPrint", "cmdPrintByKPType", "cmdPrintByGroup", "cmdPrintByGroupS"}) {
        std::vector<QStringList> opened;
        bool rankingShown = false;
        test::whenModal([&](QWidget& modal) {
            auto* ranking = dynamic_cast<PreviewWindow*>(&modal);
            ASSERT_NE(ranking, nullptr);
            rankingShown = true;
            auto& page = child<PageView>(*ranking, "vsp");
            QTest::mouseDClick(&page, Qt::LeftButton, {}, whereShown(*ranking, "奶茶"));
            QTest::mouseClick(&page, Qt::LeftButton, {}, whereShown(*ranking, "紅茶"));
            QTest::keyClick(&page, Qt::Key_Return);
            // The totals row and the column titles open nothing, by double click or by
            // Enter after it: the click there chose no row.
            for (const char* other : {"合計", "排行"}) {
                QTest::mouseDClick(&page, Qt::LeftButton, {}, whereShown(*ranking, other));
                QTest::keyClick(&page, Qt::Key_Return);
            }
            for (PreviewWindow* item : openItemPreviews())
                opened.push_back(test::lineGridTexts(item->fgList));
            ranking->cmdExit_Click();
        });
        child<QPushButton>(*form, button).click();
        ASSERT_TRUE(rankingShown) << button;
        ASSERT_EQ(opened.size(), 2u) << button;
        EXPECT_TRUE(std::find(opened.begin(), opened.end(), milkTea) != opened.end())
            << button << ": " << opened[0].join(u'/').toStdString();
        EXPECT_TRUE(std::find(opened.begin(), opened.end(), blackTea) != opened.end())
            << button << ": " << opened[1].join(u'/').toStdString();
        // Modeless: they stay open beside the screen once the ranking is left.
        EXPECT_EQ(openItemPreviews().size(), 2) << button;
        EXPECT_TRUE(form->isEnabled()) << button;
        EXPECT_EQ(QApplication::overrideCursor(), nullptr) << button;
        closeItemPreviews();
    }
    EXPECT_TRUE(ui.boxes.empty());
}

ZPX_ON_BOTH_DATABASE_KINDS(DesktopItemRows);

} // namespace
} // namespace zpx
