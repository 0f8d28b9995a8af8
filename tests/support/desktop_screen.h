#pragma once

// The desktop program's parameter screen with the reports on its buttons, for tests
// that link zpx_desktop.

#include "base/globals.h"
#include "gui_fixtures.h"
#include "gui_report_host.h"
#include "params/ui/fm_zpx0417.h"
#include "test_support.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace zpx::test {

// Opens the parameter screen as user group G1 of application QJ sees it, with the
// reports on its buttons, into `form`; fails the test when it is never exposed.
inline void showReportScreen(std::unique_ptr<FmZPX0417>& form) {
    gAPID = QStringLiteral("QJ");
    gGrpID = QStringLiteral("G1");
    form = std::make_unique<FmZPX0417>();
    installReportButtons(*form);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get(), test::kPatienceMs));
}

// Enters the dates (yyyy/MM/dd) and every category, and picks every store offered.
inline void chooseDatesEveryCategoryAndStore(FmZPX0417& form, const char* from, const char* to) {
    child<QLineEdit>(form, "txtDateB").setText(QString::fromLatin1(from));
    child<QLineEdit>(form, "txtDateE").setText(QString::fromLatin1(to));
    child<QCheckBox>(form, "chkQryAllType").setChecked(true);
    whenModal([](QWidget& picker) {
        child<QCheckBox>(picker, "chkSelectStoreAll").click();
        child<QPushButton>(picker, "cmdOK").click();
    });
    child<QPushButton>(form, "cmdSelectStore").click();
}

// A head office of the parameter's kind with the parameter screen open on it: derived
// fixtures say what the head office holds; the screen closes before the head office.
class ReportScreenOfKind : public HeadOfficeOfKind {
protected:
    // The head office's tables, loaded before the screen opens.
    virtual void loadHeadOffice() = 0;

    void SetUp() override {
        HeadOfficeOfKind::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(loadHeadOffice());
        ASSERT_NO_FATAL_FAILURE(showReportScreen(form));
    }
    void TearDown() override {
        form.reset();
        HeadOfficeOfKind::TearDown();
    }

    // Loads the SQL fixture and a store list of these stores (company numbers 01, 02, …
    // in list order) that hides no store from any group.
    static void loadFixtureAndStores(const QString& fixture, const QStringList& storeIDs) {
        loadSqlFixture(fixture);
        QStringList companyNumbers;
        for (qsizetype i = 1; i <= storeIDs.size(); ++i)
            companyNumbers << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
        createStoreList(storeIDs, companyNumbers);
        createEmptyStoreRights();
    }

    RecordingUi ui;
    std::unique_ptr<FmZPX0417> form;
};

} // namespace zpx::test
