#include "output/preview_window.h"
#include "test_support.h"

#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace zpx {
namespace {

class Printing : public ::testing::Test {
protected:
    void SetUp() override {
        preview.ResetPage(2);
        preview.vsp.StartDoc();
        for (int i = 1; i <= 3; ++i) {
            if (i > 1)
                preview.vsp.NewPage();
            preview.vsp.Paragraph(QStringLiteral("第 %1 頁").arg(i));
        }
        preview.vsp.EndDoc();
        preview.Show();
    }
    void click(const char* name) {
        QTest::mouseClick(preview.findChild<QPushButton*>(QString::fromLatin1(name)),
                          Qt::LeftButton);
    }
    QByteArray read(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    const QByteArray printed = read(pdf);
    ASSERT_TRUE(printed.startsWith("%PDF-"));
    EXPECT_TRUE(preview.printer().outputFileName().isEmpty());

    for (const char* name : {"cmdPrintPage", "cmdPrint"}) {
        ui.boxes.clear();
        click(name);
        EXPECT_EQ(read(pdf), printed) << name; // the earlier file is left alone
        ASSERT_EQ(ui.boxes.size(), 1u) << name;
        EXPECT_TRUE(ui.boxes.front().text.contains(QStringLiteral("尚未設定印表機")))
            << name << ui.boxes.front().text.toStdString();
        EXPECT_TRUE(ui.boxes.front().text.contains(QStringLiteral("指定印表機"))) << name;
    }
}

} // namespace
} // namespace zpx
