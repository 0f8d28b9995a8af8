#include "fixed_measurer.h"
#include "output/page/cell_fit.h"
#include "output/page/page_surface.h"

#include <gtest/gtest.h>
#include <map>
#include <numeric>
#include <set>

namespace zpx {
namespace {

using namespace Qt::Literals::StringLiterals;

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
    return std::visit([](const auto& i) { return i.rect; }, item);
}

// Where everything of a page is drawn: its items and its table lines.
std::vector<QRectF> drawnBounds(const Page& page) {
    std::vector<QRectF> bounds;
    for (const DisplayItem& item : page.items)
        bounds.push_back(itemBounds(item));
    for (const QLineF& line : page.tableLines)
        bounds.push_back(QRectF(line.p1(), line.p2()).normalized());
    return bounds;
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
        for (const QRectF& r : drawnBounds(vsp.page(p))) {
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

// Unicode's line and paragraph separators end a line as CR LF does, so the row grows
// for them (drawn as one line, the text overprinted the next row).
TEST_F(RankingLayout, LineAndParagraphSeparatorsGrowTheRowAsLineBreaksDo) {
    vsp.StartDoc();
    const double top = vsp.CurrentY;
    vsp.AddTable(QStringLiteral("<2000#<2000;"), QString(),
                 QStringLiteral("甲") + QChar(0x2028) + QStringLiteral("乙") + QChar(0x2029) +
                     QStringLiteral("丙#單行;"));
    EXPECT_DOUBLE_EQ(vsp.CurrentY - top, 3 * 240 + 60);
    const auto texts = allTexts(vsp);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].text, QStringLiteral("甲\n乙\n丙"));
}

// A name too long for a whole page is cut to what the page holds, ending with "…" (the
// exports keep it whole); a paragraph longer than a page goes on on the next one.
// Nothing runs over the bottom margin into the page footer.
TEST_F(RankingLayout, TextsLongerThanAPageStayInsideTheMargins) {
    const QString name(10000, QChar(u'字'));
    vsp.StartDoc();
    vsp.AddTable(kFormat, kTitles, QStringLiteral("1#") + name + QStringLiteral("#5;"), kYellow,
                 std::nullopt, true);
    vsp.Paragraph(name);
    vsp.AddTable(kFormat, kTitles, QStringLiteral("2#水餃#1;"), kYellow, std::nullopt, true);
    vsp.EndDoc();
    for (int p = 1; p <= vsp.PageCount(); ++p) {
        for (const QRectF& r : drawnBounds(vsp.page(p))) {
            EXPECT_GE(r.top(), vsp.MarginTop - 0.5) << "page " << p;
            EXPECT_LE(r.bottom(), vsp.PageHeight() - vsp.MarginBottom + 0.5) << "page " << p;
        }
    }
    QString paragraph;
    bool cut = false;
    bool nextRow = false;
    for (const PlacedText& t : allTexts(vsp)) {
        if (t.rect.width() > 2500) // the paragraph spans the column
            paragraph += QString(t.text).remove(u'\n');
        cut = cut || (t.text.startsWith(u'字') && t.text.endsWith(u'…'));
        nextRow = nextRow || t.text == QStringLiteral("水餃");
    }
    EXPECT_TRUE(cut);
    EXPECT_EQ(paragraph, name) << "the paragraph is printed whole";
    EXPECT_TRUE(nextRow);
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
// Break marks: a line breaks only at them, each piece whole when it fits a line; a
// piece wider than a line breaks as plain text does and the next may follow it.
TEST(WrapText, BreaksOnlyAtMarksWhereTheTextHasThem) {
    const struct {
        QStringList pieces; // joined by the mark
        int chars;          // line width in characters
        QStringList lines;
    } cases[] = {
        {{"AB,"_L1, "CD,"_L1, "EF"_L1}, 6, {"AB,CD,"_L1, "EF"_L1}},
        {{"AB,"_L1, "CD,"_L1, "EF"_L1}, 8, {"AB,CD,EF"_L1}},
        {{"A B,"_L1, "C D"_L1}, 5, {"A B,"_L1, "C D"_L1}}, // not at the blank inside
        {{"ABCDEFG,"_L1, "H"_L1}, 4, {"ABCD"_L1, "EFG,"_L1, "H"_L1}},
        {{"ABCDE,"_L1, "H"_L1}, 4, {"ABCD"_L1, "E,H"_L1}},
        {{"AB CD EF"_L1}, 4, {"AB"_L1, "CD"_L1, "EF"_L1}}, // no mark: at the blanks
    };
    const test::FixedMeasurer measurer;
    const FontSpec font{QStringLiteral("細明體"), 10, false};
    for (const auto& c : cases) {
        const QString text = c.pieces.join(kBreakHere);
        EXPECT_EQ(wrapText(measurer, font, text, c.chars * 200.0), c.lines)
            << c.pieces.join(u'|').toStdString();
    }
}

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

// --- tables wider than the page ------------------------------------------------------

// A table laid out as the item queries lay theirs out: landscape with 350-twip sides,
// the item column and a column per store and total, the titles once as a body row,
// then every row a table of its own with the titles repeated on every page.
struct StoreTable {
    QStringList titles;
    std::vector<QStringList> rows; // item rows, then the totals row
};

StoreTable storeTable(int stores, int items) {
    StoreTable table;
    table.titles << QStringLiteral("品項");
    for (int s = 1; s <= stores + 3; ++s)
        table.titles << QStringLiteral("S%1").arg(s, 3, 10, QLatin1Char('0'));
    for (int i = 1; i <= items + 1; ++i) {
        QStringList row{i <= items ? QStringLiteral("品%1").arg(i) : QStringLiteral("合計")};
        for (int s = 1; s <= stores + 3; ++s)
            row << QString::number(i * 1000 + s);
        table.rows.push_back(row);
    }
    return table;
}

void printStoreTable(PageSurface& vsp, const StoreTable& table) {
    vsp.Orientation = 1;
    vsp.MarginLeft = vsp.MarginRight = 350;
    vsp.StartDoc();
    vsp.TableSep = QStringLiteral("#;");
    vsp.TextAlign = 7;
    QString format = QStringLiteral("<2000");
    for (qsizetype c = 1; c < table.titles.size(); ++c)
        format += QStringLiteral("#>1000");
    const QString titles = table.titles.join(u'#') + u';';
    vsp.AddTable(format, QString(), titles, std::nullopt, std::nullopt, true);
    for (const QStringList& row : table.rows)
        vsp.AddTable(format, titles, row.join(u'#') + u';', std::nullopt, std::nullopt, true);
    vsp.TextAlign = 0;
    vsp.Paragraph(QStringLiteral("表尾"));
    vsp.EndDoc();
}

// The texts of each table row of a page, left to right, keyed by the row's top.
std::map<double, QStringList> rowsOfPage(const PageSurface& vsp, int page) {
    std::map<double, std::map<double, QString>> cells;
    for (const PlacedText& t : allTexts(vsp))
        if (t.page == page)
            cells[t.rect.top()][t.rect.left()] = t.text;
    std::map<double, QStringList> rows;
    for (const auto& [top, byLeft] : cells)
        for (const auto& [left, text] : byLeft)
            rows[top] << text;
    return rows;
}

TEST(WideTable, ScalesTheFontToTheFloorThenContinuesTheColumnsOnFollowingPages) {
    const struct {
        const char* name;
        int stores;
        int items;
        int pagesAcross; // pages one row's columns take
        int bands;       // pages down
    } cases[] = {
        {"5 stores fit as they are", 5, 3, 1, 1},
        {"12 stores: a smaller font on one page", 12, 3, 1, 1},
        // At 10 pt 14 figure columns fit beside the items (4 pages); at 7 pt 21 do.
        {"50 stores: three pages across", 50, 3, 3, 1},
        {"50 stores, two pages down", 50, 60, 3, 2},
    };
    for (const auto& c : cases) {
        PageSurface vsp(test::fixedMeasurer());
        const StoreTable table = storeTable(c.stores, c.items);
        printStoreTable(vsp, table);
        ASSERT_EQ(vsp.PageCount(), c.pagesAcross * c.bands) << c.name;

        // Every item inside the margins; the table's own font (not the figures the cells
        // fit on their own) between the readable floor and its size.
        const double right = vsp.PageWidth() - vsp.MarginRight;
        const double bottom = vsp.PageHeight() - vsp.MarginBottom;
        QRectF extent;
        QStringList outside;
        double smallest = 10;
        double largest = 0;
        for (int p = 1; p <= vsp.PageCount(); ++p) {
            for (const QRectF& r : drawnBounds(vsp.page(p))) {
                extent = extent.isNull() ? r : extent.united(r);
                if (r.left() < vsp.MarginLeft - 0.5 || r.right() > right + 0.5 ||
                    r.top() < vsp.MarginTop - 0.5 || r.bottom() > bottom + 0.5)
                    outside
                        << QStringLiteral("page %1 x %2-%3").arg(p).arg(r.left()).arg(r.right());
            }
            for (const DisplayItem& item : vsp.page(p).items) {
                const auto* t = std::get_if<TextItem>(&item);
                if (t && !isNumberText(t->lines.front()) && t->lines.front() != u"表尾") {
                    smallest = std::min(smallest, t->font.size);
                    largest = std::max(largest, t->font.size);
                }
            }
        }
        EXPECT_TRUE(outside.isEmpty())
            << c.name << ": " << outside.mid(0, 5).join(QStringLiteral("; ")).toStdString();
        if (c.stores == 5) {
            EXPECT_EQ(smallest, 10) << c.name << ": a table that fits keeps its font";
        } else {
            EXPECT_GE(smallest, kReadableTableFontSize) << c.name;
            EXPECT_LT(largest, 10) << c.name;
        }
        if (c.stores == 12) { // scaled just enough: the table fills the width
            EXPECT_NEAR(extent.left(), vsp.MarginLeft, 0.5) << c.name;
            EXPECT_NEAR(extent.right(), right, 0.5) << c.name;
        }

        // Every page of a band opens with the titles; every row keeps its place down the
        // pages across, starts with its item and, page after page, shows all its cells.
        for (int p = 1; p <= vsp.PageCount(); ++p) {
            const auto rows = rowsOfPage(vsp, p);
            ASSERT_FALSE(rows.empty()) << c.name << ", page " << p;
            EXPECT_EQ(rows.begin()->second.front(), QStringLiteral("品項"))
                << c.name << ", page " << p;
        }
        QStringList titles{QStringLiteral("品項")};
        for (int p = 1; p <= c.pagesAcross; ++p)
            titles << rowsOfPage(vsp, p).begin()->second.mid(1);
        EXPECT_EQ(titles, table.titles) << c.name;
        for (const QStringList& row : table.rows) {
            QStringList shown{row.front()};
            std::set<double> tops;
            std::vector<int> pages;
            for (int p = 1; p <= vsp.PageCount(); ++p) {
                for (const auto& [top, texts] : rowsOfPage(vsp, p)) {
                    if (texts.front() != row.front())
                        continue;
                    shown << texts.mid(1);
                    tops.insert(top);
                    pages.push_back(p);
                }
            }
            EXPECT_EQ(shown, row) << c.name;
            EXPECT_EQ(tops.size(), 1u) << c.name << ": " << row.front().toStdString();
            ASSERT_EQ(pages.size(), static_cast<size_t>(c.pagesAcross)) << c.name;
            EXPECT_EQ(pages.back() - pages.front() + 1, c.pagesAcross) << c.name;
            EXPECT_EQ((pages.front() - 1) % c.pagesAcross, 0) << c.name;
        }
        // What follows the table goes on in the flow: under it on the last band's
        // first page, not on a page of its continued columns.
        EXPECT_TRUE(
            pageTexts(vsp.page(1 + (c.bands - 1) * c.pagesAcross)).contains(QStringLiteral("表尾")))
            << c.name;
    }
}

// The split on its own: the label columns open every slice, every other column is
// shown once and in order, no slice is wider than the room, and the font keeps to
// the floor unless one column with its labels could not fit at it.
TEST(WideTable, SlicesRepeatTheLabelColumnsAndNeverOverflow) {
    const auto format = [](const char* labels, int figures, const char* figure) {
        QString f = QString::fromLatin1(labels);
        for (int i = 0; i < figures; ++i)
            f += (f.isEmpty() ? QString() : QStringLiteral("|")) + QString::fromLatin1(figure);
        return f;
    };
    const struct {
        const char* name;
        QString format;
        double fontSize;
        int labels; // columns repeated in every slice
        size_t slices;
        double smallestFont;
    } cases[] = {
        {"rank and item repeat", format("<600|<2500", 40, ">1000"), 10, 2, 4, 7},
        {"a font under the floor is split, not shrunk", format("<2000", 30, ">1000"), 6, 1, 4, 6},
        {"text columns only: the first repeats", format("", 20, "<2000"), 10, 1, 4, 7},
        // At the floor (7 of 10) the two labels take 4,900 of the 10,000 twips: they
        // repeat; at 5,040, more than half the room, only the first does.
        {"labels of half the room repeat", format("<1000|<6000", 30, ">1000"), 10, 2, 5, 7},
        {"labels of more than half the room: only the first repeats",
         format("<1000|<6200", 30, ">1000"), 10, 1, 3, 7},
        {"one column wider than the room shrinks below the floor", QStringLiteral("<30000"), 10, 0,
         1, 10.0 / 3},
    };
    constexpr double kRoom = 10000;
    for (const auto& c : cases) {
        const std::vector<TableColumn> columns =
            parseTableFormat(c.format, QLatin1Char('|'), QLatin1Char(';'));
        const TableFit fit = fitTable(columns, c.fontSize, kRoom);
        ASSERT_EQ(fit.slices.size(), c.slices) << c.name;
        EXPECT_GE(c.fontSize * fit.scale, c.smallestFont - 1e-6) << c.name;
        EXPECT_LE(fit.scale, 1.0) << c.name;
        std::vector<int> shown;
        for (const std::vector<int>& slice : fit.slices) {
            double width = 0;
            for (const int i : slice)
                width += columns[static_cast<size_t>(i)].width * fit.scale;
            EXPECT_LE(width, kRoom + 0.5) << c.name;
            ASSERT_GT(slice.size(), static_cast<size_t>(c.labels)) << c.name;
            for (int i = 0; i < c.labels; ++i)
                EXPECT_EQ(slice[static_cast<size_t>(i)], i) << c.name;
            shown.insert(shown.end(), slice.begin() + c.labels, slice.end());
        }
        std::vector<int> expected(columns.size() - static_cast<size_t>(c.labels));
        std::iota(expected.begin(), expected.end(), c.labels);
        EXPECT_EQ(shown, expected) << c.name;
    }
}

} // namespace
} // namespace zpx
