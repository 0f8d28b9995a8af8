#include "fixed_measurer.h"
#include "output/page/item_rows.h"
#include "output/page/page_surface.h"

#include <gtest/gtest.h>

namespace zpx {
namespace {

const QString kFormat = QStringLiteral(">600#<2500#>1000;");
const QString kTitles = QStringLiteral("排名#品名#數量;");
constexpr int kYellow = 65535;

PageSurface rankingSurface() {
    PageSurface vsp(test::fixedMeasurer());
    vsp.MarginTop = 1200;
    vsp.MarginBottom = 1000;
    vsp.TableSep = QStringLiteral("#;");
    return vsp;
}

// A ranking laid out as the reports lay it out over three pages: a caption, the titles
// once, each ranked row a table of its own with the titles repeated where it opens a
// page, and a totals row. Only the ranked rows are recorded.
TEST(ItemRows, EveryRankedRowIsFoundWhereItIsDrawnAndNothingElseIs) {
    PageSurface vsp = rankingSurface();
    ItemRows rows;
    vsp.StartDoc();
    vsp.Paragraph(QStringLiteral("店別:S01"));
    vsp.AddTable(kFormat, QString(), kTitles, std::nullopt, kYellow, true);
    const int count = 150;
    for (int rank = 1; rank <= count; ++rank) {
        const QString name = QStringLiteral("品%1").arg(rank);
        rows.record(
            vsp,
            [&] {
                vsp.AddTable(kFormat, kTitles, QStringLiteral("%1#%2#7;").arg(rank).arg(name),
                             kYellow, std::nullopt, true);
            },
            name);
    }
    vsp.AddTable(kFormat, kTitles, QStringLiteral("#合計#1050;"), kYellow, std::nullopt, true);
    vsp.EndDoc();
    ASSERT_GE(vsp.PageCount(), 3);

    int named = 0;
    for (int page = 1; page <= vsp.PageCount(); ++page) {
        for (const DisplayItem& item : vsp.page(page).items) {
            const auto* text = std::get_if<TextItem>(&item);
            if (!text)
                continue;
            const QString shown = text->lines.join(u'\n');
            const std::optional<ItemRow> found = rows.at(page, text->rect.center());
            if (shown.startsWith(u'品') && shown != u"品名") {
                ASSERT_TRUE(found) << shown.toStdString() << " on page " << page;
                EXPECT_EQ(found->itemName, shown);
                ++named;
            } else if (QStringList{QStringLiteral("店別:S01"), QStringLiteral("排名"),
                                   QStringLiteral("品名"), QStringLiteral("數量"),
                                   QStringLiteral("合計"), QStringLiteral("1050")}
                           .contains(shown)) {
                EXPECT_FALSE(found) << shown.toStdString() << " on page " << page << " opens "
                                    << found->itemName.toStdString();
            } else {
                EXPECT_TRUE(found) << shown.toStdString() << ": a ranked row's own cell";
            }
        }
        // The rows of a page stand one below the other.
        const std::vector<ItemRow> onPage = rows.onPage(page);
        for (std::size_t i = 1; i < onPage.size(); ++i)
            EXPECT_LE(onPage[i - 1].area.bottom(), onPage[i].area.top() + 0.5);
    }
    EXPECT_EQ(named, count);
}

// A row too wide for the page continues on the next one: its item is found on both.
TEST(ItemRows, AWideRowIsFoundOnEveryPageItIsDrawnOn) {
    PageSurface vsp = rankingSurface();
    ItemRows rows;
    QString format = QStringLiteral("<2500");
    QString cells = QStringLiteral("寬品");
    QString titles = QStringLiteral("品名");
    for (int i = 0; i < 20; ++i) {
        format += QStringLiteral("#>1800");
        cells += QStringLiteral("#%1").arg(i);
        titles += QStringLiteral("#店%1").arg(i);
    }
    vsp.StartDoc();
    vsp.AddTable(format + u';', QString(), titles + u';', std::nullopt, kYellow, true);
    rows.record(
        vsp, [&] { vsp.AddTable(format + u';', titles + u';', cells + u';', kYellow, {}, true); },
        QStringLiteral("寬品"));
    vsp.EndDoc();
    ASSERT_GE(vsp.PageCount(), 2);
    for (int page = 1; page <= vsp.PageCount(); ++page) {
        const std::vector<ItemRow> onPage = rows.onPage(page);
        ASSERT_EQ(onPage.size(), 1u) << "page " << page;
        EXPECT_EQ(onPage[0].itemName, QStringLiteral("寬品"));
        EXPECT_FALSE(rows.at(page, onPage[0].area.topLeft() - QPointF(0, 100)))
            << "the titles above it, page " << page;
    }
}

} // namespace
} // namespace zpx
