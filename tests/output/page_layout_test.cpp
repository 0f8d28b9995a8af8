#include "fixed_measurer.h"
#include "output/cell_fit.h"
#include "output/page_surface.h"

#include <gtest/gtest.h>
#include <map>

namespace zpx {
namespace {

const QString kFormat = QStringLiteral(">600#<2500#>1000;");
const QString kTitles = QStringLiteral("排名#品名#數量;");
constexpr int kYellow = 65535;

struct PlacedText {
    int page;
    QRectF rect;
    QString text;
};

std::vector<PlacedText> allTexts(const PageSurface& vsp) {
    std::vector<PlacedText> out;
    for (int p = 1; p <= vsp.PageCount(); ++p) {
        for (const DisplayItem& item : vsp.page(p).items) {
            if (const auto* t = std::get_if<TextItem>(&item))
                out.push_back({p, t->rect, t->lines.join('\n')});
        }
    }
    return out;
}

QRectF itemBounds(const DisplayItem& item) {
    return std::visit(
        [](const auto& i) -> QRectF {
            using T = std::decay_t<decltype(i)>;
            if constexpr (std::is_same_v<T, LineItem>)
                return QRectF(i.line.p1(), i.line.p2()).normalized();
            else
                return i.rect;
        },
        item);
}

// A surface laid out the way the ranking reports drive it: margins of the preview, a
// heading paragraph, the column titles once as a one-row body, then every data row
// as a table of its own with the titles as a header repeated on every page.
class RankingLayout : public ::testing::Test {
protected:
    RankingLayout()
        : vsp(test::fixedMeasurer()) {
        vsp.MarginTop = 1200;
        vsp.MarginBottom = 1000;
        vsp.TableSep = QStringLiteral("#;");
        vsp.FontSize = 10;
    }

    void printRanking(int rows) {
        vsp.StartDoc();
        vsp.TextAlign = 6;
        vsp.Paragraph(QStringLiteral("日期: 2024/01/01 ~ 2024/01/31"));
        vsp.TextAlign = 7;
        vsp.AddTable(kFormat, QString(), kTitles, std::nullopt, kYellow);
        for (int i = 1; i <= rows; ++i)
            vsp.AddTable(kFormat, kTitles, QStringLiteral("%1#品項%1#%2;").arg(i).arg(1000 - i),
                         kYellow, std::nullopt, true);
        vsp.EndDoc();
    }

    PageSurface vsp;
};

TEST_F(RankingLayout, TitleRowOpensEveryPageAndNeverSitsBetweenRows) {
    printRanking(300);
    ASSERT_GT(vsp.PageCount(), 3);

    std::map<int, std::vector<PlacedText>> titlesByPage;
    std::map<QString, int> rowsSeen;
    for (const PlacedText& t : allTexts(vsp)) {
        if (t.text == QStringLiteral("品名"))
            titlesByPage[t.page].push_back(t);
        else if (t.text.startsWith(QStringLiteral("品項")))
            ++rowsSeen[t.text];
    }
    EXPECT_EQ(rowsSeen.size(), 300u);
    for (const auto& [row, count] : rowsSeen)
        EXPECT_EQ(count, 1) << row.toStdString();

    for (int p = 1; p <= vsp.PageCount(); ++p) {
        ASSERT_EQ(titlesByPage[p].size(), 1u) << "page " << p;
        const double titleTop = titlesByPage[p].front().rect.top();
        if (p > 1) {
            EXPECT_NEAR(titleTop, vsp.MarginTop, 60) << "page " << p;
        }
        for (const PlacedText& t : allTexts(vsp)) {
            if (t.page == p && t.text.startsWith(QStringLiteral("品項"))) {
                EXPECT_GT(t.rect.top(), titleTop) << "page " << p;
            }
        }
        // the yellow shade of the title row is the first fill of the page
        const auto& items = vsp.page(p).items;
        const auto fill = std::find_if(items.begin(), items.end(), [](const DisplayItem& i) {
            return std::holds_alternative<FillItem>(i);
        });
        ASSERT_NE(fill, items.end()) << "page " << p;
        EXPECT_EQ(std::get<FillItem>(*fill).color, QColor(Qt::yellow));
    }
}

TEST_F(RankingLayout, ContentStaysBetweenTopAndBottomMargins) {
    vsp.MarginTop = 2000;
    vsp.MarginBottom = 3000;
    printRanking(200);
    for (int p = 1; p <= vsp.PageCount(); ++p) {
        for (const DisplayItem& item : vsp.page(p).items) {
            const QRectF r = itemBounds(item);
            EXPECT_GE(r.top(), vsp.MarginTop - 0.5) << "page " << p;
            EXPECT_LE(r.bottom(), vsp.PageHeight() - vsp.MarginBottom + 0.5) << "page " << p;
        }
    }
    // Rows use the band fully: a page holds as many 300-twip rows as fit.
    const double band = vsp.PageHeight() - vsp.MarginTop - vsp.MarginBottom;
    int page2Rows = 0;
    for (const PlacedText& t : allTexts(vsp))
        page2Rows += t.page == 2 && t.text.startsWith(QStringLiteral("品項"));
    EXPECT_EQ(page2Rows, static_cast<int>(band / 300) - 1); // one row's room is the title's
}

TEST_F(RankingLayout, TwoColumnsFillTheFirstColumnThenTheSecondThenANewPage) {
    vsp.Columns = 2;
    vsp.StartDoc();
    vsp.TextAlign = 0;
    for (int i = 1; i <= 150; ++i)
        vsp.AddTable(QStringLiteral("<1000#<2000;"), QStringLiteral("序號#品名;"),
                     QStringLiteral("%1#品項%1;").arg(i), kYellow, std::nullopt, true);
    vsp.EndDoc();

    const double secondColumn = vsp.columnLeft(1);
    std::vector<std::pair<int, int>> placeOfRow; // (page, column) of rows 1..150 in order
    int titles = 0;
    for (const PlacedText& t : allTexts(vsp)) {
        const int column = t.rect.left() >= secondColumn ? 1 : 0;
        if (t.text.startsWith(QStringLiteral("品項")))
            placeOfRow.emplace_back(t.page, column);
        else if (t.text == QStringLiteral("品名")) {
            ++titles;
            EXPECT_NEAR(t.rect.top(), vsp.MarginTop, 60);
        }
    }
    ASSERT_EQ(placeOfRow.size(), 150u);
    EXPECT_TRUE(std::is_sorted(placeOfRow.begin(), placeOfRow.end()));
    EXPECT_EQ(placeOfRow.front(), std::make_pair(1, 0));
    EXPECT_NE(std::find(placeOfRow.begin(), placeOfRow.end(), std::make_pair(1, 1)),
              placeOfRow.end());
    EXPECT_EQ(placeOfRow.back().first, 2);
    // one title at the top of every column used: 1/0, 1/1, 2/0 (and 2/1 if reached)
    const int columnsUsed = static_cast<int>(
        std::set<std::pair<int, int>>(placeOfRow.begin(), placeOfRow.end()).size());
    EXPECT_EQ(titles, columnsUsed);
}

TEST_F(RankingLayout, CellWithLineBreaksGrowsItsRow) {
    vsp.StartDoc();
    const double top = vsp.CurrentY;
    vsp.AddTable(QStringLiteral("<2000#<2000;"), QString(), QStringLiteral("甲\r\n乙\r\n丙#單行;"));
    EXPECT_DOUBLE_EQ(vsp.CurrentY - top, 3 * 240 + 60);
    const auto texts = allTexts(vsp);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, QStringLiteral("甲\n乙\n丙"));
    // a paragraph longer than the column wraps inside it
    const double before = vsp.CurrentY;
    vsp.Paragraph(QString(60, QChar(u'字')));
    EXPECT_DOUBLE_EQ(vsp.CurrentY - before, 240 * std::ceil(60 * 200 / vsp.columnWidth()));
}

TEST_F(RankingLayout, NewPageAndStartDoc) {
    vsp.StartDoc();
    vsp.Paragraph(QStringLiteral("第一店"));
    vsp.NewPage();
    EXPECT_EQ(vsp.PageCount(), 2);
    EXPECT_DOUBLE_EQ(vsp.CurrentY, vsp.MarginTop);
    vsp.Paragraph(QStringLiteral("第二店"));
    EXPECT_EQ(pageTexts(vsp.page(2)), QStringList{QStringLiteral("第二店")});
    vsp.EndDoc();

    vsp.Orientation = 1;
    vsp.StartDoc(); // the previous document's pages are gone
    EXPECT_EQ(vsp.PageCount(), 1);
    EXPECT_TRUE(vsp.page(1).items.empty());
    EXPECT_GT(vsp.PageWidth(), vsp.PageHeight());
}

// FixedMeasurer: at 10 pt a character is 200 twips; the padded 1,100-twip column holds 980.
TEST(CellFit, NumbersStayOnOneLineUsingThePaddingThenASmallerFont) {
    const test::FixedMeasurer m;
    const FontSpec font{QStringLiteral("細明體"), 10, false};
    struct Case {
        const char* text;
        HAlign align;
        double insetLeft, insetRight, size;
    };
    const Case cases[] = {
        {"9175", HAlign::Right, 60, 60, 10},  // 800: fits the padded cell
        {"9,175", HAlign::Right, 15, 60, 10}, // 1,000: the padding away from the edge
        {"9,175", HAlign::Left, 60, 15, 10},
        {"100.39%", HAlign::Centre, 15, 15, 10 * 1070.0 / 1400},
        {"37,459,175", HAlign::Right, 15, 15, 10 * 1070.0 / 2000},
        {"-1,234.5", HAlign::Right, 15, 15, 10 * 1070.0 / 1600},
    };
    for (const Case& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        const CellText cell = fitCellText(m, font, text, 1100, c.align);
        EXPECT_EQ(cell.lines, QStringList{text}) << c.text;
        EXPECT_EQ(cell.insetLeft, c.insetLeft) << c.text;
        EXPECT_EQ(cell.insetRight, c.insetRight) << c.text;
        EXPECT_NEAR(cell.font.size, c.size, 0.06) << c.text;
        EXPECT_LE(m.width(cell.font, text), 1100 - cell.insetLeft - cell.insetRight) << c.text;
    }
    // Words and codes still wrap inside the padding.
    for (const char* text : {"牛肉麵大碗", "A-12345", "1 2 3 4 5 6"}) {
        const CellText cell = fitCellText(m, font, QString::fromUtf8(text), 1100, HAlign::Right);
        EXPECT_GT(cell.lines.size(), 1) << text;
        EXPECT_EQ(cell.font.size, 10) << text;
    }
}

// A table row whose total is too wide keeps it on one line, in its own cell.
TEST_F(RankingLayout, TotalTooWideForItsColumnIsDrawnSmallerOnOneLine) {
    vsp.StartDoc();
    vsp.AddTable(QStringLiteral(">600#<2500#>1100;"), QString(),
                 QStringLiteral("#合計#37,459,175;"));
    vsp.EndDoc();
    const auto texts = allTexts(vsp);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, QStringLiteral("37,459,175"));
    EXPECT_EQ(texts[1].rect.left(), vsp.MarginLeft + 3100 + 15); // table at the left margin
    EXPECT_EQ(texts[1].rect.width(), 1070);
}

} // namespace
} // namespace zpx
