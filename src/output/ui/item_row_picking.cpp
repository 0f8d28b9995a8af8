/*
 * Turns mouse and key events on a page view and its window into choosing and opening ranked item
 * rows. The constructor installs this object as event filter on both. A click chooses the row
 * under the pointer, a double click chooses and opens, and Enter opens the chosen row. The choice
 * is kept in m_chosen and mirrored as the view's highlight. The view, surface and rows are held by
 * reference, so they must outlive this object.
 */
#include "output/ui/item_row_picking.h"

#include "output/page/page_surface.h"
#include "output/ui/page_view.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

namespace zpx {

namespace {

// Only a key press counts, so the matching key release passes on untouched; Return and the
// keypad's Enter both open.
bool isEnter(const QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

ItemRowPicking::ItemRowPicking(QWidget& window, PageView& view, const PageSurface& surface,
                               const ItemRows& rows)
    : QObject(&window)
    , m_view(view)
    , m_surface(surface)
    , m_rows(rows) {
    m_view.setMouseTracking(true); // the hand over a row
    m_view.setFocusPolicy(Qt::ClickFocus);
    m_view.installEventFilter(this);
    // Enter reaches the window from whichever control has the focus.
    window.installEventFilter(this);
}

void ItemRowPicking::clearChoice() {
    choose(std::nullopt);
}

std::optional<ItemRow> ItemRowPicking::rowAt(QPointF widgetPoint) const {
    // With no pages there is nothing to hit; otherwise the point is turned into twips on the page
    // shown and looked up there.
    if (m_surface.PageCount() == 0)
        return std::nullopt;
    return m_rows.at(m_surface.PreviewPage, m_view.pagePoint(widgetPoint));
}

void ItemRowPicking::choose(std::optional<ItemRow> row) {
    m_chosen = std::move(row);
    // Clearing the choice passes page 0 and no area, so no highlight is drawn.
    m_view.setHighlight(m_chosen ? m_chosen->page : 0,
                        m_chosen ? std::optional(m_chosen->area) : std::nullopt);
}

// A choice left from another document or page opens nothing.
bool ItemRowPicking::openChosen() {
    if (!m_chosen || m_chosen->page != m_surface.PreviewPage || !m_rows.contains(*m_chosen))
        return false;
    emit opened(m_chosen->itemName);
    return true;
}

bool ItemRowPicking::eventFilter(QObject* watched, QEvent* event) {
    // Enter is tested before the watched object, so it works from the window as well as the view;
    // it is consumed only when a row opened.
    if (isEnter(event))
        return openChosen();
    if (watched != &m_view)
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            choose(rowAt(mouse->position()));
        // The press is not consumed, so the view still takes the focus from the click.
        return false;
    }
    case QEvent::MouseButtonDblClick: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        choose(rowAt(mouse->position()));
        return openChosen();
    }
    case QEvent::MouseMove: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (rowAt(mouse->position()))
            m_view.setCursor(Qt::PointingHandCursor);
        else
            m_view.unsetCursor();
        return false;
    }
    default:
        return false;
    }
}

} // namespace zpx
