// The HTML page writer: texts from the database (item, store, category and company
// names, captions) put into a page through the same calls the reports make. Input:
// texts cut at NUL bytes: the title, the company name, then in turn a section title,
// a caption, a table cell and a chart label.
//
// Promises checked: the page is well-formed XML; it has no element or attribute that
// is not one the writer makes, whatever the texts hold; every line of every text is
// there as text; no text makes the writer fail.
#include "base/globals.h"
#include "fixed_measurer.h"
#include "fuzz_support.h"
#include "output/html_page.h"
#include "output/page/table_format.h"
#include "output/recording_preview.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

namespace {

using namespace zpx;

// What the writer's own markup is made of.
const QSet<QString> kElements{
    "html",  "head",  "meta", "title", "style", "body", "header", "footer",  "h1",  "h2",
    "h3",    "p",     "nav",  "ol",    "li",    "a",    "main",   "section", "div", "table",
    "thead", "tbody", "tr",   "th",    "td",    "br",   "svg",    "rect",    "text"};
const QSet<QString> kAttributes{"lang",  "charset", "name",  "content", "http-equiv",  "class",
                                "id",    "href",    "style", "role",    "xmlns",       "viewBox",
                                "width", "height",  "x",     "y",       "text-anchor", "fill"};

// A text as it must be found on the page: characters a page cannot carry (shown as
// U+FFFD) and blanks (which a cell or a line may lose at its ends) count as one blank.
QString comparable(const QString& text) {
    QString out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool carried = u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u < 0xFFFD);
        out += carried && !c.isSpace() ? c : QChar(u' ');
    }
    return out.simplified();
}

QString pageOf(const QStringList& texts) {
    RecordingPreview preview(PreviewKind::Print, test::fixedMeasurer());
    PageSurface& vsp = preview.vsp;
    preview.ResetPage(4);
    preview.fvHeader = texts.value(0);
    gCustName = texts.value(1);
    vsp.StartDoc();
    vsp.TableSep = QStringLiteral("|;");
    const QString format = QStringLiteral(">600|<2500|>800|>1100;");
    const QString titles = QStringLiteral("排行|品項|數量|金額;");
    BarChart chart;
    for (qsizetype i = 2; i < texts.size(); ++i) {
        const QString& text = texts[i];
        switch (i % 4) {
        case 2:
            preview.section(text, i % 8 == 2 ? 1 : 2);
            break;
        case 3:
            preview.paragraph(text);
            break;
        case 0:
            preview.tableRow(
                format, titles,
                textRow({QString::number(i), text, QStringLiteral("1"), QStringLiteral("10")},
                        i % 8 == 0 ? RowKind::Total : RowKind::Body),
                {.titlesShade = std::nullopt, .rowShade = std::nullopt, .titlesOnEveryPage = true});
            break;
        default:
            chart.rows.push_back({text, static_cast<double>(i % 7) - 3, text, std::nullopt, {}});
            break;
        }
    }
    if (!chart.rows.empty())
        preview.chart(chart);
    vsp.EndDoc();
    const QString html = htmlText(preview.htmlDocument, htmlPageFrame(preview));
    gCustName.clear();
    return html;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QStringList texts = fuzz::textsOf(data, size);
    const QString html = pageOf(texts);

    QXmlStreamReader xml(html);
    QString characters;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            fuzz::check(kElements.contains(xml.name().toString()),
                        "the page has only the writer's elements", xml.name().toString());
            for (const QXmlStreamAttribute& attribute : xml.attributes())
                fuzz::check(kAttributes.contains(attribute.name().toString()),
                            "the page has only the writer's attributes",
                            attribute.name().toString());
        } else if (token == QXmlStreamReader::Characters) {
            characters += xml.text();
            characters += u' ';
        }
    }
    fuzz::check(!xml.hasError(), "the page is well-formed XML",
                xml.errorString() + QStringLiteral(" at line %1\n").arg(xml.lineNumber()) +
                    texts.join(u'|'));
    const QString page = comparable(characters);
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString& text : texts)
        for (const QString& line : text.split(lineBreak))
            fuzz::check(page.contains(comparable(line)), "every line of every text is on the page",
                        comparable(line));
    return 0;
}
