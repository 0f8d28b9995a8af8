#pragma once

#include <QRectF>
#include <QWidget>
#include <optional>

namespace zpx {

class PageSurface;

// Shows one page of a surface: the whole page fitted into the visible area
// (ZoomMode 3), its width fitted (ZoomMode 1) or at Zoom per cent of its real size
// (ZoomMode 0).
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(const PageSurface& surface, QWidget* parent = nullptr);

    // Call after the page, zoom mode or zoom changed.
    void refresh();
    // Device pixels per twip at the current view.
    double scale() const;
    // A point of this widget as twips on the page shown, and back.
    QPointF pagePoint(QPointF widgetPoint) const;
    QPointF widgetPoint(QPointF pagePoint) const;
    // An area (twips) of page `page` drawn as chosen while that page is shown; none
    // without an area.
    void setHighlight(int page, std::optional<QRectF> area);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize fittingArea() const;
    // Where the paper's top-left corner is drawn, for a page of this size.
    QPointF paperOrigin(QSizeF paper) const;
    QSizeF shownPaper() const;

    const PageSurface& m_surface;
    int m_highlightPage = 0;
    std::optional<QRectF> m_highlight;
};

} // namespace zpx
