/*
 * Draws the page of a surface that PreviewPage selects and converts between widget pixels and page
 * twips. scale() derives pixels per twip from the zoom mode, the shown paper and the enclosing
 * scroll area's visible size. paperOrigin() places the scaled paper, and pagePoint() and
 * widgetPoint() invert each other through the same origin and scale. refresh() sets the minimum
 * size the scroll area scrolls over, and paintEvent() draws shadow, paper, page and highlight.
 */
#include "output/ui/page_view.h"

#include "output/page/page_painter.h"
#include "output/page/page_surface.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>

namespace zpx {

namespace {

constexpr int kPaperMargin = 12; // pixels of background around the paper
// Paper size used while the surface has no pages.
constexpr double kDefaultPaperWidth = 11906;
constexpr double kDefaultPaperHeight = 16838;

} // namespace

PageView::PageView(const PageSurface& surface, QWidget* parent)
    : QWidget(parent)
    , m_surface(surface) {
    setObjectName(QStringLiteral("vsp"));
    setAutoFillBackground(false);
}

QSize PageView::fittingArea() const {
    // The view sits inside the scroll area's viewport, so the nearest QScrollArea ancestor gives
    // the visible size; without one the widget's own size is used.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(w))
            return area->viewport()->size();
    }
    return size();
}

QSizeF PageView::shownPaper() const {
    return m_surface.PageCount() > 0
               ? m_surface.paperOf(std::clamp(m_surface.PreviewPage, 1, m_surface.PageCount()))
               : QSizeF(kDefaultPaperWidth, kDefaultPaperHeight);
}

double PageView::scale() const {
    const QSizeF paper = shownPaper();
    if (m_surface.ZoomMode == 0)
        return logicalDpiX() / kTwipsPerInch * m_surface.Zoom / 100.0;
    const QSize area = fittingArea() - QSize(2 * kPaperMargin, 2 * kPaperMargin);
    if (m_surface.ZoomMode == 1) // the page's width fills the window; scroll down the rest
        return std::max(0.01, area.width() / paper.width());
    // Any mode other than 0 and 1 fits the whole page by the smaller ratio; the 0.01 floor keeps
    // the scale positive when the area is tiny or negative.
    return std::max(0.01, std::min(area.width() / paper.width(), area.height() / paper.height()));
}

void PageView::refresh() {
    if (m_surface.ZoomMode == 1) {
        // The minimum size follows page 1's paper, not the page shown.
        const QSizeF paper = m_surface.PageCount() > 0
                                 ? m_surface.paperOf(1)
                                 : QSizeF(kDefaultPaperWidth, kDefaultPaperHeight);
        // Width 0 lets the width follow the viewport; the height sets how far to scroll.
        setMinimumSize(0, qCeil(paper.height() * scale()) + 2 * kPaperMargin);
    } else if (m_surface.ZoomMode == 0) {
        const QSizeF paper = m_surface.PageCount() > 0
                                 ? m_surface.paperOf(1)
                                 : QSizeF(kDefaultPaperWidth, kDefaultPaperHeight);
        const double s = scale();
        setMinimumSize(qCeil(paper.width() * s) + 2 * kPaperMargin,
                       qCeil(paper.height() * s) + 2 * kPaperMargin);
    } else {
        setMinimumSize(0, 0);
    }
    updateGeometry();
    update();
}

void PageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Only a width change alters the fitted scale, and refresh() changes only the height, so this
    // does not loop.
    if (m_surface.ZoomMode == 1 && event->size().width() != event->oldSize().width())
        refresh(); // the fitted width sets the height to scroll through
}

QPointF PageView::paperOrigin(QSizeF paper) const {
    const QSizeF shown = paper * scale();
    // Centred while the widget is larger than the paper; otherwise pinned at the margin so
    // scrolling reaches the top-left corner.
    return {std::max<double>(kPaperMargin, (width() - shown.width()) / 2),
            std::max<double>(kPaperMargin, (height() - shown.height()) / 2)};
}

QPointF PageView::pagePoint(QPointF widgetPoint) const {
    return (widgetPoint - paperOrigin(shownPaper())) / scale();
}

QPointF PageView::widgetPoint(QPointF pagePoint) const {
    return paperOrigin(shownPaper()) + pagePoint * scale();
}

void PageView::setHighlight(int page, std::optional<QRectF> area) {
    m_highlightPage = page;
    m_highlight = area;
    update();
}

void PageView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const int count = m_surface.PageCount();
    if (count == 0)
        return;
    const int number = std::clamp(m_surface.PreviewPage, 1, count);
    const Page& page = m_surface.page(number);
    const double s = scale();
    const QPointF origin = paperOrigin(page.paper);
    const QRectF paperRect(origin, page.paper * s);
    painter.fillRect(paperRect.translated(4, 4), QColor(0, 0, 0, 90));
    painter.fillRect(paperRect, Qt::white);
    painter.translate(origin);
    painter.scale(s, s);
    paintPage(painter, page);
    // The painter is already scaled, so the highlight area is given in twips.
    if (m_highlight && m_highlightPage == number)
        painter.fillRect(*m_highlight, QColor(0, 120, 215, 60));
}

} // namespace zpx
