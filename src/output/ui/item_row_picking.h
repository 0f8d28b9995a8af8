#pragma once

#include "output/page/item_rows.h"

#include <QObject>
#include <optional>

class QWidget;

namespace zpx {

class PageSurface;
class PageView;

// Opening an item from its ranked row in a preview: a click chooses the row under the
// pointer (drawn highlighted), a double click on a row or Enter on the chosen one opens
// it. The pointer is a hand over a row. Other rows and the rest of the page open nothing.
class ItemRowPicking : public QObject {
    Q_OBJECT
public:
    ItemRowPicking(QWidget& window, PageView& view, const PageSurface& surface,
                   const ItemRows& rows);

    // Forgets the chosen row, as a new showing or document needs.
    void clearChoice();
    const std::optional<ItemRow>& chosen() const { return m_chosen; }

signals:
    void opened(const QString& itemName);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::optional<ItemRow> rowAt(QPointF widgetPoint) const;
    void choose(std::optional<ItemRow> row);
    // True when there was a chosen row of the page shown to open.
    bool openChosen();

    PageView& m_view;
    const PageSurface& m_surface;
    const ItemRows& m_rows;
    std::optional<ItemRow> m_chosen;
};

} // namespace zpx
