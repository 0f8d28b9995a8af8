#include "base/globals.h"
#include "gui_fixtures.h"
#include "params/ui/dialog_owner.h"
#include "params/ui/fm_store_disp.h"
#include "test_support.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::child;

// The store picker on the picker fixture: zones E (S07 hidden from group G1), N (S01,
// S02) and S (S05 hidden from group G1 by StoreRight, S06 with CFlag 'N'), zone XXX
// never listed.
class StorePicker : public test::HeadOfficeOfKind {
protected:
    void SetUp() override {
        HeadOfficeOfKind::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        test::loadSqlFixture(QStringLiteral("pickers.sql"));
        gAPID = QStringLiteral("QJ");
        gGrpID = QStringLiteral("G1");
        setDialogOwner(&owner);
        grid.setRowCount(1);
        grid.setItem(0, 0, new QTableWidgetItem(QStringLiteral("OLD")));
    }
    void TearDown() override {
        setDialogOwner(nullptr);
        HeadOfficeOfKind::TearDown();
    }

    // Opens the picker, lets `act` work on it, and returns SelectStoreToGrid's answer.
    bool pick(const std::function<void(QWidget&, QTreeWidget&)>& act) {
        test::whenModal(
            [&](QWidget& picker) { act(picker, child<QTreeWidget>(picker, "fgList")); });
        return fmStoreDisp().SelectStoreToGrid(grid);
    }
    static QTreeWidgetItem* store(QTreeWidget& list, const char* id) {
        const auto found =
            list.findItems(QString::fromLatin1(id), Qt::MatchExactly | Qt::MatchRecursive, 1);
        return found.value(0);
    }
    static void clickRow(QTreeWidget& list, QTreeWidgetItem* item) {
        ASSERT_NE(item, nullptr);
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualItemRect(item).center());
    }
    static void press(QWidget& picker, const char* button) {
        QTest::mouseClick(&child<QPushButton>(picker, button), Qt::LeftButton);
    }
    QStringList gridRows() const {
        QStringList rows;
        for (int r = 0; r < grid.rowCount(); ++r)
            rows << grid.item(r, 0)->text();
        return rows;
    }

    QWidget owner;
    QTableWidget grid{0, 1};
};

TEST_P(StorePicker, ListsZonesAndVisibleStoresAndCancelEmptiesTheGrid) {
    QStringList shown;
    const bool ok = pick([&](QWidget& picker, QTreeWidget& list) {
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            const QTreeWidgetItem* zone = list.topLevelItem(i);
            shown << zone->text(0) + u':';
            for (int j = 0; j < zone->childCount(); ++j)
                shown << zone->child(j)->text(0) + u'/' + zone->child(j)->text(1);
        }
        press(picker, "cmdCancel");
    });
    EXPECT_FALSE(ok);
    // A zone whose stores are all hidden still shows as an empty zone row.
    EXPECT_EQ(shown.join(u' '), QStringLiteral("E: N: N/S01 N/S02 S: S/S06"));
    EXPECT_TRUE(gridRows().isEmpty()); // the previous choice is gone after a cancel

    gGrpID = QStringLiteral("G2"); // no StoreRight rows for this group
    pick([&](QWidget& picker, QTreeWidget& list) {
        EXPECT_NE(store(list, "S05"), nullptr);
        press(picker, "cmdCancel");
    });
}

TEST_P(StorePicker, ConfirmRules) {
    // 確定 on a zone row keeps the picker open; clicked stores come back in list order.
    bool stayedOpen = false;
    EXPECT_TRUE(pick([&](QWidget& picker, QTreeWidget& list) {
        clickRow(list, store(list, "S06"));
        clickRow(list, store(list, "S01"));
        EXPECT_EQ(store(list, "S01")->background(0).color(), QColor(0x80, 0xFF, 0xFF));
        list.setCurrentItem(list.topLevelItem(0));
        press(picker, "cmdOK");
        stayedOpen = picker.isVisible();
        clickRow(list, store(list, "S02"));
        clickRow(list, store(list, "S02")); // a second click deselects
        press(picker, "cmdOK");
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(gridRows(), (QStringList{QStringLiteral("S01"), QStringLiteral("S06")}));

    // "選擇所有的分店" with no current row gives every listed store.
    EXPECT_TRUE(pick([&](QWidget& picker, QTreeWidget&) {
        QTest::mouseClick(&child<QCheckBox>(picker, "chkSelectStoreAll"), Qt::LeftButton, {},
                          QPoint(8, 8));
        press(picker, "cmdOK");
    }));
    EXPECT_EQ(gridRows(),
              (QStringList{QStringLiteral("S01"), QStringLiteral("S02"), QStringLiteral("S06")}));

    // A store row reached without a click or tick: the picker closes, but with false.
    EXPECT_FALSE(pick([&](QWidget& picker, QTreeWidget& list) {
        list.setCurrentItem(store(list, "S02"));
        press(picker, "cmdOK");
    }));
    EXPECT_TRUE(gridRows().isEmpty());

    // Deselecting the only chosen store still confirms, with an empty grid.
    EXPECT_TRUE(pick([&](QWidget& picker, QTreeWidget& list) {
        clickRow(list, store(list, "S06"));
        clickRow(list, store(list, "S06"));
        press(picker, "cmdOK");
    }));
    EXPECT_TRUE(gridRows().isEmpty());
}

TEST_P(StorePicker, KeyboardCaptionAndTheSamePlaceEveryTime) {
    QString caption;
    QRect firstPlace;
    EXPECT_TRUE(pick([&](QWidget& picker, QTreeWidget& list) {
        caption = picker.windowTitle();
        firstPlace = picker.frameGeometry();
        list.setFocus();
        list.setCurrentItem(store(list, "S06"));
        QTest::keyClick(&list, Qt::Key_Space); // ticks S06
        list.setCurrentItem(store(list, "S01"));
        QTest::keyClick(&list, Qt::Key_Space); // ticks S01
        list.setCurrentItem(store(list, "S06"));
        QTest::keyClick(&list, Qt::Key_Space);  // unticks S06
        QTest::keyClick(&list, Qt::Key_Return); // presses 確定
        if (picker.isVisible())
            press(picker, "cmdCancel");
    }));
    EXPECT_EQ(caption, QStringLiteral("選擇分店"));
    EXPECT_EQ(gridRows(), QStringList{QStringLiteral("S01")});

    QRect secondPlace;
    pick([&](QWidget& picker, QTreeWidget& list) {
        secondPlace = picker.frameGeometry();
        list.setCurrentItem(list.topLevelItem(0));
        QTest::keyClick(&list, Qt::Key_Space); // a zone row folds, nothing is ticked
        press(picker, "cmdCancel");
    });
    EXPECT_EQ(secondPlace, firstPlace);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(firstPlace.right(), screen.right());
}

// The stores left in view by the search, as "zone/id/name".
QStringList storesInView(QTreeWidget& list) {
    QStringList shown;
    for (int i = 0; i < list.topLevelItemCount(); ++i) {
        const QTreeWidgetItem* zone = list.topLevelItem(i);
        for (int j = 0; j < zone->childCount() && !zone->isHidden(); ++j)
            if (const QTreeWidgetItem* row = zone->child(j); !row->isHidden())
                shown << row->text(0) + u'/' + row->text(1) + u'/' + row->text(2);
    }
    return shown;
}

// Where the Store table has a StoreName column, each store shows its name beside its id
// and the search keeps the stores whose id or name holds the text typed; a store hidden
// from the group stays hidden whatever its name. Without the column, neither shows.
TEST_P(StorePicker, NamesBesideTheIdsAndASearchByEither) {
    pick([&](QWidget& picker, QTreeWidget& list) {
        EXPECT_EQ(list.columnCount(), 2);
        EXPECT_FALSE(child<QLineEdit>(picker, "txtFindStore").isVisible());
        press(picker, "cmdCancel");
    });

    test::loadSqlFixture(QStringLiteral("store_names.sql"));
    const struct {
        const char* typed;
        QStringList inView;
    } searches[] = {
        {"", test::lines({"N/S01/台北店", "N/S02/", "S/S06/Kaohsiung"})},
        {"台", test::lines({"N/S01/台北店"})}, // not S05 台南店: hidden from G1
        {"s0", test::lines({"N/S01/台北店", "N/S02/", "S/S06/Kaohsiung"})},
        {"KAOH", test::lines({"S/S06/Kaohsiung"})},
        {" S02 ", test::lines({"N/S02/"})},
        {"x", {}},
    };
    EXPECT_TRUE(pick([&](QWidget& picker, QTreeWidget& list) {
        EXPECT_EQ(list.headerItem()->text(2), QStringLiteral("店名"));
        auto& search = child<QLineEdit>(picker, "txtFindStore");
        EXPECT_TRUE(search.isVisible());
        for (const auto& s : searches) {
            search.setText(QString::fromUtf8(s.typed));
            EXPECT_EQ(storesInView(list), s.inView) << s.typed;
        }
        // A store ticked before a search stays ticked; "選擇所有的分店" ticks the stores
        // the search keeps.
        search.clear();
        clickRow(list, store(list, "S06"));
        search.setText(QStringLiteral("台"));
        QTest::mouseClick(&child<QCheckBox>(picker, "chkSelectStoreAll"), Qt::LeftButton, {},
                          QPoint(8, 8));
        search.setFocus();
        QTest::keyClick(&search, Qt::Key_Return); // to the list, not 確定
        EXPECT_TRUE(picker.isVisible());
        search.clear();
        press(picker, "cmdOK");
    }));
    EXPECT_EQ(gridRows(), (QStringList{QStringLiteral("S01"), QStringLiteral("S06")}));
    EXPECT_EQ(grid.item(0, 0)->data(FmStoreDisp::kStoreNameRole).toString(),
              QStringLiteral("台北店"));
    EXPECT_EQ(grid.item(1, 0)->data(FmStoreDisp::kStoreNameRole).toString(),
              QStringLiteral("Kaohsiung"));
}

// "選擇所有的分店" shows what is chosen in the whole list: ticked when every store is,
// half-ticked when some are, clear when none are, also after a search kept a few.
TEST_P(StorePicker, SelectAllTickFollowsTheChoice) {
    test::loadSqlFixture(QStringLiteral("store_names.sql"));
    enum class Act { Search, TickBox, ClickS01 };
    const struct {
        Act act;
        const char* text;
        Qt::CheckState box;
        const char* chosen;
    } steps[] = {
        {Act::Search, "台", Qt::Unchecked, ""},
        {Act::TickBox, "", Qt::PartiallyChecked, "S01"}, // ticks the one store in view
        {Act::Search, "", Qt::PartiallyChecked, "S01"},
        {Act::TickBox, "", Qt::Checked, "S01 S02 S06"},
        {Act::ClickS01, "", Qt::PartiallyChecked, "S02 S06"},
        {Act::ClickS01, "", Qt::Checked, "S01 S02 S06"},
        {Act::TickBox, "", Qt::Unchecked, ""},
        {Act::Search, "s0", Qt::Unchecked, ""},
        {Act::TickBox, "", Qt::Checked, "S01 S02 S06"}, // the search keeps every store
    };
    const auto chosen = [](QTreeWidget& list) {
        QStringList ids;
        for (const char* id : {"S01", "S02", "S06"})
            if (store(list, id)->background(0).color() == QColor(0x80, 0xFF, 0xFF))
                ids << QString::fromLatin1(id);
        return ids.join(u' ');
    };
    pick([&](QWidget& picker, QTreeWidget& list) {
        auto& box = child<QCheckBox>(picker, "chkSelectStoreAll");
        auto& search = child<QLineEdit>(picker, "txtFindStore");
        int n = 0;
        for (const auto& step : steps) {
            switch (step.act) {
            case Act::Search:
                search.setText(QString::fromUtf8(step.text));
                break;
            case Act::TickBox:
                QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, 8));
                break;
            case Act::ClickS01:
                clickRow(list, store(list, "S01"));
                break;
            }
            EXPECT_EQ(box.checkState(), step.box) << "step " << n;
            EXPECT_EQ(chosen(list), QString::fromLatin1(step.chosen)) << "step " << n;
            ++n;
        }
        press(picker, "cmdCancel");
    });
}

ZPX_ON_BOTH_DATABASE_KINDS(StorePicker);

} // namespace
} // namespace zpx
