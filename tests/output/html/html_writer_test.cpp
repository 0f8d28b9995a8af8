#include "base/globals.h"
#include "base/text_encoding.h"
#include "fixed_measurer.h"
#include "output/html_page.h"
#include "output/recording_preview.h"
#include "output/ui/preview_window.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <memory>

namespace zpx {
namespace {

using namespace Qt::Literals::StringLiterals;

using test::readFile;

constexpr int kYellow = 65535;
const QString kHostile = QStringLiteral("<img src=x onerror=alert(1)>");

// The page read back as a tree: the writer's pages are well-formed XML, so a reader
// that is not a browser sees exactly the elements and texts a browser would.
struct Node {
    QString name; // "" for a text
    QXmlStreamAttributes attributes;
    QString text;
    std::vector<std::unique_ptr<Node>> children;
    Node* parent = nullptr;

    QString attribute(const char* key) const {
        return attributes.value(QString::fromLatin1(key)).toString();
    }
    QString allText() const {
        QString t = text;
        for (const auto& c : children)
            t += c->allText();
        return t;
    }
    void collect(const QString& element, std::vector<const Node*>& found) const {
        for (const auto& c : children) {
            if (c->name == element)
                found.push_back(c.get());
            c->collect(element, found);
        }
    }
    std::vector<const Node*> all(const char* element) const {
        std::vector<const Node*> found;
        collect(QString::fromLatin1(element), found);
        return found;
    }
};

std::unique_ptr<Node> parsePage(const QString& html) {
    auto root = std::make_unique<Node>();
    Node* at = root.get();
    QXmlStreamReader xml(html);
    while (!xml.atEnd()) {
        switch (xml.readNext()) {
        case QXmlStreamReader::StartElement: {
            auto node = std::make_unique<Node>();
            node->name = xml.name().toString();
            node->attributes = xml.attributes();
            node->parent = at;
            at->children.push_back(std::move(node));
            at = at->children.back().get();
            break;
        }
        case QXmlStreamReader::EndElement:
            at = at->parent;
            break;
        case QXmlStreamReader::Characters: {
            auto node = std::make_unique<Node>();
            node->text = xml.text().toString();
            node->parent = at;
            at->children.push_back(std::move(node));
            break;
        }
        default:
            break;
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString() << " at line "
                                 << xml.lineNumber();
    return root;
}

QStringList texts(const std::vector<const Node*>& nodes) {
    QStringList out;
    for (const Node* n : nodes)
        out << n->allText();
    return out;
}

// A row of text cells split at "|".
TableRow cells(const QString& line, RowKind kind = RowKind::Body) {
    return textRow(line.split(u'|'), kind);
}

// A preview filled as the report document fills it: captions, a yellow title row,
// one row at a time with the titles for its pages, a totals row.
class HtmlPage : public ::testing::Test {
protected:
    RecordingPreview preview{PreviewKind::Print, test::fixedMeasurer()};
    PageSurface& vsp = preview.vsp;
    const QString format = QStringLiteral(">600|<2500|>800|>1100;");
    const QString titles = QStringLiteral("排行|品項|數量|金額;");

    void begin() {
        preview.ResetPage(4);
        preview.fvHeader = QStringLiteral("銷售排行表");
        preview.fvProgID = QStringLiteral("ZPX0417(A)");
        vsp.StartDoc();
        vsp.TableSep = QStringLiteral("|;");
    }
    void caption(const QString& text) {
        vsp.FontSize = 12;
        preview.paragraph(text);
        vsp.FontSize = 10;
    }
    void rankingTable(const std::vector<TableRow>& rows) {
        preview.tableRow(
            format, QString(), cells(titles.chopped(1), RowKind::Title),
            {.titlesShade = std::nullopt, .rowShade = kYellow, .titlesOnEveryPage = true});
        for (const TableRow& row : rows)
            preview.tableRow(
                format, titles, row,
                {.titlesShade = kYellow, .rowShade = std::nullopt, .titlesOnEveryPage = true});
    }
    std::unique_ptr<Node> page() {
        vsp.EndDoc();
        return parsePage(htmlText(preview.htmlDocument, htmlPageFrame(preview)));
    }
};

TEST_F(HtmlPage, RowsOfATableBecomeOneTableWithItsTitlesAlignmentAndTotals) {
    begin();
    caption(QStringLiteral("店別:S01,S02"));
    rankingTable({cells(QStringLiteral("1|牛肉麵|15|2,250")), textRow({"2", "A|B#1;", "3", "90"}),
                  cells(QStringLiteral("3|兩行\r\n品名|1|10|多出的格")),
                  // an item may be called 小計; a totals row is marked as one, whatever
                  // its cells read
                  cells(QStringLiteral("4|小計|1|10")),
                  cells(QStringLiteral("|總額|20|2,360"), RowKind::Total)});
    const auto root = page();

    const auto tables = root->all("table");
    ASSERT_EQ(tables.size(), 1u);
    const auto headerCells = tables[0]->all("th");
    EXPECT_EQ(texts(headerCells), (QStringList{"排行", "品項", "數量", "金額"}));
    EXPECT_EQ(headerCells[0]->attribute("style"), QStringLiteral("background:#ffff00"));
    const auto rows = tables[0]->all("tbody")[0]->all("tr");
    ASSERT_EQ(rows.size(), 5u);
    // figures right-aligned and never broken, names left as they are
    const auto first = rows[0]->all("td");
    EXPECT_EQ(texts(first), (QStringList{"1", "牛肉麵", "15", "2,250"}));
    EXPECT_EQ(first[0]->attribute("class"), QStringLiteral("r n"));
    EXPECT_EQ(first[1]->attribute("class"), QString());
    EXPECT_EQ(first[3]->attribute("class"), QStringLiteral("r n"));
    // separators inside a name come back whole; a cell's lines stay lines; a cell
    // beyond the columns is not printed
    EXPECT_EQ(rows[1]->all("td")[1]->allText(), QStringLiteral("A|B#1;"));
    EXPECT_EQ(rows[2]->all("td")[1]->all("br").size(), 1u);
    EXPECT_EQ(rows[2]->all("td").size(), 4u);
    EXPECT_EQ(rows[3]->attribute("class"), QString());
    EXPECT_EQ(rows[4]->attribute("class"), QStringLiteral("total"));
    EXPECT_EQ(rows[0]->attribute("class"), QString());
}

// Title rows before the first body row are the table's titles, a title over two
// columns spanning them; the body rows keep each column's alignment after a span.
TEST_F(HtmlPage, TitleRowsStackAndATitleSpansItsColumns) {
    begin();
    const QString summary = QStringLiteral("^3000|>1200|>1200|>1200|>1200;");
    TableRow sources{RowKind::Title,
                     {Cell::empty(), Cell::ofText(QStringLiteral("店賣")),
                      Cell::ofText(QStringLiteral("訂單"))}};
    sources.cells[1].span = 2;
    sources.cells[2].span = 2;
    preview.tableRow(summary, QString(), sources);
    preview.tableRow(summary, QString(),
                     cells(QStringLiteral("品名|數量|金額|數量|金額"), RowKind::Title));
    const QString titles = QStringLiteral("品名|數量|金額|數量|金額;");
    preview.tableRow(summary, titles, cells(QStringLiteral("牛肉麵|2|200||")));
    preview.tableRow(summary, titles, cells(QStringLiteral("小計|2|200||"), RowKind::Subtotal));
    const auto root = page();

    const auto tables = root->all("table");
    ASSERT_EQ(tables.size(), 1u);
    const auto header = tables[0]->all("thead")[0]->all("tr");
    ASSERT_EQ(header.size(), 2u);
    const auto spanned = header[0]->all("th");
    EXPECT_EQ(texts(spanned), (QStringList{"", "店賣", "訂單"}));
    EXPECT_EQ(spanned[1]->attribute("colspan"), QStringLiteral("2"));
    EXPECT_EQ(spanned[0]->attribute("colspan"), QString());
    EXPECT_EQ(header[1]->all("th").size(), 5u);
    const auto body = tables[0]->all("tbody")[0]->all("tr");
    ASSERT_EQ(body.size(), 2u);
    EXPECT_EQ(body[0]->all("td")[0]->attribute("class"), QStringLiteral("c"));
    EXPECT_EQ(body[0]->all("td")[1]->attribute("class"), QStringLiteral("r n"));
    EXPECT_EQ(body[1]->attribute("class"), QStringLiteral("total"));
}

TEST_F(HtmlPage, TablesSplitWhereTheReportPrintedSomethingBetweenOrChangedFormat) {
    begin();
    rankingTable({cells(QStringLiteral("1|甲|1|10"))});
    caption(QStringLiteral("類別：飲料"));
    rankingTable({cells(QStringLiteral("1|乙|2|20"))});
    preview.tableRow(QStringLiteral("^3000|^2400;"), QString(), cells(QStringLiteral("|店賣")));
    const auto root = page();
    const auto tables = root->all("table");
    ASSERT_EQ(tables.size(), 3u);
    EXPECT_EQ(tables[1]->all("tbody")[0]->all("tr").size(), 1u);
    EXPECT_TRUE(tables[2]->all("thead").empty());
}

// A chart after a table is inline SVG: the same bars as the printed page, one scale
// for all (the comparison bar lighter), every label written as text, and above it the
// legend: each bar colour with what it stands for.
TEST_F(HtmlPage, ChartsAreInlineSvgWithTheSameBars) {
    begin();
    rankingTable({cells(QStringLiteral("1|甲|40|10"))});
    BarChart chart;
    chart.rows = {{QStringLiteral("甲"), 40, QStringLiteral("40"), 20, QStringLiteral("20")},
                  {kHostile, 10, QStringLiteral("10"), std::nullopt, QString()}};
    chart.valueCaption = QStringLiteral("本期");
    chart.comparedCaption = kHostile;
    preview.chart(chart);
    const auto root = page();
    QStringList keys;
    for (const Node* chartDiv : root->all("div"))
        if (chartDiv->attribute("class") == u"chart")
            for (const Node* span : chartDiv->all("span"))
                keys << span->all("i")[0]->attribute("style") + u' ' + span->allText();
    EXPECT_EQ(keys, (QStringList{u"background:"_s + kBarColor.name() + u" 本期"_s,
                                 u"background:"_s + kComparedBarColor.name() + u' ' + kHostile}));
    const auto svgs = root->all("svg");
    ASSERT_EQ(svgs.size(), 1u);
    const auto rects = svgs[0]->all("rect");
    ASSERT_EQ(rects.size(), 3u);
    const double unit = rects[0]->attribute("width").toDouble() / 40;
    EXPECT_NEAR(rects[1]->attribute("width").toDouble(), 20 * unit, 0.1);
    EXPECT_NEAR(rects[2]->attribute("width").toDouble(), 10 * unit, 0.1);
    EXPECT_EQ(rects[0]->attribute("fill"), kBarColor.name());
    EXPECT_EQ(rects[1]->attribute("fill"), kComparedBarColor.name());
    EXPECT_TRUE(texts(svgs[0]->all("text")).contains(kHostile));
    EXPECT_TRUE(root->all("img").empty());
}

// Stores hold categories: nested sections, each with an anchor the contents link to;
// the printed caption that repeats a section's title is its heading, not a second line.
TEST_F(HtmlPage, SectionsGetHeadingsAnchorsAndAContentsList) {
    begin();
    const auto category = [&](const QString& name) {
        preview.section(name, 2);
        caption(name);
        rankingTable({cells(QStringLiteral("1|甲|1|10")),
                      cells(QStringLiteral("|合計|1|10"), RowKind::Total)});
    };
    for (const QString& store : {QStringLiteral("S01"), QStringLiteral("S02")}) {
        preview.section(QStringLiteral("店別:") + store, 1);
        caption(QStringLiteral("店別:") + store);
        caption(QStringLiteral("日期:2024/03/01 - 2024/03/02"));
        category(QStringLiteral("類別：麵食 編號：1"));
        category(QStringLiteral("類別：飲料 編號：2"));
    }
    const auto root = page();

    const auto links = root->all("nav")[0]->all("a");
    ASSERT_EQ(links.size(), 6u);
    EXPECT_EQ(texts(links), (QStringList{"店別:S01", "類別：麵食 編號：1", "類別：飲料 編號：2",
                                         "店別:S02", "類別：麵食 編號：1", "類別：飲料 編號：2"}));
    QStringList ids;
    for (const Node* section : root->all("section"))
        ids << section->attribute("id");
    for (const Node* link : links)
        EXPECT_TRUE(ids.contains(link->attribute("href").mid(1)))
            << link->attribute("href").toStdString();
    EXPECT_EQ(ids.size(), 6);
    EXPECT_EQ(ids.removeDuplicates(), 0);

    std::vector<const Node*> storeSections;
    for (const auto& child : root->all("main")[0]->children)
        if (child->name == u"section")
            storeSections.push_back(child.get());
    ASSERT_EQ(storeSections.size(), 2u);
    for (const Node* store : storeSections) {
        EXPECT_EQ(texts(store->all("h2")).size(), 1);
        EXPECT_EQ(store->all("section").size(), 2u);
        EXPECT_EQ(store->all("table").size(), 2u);
        // the caption is the heading; the date line stays a line
        EXPECT_FALSE(texts(store->all("p")).contains(store->all("h2")[0]->allText()));
        EXPECT_EQ(texts(store->all("p")), QStringList{"日期:2024/03/01 - 2024/03/02"});
        EXPECT_EQ(texts(store->all("h3")),
                  (QStringList{"類別：麵食 編號：1", "類別：飲料 編號：2"}));
    }
}

TEST_F(HtmlPage, OneSectionOrNoneNeedsNoContents) {
    begin();
    preview.section(QStringLiteral("送廚別：K1"));
    rankingTable({cells(QStringLiteral("1|甲|1|10"))});
    const auto root = page();
    EXPECT_TRUE(root->all("nav").empty());
    EXPECT_EQ(root->all("section").size(), 1u);
}

// Texts from the database reach the page as text wherever they stand: the title, the
// company name, a caption, a section heading and its entry in the contents list (two
// sections draw one), a cell.
TEST_F(HtmlPage, EveryDatabaseTextIsEscaped) {
    const QString hostile[] = {kHostile, QStringLiteral("</table><script>alert(1)</script>"),
                               QStringLiteral("A & B \"x\" 'y'"), QStringLiteral("&amp;lt;")};
    for (const QString& text : hostile) {
        gCustName = text;
        begin();
        preview.fvHeader = text;
        caption(text);
        preview.section(text + u'!');
        rankingTable({textRow({"1", text, "1", "10"})});
        preview.section(text + u'?');
        rankingTable({cells(QStringLiteral("1|甲|1|10"))});
        const auto root = page();
        ASSERT_FALSE(HasFailure()) << "the page is no well-formed XML";
        EXPECT_TRUE(root->all("img").empty());
        EXPECT_TRUE(root->all("script").empty());
        EXPECT_EQ(root->all("title")[0]->allText(), text);
        EXPECT_EQ(root->all("h1")[0]->allText(), text);
        EXPECT_EQ(root->all("p")[0]->allText(), text); // the company line
        EXPECT_EQ(texts(root->all("h2")), (QStringList{"目錄", text + u'!', text + u'?'}));
        ASSERT_EQ(root->all("nav").size(), 1u);
        EXPECT_EQ(texts(root->all("nav")[0]->all("a")), (QStringList{text + u'!', text + u'?'}));
        EXPECT_EQ(root->all("td")[1]->allText(), text);
    }
    gCustName.clear();
    EXPECT_EQ(htmlEscaped(QStringLiteral("<a href='x'>\"&\"</a>")),
              QStringLiteral("&lt;a href=&#39;x&#39;&gt;&quot;&amp;&quot;&lt;/a&gt;"));
}

// A text holding characters a page cannot carry (control characters, U+FFFE) still
// makes a well-formed page: they show as U+FFFD, tabs and line breaks stay.
TEST_F(HtmlPage, CharactersAPageCannotCarryShowAsReplacements) {
    const QString text = QStringLiteral("a\u0001b\u001Fc\uFFFE\td");
    const QString shown = QStringLiteral("a\uFFFDb\uFFFDc\uFFFD\td");
    begin();
    preview.fvHeader = text;
    caption(text);
    rankingTable({textRow({"1", text, "1", "10"})});
    const auto root = page();
    ASSERT_FALSE(HasFailure()) << "the page is no well-formed XML";
    EXPECT_EQ(root->all("h1")[0]->allText(), shown);
    EXPECT_EQ(root->all("td")[1]->allText(), shown);
}

// Nothing is fetched: no element names another file or site, and the page itself
// forbids loading or running anything.
TEST_F(HtmlPage, NothingOutsideThePageIsReferenced) {
    begin();
    preview.section(QStringLiteral("一"));
    rankingTable({cells(QStringLiteral("1|http://example.com/x.png|1|10"))});
    preview.section(QStringLiteral("二"));
    rankingTable({cells(QStringLiteral("1|甲|1|10"))});
    const QString html = [&] {
        vsp.EndDoc();
        return htmlText(preview.htmlDocument, htmlPageFrame(preview));
    }();
    const auto root = parsePage(html);
    for (const char* element : {"img", "script", "link", "iframe", "object", "embed"})
        EXPECT_TRUE(root->all(element).empty()) << element;
    for (const Node* a : root->all("a"))
        EXPECT_TRUE(a->attribute("href").startsWith(u'#')) << a->attribute("href").toStdString();
    const QString style = root->all("style")[0]->allText();
    EXPECT_FALSE(style.contains(QStringLiteral("url(")));
    EXPECT_FALSE(style.contains(QStringLiteral("@import")));
    // The whole policy: nothing may load or run, only the page's own styles apply.
    QStringList policies;
    for (const Node* meta : root->all("meta"))
        if (meta->attribute("http-equiv") == u"Content-Security-Policy")
            policies << meta->attribute("content");
    EXPECT_EQ(policies, QStringList{"default-src 'none'; style-src 'unsafe-inline'"});
}

// frmPrint pages carry the company, the print time and the program number; the page
// decoration drawn over every page is not part of the document. frmVSPBlank pages
// carry only what the report printed. A page reset starts the document again.
TEST(HtmlFrame, EachPreviewKindKeepsItsOwnDecoration) {
    gCustName = QStringLiteral("示範餐飲");
    RecordingPreview print(PreviewKind::Print, test::fixedMeasurer());
    print.ResetPage(2);
    print.fvHeader = QStringLiteral("分類排行表");
    print.fvProgID = QStringLiteral("ZPX0417(B)");
    print.vsp.StartDoc();
    print.paragraph(QStringLiteral("舊的一行"));
    print.ResetPage(2);
    print.vsp.StartDoc();
    print.paragraph(QStringLiteral("店別:S01"));
    print.vsp.EndDoc();
    const auto page = parsePage(htmlText(print.htmlDocument, htmlPageFrame(print)));
    EXPECT_EQ(texts(page->all("p")),
              (QStringList{"示範餐飲", printedLine(print.htmlDocument.started()), "店別:S01"}));
    EXPECT_EQ(texts(page->all("footer")), QStringList{"程式編號:ZPX0417(B)"});
    EXPECT_FALSE(page->allText().contains(QStringLiteral("頁次")));

    RecordingPreview blank(PreviewKind::VSPBlank, test::fixedMeasurer());
    blank.ResetPage(2);
    blank.vsp.StartDoc();
    blank.paragraph(QStringLiteral("期間: 2024/03/01-2024/03/02"));
    blank.vsp.EndDoc();
    const auto itemPage = parsePage(htmlText(blank.htmlDocument, htmlPageFrame(blank)));
    EXPECT_EQ(texts(itemPage->all("p")), QStringList{"期間: 2024/03/01-2024/03/02"});
    EXPECT_TRUE(itemPage->all("footer").empty());
    EXPECT_EQ(itemPage->all("h1")[0]->allText(), blank.defaultExportName());
    gCustName.clear();
}

// The windows' "存檔HTML", pressed by its object name: the dialog gets the filter and
// the title, a cancelled dialog writes nothing, and a write that fails half-way keeps
// the old file and reports the failure.
class HtmlSaveButton : public ::testing::Test {
protected:
    test::TempInstall install;
    test::RecordingUi ui;
    QString target = install.datDir() + QStringLiteral("/ranking.html");
};

TEST_F(HtmlSaveButton, WritesThePageOfEitherPreviewKind) {
    for (const PreviewKind kind : {PreviewKind::Print, PreviewKind::VSPBlank}) {
        PreviewWindow window(kind);
        window.ResetPage(2);
        window.fvHeader = QStringLiteral("銷售排行表");
        window.vsp.StartDoc();
        window.vsp.TableSep = QStringLiteral("|;");
        window.tableRow(QStringLiteral("<2000|>900;"), QString(), textRow({kHostile, "12"}));
        window.vsp.EndDoc();
        QStringList offered;
        QString answer; // cancelled first
        window.setSaveDialog([&](QWidget*, const QString& filter, const QString& name) {
            offered << filter << name;
            return answer;
        });
        auto* button = window.findChild<QPushButton*>(QStringLiteral("cmdSaveHTML"));
        ASSERT_NE(button, nullptr);
        button->click();
        EXPECT_EQ(offered, (QStringList{PreviewWindow::htmlFilter(), "銷售排行表"}));
        EXPECT_FALSE(QFile::exists(target));

        answer = target;
        button->click();
        const QString written = QString::fromUtf8(readFile(target));
        EXPECT_TRUE(written.startsWith(QStringLiteral("<!DOCTYPE html>")));
        EXPECT_TRUE(written.contains(QStringLiteral("&lt;img src=x onerror=alert(1)&gt;")));
        EXPECT_FALSE(written.contains(kHostile));
        EXPECT_TRUE(ui.boxes.empty());
        QFile::remove(target);
    }
}

TEST_F(HtmlSaveButton, AWriteFailingHalfWayKeepsTheOldFile) {
    test::writeFile(target, "old page\n");
    PreviewWindow window(PreviewKind::Print);
    window.ResetPage(2);
    window.vsp.StartDoc();
    window.vsp.TableSep = QStringLiteral("|;");
    for (int i = 0; i < 2000; ++i)
        window.tableRow(
            QStringLiteral("<2000|>900;"), QString(),
            textRow({QStringLiteral("很長的品名很長的品名很長的品名"), QString::number(i)}));
    window.vsp.EndDoc();
    window.setSaveDialog([&](QWidget*, const QString&, const QString&) { return target; });
    const test::ScopedFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.active());
    window.cmdSaveHTML_Click();
    EXPECT_EQ(readFile(target), QByteArray("old page\n"));
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes.front().text.contains(target));
    EXPECT_TRUE(
        fromCp950(install.readErrLog()).contains(QStringLiteral("frmPrint_cmdSaveHTML_Click")));
    EXPECT_EQ(QDir(install.datDir()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("ranking.html")});
}

} // namespace
} // namespace zpx
