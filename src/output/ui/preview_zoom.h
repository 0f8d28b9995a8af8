#pragma once

#include <QObject>
#include <functional>

class QComboBox;
class QScrollArea;

namespace zpx {

class PageSurface;
class PageView;

// Magnification of a preview: the zoom choice of the toolbar (fit page, fit width,
// 100 %, 80 %), Ctrl+wheel over the page and Ctrl++ / Ctrl+- on the window. It sets
// the surface's ZoomMode and Zoom and asks the window to refresh.
class PreviewZoom : public QObject {
    Q_OBJECT
public:
    // ZoomMode values of the surface.
    static constexpr int kPercent = 0;
    static constexpr int kFitWidth = 1;
    static constexpr int kFitPage = 3;
    static constexpr double kMinPercent = 10;
    static constexpr double kMaxPercent = 400;

    PreviewZoom(PageSurface& surface, PageView& view, QScrollArea& scroll, QWidget& window,
                std::function<void()> refresh);

    QComboBox* choice() const { return m_choice; }
    void zoomIn();
    void zoomOut();
    // The per cent the page is shown at now, whatever the mode.
    double shownPercent() const;
    // Shows the surface's current mode and zoom in the choice.
    void syncChoice();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(int index);
    void setPercent(double percent);

    PageSurface& m_surface;
    PageView& m_view;
    QComboBox* m_choice;
    std::function<void()> m_refresh;
};

} // namespace zpx
