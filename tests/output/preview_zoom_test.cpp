/*
 * Tests the preview's zoom controls: the cboZoom combo box, Ctrl+wheel on the scroll area's
 * viewport, Ctrl+plus and Ctrl+minus, and a double click on the vsFrame strip. Results are read
 * from vsp.ZoomMode, vsp.Zoom, the combo box text and the vertical scroll bar's range. SetUp
 * prints three pages, shows the window at 900 x 700 and waits until it is active so that key
 * events reach it. It then calls refreshView so that the first checks see the laid-out view.
 */
#include "output/ui/page_view.h"
#include "output/ui/preview_window.h"
#include "output_fixtures.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace zpx {
namespace {

// A three-page preview in an 900 x 700 window, shown as the reports show it.
class PreviewZoomTest : public ::testing::Test {
protected:
    void SetUp() override {
        preview.ResetPage(1);
        test::printNumberedPages(preview, 3);
        preview.show();
        preview.resize(900, 700);
        QApplication::setActiveWindow(&preview);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&preview, test::kPatienceMs));
        preview.refreshView();
    }
    // Finds a named child of type T. A missing child is reported as a test failure that gives its
    // name.
    template <typename T> T& w(const char* name) {
        auto* found = preview.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return *found;
    }
    QString choice() { return w<QComboBox>("cboZoom").currentText(); }
    QScrollBar& vertical() { return *preview.findChild<QScrollArea*>()->verticalScrollBar(); }
    // Sends a synthetic wheel event with Ctrl held straight to the viewport's centre; a delta of
    // 120 is one wheel notch.
    void ctrlWheel(int delta) {
        QWidget* viewport = preview.findChild<QScrollArea*>()->viewport();
        const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
        QWheelEvent wheel(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &wheel);
    }

    PreviewWindow preview{PreviewKind::Print};
};

TEST_F(PreviewZoomTest, ChoiceWheelAndKeysMagnifyAndLargePagesScroll) {
    EXPECT_EQ(choice(), QStringLiteral("整頁"));
    EXPECT_EQ(vertical().maximum(), 0);
    EXPECT_FALSE(w<QFrame>("vsFrame").toolTip().isEmpty()); // tells of the double click

    // The toolbar choice by keyboard: fit width, then 100 %.
    auto& zoom = w<QComboBox>("cboZoom");
    zoom.setFocus();
    QTest::keyClick(&zoom, Qt::Key_Down);
    EXPECT_EQ(choice(), QStringLiteral("頁寬"));
    EXPECT_EQ(preview.vsp.ZoomMode, 1);
    QApplication::processEvents();
    auto& view = w<PageView>("vsp");
    // At fit width, the page's paper width times the view's scale equals the view width minus 24,
    // to within 2 pixels.
    EXPECT_NEAR(view.scale() * preview.vsp.page(1).paper.width(), view.width() - 24, 2);
    EXPECT_GT(vertical().maximum(), 0); // the rest of the page is scrolled to
    QTest::keyClick(&zoom, Qt::Key_Down);
    EXPECT_EQ(choice(), QStringLiteral("100%"));
    EXPECT_EQ(preview.vsp.ZoomMode, 0);
    EXPECT_EQ(preview.vsp.Zoom, 100);
    QApplication::processEvents();
    EXPECT_GT(vertical().maximum(), 0);

    // Worked steps: one notch up from 100 gives 125, Ctrl+minus gives 100, Ctrl+plus gives 125
    // again, and two notches down give 100 and then 80. Each step also updates the combo box text.
    ctrlWheel(120);
    EXPECT_EQ(preview.vsp.Zoom, 125);
    EXPECT_EQ(choice(), QStringLiteral("125%"));
    QTest::keyClick(&preview, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(preview.vsp.Zoom, 100);
    QTest::keyClick(&preview, Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(preview.vsp.Zoom, 125);
    ctrlWheel(-120);
    ctrlWheel(-120);
    EXPECT_EQ(preview.vsp.Zoom, 80);
    EXPECT_EQ(choice(), QStringLiteral("80%"));

    // The double click on the strip still switches back to the whole page.
    QTest::mouseDClick(&w<QFrame>("vsFrame"), Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(choice(), QStringLiteral("整頁"));
}

} // namespace
} // namespace zpx
