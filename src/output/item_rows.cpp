#include "output/item_rows.h"

#include "output/page_surface.h"

#include <algorithm>
#include <cmath>

namespace zpx {

namespace {

// Rounding slack when comparing positions (twips).
constexpr double kEpsilon = 0.5;

// What a page held before a row was added: its display items and its table lines.
struct DrawnCount {
    size_t items = 0;
    size_t lines = 0;
};

std::vector<DrawnCount> drawnCounts(const std::vector<Page>& pages) {
    std::vector<DrawnCount> counts;
    counts.reserve(pages.size());
    for (const Page& page : pages)
        counts.push_back({page.items.size(), page.tableLines.size()});
    return counts;
}

// The bounds of what a table row is drawn with since `before`: its texts, fills and
// lines; other kinds (pictures, anything drawn by an overlay) never belong to a row.
std::vector<QRectF> drawnSince(const Page& page, const DrawnCount& before) {
    std::vector<QRectF> bounds;
    for (size_t i = before.items; i < page.items.size(); ++i) {
        if (const auto* text = std::get_if<TextItem>(&page.items[i]))
            bounds.push_back(text->rect);
        else if (const auto* fill = std::get_if<FillItem>(&page.items[i]))
            bounds.push_back(fill->rect);
    }
    for (size_t i = before.lines; i < page.tableLines.size(); ++i)
        bounds.push_back(QRectF(page.tableLines[i].p1(), page.tableLines[i].p2()).normalized());
    return bounds;
}

// The area of the last table row drawn on the page since `before`: between the last
// two horizontal rules drawn (a header repeated above the row ends at its top rule);
// without rules, everything drawn since.
std::optional<QRectF> lastRowArea(const Page& page, const DrawnCount& before) {
    const std::vector<QRectF> bounds = drawnSince(page, before);
    if (bounds.empty())
        return std::nullopt;
    double bottom = bounds.front().bottom();
    for (const QRectF& r : bounds)
        bottom = std::max(bottom, r.bottom());
    std::optional<double> top;
    for (size_t i = before.lines; i < page.tableLines.size(); ++i) {
        const QLineF& line = page.tableLines[i];
        if (std::abs(line.dy()) < kEpsilon && line.y1() < bottom - kEpsilon)
            top = std::max(top.value_or(line.y1()), line.y1());
    }
    if (!top) {
        for (const QRectF& r : bounds)
            top = std::min(top.value_or(r.top()), r.top());
    }
    std::optional<double> left;
    std::optional<double> right;
    for (const QRectF& r : bounds) {
        if (r.top() < *top - kEpsilon)
            continue;
        left = std::min(left.value_or(r.left()), r.left());
        right = std::max(right.value_or(r.right()), r.right());
    }
    return QRectF(QPointF(*left, *top), QPointF(*right, bottom));
}

} // namespace

void ItemRows::record(const PageSurface& surface, const std::function<void()>& addRow,
                      const QString& itemName) {
    const std::vector<DrawnCount> before = drawnCounts(surface.pages());
    addRow();
    const std::vector<Page>& pages = surface.pages();
    for (size_t p = 0; p < pages.size(); ++p) {
        if (const auto area = lastRowArea(pages[p], p < before.size() ? before[p] : DrawnCount{}))
            m_rows.push_back({static_cast<int>(p) + 1, *area, itemName});
    }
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
    return std::find(m_rows.begin(), m_rows.end(), row) != m_rows.end();
}

} // namespace zpx
