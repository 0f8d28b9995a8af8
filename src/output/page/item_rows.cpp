/*
 * Records where each ranked item's table row lands. record runs the caller's addRow first and then
 * reads surface.lastBodyRow(), which by then describes that row, storing one entry for each page
 * the row spans. at returns the first recorded row, in insertion order, whose area holds the
 * point.
 */
#include "output/page/item_rows.h"

#include "output/page/page_surface.h"

#include <algorithm>

namespace zpx {

void ItemRows::record(const PageSurface& surface, const std::function<void()>& addRow,
                      const QString& itemName) {
    addRow();
    for (const PageSurface::RowArea& row : surface.lastBodyRow())
        m_rows.push_back({row.page, row.area, itemName});
}

std::vector<ItemRow> ItemRows::onPage(int page) const {
    std::vector<ItemRow> rows;
    std::copy_if(m_rows.begin(), m_rows.end(), std::back_inserter(rows),
                 [page](const ItemRow& row) { return row.page == page; });
    return rows;
}

std::optional<ItemRow> ItemRows::at(int page, QPointF point) const {
    const auto it = std::find_if(m_rows.begin(), m_rows.end(), [&](const ItemRow& row) {
        return row.page == page && row.area.contains(point);
    });
    return it == m_rows.end() ? std::nullopt : std::optional(*it);
}

bool ItemRows::contains(const ItemRow& row) const {
    // The defaulted equality compares page, area and name, so a row matches only when all three
    // are the same.
    return std::find(m_rows.begin(), m_rows.end(), row) != m_rows.end();
}

} // namespace zpx
