/*
 * Turns the toolbar's zoom choice, Ctrl+wheel over the scroll area's viewport and the zoom
 * shortcuts into new ZoomMode and Zoom values on the page surface, then runs the refresh callback
 * it was given. Stepping starts from the per cent actually shown, so it also leaves a fit mode: it
 * multiplies or divides by kStep and switches to percent mode. syncChoice goes the other way and
 * shows the surface's current state in the combo box.
 */
#include "output/ui/preview_zoom.h"

#include "output/page/page_surface.h"
#include "output/ui/page_view.h"

#include <QComboBox>
#include <QScrollArea>
#include <QShortcut>
#include <QSignalBlocker>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace zpx {

namespace {

// Each step scales the shown per cent by this factor: 100 % becomes 125 % on zoom in and 80 % on
// zoom out.
constexpr double kStep = 1.25;

struct Choice {
    const char* caption;
    int mode;
    double percent;
};
// The table's order is the combo box's row order; choose and syncChoice index it by row, and one
// custom per-cent row may follow the last fixed one.
constexpr Choice kChoices[] = {
    {"整頁", PreviewZoom::kFitPage, 0},
    {"頁寬", PreviewZoom::kFitWidth, 0},
    {"100%", PreviewZoom::kPercent, 100},
    {"80%", PreviewZoom::kPercent, 80},
};
constexpr int kFixedChoices = static_cast<int>(std::size(kChoices));

} // namespace

PreviewZoom::PreviewZoom(PageSurface& surface, PageView& view, QScrollArea& scroll, QWidget& window,
                         std::function<void()> refresh)
    : QObject(&window)
    , m_surface(surface)
    , m_view(view)
    , m_choice(new QComboBox(&window))
    , m_refresh(std::move(refresh)) {
    m_choice->setObjectName(QStringLiteral("cboZoom"));
    m_choice->setToolTip(QStringLiteral("顯示比例 (Ctrl+滾輪、Ctrl++、Ctrl+-)"));
    m_choice->setFocusPolicy(Qt::TabFocus);
    for (const Choice& c : kChoices)
        m_choice->addItem(QString::fromUtf8(c.caption));
    connect(m_choice, &QComboBox::activated, this, &PreviewZoom::choose);
    scroll.viewport()->installEventFilter(this);
    for (const QKeySequence& key :
         {QKeySequence(QKeySequence::ZoomIn), QKeySequence(Qt::CTRL | Qt::Key_Equal)})
        connect(new QShortcut(key, &window), &QShortcut::activated, this, &PreviewZoom::zoomIn);
    connect(new QShortcut(QKeySequence(QKeySequence::ZoomOut), &window), &QShortcut::activated,
            this, &PreviewZoom::zoomOut);
    syncChoice();
}

double PreviewZoom::shownPercent() const {
    return m_view.scale() * 1440.0 / m_view.logicalDpiX() * 100.0;
}

void PreviewZoom::zoomIn() {
    setPercent(shownPercent() * kStep);
}

void PreviewZoom::zoomOut() {
    setPercent(shownPercent() / kStep);
}

void PreviewZoom::setPercent(double percent) {
    m_surface.ZoomMode = kPercent;
    // Rounded to a whole per cent and kept within 10 to 400: zooming in from 400 asks for 500,
    // which is clamped back to 400.
    m_surface.Zoom = std::clamp(std::round(percent), kMinPercent, kMaxPercent);
    m_refresh();
}

void PreviewZoom::choose(int index) {
    if (index < 0 || index >= kFixedChoices)
        return; // the shown custom per cent is already in effect
    const Choice& c = kChoices[index];
    m_surface.ZoomMode = c.mode;
    if (c.mode == kPercent)
        m_surface.Zoom = c.percent;
    m_refresh();
}

void PreviewZoom::syncChoice() {
    const QSignalBlocker block(m_choice);
    // Drops the custom row left by an earlier call, so at most one follows the fixed rows.
    while (m_choice->count() > kFixedChoices)
        m_choice->removeItem(kFixedChoices);
    for (int i = 0; i < kFixedChoices; ++i) {
        const Choice& c = kChoices[i];
        // Fit modes match on mode alone, and a per cent matches within half a point: a Zoom of 80
        // selects "80%", while 125 falls through.
        if (c.mode == m_surface.ZoomMode &&
            (c.mode != kPercent || std::abs(c.percent - m_surface.Zoom) < 0.5)) {
            m_choice->setCurrentIndex(i);
            return;
        }
    }
    // No fixed row matches, as with 125 % or a mode missing from the table, so a row with the
    // rounded shown per cent is added and selected.
    m_choice->addItem(QString::number(std::round(shownPercent())) + u'%');
    m_choice->setCurrentIndex(kFixedChoices);
}

bool PreviewZoom::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        if (wheel->modifiers() & Qt::ControlModifier) {
            const int delta = wheel->angleDelta().y();
            if (delta > 0)
                zoomIn();
            else if (delta < 0)
                zoomOut();
            // Ctrl+wheel is consumed even with no vertical delta, so the page never scrolls while
            // Ctrl is held; wheel events without Ctrl pass on.
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace zpx
