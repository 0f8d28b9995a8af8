#pragma once

#include "output/page/surface_types.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace zpx {

class PageSurface;

// Where a ranked item's table row was drawn: its page (1-based), the row's area on it
// in twips, and the item's name.
struct ItemRow {
    int page = 0;
    QRectF area;
    QString itemName;

    friend bool operator==(const ItemRow&, const ItemRow&) = default;
};

// The ranked item rows of a document, recorded as a report adds them, so that a preview
// can tell which page area is an item's row and which item it is. Header, caption and
// totals rows are never recorded.
class ItemRows {
public:
    void clear() { m_rows.clear(); }
    bool empty() const { return m_rows.empty(); }

    // Runs `addRow`, which adds one table row to `surface`, and records the area that
    // row takes on each page it is drawn on (a table wider than the page continues on the
    // following pages) under `itemName`.
    void record(const PageSurface& surface, const std::function<void()>& addRow,
                const QString& itemName);

    // The rows of a page, in the order they were added.
    std::vector<ItemRow> onPage(int page) const;
    // The row of `page` whose area holds `point` (twips).
    std::optional<ItemRow> at(int page, QPointF point) const;
    bool contains(const ItemRow& row) const;

private:
    std::vector<ItemRow> m_rows;
};

} // namespace zpx
