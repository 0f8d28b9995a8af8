/*
 * Drives the parameter screen FmZPX0417 on a head-office database and checks its defaults, saved
 * options, checks made when a box is left, calendar picker, exit question and report buttons. The
 * Screen fixture builds a one-message catalogue, sets the globals the form reads, and only then
 * opens the form. Its open() destroys any current form and builds a new one, so a second call acts
 * as a program restart that must read back the options saved to the settings store. RecordingUi
 * stands in for message boxes, beeps and process exit, replaying queued answers and recording what
 * was asked. Text is typed through QTest so that leaving a box with Tab runs the form's own
 * checks.
 */
#include "base/dates.h"
#include "base/globals.h"
#include "base/settings_store.h"
#include "data/connection.h"
#include "data/msg_catalog.h"
#include "date_entry_cases.h"
#include "gui_fixtures.h"
#include "params/ui/ela_msg.h"
#include "params/ui/fm_zpx0417.h"
#include "params/ui/frm_fg_date.h"
#include "params/ui/gui_ui_hooks.h"
#include "reports/report_catalogue.h"
#include "test_support.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace zpx {
namespace {

using test::child;
using test::RecordingUi;

// The parameter screen on a head office with the picker fixture, a message
// catalogue, and the user's options in a private settings store.
class Screen : public test::HeadOfficeOfKind {
protected:
    void SetUp() override {
        HeadOfficeOfKind::SetUp();
        // The base may skip this database kind or fail while building the install; everything
        // below needs that install and its connection.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::loadSqlFixture(QStringLiteral("pickers.sql"));
        {
            // The catalogue is written inside its own scope, so this Connection is gone before
            // InitMsgDB reads the same IDMSG.MDB file.
            Connection cat(
                test::createSqliteDatabase(install.binDir() + QStringLiteral("/IDMSG.MDB")), 0);
            cat.execute(
                QStringLiteral("create table Msg (MsgID varchar(30), MsgText varchar(255))"));
            // The single row is what the date tests expect to see as the refusal message, 日期錯誤.
            cat.execute(QStringLiteral("insert into Msg values ('ErrorDate', '日期錯誤')"));
        }
        ASSERT_TRUE(InitMsgDB());
        gCalendar = QStringLiteral("YYYY/MM/DD");
        gDateSep = QStringLiteral("/");
        // ProdAPP "N" keeps chkPrintODRate and chkQty hidden at first start; the group G1 decides
        // which stores the store picker lists.
        gProdAPP = QStringLiteral("N");
        gAPID = QStringLiteral("QJ");
        gGrpID = QStringLiteral("G1");
        // The form is opened last, after every global it reads has been set.
        open();
    }
    void TearDown() override {
        // The form goes first, while the message catalogue and the base install still exist.
        form.reset();
        closeMsgDB();
        // Several tests switch calendars, so the default is restored for whatever runs next.
        gCalendar = QStringLiteral("YYYY/MM/DD");
        HeadOfficeOfKind::TearDown();
    }
    void open() {
        // Resetting before make_unique means the old form is destroyed before the new one reads
        // the settings, so two screens never exist at once.
        form.reset();
        form = std::make_unique<FmZPX0417>();
        // With no reports attached, a button click ends in 尚未提供 unless a handler is set with
        // setReportHandler.
        form->setReportButtons(reportButtons()); // buttons without their reports
        form->show();
        QApplication::setActiveWindow(form.get());
        // Key clicks and focus checks only reach the form once it is the active window; the wait
        // is bounded by test::kPatienceMs.
        ASSERT_TRUE(QTest::qWaitForWindowActive(form.get(), test::kPatienceMs));
    }
    template <typename T> T& w(const char* name) { return child<T>(*form, name); }
    // Clicks a check box or option on its indicator (its middle may lie past the caption).
    void tick(const char* name) {
        auto& box = w<QAbstractButton>(name);
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(8, box.height() / 2));
    }
    QString status() { return w<ElaMsg>("elaMsg").text(); }
    QString option(const char* key) {
        return GetSetting(QStringLiteral("ZPX"), QStringLiteral("ZPX0417"), QLatin1String(key),
                          QStringLiteral("<none>"));
    }
    // Types into a box (replacing its text) and presses Tab to leave it.
    void typeAndLeave(const char* box, const QString& text) {
        auto& edit = w<QLineEdit>(box);
        edit.setFocus();
        edit.clear();
        QTest::keyClicks(&edit, text);
        // Tab is what makes the form check the box being left, and save it when it is accepted.
        QTest::keyClick(&edit, Qt::Key_Tab);
    }

    RecordingUi ui;
    std::unique_ptr<FmZPX0417> form;
};

TEST_P(Screen, FirstStartDefaultsAndCategoryGrid) {
    EXPECT_EQ(form->windowTitle(), QStringLiteral("fmZPX0417"));
    EXPECT_EQ(w<QLineEdit>("txtRankCount").text(), QStringLiteral("50"));
    const QDate today = QDate::currentDate();
    // The begin date starts on day 1 of the current month and the end date on yesterday, both in
    // the display form.
    EXPECT_EQ(w<QLineEdit>("txtDateB").text(), DBDateDisp(QDate(today.year(), today.month(), 1)));
    EXPECT_EQ(w<QLineEdit>("txtDateE").text(), DBDateDisp(today.addDays(-1)));
    for (const char* box : {"chkPrice", "chkQty", "chkSalesAmtRate", "chkPrintCustRate",
                            "chkPrintODRate", "chkQryAllType", "chkCompareLastYear", "chkChart"})
        EXPECT_FALSE(w<QCheckBox>(box).isChecked()) << box;
    EXPECT_TRUE(w<QCheckBox>("chkPrintODRate").isHidden()); // ProdAPP is not "Y"
    EXPECT_TRUE(w<QCheckBox>("chkQty").isHidden());
    EXPECT_TRUE(w<QRadioButton>("optRankQty").isChecked());
    EXPECT_TRUE(w<QRadioButton>("optMenuType").isChecked());
    EXPECT_EQ(status(), QStringLiteral("V10版"));
    EXPECT_EQ(w<QLabel>("lblHead(1)").toolTip(), QStringLiteral("V1.0.0"));
    EXPECT_EQ(w<QTableWidget>("fgStore").rowCount(), 0);

    // MenuType in TypeNo order, the number kept as row data; clicks toggle rows.
    auto& groups = w<QTableWidget>("fgGroup");
    ASSERT_EQ(groups.rowCount(), 3);
    EXPECT_EQ(groups.horizontalHeaderItem(0)->text(), QStringLiteral("品項類別"));
    const auto clickRow = [&](int row) {
        QTest::mouseClick(groups.viewport(), Qt::LeftButton, {},
                          groups.visualItemRect(groups.item(row, 0)).center());
    };
    // Trace of the clicks: row 2 goes on, row 0 goes on and then off again, row 1 goes on, so the
    // selections read false, true, true.
    clickRow(2);
    clickRow(0);
    clickRow(0);
    clickRow(1);
    const ReportRequest r = form->reportRequest();
    // The three MenuType rows come in TypeNo order, from "1" at the top to "901" at the bottom.
    ASSERT_EQ(r.fgGroup.size(), 3u);
    EXPECT_EQ(r.fgGroup[0].typeNo, QStringLiteral("1"));
    EXPECT_EQ(r.fgGroup[0].typeName, QStringLiteral("麵食"));
    EXPECT_FALSE(r.fgGroup[0].selected);
    EXPECT_TRUE(r.fgGroup[1].selected);
    EXPECT_EQ(r.fgGroup[2].typeNo, QStringLiteral("901"));
    EXPECT_TRUE(r.fgGroup[2].selected);
    EXPECT_EQ(r.txtRankCount, QStringLiteral("50"));
    EXPECT_TRUE(r.optRankQty);
}

TEST_P(Screen, SavedOptionsSurviveARestart) {
    tick("chkPrice");
    tick("chkPrintCustRate");
    tick("chkCompareLastYear");
    tick("chkChart");
    tick("optRankAmt");
    typeAndLeave("txtRankCount", QStringLiteral("30"));
    EXPECT_EQ(option("chkPrice"), QStringLiteral("1"));
    // chkPrintCustRate is stored as "Y", unlike the other ticks, which are stored as "1".
    EXPECT_EQ(option("chkPrintCustRate"), QStringLiteral("Y"));
    EXPECT_EQ(option("chkCompareLastYear"), QStringLiteral("1"));
    EXPECT_EQ(option("chkChart"), QStringLiteral("1"));
    EXPECT_EQ(option("RankType"), QStringLiteral("Amt"));
    EXPECT_EQ(option("RankCount"), QStringLiteral("30"));
    // Both keys are written straight to the store because these boxes are hidden under ProdAPP "N"
    // and cannot be ticked.
    SaveSetting(QStringLiteral("ZPX"), QStringLiteral("ZPX0417"), QStringLiteral("chkQty"),
                QStringLiteral("1"));
    SaveSetting(QStringLiteral("ZPX"), QStringLiteral("ZPX0417"), QStringLiteral("chkPrintODRate"),
                QStringLiteral("Y"));

    // A fresh form stands for a restart; everything below must come from the saved settings.
    open();
    EXPECT_EQ(w<QLineEdit>("txtRankCount").text(), QStringLiteral("30"));
    EXPECT_TRUE(w<QCheckBox>("chkPrice").isChecked());
    EXPECT_TRUE(w<QCheckBox>("chkQty").isChecked());
    EXPECT_FALSE(w<QCheckBox>("chkSalesAmtRate").isChecked());
    EXPECT_TRUE(w<QCheckBox>("chkPrintCustRate").isChecked());
    // A saved tick keeps the waste-rate box visible whatever ProdAPP says.
    EXPECT_TRUE(w<QCheckBox>("chkPrintODRate").isChecked());
    EXPECT_FALSE(w<QCheckBox>("chkPrintODRate").isHidden());
    EXPECT_TRUE(w<QRadioButton>("optRankAmt").isChecked());
    EXPECT_FALSE(w<QRadioButton>("optRankQty").isChecked());
    const ReportRequest r = form->reportRequest();
    EXPECT_TRUE(r.chkPrice && r.chkQty && r.chkPrintCustRate && r.chkPrintODRate);
    EXPECT_FALSE(r.optRankQty);
    // The chkCompareLastYear tick becomes Comparison::LastYear in the request.
    EXPECT_EQ(r.compareWith, Comparison::LastYear);
    EXPECT_TRUE(r.chkChart);
}

// 顯示店名 is offered where the Store table has names, saved like the other ticks,
// and the request carries it with the names of the stores picked.
TEST_P(Screen, StoreNameTickWhereStoresHaveNames) {
    EXPECT_TRUE(w<QCheckBox>("chkStoreName").isHidden());

    // The form decides whether to offer the tick when it is built, so it is reopened after the
    // StoreName column appears.
    test::loadSqlFixture(QStringLiteral("store_names.sql"));
    open();
    ASSERT_FALSE(w<QCheckBox>("chkStoreName").isHidden());
    EXPECT_EQ(w<QCheckBox>("chkStoreName").text(), QStringLiteral("顯示店名"));
    EXPECT_FALSE(form->reportRequest().chkStoreName);
    tick("chkStoreName");
    EXPECT_EQ(option("chkStoreName"), QStringLiteral("1"));

    open();
    EXPECT_TRUE(w<QCheckBox>("chkStoreName").isChecked());
    // The handler is queued before the click that opens the store picker as a modal; it ticks
    // every store and confirms.
    test::whenModal([](QWidget& picker) {
        child<QCheckBox>(picker, "chkSelectStoreAll").click();
        child<QPushButton>(picker, "cmdOK").click();
    });
    w<QPushButton>("cmdSelectStore").click();
    const ReportRequest r = form->reportRequest();
    EXPECT_TRUE(r.chkStoreName);
    EXPECT_EQ(r.fgStore, (QStringList{QStringLiteral("S01"), QStringLiteral("S02"),
                                      QStringLiteral("S06")})); // the grid keeps the ids
    // S02 has no name in the fixture, so the map holds only the two stores that have one, while
    // fgStore still lists all three ids.
    EXPECT_EQ(r.storeNames,
              (QHash<QString, QString>{{QStringLiteral("S01"), QStringLiteral("台北店")},
                                       {QStringLiteral("S06"), QStringLiteral("Kaohsiung")}}));
    tick("chkStoreName");
    // A second tick clears the box and is saved as "0", not removed.
    EXPECT_EQ(option("chkStoreName"), QStringLiteral("0"));
}

TEST_P(Screen, RankCountIsCheckedWhenLeft) {
    struct Case {
        const char* typed;
        const char* message; // "" when accepted
        const char* saved;
    };
    const Case cases[] = {
        {"0", "排行數不可以小於或等於零", "<none>"},
        {"-3", "排行數不可以小於或等於零", "<none>"},
        {"12abc", "必需為數字", "<none>"},
        {"", "", "<none>"}, // accepted, not saved
        {"25", "", "25"},
    };
    for (const Case& c : cases) {
        // The status is emptied first so that any message seen belongs to this case alone.
        w<ElaMsg>("elaMsg").setText(QString());
        typeAndLeave("txtRankCount", QString::fromUtf8(c.typed));
        // An empty message means the case is accepted.
        const bool refused = *c.message != 0;
        EXPECT_EQ(status(), refused ? QString::fromUtf8(c.message) : QString()) << c.typed;
        // A refused value keeps the focus in the box; an accepted one lets Tab move on.
        EXPECT_EQ(QApplication::focusWidget() == &w<QLineEdit>("txtRankCount"), refused) << c.typed;
        EXPECT_EQ(w<QLineEdit>("txtRankCount").text(), QString::fromUtf8(c.typed));
        if (refused) {
            EXPECT_EQ(w<QLineEdit>("txtRankCount").selectedText(), QString::fromUtf8(c.typed));
        }
        EXPECT_EQ(option("RankCount"), QString::fromUtf8(c.saved)) << c.typed;
    }
}

TEST_P(Screen, ClickingAControlValidatesButTheExitButtonDoesNot) {
    auto& rank = w<QLineEdit>("txtRankCount");
    rank.setFocus();
    // setText alone triggers no check; only the click below makes the form look at the box it is
    // leaving.
    rank.setText(QStringLiteral("0"));
    // A click on a check box first checks the box being left: refused, no toggle.
    tick("chkPrice");
    EXPECT_EQ(status(), QStringLiteral("排行數不可以小於或等於零"));
    EXPECT_FALSE(w<QCheckBox>("chkPrice").isChecked());
    // The refusal sends the focus back to the rank box.
    EXPECT_EQ(QApplication::focusWidget(), &rank);

    // 結束 asks the exit question without any check; No keeps the window.
    w<ElaMsg>("elaMsg").setText(QStringLiteral("x"));
    // RecordingUi replays the queued answers in order, one per message box.
    ui.answers = {MsgAnswer::No};
    QTest::mouseClick(&w<QPushButton>("cmdExit"), Qt::LeftButton);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text, QStringLiteral("確定要離開嗎?"));
    EXPECT_EQ(ui.boxes[0].title, QStringLiteral("銷售排行表"));
    EXPECT_EQ(ui.boxes[0].icon, MsgIcon::Information);
    EXPECT_EQ(ui.boxes[0].buttons, MsgButtons::YesNo);
    // A status of "x" that the question empties, rather than a check message, shows that 結束
    // skipped the rank check.
    EXPECT_EQ(status(), QString()); // emptied before the question, not a check message
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(ui.exits.empty());

    // The title-bar close asks the same question and is always refused.
    ui.answers = {MsgAnswer::No};
    QCloseEvent close;
    QApplication::sendEvent(form.get(), &close);
    // The question is answered No here, and the event stays refused.
    EXPECT_FALSE(close.isAccepted());
    EXPECT_EQ(ui.boxes.size(), 2u);
    EXPECT_TRUE(form->isVisible());

    ui.answers = {MsgAnswer::Yes};
    // Under RecordingUi a Yes records exit status 0 and surfaces as ProgramExit instead of ending
    // the test process.
    EXPECT_THROW(form->exitQuestion(), ProgramExit);
    EXPECT_EQ(ui.exits, std::vector<int>{0});
}

// Yes on the exit question ends the process at once and cleanly (status 0), while the
// message catalogue and the head-office connection are still open.
TEST_P(Screen, YesOnTheExitQuestionEndsTheProgramWithStatusZero) {
    // The child runs the test afresh instead of forking this process: a forked copy
    // lacks Qt's painting threads and can wait for them for ever.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child installs the real GuiUiHooks, so a genuine QMessageBox appears and the queued
    // handler presses its Yes button.
    EXPECT_EXIT(
        {
            GuiUiHooks gui;
            setUiHooks(&gui);
            test::whenModal([](QWidget& box) {
                // Only a QMessageBox is answered; any other modal is left alone.
                if (auto* question = qobject_cast<QMessageBox*>(&box))
                    question->button(QMessageBox::Yes)->click();
            });
            form->exitQuestion();
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_P(Screen, DatesAreTypedAsDigitsOrInDisplayForm) {
    auto& box = w<QLineEdit>("txtDateE");
    // Each shared case gives a calendar, the typed text, the shown text (null when refused) and
    // the canonical stored date.
    for (const test::DateEntryCase& c : test::kDateEntryCases) {
        gCalendar = QString::fromUtf8(c.calendar);
        w<ElaMsg>("elaMsg").setText(QString());
        typeAndLeave("txtDateE", QString::fromUtf8(c.typed));
        // A null shown text marks a refused case.
        const bool refused = c.shown == nullptr;
        EXPECT_EQ(box.text(), QString::fromUtf8(refused ? c.typed : c.shown)) << c.typed;
        EXPECT_EQ(status(), refused ? QStringLiteral("日期錯誤") : QString()) << c.typed;
        EXPECT_EQ(QApplication::focusWidget() == &box, refused) << c.typed;
        if (refused) // the focus stays with the whole text selected
            EXPECT_EQ(box.selectedText(), QString::fromUtf8(c.typed)) << c.typed;
        else
            EXPECT_EQ(DBDateSave(form->reportRequest().txtDateE), QString::fromUtf8(c.canonical));
    }
}

// The boxes start with dates they accept, under the ROC calendar from 2011 on too.
TEST_P(Screen, StartDatesAndPickedDatesPassTheirOwnCheck) {
    // "CC" calendars show ROC years; "YYYY/MM" has no day part at all.
    for (const char* calendar : {"CC/MM/DD", "CCMMDD", "YYYY/MM"}) {
        gCalendar = QString::fromUtf8(calendar);
        open();
        auto& begin = w<QLineEdit>("txtDateB");
        // DBDateSave turns the displayed text back into yyyy/MM/dd, so the start date checks out
        // under each calendar.
        const QDate first(QDate::currentDate().year(), QDate::currentDate().month(), 1);
        EXPECT_EQ(DBDateSave(begin.text()), first.toString(QStringLiteral("yyyy/MM/dd")))
            << calendar;
        // Tabbing through both date boxes untouched must pass their own checks and reach
        // txtRankCount, leaving the status at V10版.
        begin.setFocus();
        QTest::keyClick(&begin, Qt::Key_Tab);
        QTest::keyClick(&w<QLineEdit>("txtDateE"), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), &w<QLineEdit>("txtRankCount")) << calendar;
        EXPECT_EQ(status(), QStringLiteral("V10版")) << calendar;

        // The shared picker opens on this month next time; the queued handler then clicks day 1.
        frmFgDate().DoCalendar(QDate(2026, 12, 20));
        test::whenModal([&](QWidget& modal) {
            auto& grid = child<QTableWidget>(modal, "fgCal");
            QTableWidgetItem* one = grid.findItems(QStringLiteral("1"), Qt::MatchExactly).value(0);
            ASSERT_NE(one, nullptr);
            QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                              grid.visualItemRect(one).center());
        });
        // The double click opens the picker as a modal; the queued click on day 1 fills in
        // 2026/12/01.
        QTest::mouseDClick(&begin, Qt::LeftButton);
        EXPECT_EQ(DBDateSave(begin.text()), QStringLiteral("2026/12/01")) << calendar;
        QTest::keyClick(&begin, Qt::Key_Tab);
        // The picked date must pass the same check, so Tab leaves the box.
        EXPECT_NE(QApplication::focusWidget(), &begin) << calendar;
    }
}

TEST_P(Screen, CalendarPickerFromF8AndDoubleClick) {
    auto& box = w<QLineEdit>("txtDateE");
    const QString before = box.text();
    box.setFocus();
    bool sawPicker = false;
    test::whenModal([&](QWidget& modal) {
        // The picker is recognised by its object name and by its 選取日期 title.
        sawPicker = modal.objectName() == u"frmFgDate" && modal.windowTitle() == u"選取日期";
        QTest::keyClick(&modal, Qt::Key_Escape);
    });
    QTest::keyClick(&box, Qt::Key_F8);
    EXPECT_TRUE(sawPicker);
    // Escape closes the picker without a pick, leaving the box as it was.
    EXPECT_EQ(box.text(), before);

    // A double click opens it too; clicking day 6 of the shown month picks it.
    frmFgDate().DoCalendar(QDate(2023, 11, 20));
    // Queued before the double click, because the picker runs modally inside it.
    test::whenModal([&](QWidget& modal) {
        auto& grid = child<QTableWidget>(modal, "fgCal");
        QTableWidgetItem* six = grid.findItems(QStringLiteral("6"), Qt::MatchExactly).value(0);
        ASSERT_NE(six, nullptr);
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualItemRect(six).center());
    });
    QTest::mouseDClick(&box, Qt::LeftButton);
    // Under the fixture's YYYY/MM/DD calendar and "/" separator, day 6 of November 2023 shows as
    // 2023/11/06.
    EXPECT_EQ(box.text(), QStringLiteral("2023/11/06"));
}

TEST_P(Screen, ReportButtonsRunTheirHandlerOrSayNotYetProvided) {
    // No handler is set for this button, so the click only reports 尚未提供.
    QTest::mouseClick(&w<QPushButton>("cmdPrintByKPType"), Qt::LeftButton);
    EXPECT_EQ(status(), QStringLiteral("尚未提供"));
    EXPECT_EQ(ui.beeps, 2);

    ReportRequest seen;
    bool wasDisabled = false;
    // The handler marks the screen busy and then throws, which shows that the screen is disabled
    // while a report runs and restored after a failure.
    form->setReportHandler(QStringLiteral("cmdPrint"), [&](FmZPX0417& screen) {
        seen = screen.reportRequest();
        screen.setBusy(true);
        wasDisabled = !screen.isEnabled();
        throw std::runtime_error("report failed");
    });
    // The box is set without leaving it; the request takes the text exactly as it stands.
    w<QLineEdit>("txtDateB").setText(QStringLiteral("2023/11/01"));
    QTest::mouseClick(&w<QPushButton>("cmdPrint"), Qt::LeftButton);
    EXPECT_EQ(seen.txtDateB, QStringLiteral("2023/11/01"));
    EXPECT_TRUE(wasDisabled);
    // The failure is reported and the screen comes back.
    EXPECT_TRUE(form->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The failure is logged under the form and button name.
    EXPECT_TRUE(install.readErrLog().contains("fmZPX0417_cmdPrint_Click"));
}

// The suite runs for the sqlite kind only; the parameter string becomes the test name suffix.
INSTANTIATE_TEST_SUITE_P(Sqlite, Screen, ::testing::Values("sqlite"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace zpx
