#include "html_writer.h"

#include "base/atomic_file.h"
#include "base/globals.h"
#include "output/page/text_measure.h"

#include <algorithm>
#include <cmath>

namespace zpx {

namespace {

// The page is also well-formed XML (void elements closed), so tools and tests can read
// it with an XML reader. Phones get the page at their own width: a wide table scrolls sideways
// inside its box and the page never does. In print every table's titles head each page and no row
// is split across two.
constexpr char16_t kStyle[] = uR"(
*{box-sizing:border-box}
html{-webkit-text-size-adjust:100%}
body{margin:0 auto;padding:12px;max-width:1200px;font-family:%1;font-size:15px;color:#000;background:#fff;line-height:1.4}
h1,h2,h3,p{overflow-wrap:anywhere;margin:.3em 0}
header{text-align:center;margin-bottom:.8em}
h1{font-size:1.5em}
h2{font-size:1.2em;margin-top:1.2em}
h3{font-size:1.05em;margin-top:1em}
.company{font-size:1.1em}
.printed{font-size:.8em;text-align:right}
.caption{font-size:1.1em}
.c{text-align:center}
.r{text-align:right}
.b{font-weight:bold}
nav ol{margin:.3em 0;padding-left:1.4em}
nav .l2{margin-left:1.2em}
.table{max-width:100%;overflow-x:auto;margin:.4em 0 1em}
.chart{max-width:800px;margin:.4em auto 1em}
.chart svg{display:block;width:100%;height:auto;font-size:14px}
.chart text{font-family:inherit}
.legend span{margin-right:1.2em;white-space:nowrap}
.legend i{display:inline-block;width:.8em;height:.8em;margin-right:.3em;vertical-align:-.05em;-webkit-print-color-adjust:exact;print-color-adjust:exact}
table{border-collapse:collapse;margin:0 auto}
th,td{border:1px solid #444;padding:.15em .4em;vertical-align:top}
th{font-weight:normal;text-align:center;white-space:nowrap}
td{white-space:nowrap}
.nw{white-space:nowrap}
tr.total td{font-weight:bold;border-top:2px solid #000}
footer{font-size:.8em;margin-top:1.5em;border-top:1px solid #888;padding-top:.3em}
@page{size:A4;margin:12mm}
@media print{
body{max-width:none;padding:0;font-size:10pt}
.table{overflow:visible}
thead{display:table-header-group}
tr{break-inside:avoid;page-break-inside:avoid}
h2,h3{break-after:avoid;page-break-after:avoid}
th{-webkit-print-color-adjust:exact;print-color-adjust:exact}
}
)";

// The families of the report's fonts on this system first, then the fonts of other
// systems that readers have; nothing is fetched.
QString fontFamilies(const QString& fontName) {
    const QString kai = QStringLiteral(R"("AR PL UKai TW","標楷體","DFKai-SB","BiauKai")");
    const QString ming =
        QStringLiteral(R"("AR PL UMing TW","新細明體","細明體","PMingLiU","MingLiU")");
    const QString rest = QStringLiteral(
        R"("Noto Sans CJK TC","Noto Serif CJK TC","PingFang TC","Microsoft JhengHei",serif)");
    const bool isKai = fontName == u"標楷體";
    return (isKai ? kai + u',' + ming : ming + u',' + kai) + u',' + rest;
}

QString alignClass(HAlign align) {
    switch (align) {
    case HAlign::Centre:
        return QStringLiteral("c");
    case HAlign::Right:
        return QStringLiteral("r");
    case HAlign::Left:
        break;
    }
    return {};
}

// A cell's lines (CR LF inside a cell) as separate lines.
QString cellText(const QString& cell) {
    QString text = htmlEscaped(cell);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("<br/>"));
    text.replace(u'\n', QStringLiteral("<br/>"));
    return text;
}

QString shadeStyle(const std::optional<QColor>& shade) {
    // The colour is the report's own number, never text: nothing to escape.
    return shade ? QStringLiteral(" style=\"background:%1\"").arg(shade->name()) : QString();
}

class Writer {
public:
    Writer(const HtmlDocument& document, const HtmlPageFrame& frame)
        : m_document(document)
        , m_frame(frame) {}

    QString page() {
        m_out.reserve(4096);
        head();
        m_out += QStringLiteral("<body>\n<header>\n");
        line(u"p", u"company", m_frame.company);
        line(u"h1", {}, m_frame.title);
        line(u"p", u"printed", m_frame.printed);
        m_out += QStringLiteral("</header>\n<main>\n");
        const bool withContents = m_document.sectionCount() > 1;
        for (const HtmlBlock& block : m_document.blocks()) {
            if (withContents && !m_contentsWritten && std::holds_alternative<HtmlSection>(block))
                contents();
            std::visit([this](const auto& b) { write(b); }, block);
        }
        closeSections(0);
        m_out += QStringLiteral("</main>\n");
        if (!m_frame.programId.isEmpty())
            line(u"footer", {}, m_frame.programId);
        m_out += QStringLiteral("</body>\n</html>\n");
        return std::move(m_out);
    }

private:
    void head() {
        m_out += QStringLiteral(
            "<!DOCTYPE html>\n<html lang=\"zh-Hant-TW\">\n<head>\n<meta charset=\"utf-8\"/>\n"
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\"/>\n"
            // The page may load nothing and run nothing, whatever a text holds.
            "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; "
            "style-src 'unsafe-inline'\"/>\n<title>");
        m_out += htmlEscaped(m_frame.title);
        m_out += QStringLiteral("</title>\n<style>");
        m_out += QString::fromUtf16(kStyle).arg(fontFamilies(m_frame.fontName));
        m_out += QStringLiteral("</style>\n</head>\n");
    }

    // <tag class="…">text</tag> on a line of its own; nothing for an empty text.
    void line(QStringView tag, QStringView cls, const QString& text) {
        if (text.isEmpty())
            return;
        m_out += u'<';
        m_out += tag;
        if (!cls.isEmpty()) {
            m_out += QStringLiteral(" class=\"");
            m_out += cls;
            m_out += u'"';
        }
        m_out += u'>';
        m_out += text.contains(kBreakHere) ? piecesHtml(text) : htmlEscaped(text);
        m_out += QStringLiteral("</");
        m_out += tag;
        m_out += QStringLiteral(">\n");
    }

    // A text with break marks: each piece between two marks stays on one line and
    // the line breaks only between pieces.
    static QString piecesHtml(const QString& text) {
        QStringList pieces;
        for (const QString& piece : text.split(kBreakHere))
            pieces << QStringLiteral("<span class=\"nw\">") + htmlEscaped(piece) +
                          QStringLiteral("</span>");
        return pieces.join(QStringLiteral("<wbr>"));
    }

    static QString anchor(int number) { return QStringLiteral("s%1").arg(number); }

    void contents() {
        m_contentsWritten = true;
        m_out += QStringLiteral("<nav>\n<h2>目錄</h2>\n<ol>\n");
        int number = 0;
        for (const HtmlBlock& block : m_document.blocks()) {
            const auto* section = std::get_if<HtmlSection>(&block);
            if (!section)
                continue;
            m_out += QStringLiteral("<li class=\"l%1\"><a href=\"#%2\">")
                         .arg(section->level)
                         .arg(anchor(++number));
            m_out += htmlEscaped(section->title) + QStringLiteral("</a></li>\n");
        }
        m_out += QStringLiteral("</ol>\n</nav>\n");
    }

    // Ends the open sections of `level` and deeper.
    void closeSections(int level) {
        while (!m_open.empty() && m_open.back() >= level) {
            m_out += QStringLiteral("</section>\n");
            m_open.pop_back();
        }
    }

    void write(const HtmlSection& section) {
        const int level = std::max(1, section.level);
        closeSections(level);
        m_open.push_back(level);
        const QString tag = level == 1 ? QStringLiteral("h2") : QStringLiteral("h3");
        m_out += QStringLiteral("<section id=\"%1\">\n<%2>").arg(anchor(++m_sections), tag);
        m_out += htmlEscaped(section.title) + QStringLiteral("</") + tag + QStringLiteral(">\n");
    }

    void write(const HtmlParagraph& paragraph) {
        QStringList classes;
        if (paragraph.caption)
            classes << QStringLiteral("caption");
        if (paragraph.bold)
            classes << QStringLiteral("b");
        if (const QString align = alignClass(paragraph.align); !align.isEmpty())
            classes << align;
        line(u"p", classes.join(u' '), paragraph.text);
    }

    void write(const HtmlTable& table) {
        m_out += QStringLiteral("<div class=\"table\"><table>\n");
        if (!table.header.empty()) {
            m_out += QStringLiteral("<thead>\n");
            for (const HtmlRow& row : table.header)
                headerRow(row);
            m_out += QStringLiteral("</thead>\n");
        }
        m_out += QStringLiteral("<tbody>\n");
        for (const HtmlRow& row : table.body)
            bodyRow(table, row);
        m_out += QStringLiteral("</tbody>\n</table></div>\n");
    }

    // The chart as the page draws it, scaled to the reader's width: labels before the
    // bars, one scale from a common zero line, each value past its bar's end.
    void write(const BarChart& chart) {
        constexpr double kWidth = 800;
        constexpr double kLabelWidth = 220;
        constexpr double kValueWidth = 90;
        constexpr double kLine = 22;
        const bool compares = chart.compares();
        const double rowHeight = (compares ? 2 * kLine : kLine) + 6;
        const double height = chart.rows.size() * rowHeight + 8;
        const BarScale scale(chart, kLabelWidth + 8, kWidth, kValueWidth, 8);
        const double zeroX = scale.zero();
        const auto number = [](double v) { return QString::number(v, 'f', 1); };
        m_out += QStringLiteral("<div class=\"chart\">");
        if (chart.hasLegend())
            legend(chart);
        m_out += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                                "viewBox=\"0 0 %1 %2\" role=\"img\">\n")
                     .arg(number(kWidth), number(height));
        const auto bar = [&](double top, double figure, const QString& text, const QColor& color) {
            const double end = scale.end(figure);
            m_out += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" "
                                    "fill=\"%5\"/>")
                         .arg(number(std::min(zeroX, end)), number(top),
                              number(std::abs(end - zeroX)), number(kLine - 2), color.name());
            const bool before = figure < 0;
            m_out += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"%3\">")
                         .arg(number(before ? std::min(zeroX, end) - 4 : std::max(zeroX, end) + 4),
                              number(top + kLine - 6),
                              before ? QStringLiteral("end") : QStringLiteral("start")) +
                     htmlEscaped(text) + QStringLiteral("</text>\n");
        };
        double top = 4;
        for (const BarChart::Row& row : chart.rows) {
            m_out += QStringLiteral("<text x=\"%1\" y=\"%2\" text-anchor=\"end\">")
                         .arg(number(kLabelWidth), number(top + kLine - 6)) +
                     htmlEscaped(row.label) + QStringLiteral("</text>");
            bar(top, row.value, row.valueText, kBarColor);
            if (row.compared)
                bar(top + kLine, *row.compared, row.comparedText, kComparedBarColor);
            top += rowHeight;
        }
        m_out += QStringLiteral("</svg></div>\n");
    }

    // What the dark and the light bars stand for, above the chart as the page has it.
    void legend(const BarChart& chart) {
        m_out += QStringLiteral("<p class=\"legend\">");
        for (const auto& [caption, color] : {std::pair{chart.valueCaption, kBarColor},
                                             std::pair{chart.comparedCaption, kComparedBarColor}})
            m_out += QStringLiteral("<span><i style=\"background:%1\"></i>%2</span>")
                         .arg(color.name(), htmlEscaped(caption));
        m_out += QStringLiteral("</p>\n");
    }

    static QString spanAttribute(const HtmlRow& row, qsizetype i) {
        const int span = i < row.spans.size() ? row.spans[i] : 1;
        return span > 1 ? QStringLiteral(" colspan=\"%1\"").arg(span) : QString();
    }

    void headerRow(const HtmlRow& row) {
        m_out += QStringLiteral("<tr>");
        for (qsizetype i = 0; i < row.cells.size(); ++i)
            m_out += QStringLiteral("<th") + spanAttribute(row, i) + shadeStyle(row.shade) + u'>' +
                     cellText(row.cells[i]) + QStringLiteral("</th>");
        m_out += QStringLiteral("</tr>\n");
    }

    void bodyRow(const HtmlTable& table, const HtmlRow& row) {
        m_out += row.totals ? QStringLiteral("<tr class=\"total\"") : QStringLiteral("<tr");
        m_out += shadeStyle(row.shade) + u'>';
        size_t column = 0;
        for (qsizetype i = 0; i < row.cells.size() && column < table.columns.size(); ++i) {
            const HAlign align = table.columns[column].align;
            column += static_cast<size_t>(i < row.spans.size() ? row.spans[i] : 1);
            // Right-aligned columns hold figures: a figure is never broken.
            const QString cls = align == HAlign::Right    ? QStringLiteral("r n")
                                : align == HAlign::Centre ? QStringLiteral("c")
                                                          : QString();
            m_out += QStringLiteral("<td") + spanAttribute(row, i);
            m_out += cls.isEmpty() ? QStringLiteral(">")
                                   : QStringLiteral(" class=\"") + cls + QStringLiteral("\">");
            m_out += cellText(row.cells[i]) + QStringLiteral("</td>");
        }
        m_out += QStringLiteral("</tr>\n");
    }

    const HtmlDocument& m_document;
    const HtmlPageFrame& m_frame;
    QString m_out;
    std::vector<int> m_open; // levels of the sections not yet closed
    int m_sections = 0;
    bool m_contentsWritten = false;
};

} // namespace

// Characters a page cannot carry (control characters but tab and line breaks, and
// the two non-characters U+FFFE and U+FFFF) are shown as U+FFFD instead: left in,
// they make the page unreadable to any reader stricter than a browser.
QString htmlEscaped(const QString& text) {
    QString escaped = text.toHtmlEscaped().replace(u'\'', QStringLiteral("&#39;"));
    for (QChar& c : escaped) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF)
            c = QChar::ReplacementCharacter;
    }
    return escaped;
}

QString htmlText(const HtmlDocument& document, const HtmlPageFrame& frame) {
    return Writer(document, frame).page();
}

} // namespace zpx
