#include "base/globals.h"
#include "fixed_measurer.h"
#include "output/page/page_painter.h"
#include "output/recording_preview.h"
#include "output_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace zpx {
namespace {

// Each page carries its own numbered body text, so a test can tell the pages apart and check the
// decoration around that text.
void printPages(ReportPreview& preview, int pages) {
    test::printNumberedPages(preview, pages, QStringLiteral("第 %1 頁內容"));
}

QStringList pageTextsOf(const ReportPreview& preview, int page) {
    return pageTexts(preview.vsp.page(page));
}

// The customer name and logo path are globals read while printing, so they are set before any
// preview is built and reset on teardown; install supplies the temporary root and data folder used
// for logo and PDF files.
class Decoration : public ::testing::Test {
protected:
    Decoration() {
        gCustName = QStringLiteral("好味餐飲");
        gLogoFile.clear();
    }
    ~Decoration() override {
        gCustName.clear();
        gLogoFile.clear();
    }
    test::TempInstall install;
};

TEST_F(Decoration, EveryPageGetsHeaderFooterAndPageNumberOfCount) {
    RecordingPreview preview(PreviewKind::Print, test::fixedMeasurer());
    preview.ResetPage(3);
    preview.fvHeader = QStringLiteral("銷售排行表");
    preview.fvProgID = QStringLiteral("ZPX0417(A)");
    printPages(preview, 5);
    ASSERT_EQ(preview.vsp.PageCount(), 5);
    for (int i = 1; i <= 5; ++i) {
        const QStringList texts = pageTextsOf(preview, i);
        // The customer name is expected exactly twice on every page, not merely present.
        EXPECT_EQ(texts.count(QStringLiteral("好味餐飲")), 2) << "page " << i;
        EXPECT_TRUE(texts.contains(QStringLiteral("銷售排行表")));
        EXPECT_TRUE(texts.contains(QStringLiteral("程式編號:ZPX0417(A)")));
        EXPECT_TRUE(texts.contains(QStringLiteral("頁次:%1/5").arg(i)))
            << texts.join(" | ").toStdString();
        // Exactly one print time per page, matched by its prefix because the time itself varies.
        EXPECT_EQ(texts.filter(QStringLiteral("列印時間: ")).size(), 1);
    }
    // The print time in the Taiwan form, year first, whatever the machine's locale.
    const QStringList time = pageTextsOf(preview, 1).filter(QStringLiteral("列印時間: "));
    // Anchored at both ends so the whole line must be in year/month/day form with a 24-hour time.
    static const QRegularExpression taiwanForm(
        QStringLiteral(R"(^列印時間: \d{4}/\d{1,2}/\d{1,2} \d{2}:\d{2}:\d{2}$)"));
    EXPECT_TRUE(taiwanForm.match(time.value(0)).hasMatch()) << time.value(0).toStdString();
}

TEST_F(Decoration, FooterItemsSitOnOneLineBelowTheMarginWithoutOverlapping) {
    RecordingPreview preview(PreviewKind::Print);
    preview.ResetPage();
    preview.fvHeader = QStringLiteral("類別銷售排行表");
    preview.fvProgID = QStringLiteral("ZPX0417(A)");
    printPages(preview, 1);
    std::vector<QRectF> footer;
    for (const DisplayItem& item : preview.vsp.page(1).items) {
        const auto* t = std::get_if<TextItem>(&item);
        // Footer items are the texts whose top lies below the bottom margin line.
        if (t && t->rect.top() > preview.vsp.PageHeight() - preview.vsp.MarginBottom)
            footer.push_back(t->rect);
    }
    // Three items, each strictly to the right of the one before, the outer two on the same
    // baseline, and the last ending inside the right margin.
    ASSERT_EQ(footer.size(), 3u);
    EXPECT_LT(footer[0].right(), footer[1].left());
    EXPECT_LT(footer[1].right(), footer[2].left());
    EXPECT_DOUBLE_EQ(footer[0].top(), footer[2].top());
    EXPECT_LE(footer[2].right(), preview.vsp.PageWidth() - preview.vsp.MarginRight + 0.5);
}

TEST_F(Decoration, BuiltInIconWhenNoLogoFileOrAFolderIsConfigured) {
    // Both an empty path and a path naming a folder are expected to fall back to the 32×32
    // built-in icon.
    for (const QString& logo : {QString(), install.root()}) {
        gLogoFile = logo;
        RecordingPreview preview(PreviewKind::Print, test::fixedMeasurer());
        printPages(preview, 2);
        for (int i = 1; i <= 2; ++i) {
            const auto& items = preview.vsp.page(i).items;
            const auto picture = std::find_if(items.begin(), items.end(), [](const auto& it) {
                return std::holds_alternative<PictureItem>(it);
            });
            ASSERT_NE(picture, items.end());
            EXPECT_EQ(std::get<PictureItem>(*picture).rect, QRectF(800, 500, 480, 480));
            EXPECT_EQ(std::get<PictureItem>(*picture).picture.size(), QSize(32, 32));
        }
    }
}

TEST_F(Decoration, ConfiguredLogoIsDrawnAtItsNaturalSize) {
    QImage logo(96, 48, QImage::Format_RGB32);
    logo.fill(Qt::red);
    logo.setDotsPerMeterX(3780); // 96 dpi: 15 twips per pixel
    logo.setDotsPerMeterY(3780);
    gLogoFile = install.datDir() + QStringLiteral("/logo.png");
    ASSERT_TRUE(logo.save(gLogoFile));
    RecordingPreview preview(PreviewKind::Print, test::fixedMeasurer());
    printPages(preview, 1);
    // 96 × 15 = 1440 twips wide and 48 × 15 = 720 twips high; the tolerance of 1 absorbs rounding
    // of 3780 dots per metre.
    EXPECT_NEAR(preview.logoSize().width(), 1440, 1);
    EXPECT_NEAR(preview.logoSize().height(), 720, 1);
}

TEST_F(Decoration, FreshInstancePrintsBareProgramNumberAndItemPreviewNoDecoration) {
    RecordingPreview fresh(PreviewKind::Print, test::fixedMeasurer());
    printPages(fresh, 1);
    // With no program number set, the label is still printed with nothing after the colon.
    EXPECT_TRUE(pageTextsOf(fresh, 1).contains(QStringLiteral("程式編號:")));

    RecordingPreview item(PreviewKind::VSPBlank, test::fixedMeasurer());
    item.fvProgID = QStringLiteral("ZPX0417(E)");
    printPages(item, 3);
    for (int i = 1; i <= 3; ++i)
        EXPECT_EQ(pageTextsOf(item, i), QStringList{QStringLiteral("第 %1 頁內容").arg(i)});
}

TEST_F(Decoration, PdfCarriesThePageNumbersAsText) {
    RecordingPreview preview(PreviewKind::Print);
    preview.ResetPage(3);
    preview.fvHeader = QStringLiteral("銷售排行表");
    preview.fvProgID = QStringLiteral("ZPX0417(A)");
    printPages(preview, 5);
    const QString pdf = install.root() + QStringLiteral("/report.pdf");
    QString error;
    ASSERT_TRUE(writePdf(preview.vsp, pdf, &error)) << error.toStdString();

    // Uses the external pdftotext tool; "-" sends the extracted text to standard output.
    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    ASSERT_TRUE(pdftotext.waitForFinished(test::kPatienceMs));
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
    // pdftotext ends each page with a form feed; SkipEmptyParts drops the empty piece after the
    // last one.
    const QStringList pages = text.split(QChar(u'\f'), Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 5) << text.toStdString();
    for (int i = 1; i <= 5; ++i) {
        EXPECT_TRUE(pages[i - 1].contains(QStringLiteral("頁次:%1/5").arg(i)))
            << pages[i - 1].toStdString();
        EXPECT_TRUE(pages[i - 1].contains(QStringLiteral("第 %1 頁內容").arg(i)));
    }
}

} // namespace
} // namespace zpx
