/*
 * Checks that a PackedPage unpacks to a page identical to the one it was built from, and that
 * PageSurface keeps a long document's pages while overlays are still drawn on earlier ones.
 * describe flattens a Page into text with full-precision numbers, so two descriptions match only
 * when every position, text, font, colour and picture does. The second test fills a document with
 * a wide 120-row table, then draws one overlay per page, and expects each page to end with its
 * overlay text and each cell to appear exactly once.
 */
#include "fixed_measurer.h"
#include "output/page/packed_page.h"
#include "output/page/page_surface.h"

#include <gtest/gtest.h>

namespace zpx {
namespace {

// Everything a page holds, as one text: positions to the last bit, texts, fonts,
// colours and pictures, so two pages compare equal only when they paint alike.
QString describe(const Page& page) {
    QString out = QStringLiteral("paper %1x%2\n").arg(page.paper.width()).arg(page.paper.height());
    const auto rect = [](const QRectF& r) {
        // Precision 17 with 'g' prints enough digits for any double to round-trip, so values such
        // as 1.0/3 that differ in the last bit give different text.
        return QStringLiteral("%1,%2,%3,%4")
            .arg(r.x(), 0, 'g', 17)
            .arg(r.y(), 0, 'g', 17)
            .arg(r.width(), 0, 'g', 17)
            .arg(r.height(), 0, 'g', 17);
    };
    for (const DisplayItem& item : page.items) {
        // Lines are joined by '|', so an empty line still shows: {"合計", "", "a\tb"} becomes
        // "合計||a\tb".
        if (const auto* text = std::get_if<TextItem>(&item))
            out += QStringLiteral("text %1 [%2] %3 %4 %5 align %6 line %7\n")
                       .arg(rect(text->rect), text->lines.join(u'|'), text->font.name)
                       .arg(text->font.size)
                       .arg(text->font.bold)
                       .arg(static_cast<int>(text->align))
                       .arg(text->lineHeight, 0, 'g', 17);
        else if (const auto* fill = std::get_if<FillItem>(&item))
            out += QStringLiteral("fill %1 %2 %3\n")
                       .arg(rect(fill->rect), fill->color.name(QColor::HexArgb))
                       .arg(fill->color == QColor(fill->color.rgba()));
        else {
            // std::get throws std::bad_variant_access if the item is not a PictureItem either,
            // which fails the test.
            const auto& picture = std::get<PictureItem>(item);
            // Pictures compare by QImage::cacheKey, so the unpacked picture must carry the same
            // image data, not merely equal pixels.
            out += QStringLiteral("picture %1 %2\n")
                       .arg(rect(picture.rect))
                       .arg(picture.picture.cacheKey());
        }
    }
    for (const QLineF& line : page.tableLines)
        out += QStringLiteral("line %1,%2,%3,%4\n")
                   .arg(line.x1(), 0, 'g', 17)
                   .arg(line.y1(), 0, 'g', 17)
                   .arg(line.x2(), 0, 'g', 17)
                   .arg(line.y2(), 0, 'g', 17);
    return out;
}

TEST(PackedPage, UnpacksEveryItemAsItWas) {
    QImage logo(8, 4, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    // A page with no items and no table lines covers the empty case.
    const Page empty{QSizeF(11906, 16838), {}, {}};
    // The table line uses thirds and sevenths, which no short decimal holds exactly.
    Page page{QSizeF(16838, 11906), {}, {{0.1, 1.0 / 3, 12345.678, 2.0 / 7}}};
    // One text item with a CJK line, an empty line, a tab, a fractional font size and a long
    // fractional line height.
    page.items.emplace_back(TextItem{QRectF(1440.25, 1.0 / 3, 2500, 240),
                                     {QStringLiteral("合計"), QString(), QStringLiteral("a\tb")},
                                     {QStringLiteral("細明體"), 10.5, true},
                                     HAlign::Right,
                                     233.3333333333333});
    page.items.emplace_back(FillItem{QRectF(0, 0, 100, 50), PageSurface::shadeColor(65535)});
    // A text item with no lines at all.
    page.items.emplace_back(
        TextItem{QRectF(0, 0, 1, 1), {}, {QStringLiteral("Arial"), 8, false}, HAlign::Centre, 0});
    page.items.emplace_back(PictureItem{QRectF(10, 20, 30, 40), logo});
    // Alpha 90 checks that partial transparency survives packing.
    page.items.emplace_back(FillItem{QRectF(5, 5, 5, 5), QColor(0, 0, 0, 90)});
    for (const Page& original : {empty, page}) {
        const PackedPage packed(original);
        // paper() is read without unpacking.
        EXPECT_EQ(packed.paper(), original.paper);
        EXPECT_EQ(describe(packed.unpack()), describe(original));
    }
}

// A long document is held packed behind its flow; what the reports draw afterwards
// on an earlier page (page numbers through an overlay) stays on it, and a wide table's
// continuation pages keep their rows.
TEST(PackedPage, SurfaceKeepsPagesBehindTheFlowAndOverlaysOnThem) {
    PageSurface packedSurface(test::fixedMeasurer());
    packedSurface.StartDoc();
    // One 800-twip left column plus 14 right-aligned 1500-twip columns, 21,800 twips in all, so
    // each row continues on following pages.
    const QString wide = QStringLiteral("<800") + QStringLiteral("|>1500").repeated(14) + u';';
    for (int row = 0; row < 120; ++row) {
        QString line = QStringLiteral("R%1").arg(row);
        for (int c = 0; c < 14; ++c)
            line += QStringLiteral("|r%1c%2").arg(row).arg(c);
        packedSurface.AddTable(wide, QString(), line);
        // A paragraph after rows 39, 79 and 119 flows between the tables.
        if (row % 40 == 39)
            packedSurface.Paragraph(QStringLiteral("段落 %1").arg(row));
    }
    packedSurface.EndDoc();
    ASSERT_GT(packedSurface.PageCount(), 4);
    for (int p = 1; p <= packedSurface.PageCount(); ++p) {
        // Drawing the overlay after EndDoc makes its text the last item on the page, which is
        // checked below.
        packedSurface.StartOverlay(p);
        packedSurface.CurrentY = 100;
        packedSurface.Text(QStringLiteral("第 %1 頁").arg(p));
        packedSurface.EndOverlay();
    }
    QStringList texts;
    for (int p = 1; p <= packedSurface.PageCount(); ++p) {
        EXPECT_EQ(packedSurface.paperOf(p), packedSurface.page(p).paper);
        const QStringList onPage = pageTexts(packedSurface.page(p));
        ASSERT_FALSE(onPage.isEmpty());
        EXPECT_EQ(onPage.back(), QStringLiteral("第 %1 頁").arg(p));
        // The loop variable is a copy, so remove() works on the copy only.
        for (QString text : onPage)
            texts << text.remove(u'\n'); // a narrow cell breaks its text into lines
    }
    // Every cell of every row is on some page, once.
    for (int row = 0; row < 120; ++row)
        for (int c = 0; c < 14; ++c)
            EXPECT_EQ(texts.count(QStringLiteral("r%1c%2").arg(row).arg(c)), 1) << row << ' ' << c;
}

} // namespace
} // namespace zpx
