#include "page_painter.h"

#include "base/atomic_file.h"
#include "output/page/text_measure.h"

#include <QBuffer>
#include <QGlyphRun>
#include <QHash>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <algorithm>

namespace zpx {

namespace {

// Hairline width of table lines: 1/2 point.
constexpr double kLineWidth = 10;

// A line of text shaped once: its glyphs (placed from the line's top left) and its
// width. Reports print the same names, numbers and shares on page after page, and
// shaping a text is the most of what drawing it costs.
struct ShapedLine {
    QList<QGlyphRun> runs;
    double width = 0;
};

class ShapedLines {
public:
    const ShapedLine& of(const FontSpec& spec, const QString& text) {
        const QString key = spec.name + QLatin1Char('|') + QString::number(spec.size) +
                            (spec.bold ? QStringLiteral("|b|") : QStringLiteral("||")) + text;
        if (const auto known = m_lines.constFind(key); known != m_lines.constEnd())
            return *known;
        if (m_lines.size() >= kLinesKept)
            m_lines.clear();
        return *m_lines.insert(key, shape(surfaceFont(spec), text));
    }

private:
    static constexpr qsizetype kLinesKept = 16384;

    static ShapedLine shape(const QFont& font, const QString& text) {
        QTextLayout layout(text, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid())
            line.setPosition(QPointF(0, 0));
        layout.endLayout();
        return {layout.glyphRuns(), line.isValid() ? line.naturalTextWidth() : 0};
    }

    QHash<QString, ShapedLine> m_lines;
};

// Painting is on one thread at a time per surface; each thread keeps its own lines.
ShapedLines& shapedLines() {
    thread_local ShapedLines lines;
    return lines;
}

struct ItemPainter {
    QPainter& painter;

    // Each line is one line of the layout: whatever it holds, it is drawn as one, from
    // the top of its row, placed as the item aligns it.
    void operator()(const TextItem& item) const {
        painter.setPen(Qt::black);
        double y = item.rect.top();
        for (const QString& line : item.lines) {
            const ShapedLine& shaped = shapedLines().of(item.font, line);
            double x = item.rect.left();
            if (item.align == HAlign::Right)
                x = item.rect.right() - shaped.width;
            else if (item.align == HAlign::Centre)
                x = item.rect.left() + (item.rect.width() - shaped.width) / 2;
            for (const QGlyphRun& run : shaped.runs)
                painter.drawGlyphRun(QPointF(x, y), run);
            y += item.lineHeight;
        }
    }
    void operator()(const FillItem& item) const { painter.fillRect(item.rect, item.color); }
    void operator()(const PictureItem& item) const { painter.drawImage(item.rect, item.picture); }
};

QPageLayout layoutFor(const QSizeF& paper) {
    const bool landscape = paper.width() > paper.height();
    return QPageLayout(QPageSize(QPageSize::A4),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

} // namespace

void paintPage(QPainter& painter, const Page& page) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const ItemPainter paint{painter};
    for (const DisplayItem& item : page.items)
        std::visit(paint, item);
    painter.setPen(QPen(Qt::black, kLineWidth));
    for (const QLineF& line : page.tableLines)
        painter.drawLine(line);
    painter.restore();
}

std::optional<QByteArray> pdfDocument(const PageSurface& surface, QString* error, int from,
                                      int to) {
    const auto fail = [&](const QString& reason) -> std::optional<QByteArray> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QByteArray document;
    {
        QBuffer buffer(&document);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // One device unit is one twip: the display list paints unscaled.
        writer.setResolution(static_cast<int>(kTwipsPerInch));
        writer.setCreator(QStringLiteral("ZPX0417"));
        from = std::max(from, 1);
        to = std::min(to, surface.PageCount());
        const QSizeF firstPaper = from <= to ? surface.paperOf(from) : QSizeF(11906, 16838);
        writer.setPageLayout(layoutFor(firstPaper));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("無法建立 PDF 檔"));
        for (int number = from; number <= to; ++number) {
            if (number > from)
                writer.newPage();
            paintPage(painter, surface.page(number));
        }
        painter.end();
    }
    return document;
}

bool writePdf(const PageSurface& surface, const QString& path, QString* error, int from, int to) {
    // The document is made in memory and written like every other file: complete in a
    // temporary file beside the target, every write checked, then renamed over it.
    const std::optional<QByteArray> document = pdfDocument(surface, error, from, to);
    return document && writeFileAtomically(path, *document, error);
}

} // namespace zpx
