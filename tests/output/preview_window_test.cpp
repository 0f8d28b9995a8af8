/*
 * Tests the preview window by driving its widgets: toolbar buttons are found by object name and
 * clicked with QTest, keys and double clicks are sent to it, and the results are read from its
 * page surface vsp, its list, the message boxes recorded in ui.boxes and the files written under
 * the temporary install. build() sets a column count and a heading before printing numbered pages.
 * printToPdf points the window's printer at a PDF file in the install folder, and pdfPages counts
 * the pages of that file with the external pdfinfo tool. A modal showing, Show(1), is driven from
 * a zero-delay timer callback that runs inside the modal loop and must end by leaving the preview
 * so that Show returns.
 */
#include "base/globals.h"
#include "base/text_encoding.h"
#include "output/ui/preview_window.h"
#include "output_fixtures.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace zpx {
namespace {

// Searches every descendant of the window, not only the toolbar, and returns null when no push
// button has that name, so callers assert on the result before using it.
QPushButton* button(QWidget& window, const char* name) {
    return window.findChild<QPushButton*>(QString::fromLatin1(name));
}

// Reads the "Pages:" line of pdfinfo's output, where mid(6) skips that six-character label. It
// returns -1 when no such line appears, for example when the file is missing or incomplete, so a
// failed print never matches an expected page count.
int pdfPages(const QString& path) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(test::kPatienceMs);
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split('\n')) {
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    }
    return -1;
}

// gtest builds a new fixture for each test, so each test starts with its own install folder and an
// empty ui.boxes, which collects every message box the window shows.
class PreviewWindowTest : public ::testing::Test {
protected:
    // ResetPage(2) comes before the pages are printed. The toolbar test shows that a column count
    // is what makes the export buttons visible.
    void build(PreviewWindow& preview, int pages) {
        preview.ResetPage(2);
        preview.fvHeader = QStringLiteral("銷售排行表");
        test::printNumberedPages(preview, pages);
    }
    // This only redirects the printer's output; nothing is written until a print button is clicked
    // or the setup dialog is confirmed.
    void printToPdf(PreviewWindow& preview, const QString& name) {
        preview.printer().setOutputFormat(QPrinter::PdfFormat);
        preview.printer().setOutputFileName(install.root() + '/' + name);
    }

    test::TempInstall install;
    test::RecordingUi ui;
};

// For each button, checks that it sits on the vsFrame strip and has the expected caption and tip,
// and that the visible buttons run left to right in table order.
TEST_F(PreviewWindowTest, ToolbarCarriesTheButtonsInOrderWithCaptionsAndTips) {
    PreviewWindow preview(PreviewKind::Print);
    EXPECT_EQ(preview.objectName(), QStringLiteral("frmPrint"));
    EXPECT_EQ(preview.windowTitle(), QStringLiteral("報表預覽畫面"));
    const struct {
        const char* name;
        QString caption;
        QString tip;
    } expected[] = {
        {"cmdSetupPrinter", "指定印表機", ""}, {"cmdFirst", "", "第一頁"},
        {"cmdPrevious", "", "上一頁"},         {"cmdNext", "", "下一頁"},
        {"cmdLast", "", "最後一頁"},           {"cmdSaveXLS", "存檔XLS", ""},
        {"cmdSaveDoc", "存檔CSV", ""},         {"cmdPrintPage", "列印本頁", ""},
        {"cmdPrint", "&P 列印", ""},           {"cmdExit", "離開", ""},
    };
    QWidget* strip = preview.findChild<QWidget*>(QStringLiteral("vsFrame"));
    ASSERT_NE(strip, nullptr);
    preview.show();
    int lastX = -1;
    for (const auto& e : expected) {
        QPushButton* b = button(preview, e.name);
        ASSERT_NE(b, nullptr) << e.name;
        EXPECT_EQ(b->parentWidget(), strip) << e.name;
        EXPECT_EQ(b->text(), e.caption) << e.name;
        if (!e.tip.isEmpty()) {
            EXPECT_EQ(b->toolTip(), e.tip) << e.name;
        }
        // Hidden buttons are left out of the order check, and lastX advances only past visible
        // ones.
        if (b->isVisible()) {
            EXPECT_GT(b->x(), lastX) << e.name;
            lastX = b->x();
        }
    }
    // export buttons show only after ResetPage with a column count
    EXPECT_FALSE(button(preview, "cmdSaveDoc")->isVisible());
    preview.ResetPage(4);
    EXPECT_TRUE(button(preview, "cmdSaveDoc")->isVisible());
    EXPECT_TRUE(button(preview, "cmdSaveXLS")->isVisible());
    preview.ResetPage();
    EXPECT_FALSE(button(preview, "cmdSaveXLS")->isVisible());
}

// Each case builds a new window. For example, {3, 3, "cmdPrevious", 2} clicks Previous on the last
// of three pages and expects page 2, while {1, 1, "cmdLast", 1} shows that Last on a one-page
// document stays on page 1.
TEST_F(PreviewWindowTest, NavigationStopsAtTheEnds) {
    const struct {
        int pages;
        int start;
        const char* click;
        int expected;
    } cases[] = {
        {3, 1, "cmdPrevious", 1}, {3, 3, "cmdNext", 3},     {3, 2, "cmdNext", 3},
        {3, 2, "cmdFirst", 1},    {3, 1, "cmdLast", 3},     {1, 1, "cmdLast", 1},
        {1, 1, "cmdNext", 1},     {3, 3, "cmdPrevious", 2},
    };
    for (const auto& c : cases) {
        PreviewWindow preview(PreviewKind::VSPBlank);
        build(preview, c.pages);
        preview.Show();
        preview.vsp.PreviewPage = c.start;
        QTest::mouseClick(button(preview, c.click), Qt::LeftButton);
        EXPECT_EQ(preview.vsp.PreviewPage, c.expected)
            << c.click << " from " << c.start << " of " << c.pages;
    }
}

TEST_F(PreviewWindowTest, KeyboardPagesAndEscLeavesTheModalPreview) {
    PreviewWindow preview(PreviewKind::Print);
    build(preview, 4);
    // The callback runs only once Show(1) below has entered its modal loop. The final Escape is
    // what ends that loop; without it the test would never get past Show.
    QTimer::singleShot(0, [&] {
        // page shortcuts act in the active window
        preview.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&preview, test::kPatienceMs));
        QTest::keyClick(&preview, Qt::Key_End);
        EXPECT_EQ(preview.vsp.PreviewPage, 4);
        QTest::keyClick(&preview, Qt::Key_PageUp);
        EXPECT_EQ(preview.vsp.PreviewPage, 3);
        QTest::keyClick(&preview, Qt::Key_Home);
        EXPECT_EQ(preview.vsp.PreviewPage, 1);
        QTest::keyClick(&preview, Qt::Key_PageDown);
        EXPECT_EQ(preview.vsp.PreviewPage, 2);
        QTest::keyClick(&preview, Qt::Key_Escape);
    });
    preview.Show(1); // returns only when the preview is left
    EXPECT_FALSE(preview.isVisible());
    // Leaving the preview only hides the window, so the document built before showing is still
    // there afterwards.
    EXPECT_EQ(preview.vsp.PageCount(), 4); // hidden, not emptied
}

// ZoomMode 3 is the whole-page fit shown as "整頁" in the zoom test. A double click on the strip
// switches to mode 0 at 80 %, and a second double click switches back.
TEST_F(PreviewWindowTest, DoubleClickOnTheToolbarTogglesFitAndEightyPercent) {
    PreviewWindow preview(PreviewKind::Print);
    build(preview, 1);
    preview.Show();
    QWidget* strip = preview.findChild<QWidget*>(QStringLiteral("vsFrame"));
    EXPECT_EQ(preview.vsp.ZoomMode, 3);
    QTest::mouseDClick(strip, Qt::LeftButton);
    EXPECT_EQ(preview.vsp.ZoomMode, 0);
    EXPECT_EQ(preview.vsp.Zoom, 80);
    QTest::mouseDClick(strip, Qt::LeftButton);
    EXPECT_EQ(preview.vsp.ZoomMode, 3);
}

// Print All gives a three-page PDF, while Print Page on page 2 gives a one-page PDF. The empty
// ui.boxes shows that neither print raised a message box.
TEST_F(PreviewWindowTest, PrintSendsAllPagesAndPrintPageOnlyTheShownOne) {
    PreviewWindow preview(PreviewKind::Print);
    build(preview, 3);
    preview.Show();
    printToPdf(preview, "all.pdf");
    QTest::mouseClick(button(preview, "cmdPrint"), Qt::LeftButton);
    EXPECT_EQ(pdfPages(install.root() + "/all.pdf"), 3);

    preview.vsp.PreviewPage = 2;
    printToPdf(preview, "one.pdf");
    QTest::mouseClick(button(preview, "cmdPrintPage"), Qt::LeftButton);
    EXPECT_EQ(pdfPages(install.root() + "/one.pdf"), 1);
    EXPECT_TRUE(ui.boxes.empty());
}

// A PDF path inside a folder that doesn't exist makes the print fail. The test expects exactly one
// message box, the print button enabled again, the arrow cursor back, and an error log entry
// naming the click handler, decoded from CP950.
TEST_F(PreviewWindowTest, FailedPrintRestoresTheButtonAndCursorAndShowsTheError) {
    PreviewWindow preview(PreviewKind::Print);
    build(preview, 2);
    preview.Show();
    preview.printer().setOutputFormat(QPrinter::PdfFormat);
    preview.printer().setOutputFileName(install.root() + "/no/such/folder/out.pdf");
    QTest::mouseClick(button(preview, "cmdPrint"), Qt::LeftButton);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(button(preview, "cmdPrint")->isEnabled());
    EXPECT_EQ(preview.cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(fromCp950(install.readErrLog()).contains(QStringLiteral("cmdPrint_Click")));
}

// A PDF file chosen as the printer's output replaces the old file only once it is
// complete: a write that fails half-way (file-size limit) keeps the old file and is
// reported, whichever print button was pressed.
TEST_F(PreviewWindowTest, PrintIntoAPdfFileThatFailsHalfWayKeepsTheOldFile) {
    const QString target = install.root() + QStringLiteral("/report.pdf");
    // Each pass rewrites the old file and clears the boxes first, so the checks for the second
    // button are not affected by the first.
    for (const char* name : {"cmdPrint", "cmdPrintPage"}) {
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old report");
        }
        ui.boxes.clear();
        PreviewWindow preview(PreviewKind::Print);
        build(preview, 3);
        preview.Show();
        printToPdf(preview, "report.pdf");

        {
            // The size limit covers only the click, so the old file can still be read and
            // rewritten afterwards. A three-page PDF is expected to go past the 4096 bytes it
            // allows.
            const test::ScopedFileSizeLimit limit(4096);
            ASSERT_TRUE(limit.active());
            QTest::mouseClick(button(preview, name), Qt::LeftButton);
        }
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("old report")) << name;
        EXPECT_EQ(ui.boxes.size(), 1u) << name;
        // The only file matching *report* is report.pdf itself; no partial or temporary copy
        // remains next to it.
        EXPECT_EQ(QDir(install.root()).entryList({QStringLiteral("*report*")}, QDir::Files),
                  QStringList{QStringLiteral("report.pdf")})
            << name;
    }
}

TEST_F(PreviewWindowTest, SetupPrinterAsksOnlyWhenThereArePagesAndPrintsOnlyWhenConfirmed) {
    PreviewWindow preview(PreviewKind::Print);
    int asked = 0;
    bool confirm = false;
    // The stub counts how often the dialog is opened and chooses setup.pdf as the output. Its
    // return value stands for the user's answer: false cancels and true confirms.
    preview.setPrintDialog([&](QWidget*, QPrinter&, int) {
        ++asked;
        printToPdf(preview, "setup.pdf"); // the file the user picks in the dialog
        return confirm;
    });
    // The window has no pages yet, so the dialog isn't opened at all.
    QTest::mouseClick(button(preview, "cmdSetupPrinter"), Qt::LeftButton);
    EXPECT_EQ(asked, 0); // no pages yet

    build(preview, 2);
    QTest::mouseClick(button(preview, "cmdSetupPrinter"), Qt::LeftButton);
    EXPECT_EQ(asked, 1);
    // A cancelled dialog prints nothing, so the chosen file is never created.
    EXPECT_FALSE(QFile::exists(install.root() + "/setup.pdf"));

    confirm = true;
    QTest::mouseClick(button(preview, "cmdSetupPrinter"), Qt::LeftButton);
    EXPECT_EQ(pdfPages(install.root() + "/setup.pdf"), 2);
}

// Two windows of the same kind keep separate documents and lists. The line added to the first
// window appears only in that window's fgList. Only the VSPBlank kind gets a maximize button.
TEST_F(PreviewWindowTest, ItemPreviewsAreIndependentInstances) {
    PreviewWindow first(PreviewKind::VSPBlank);
    PreviewWindow second(PreviewKind::VSPBlank);
    EXPECT_EQ(first.objectName(), QStringLiteral("frmVSPBlank"));
    EXPECT_TRUE(first.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(
        PreviewWindow(PreviewKind::Print).windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    build(first, 3);
    first.AddFGLine(QStringLiteral("第一份"));
    first.Show();
    build(second, 1);
    second.Show();
    EXPECT_EQ(first.vsp.PageCount(), 3);
    EXPECT_EQ(second.vsp.PageCount(), 1);
    EXPECT_EQ(first.fgList.Rows(), 1);
    EXPECT_EQ(second.fgList.Rows(), 0);
    EXPECT_TRUE(first.isVisible() && second.isVisible());
}

TEST_F(PreviewWindowTest, SharedInstanceKeepsItsTitleAfterItIsLeft) {
    // shared() returns the same object on each call; after cmdExit hides it, its heading is still
    // set.
    PreviewWindow& shared = PreviewWindow::shared();
    shared.fvHeader = QStringLiteral("類別排行");
    shared.Show();
    QTest::mouseClick(button(shared, "cmdExit"), Qt::LeftButton);
    EXPECT_FALSE(shared.isVisible());
    EXPECT_EQ(&PreviewWindow::shared(), &shared);
    EXPECT_EQ(PreviewWindow::shared().fvHeader, QStringLiteral("類別排行"));
}

} // namespace
} // namespace zpx

namespace zpx {
namespace {

// The page area paints the shown page: white paper with the report's text on it, and
// another page looks different.
TEST_F(PreviewWindowTest, PageAreaShowsThePageBeingViewed) {
    PreviewWindow preview(PreviewKind::Print);
    preview.ResetPage(2);
    preview.vsp.StartDoc();
    preview.vsp.FontSize = 30;
    preview.vsp.Paragraph(QStringLiteral("第一頁的內容"));
    preview.vsp.NewPage();
    preview.vsp.EndDoc();
    preview.resize(900, 700);
    preview.Show();
    // The page area is the child widget named "vsp"; grabbing it captures only the page view, not
    // the toolbar.
    QWidget* view = preview.findChild<QWidget*>(QStringLiteral("vsp"));
    ASSERT_NE(view, nullptr);
    const QImage first = view->grab().toImage();
    // Saving the window image is optional and happens only when ZPX_SAVE_PREVIEW names a file.
    if (qEnvironmentVariableIsSet("ZPX_SAVE_PREVIEW"))
        preview.grab().save(qEnvironmentVariable("ZPX_SAVE_PREVIEW"));
    // Counts pixels whose red, green and blue are all below 80; more than 50 of them means the
    // 30-point text was drawn.
    int dark = 0;
    for (int y = 0; y < first.height(); ++y)
        for (int x = 0; x < first.width(); ++x)
            dark += qRed(first.pixel(x, y)) < 80 && qGreen(first.pixel(x, y)) < 80 &&
                    qBlue(first.pixel(x, y)) < 80; // text, not the dark blue background
    EXPECT_GT(dark, 50);
    QTest::mouseClick(button(preview, "cmdNext"), Qt::LeftButton);
    // The second page has no content, so showing it must change the painted image.
    EXPECT_NE(view->grab().toImage(), first);
}

} // namespace
} // namespace zpx

namespace zpx {
namespace {

// The rows of `image` holding white paper in its middle column: first and last.
std::pair<int, int> paperRows(const QImage& image) {
    // Only pure white pixels count, scanned down the middle column. Both values stay -1 when no
    // such row exists, and top keeps the first row found while bottom follows each later one.
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        if (image.pixel(image.width() / 2, y) == qRgb(255, 255, 255)) {
            top = top < 0 ? y : top;
            bottom = y;
        }
    }
    return {top, bottom};
}

// The shared ranking preview is left zoomed in and scrolled down; the next report
// refills it and shows it again: it must open at the top of page 1, the whole page
// fitted into the page area, not the previous showing's view of a long page.
TEST_F(PreviewWindowTest, SharedPreviewReopensAtTheTopOfTheFittedFirstPage) {
    // The same shared instance is tested twice, once left at fit width and once at 100 %. The
    // references taken below point at its widgets, which last through both passes.
    for (const char* zoomedTo : {"頁寬", "100%"}) {
        PreviewWindow& preview = PreviewWindow::shared();
        auto& zoom = *preview.findChild<QComboBox*>(QStringLiteral("cboZoom"));
        auto& scroll = *preview.findChild<QScrollArea*>();
        QWidget& view = *preview.findChild<QWidget*>(QStringLiteral("vsp"));
        build(preview, 3);
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview, test::kPatienceMs));
            QTest::mouseClick(button(preview, "cmdNext"), Qt::LeftButton);
            zoom.setFocus();
            // Steps down the combo box until its text matches the wanted zoom or the last entry is
            // reached, so a missing entry can't loop forever.
            while (zoom.currentText() != QString::fromUtf8(zoomedTo) &&
                   zoom.currentIndex() + 1 < zoom.count())
                QTest::keyClick(&zoom, Qt::Key_Down);
            QApplication::processEvents();
            QScrollBar& down = *scroll.verticalScrollBar();
            // At both of these zooms the page is taller than the viewport, so the scroll bar has a
            // range to scroll down.
            EXPECT_GT(down.maximum(), 0) << zoomedTo;
            down.setValue(down.maximum());
            // Left only once the zoomed page is laid out and scrolled down.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    // A page view that no longer matches the viewport rectangle means the zoomed
                    // layout has been applied.
                    return view.geometry() != scroll.viewport()->rect() &&
                           down.value() == down.maximum();
                },
                test::kPatienceMs));
            QTest::mouseClick(button(preview, "cmdExit"), Qt::LeftButton);
        });
        preview.Show(1);

        // The next report's pages are rebuilt while the window is hidden, as a report would refill
        // it.
        build(preview, 2); // the next report's document
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview, test::kPatienceMs));
            // The fitted first page, once the new showing is laid out.
            EXPECT_TRUE(QTest::qWaitFor(
                [&] {
                    // Fitted means the page view exactly fills the viewport and the view is
                    // scrolled to the top.
                    return view.geometry() == scroll.viewport()->rect() &&
                           scroll.verticalScrollBar()->value() == 0;
                },
                test::kPatienceMs))
                << zoomedTo;
            EXPECT_EQ(zoom.currentText(), QStringLiteral("整頁")) << zoomedTo;
            EXPECT_EQ(preview.vsp.PreviewPage, 1) << zoomedTo;
            EXPECT_EQ(scroll.verticalScrollBar()->value(), 0) << zoomedTo;
            EXPECT_EQ(scroll.horizontalScrollBar()->value(), 0) << zoomedTo;
            EXPECT_EQ(view.geometry(), scroll.viewport()->rect()) << zoomedTo;
            // The page sits in the middle of the page area, whole.
            const auto [top, bottom] = paperRows(scroll.viewport()->grab().toImage());
            // below is the number of rows under the paper. With top within 2 pixels of it, the
            // page is centred vertically, and top > 0 shows there is a margin above the paper.
            const int below = scroll.viewport()->height() - 1 - bottom;
            EXPECT_GT(top, 0) << zoomedTo;
            EXPECT_NEAR(top, below, 2) << zoomedTo;
            QTest::mouseClick(button(preview, "cmdExit"), Qt::LeftButton);
        });
        preview.Show(1);
    }
}

} // namespace
} // namespace zpx
