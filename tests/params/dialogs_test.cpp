#include "base/globals.h"
#include "base/program_paths.h"
#include "base/settings_store.h"
#include "base/taiwan_locale.h"
#include "gui_fixtures.h"
#include "output/ui/save_dialog.h"
#include "params/ui/dialog_owner.h"
#include "params/ui/form_placement.h"
#include "params/ui/frm_fg_date.h"
#include "params/ui/frm_input_box.h"
#include "params/ui/frm_sure.h"
#include "params/ui/gui_locale.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::child;

class Dialogs : public ::testing::Test {
protected:
    void SetUp() override { setDialogOwner(&owner); }
    void TearDown() override {
        setDialogOwner(nullptr);
        gCalendar = QStringLiteral("YYYY/MM/DD");
    }
    QWidget owner;
    test::RecordingUi ui;
};

TEST_F(Dialogs, MessageWindowButtonsAndAnswers) {
    struct Seen {
        bool cancelShown = true;
        QRect ok, cancel;
        int barWidth = 0, height = 0;
        QString text, title;
    };
    const auto show = [](const char* pvReturn, bool shortSize, const char* press, Seen& seen) {
        test::whenModal([&seen, press](QWidget& w) {
            auto& ok = child<QPushButton>(w, "cmdOK");
            auto& cancel = child<QPushButton>(w, "cmdCancel");
            seen = {cancel.isVisible(), ok.geometry(),
                    cancel.geometry(),  child<QWidget>(w, "elaSure").width(),
                    w.height(),         child<QLabel>(w, "elaMsg").text(),
                    w.windowTitle()};
            if (*press)
                QTest::mouseClick(&child<QPushButton>(w, press), Qt::LeftButton);
            else
                w.close(); // the title-bar close
        });
        return frmSure_SHOWMSG(QStringLiteral("第一行\r\n第二行"), QStringLiteral("標題"),
                               QString::fromLatin1(pvReturn), QStringLiteral("是"),
                               QStringLiteral("否"), shortSize);
    };

    Seen seen;
    EXPECT_TRUE(show("n", true, "cmdOK", seen));
    EXPECT_FALSE(seen.cancelShown);
    EXPECT_NEAR(seen.ok.left() * 2 + seen.ok.width(), seen.barWidth, 1); // centred
    EXPECT_EQ(seen.text, QStringLiteral("第一行\n第二行"));
    EXPECT_EQ(seen.title, QStringLiteral("標題"));
    EXPECT_EQ(seen.height, twipsToPixels(4200));

    EXPECT_FALSE(show("Y", false, "cmdCancel", seen));
    EXPECT_TRUE(seen.cancelShown);
    const int gap = seen.ok.left();
    EXPECT_EQ(seen.cancel.left() - seen.ok.right() - 1, gap); // equal gaps
    EXPECT_NEAR(seen.barWidth - seen.cancel.right() - 1, gap, 2);
    EXPECT_EQ(seen.height, twipsToPixels(5910));

    EXPECT_FALSE(show("Y", false, "", seen)); // closed by the title bar: 取消
}

// How the input box is left after the typing: a second Enter on the button the first
// Enter moved to, a click on 確定, or the title-bar close.
enum class Leave { SecondEnter, ClickOk, Close };

TEST_F(Dialogs, InputBoxPromptTrimmingEnterAndClose) {
    struct Case {
        const char* caption;
        const char* typed;
        Leave leave;
        bool answer;
        const char* result;
        const char* prompt;
    };
    const Case cases[] = {
        {"請輸入查詢條件", "  牛肉麵  ", Leave::SecondEnter, true, "牛肉麵", "請輸入查詢條件"},
        {"  ", "   ", Leave::ClickOk, true, "", "請輸入文字"},
        {"", "abc", Leave::Close, false, "before", "請輸入文字"},
    };
    for (const Case& c : cases) {
        QString prompt;
        bool stayedAfterEnter = false;
        QWidget* focusAfterEnter = nullptr;
        bool focusMarked = false;
        test::whenModal([&](QWidget& w) {
            prompt = child<QLabel>(w, "lblCaption").text();
            auto& text = child<QPlainTextEdit>(w, "txtInputText");
            text.selectAll();
            text.insertPlainText(QString::fromUtf8(c.typed)); // replaces the selection
            QTest::keyClick(&text, Qt::Key_Return);
            stayedAfterEnter = w.isVisible();
            focusAfterEnter = w.focusWidget();
            EXPECT_EQ(text.toPlainText(), QString::fromUtf8(c.typed)); // no new line
            if (focusAfterEnter) {
                // What the style is told when it paints: focus moved by a key, so the
                // focused button gets its mark (whether the offscreen window counts as
                // active varies with the tests run before).
                QStyleOption seen;
                seen.initFrom(focusAfterEnter);
                focusMarked = seen.state & QStyle::State_KeyboardFocusChange;
            }
            switch (c.leave) {
            case Leave::SecondEnter:
                QTest::keyClick(w.focusWidget(), Qt::Key_Return);
                break;
            case Leave::ClickOk:
                QTest::mouseClick(&child<QPushButton>(w, "cmdOK"), Qt::LeftButton);
                break;
            case Leave::Close:
                w.close();
                break;
            }
        });
        QString value = QStringLiteral("before");
        EXPECT_EQ(frmInputBox_ShowInput(QString::fromUtf8(c.caption), value), c.answer);
        EXPECT_EQ(value, QString::fromUtf8(c.result));
        EXPECT_EQ(prompt, QString::fromUtf8(c.prompt));
        EXPECT_TRUE(stayedAfterEnter);
        ASSERT_NE(focusAfterEnter, nullptr);
        EXPECT_EQ(focusAfterEnter->objectName(), QStringLiteral("cmdOK"));
        EXPECT_TRUE(focusMarked) << "the button Enter moved to shows no focus mark";
    }
}

// Enter on a focused button presses that button, not the dialog's default one, in each
// of the program's own dialogs; a focused button also looks different from an idle one.
TEST_F(Dialogs, EnterPressesTheFocusedButton) {
    struct Seen {
        bool differs = false;
    };
    const auto pressCancelByKeys = [](Seen& seen) {
        test::whenModal([&seen](QWidget& w) {
            QApplication::setActiveWindow(&w); // focus is drawn in the active window
            auto& cancel = child<QPushButton>(w, "cmdCancel");
            const QImage idle = cancel.grab().toImage();
            w.setAttribute(Qt::WA_KeyboardFocusChange);
            cancel.setFocus(Qt::TabFocusReason);
            seen.differs = cancel.grab().toImage() != idle;
            QTest::keyClick(&cancel, Qt::Key_Return);
        });
    };

    Seen sure;
    pressCancelByKeys(sure);
    EXPECT_FALSE(frmSure_SHOWMSG(QStringLiteral("要存檔嗎?"), QString(), QStringLiteral("Y"),
                                 QStringLiteral("確定"), QStringLiteral("取消"), true));
    EXPECT_TRUE(sure.differs);

    Seen input;
    pressCancelByKeys(input);
    QString value = QStringLiteral("茶");
    EXPECT_FALSE(frmInputBox_ShowInput(QStringLiteral("請輸入查詢條件"), value));
    EXPECT_EQ(value, QStringLiteral("茶"));
    EXPECT_TRUE(input.differs);
}

TEST_F(Dialogs, CalendarMonthsHeadingAndMonthSteps) {
    FrmFgDate& picker = frmFgDate();
    auto& grid = child<QTableWidget>(picker, "fgCal");
    auto& heading = child<QLabel>(picker, "Label1");
    picker.show(); // sizes the grid as shown
    const int body = grid.viewport()->height();
    const auto cell = [&](int row, int col) {
        const QTableWidgetItem* item = grid.item(row, col);
        return item ? item->text() : QString();
    };

    // July 2023 starts on Saturday and has 31 days: six week rows.
    picker.DoCalendar(QDate(2023, 7, 15));
    EXPECT_EQ(cell(0, 6), QStringLiteral("1"));
    EXPECT_EQ(cell(5, 1), QStringLiteral("31"));
    EXPECT_EQ(grid.rowHeight(0), body / 6);
    EXPECT_EQ(heading.text(), QStringLiteral("2023年 7月"));
    EXPECT_EQ(grid.horizontalHeaderItem(0)->text(), QStringLiteral("週日"));

    // February 2015 starts on Sunday and fills four rows but keeps the five-row height.
    picker.DoCalendar(QDate(2015, 2, 1));
    EXPECT_EQ(cell(0, 0), QStringLiteral("1"));
    EXPECT_EQ(cell(3, 6), QStringLiteral("28"));
    EXPECT_EQ(cell(4, 0), QString());
    EXPECT_EQ(grid.rowHeight(0), body / 5);
    EXPECT_EQ(picker.monthText(), QStringLiteral("2015/02"));

    // ROC years under a "C" calendar; 31 January plus a month is the end of February.
    gCalendar = QStringLiteral("CC/MM/DD");
    picker.DoCalendar(QDate(2023, 1, 31));
    EXPECT_EQ(heading.text(), QStringLiteral("112年 1月"));
    QTest::mouseClick(&child<QWidget>(picker, "imgNext"), Qt::LeftButton);
    EXPECT_EQ(picker.monthText(), QStringLiteral("2023/02"));
    EXPECT_EQ(grid.currentItem()->text(), QStringLiteral("28"));
    QTest::mouseClick(&child<QWidget>(picker, "imgPrev"), Qt::LeftButton);
    QTest::mouseClick(&child<QWidget>(picker, "imgPrev"), Qt::LeftButton);
    EXPECT_EQ(picker.monthText(), QStringLiteral("2022/12"));
    picker.hide();
}

// Every day of the shown month lies wholly inside the grid's visible area.
void expectEveryDayVisible(const QTableWidget& grid, const char* when) {
    int days = 0;
    for (int r = 0; r < grid.rowCount(); ++r)
        for (int c = 0; c < grid.columnCount(); ++c)
            if (const QTableWidgetItem* day = grid.item(r, c); day && !day->text().isEmpty()) {
                ++days;
                const QRect rect = grid.visualItemRect(day);
                EXPECT_TRUE(!rect.isEmpty() && grid.viewport()->rect().contains(rect))
                    << when << ": day " << day->text().toStdString();
            }
    EXPECT_GE(days, 28) << when;
}

// Clicks day `day` in the open picker; Escape when that did not close it.
void clickDay(QWidget& modal, int day, const char* when) {
    auto& grid = child<QTableWidget>(modal, "fgCal");
    expectEveryDayVisible(grid, when);
    const auto found = grid.findItems(QString::number(day), Qt::MatchExactly);
    if (!found.isEmpty())
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualItemRect(found.first()).center());
    if (modal.isVisible())
        QTest::keyClick(&modal, Qt::Key_Escape);
}

TEST_F(Dialogs, CalendarShowsEveryDayFromItsFirstOpeningAndAClickPicksIt) {
    FrmFgDate picker(&owner); // never shown before, as at the first F8 of a run
    const QDate today = QDate::currentDate();
    test::whenModal([&](QWidget& modal) { clickDay(modal, today.daysInMonth(), "first opening"); });
    ASSERT_TRUE(picker.PickDate());
    EXPECT_EQ(picker.DATEPICKED, QDate(today.year(), today.month(), today.daysInMonth())
                                     .toString(QStringLiteral("yyyy/MM/dd")));

    // A six-week month keeps its last row: July 2023 ends on Monday of the sixth week.
    picker.DoCalendar(QDate(2023, 7, 1));
    test::whenModal([&](QWidget& modal) { clickDay(modal, 31, "six-week month"); });
    ASSERT_TRUE(picker.PickDate());
    EXPECT_EQ(picker.DATEPICKED, QStringLiteral("2023/07/31"));
}

// Qt's own buttons and dialogs in Traditional Chinese, dates in the Taiwan form, also
// on a machine whose locale is C or English.
TEST_F(Dialogs, QtDialogsAndDatesSpeakTraditionalChinese) {
    installTaiwanLocale(*QCoreApplication::instance());
    QMessageBox question(QMessageBox::Question, kProgramTitle, QStringLiteral("確定要離開嗎?"),
                         QMessageBox::Yes | QMessageBox::No);
    EXPECT_EQ(question.button(QMessageBox::Yes)->text(), QStringLiteral("是(&Y)"));
    EXPECT_EQ(question.button(QMessageBox::No)->text(), QStringLiteral("否(&N)"));
    QFileDialog save;
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    save.show();
    EXPECT_EQ(save.windowTitle(), QStringLiteral("另存新檔"));
    save.hide();
    EXPECT_EQ(QLocale().toString(QDate(2026, 12, 13), QLocale::ShortFormat),
              QStringLiteral("2026/12/13"));
}

// The program's save dialog lists a folder as 資料夾 with its date in the Taiwan form,
// also where the machine's locale is C (English dates, Qt's "Folder").
TEST_F(Dialogs, SaveDialogListsFoldersAndDatesInChinese) {
    installTaiwanLocale(*QCoreApplication::instance());
    test::TempInstall install;
    const QString exports = install.root() + QStringLiteral("/exports");
    const QString folder = exports + QStringLiteral("/月報");
    ASSERT_TRUE(QDir().mkpath(folder));
    SaveSetting(QStringLiteral("ZPX"), programName(), QStringLiteral("ExportFolder"), exports);

    QString type, date, dateTitle;
    bool listed = false;
    test::pollUntilDone([&](bool lastTry) {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        auto* view = dialog ? dialog->findChild<QTreeView*>(QStringLiteral("treeView")) : nullptr;
        if (!view)
            return lastTry;
        const QAbstractItemModel& files = *view->model();
        for (int row = 0; row < files.rowCount(view->rootIndex()); ++row) {
            const QModelIndex name = files.index(row, 0, view->rootIndex());
            if (name.data().toString() != u"月報")
                continue;
            listed = true;
            type = name.siblingAtColumn(2).data().toString();
            date = name.siblingAtColumn(3).data().toString();
            dateTitle = files.headerData(3, Qt::Horizontal).toString();
        }
        if (!listed && !lastTry)
            return false; // the folder is read in the background
        dialog->reject();
        return true;
    });
    EXPECT_TRUE(
        askExportFileName(&owner, QStringLiteral("csv檔案(*.csv)"), QStringLiteral("銷售排行表"))
            .isEmpty());
    ASSERT_TRUE(listed);
    EXPECT_EQ(type, QStringLiteral("資料夾"));
    const QDateTime modified = QFileInfo(folder).lastModified();
    EXPECT_EQ(date, taiwanLocale().toString(modified.date(), QLocale::ShortFormat) + u' ' +
                        modified.time().toString(QStringLiteral("HH:mm")));
    EXPECT_FALSE(date.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
        << date.toStdString();
    EXPECT_EQ(dateTitle, QStringLiteral("修改日期"));
}

} // namespace
} // namespace zpx
