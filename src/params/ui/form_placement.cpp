/*
 * Converts twips to pixels at the primary screen's logical DPI. Moves a window to the bottom-right
 * corner or the centre of the screen it is on, keeping a task-bar margin at the bottom. When no
 * screen geometry is available, the window stays where it is.
 */
#include "params/ui/form_placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace zpx {

namespace {

constexpr int kTaskBarTwips = 375;

QRect screenArea(const QWidget& form) {
    // A window not yet on any screen falls back to the primary screen.
    const QScreen* screen = form.screen() ? form.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->geometry() : QRect();
}

} // namespace

int twipsToPixels(int twips) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
    // At 96 DPI, 375 twips give 375 × 96 / 1440 = 25 pixels, rounded to the nearest pixel.
    return static_cast<int>(std::lround(twips * dpi / 1440.0));
}

void FormBottomRight(QWidget& form) {
    const QRect area = screenArea(form);
    if (area.isEmpty())
        return;
    const QSize size = form.frameGeometry().size();
    form.move(area.right() + 1 - size.width(),
              area.bottom() + 1 - size.height() - twipsToPixels(kTaskBarTwips));
}

void FormCenter(QWidget& form) {
    const QRect area = screenArea(form);
    if (area.isEmpty())
        return;
    const QSize size = form.frameGeometry().size();
    form.move(area.left() + (area.width() - size.width()) / 2,
              area.top() + (area.height() - size.height() - twipsToPixels(kTaskBarTwips)) / 2);
}

} // namespace zpx
