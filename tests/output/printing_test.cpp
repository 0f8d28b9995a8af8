#include "output/ui/preview_window.h"
#include "output_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace zpx {
namespace {

// Pages of a complete PDF file; 0 while it is missing or still being written.
int pdfPages(const QString& path) {
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    info.waitForFinished(test::kPatienceMs);
    for (const QString& line : QString::fromUtf8(info.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return 0;
}

// The pages of the next PDF file the queue writes into `folder`, once complete
// (waits as long as a test waits for a state); the file is removed.
int pagesOfNextPrint(const QString& folder, const QStringList& before) {
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < test::kPatienceMs) {
        for (const QString& file : QDir(folder).entryList({QStringLiteral("*.pdf")}, QDir::Files)) {
            if (before.contains(file))
                continue;
            if (const int pages = pdfPages(folder + u'/' + file); pages > 0) {
                QFile::remove(folder + u'/' + file);
                return pages;
            }
        }
        QTest::qWait(200);
    }
    return -1;
}

class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        preview.ResetPage(2);
        test::printNumberedPages(preview, 3);
        preview.Show();
    }
    void click(const char* name) {
        QTest::mouseClick(preview.findChild<QPushButton*>(QString::fromLatin1(name)),
                          Qt::LeftButton);
    }

    test::TempInstall install;
    test::RecordingUi ui;
    PreviewWindow preview{PreviewKind::Print};
};

// A PDF file picked in 指定印表機 serves that print only; with no printer set up the
// print buttons say so and point to printing into a PDF file.
TEST_F(Printing, PdfFileFromTheDialogIsNotReusedAndNoPrinterIsExplained) {
    const QString pdf = install.root() + QStringLiteral("/all.pdf");
    preview.setPrintDialog([&](QWidget*, QPrinter& printer, int) {
        printer.setOutputFileName(pdf);
        return true;
    });
    preview.printer().setPrinterName(QString()); // no printer set up on this machine
    click("cmdSetupPrinter");
    const QByteArray printed = test::readFile(pdf);
    ASSERT_TRUE(printed.startsWith("%PDF-"));
    EXPECT_TRUE(preview.printer().outputFileName().isEmpty());

    for (const char* name : {"cmdPrintPage", "cmdPrint"}) {
        ui.boxes.clear();
        click(name);
        EXPECT_EQ(test::readFile(pdf), printed) << name; // the earlier file is left alone
        ASSERT_EQ(ui.boxes.size(), 1u) << name;
        EXPECT_TRUE(ui.boxes.front().text.contains(QStringLiteral("尚未設定印表機")))
            << name << ui.boxes.front().text.toStdString();
        EXPECT_TRUE(ui.boxes.front().text.contains(QStringLiteral("指定印表機"))) << name;
    }
}

// End to end through the print system: a CUPS queue that writes PDF files, started
// by scripts/test (ZPX_TEST_CUPS = "PRINTER OUTPUT_FOLDER", CUPS_SERVER its socket).
TEST_F(Printing, PrintButtonsPrintThroughACupsQueue) {
    const QStringList queue = qEnvironmentVariable("ZPX_TEST_CUPS").split(u' ', Qt::SkipEmptyParts);
    if (queue.size() != 2)
        GTEST_SKIP() << "no CUPS queue: scripts/test starts one when it runs as root";
    ASSERT_TRUE(QPrinterInfo::availablePrinterNames().contains(queue[0]));
    const QDir out(queue[1]);
    preview.printer().setPrinterName(queue[0]);

    QStringList before = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    click("cmdPrint");
    EXPECT_EQ(pagesOfNextPrint(queue[1], before), 3);

    preview.vsp.PreviewPage = 2;
    before = out.entryList({QStringLiteral("*.pdf")}, QDir::Files);
    click("cmdPrintPage");
    EXPECT_EQ(pagesOfNextPrint(queue[1], before), 1);
    EXPECT_TRUE(ui.boxes.empty());
}

} // namespace
} // namespace zpx
