/*
 * Paints display lists and turns a page surface into PDF bytes. paintPage draws a page's fills,
 * pictures and text items in list order through ItemPainter, then its table ruling on top.
 * pdfDocument opens a PDF writer at 1440 dpi over an in-memory buffer, so twips need no scaling,
 * and paints the chosen page range one surface page per PDF page. writePdf hands those bytes to
 * the atomic file writer.
 */
#include "page_painter.h"

#include "base/atomic_file.h"
#include "output/text_measure.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>

namespace zpx {

namespace {

// Hairline width of table lines: 1/2 point.
constexpr double kLineWidth = 10;

Qt::Alignment qtAlign(HAlign align) {
    switch (align) {
    case HAlign::Centre:
        return Qt::AlignHCenter;
    case HAlign::Right:
        return Qt::AlignRight;
    case HAlign::Left:
        break;
    }
    return Qt::AlignLeft;
}

struct ItemPainter {
    QPainter& painter;

    void operator()(const TextItem& item) const {
        painter.setFont(surfaceFont(item.font));
        painter.setPen(Qt::black);
        // Each line is one line of the layout: whatever it holds, it is drawn as one.
        const int flags = static_cast<int>(qtAlign(item.align) | Qt::AlignTop) | Qt::TextDontClip |
                          Qt::TextSingleLine;
        // Lines are stacked from the item's top in fixed lineHeight steps: a three-line item with
        // lineHeight 240 draws at top, top+240 and top+480, each in a box one line tall.
        double y = item.rect.top();
        for (const QString& line : item.lines) {
            painter.drawText(QRectF(item.rect.left(), y, item.rect.width(), item.lineHeight), flags,
                             line);
            y += item.lineHeight;
        }
    }
    void operator()(const FillItem& item) const { painter.fillRect(item.rect, item.color); }
    void operator()(const PictureItem& item) const { painter.drawImage(item.rect, item.picture); }
};

QPageLayout layoutFor(const QSizeF& paper) {
    // Only the orientation follows the page: landscape when the paper is wider than tall. Zero
    // margins put the device origin at the paper's corner, where the display list measures from.
    const bool landscape = paper.width() > paper.height();
    return QPageLayout(QPageSize(QPageSize::A4),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0));
}

} // namespace

void paintPage(QPainter& painter, const Page& page) {
    // Saving and restoring leaves the caller's pen, font and render hints as they were, since the
    // items below change them.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    const ItemPainter paint{painter};
    for (const DisplayItem& item : page.items)
        std::visit(paint, item);
    // Ruling is drawn after the items so shaded fills never cover a line.
    painter.setPen(QPen(Qt::black, kLineWidth));
    for (const QLineF& line : page.tableLines)
        painter.drawLine(line);
    painter.restore();
}

std::optional<QByteArray> pdfDocument(const PageSurface& surface, QString* error, int from,
                                      int to) {
    // A reason is stored only when the caller passed somewhere to put it.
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
        // Clamps the asked range to existing pages: from 0 to 99 on a five-page surface paints
        // pages 1 to 5; a range whose start is past its end paints no page and takes the fallback
        // size for its layout.
        from = std::max(from, 1);
        to = std::min(to, surface.PageCount());
        const QSizeF firstPaper = from <= to ? surface.page(from).paper : QSizeF(11906, 16838);
        writer.setPageLayout(layoutFor(firstPaper));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("無法建立 PDF 檔"));
        for (int number = from; number <= to; ++number) {
            // The writer opens on its first page, so a new page is started only between pages.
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
    // A failed render returns false before any file is touched.
    return document && writeFileAtomically(path, *document, error);
}

} // namespace zpx
