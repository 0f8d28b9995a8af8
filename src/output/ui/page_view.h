#pragma once

#include <QWidget>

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

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QSize fittingArea() const;

    const PageSurface& m_surface;
};

} // namespace zpx
