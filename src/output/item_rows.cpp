#include "output/item_rows.h"

#include "output/page_surface.h"

#include <algorithm>
#include <cmath>

namespace zpx {

namespace {

// Rounding slack when comparing positions (twips).
constexpr double kEpsilon = 0.5;

// The bounds of the items a table row is drawn with; other kinds (pictures, anything
// drawn by an overlay) never belong to a row.
std::optional<QRectF> rowItemBounds(const DisplayItem& item) {
    if (const auto* text = std::get_if<TextItem>(&item))
        return text->rect;
    if (const auto* line = std::get_if<LineItem>(&item))
        return QRectF(line->line.p1(), line->line.p2()).normalized();
    if (const auto* fill = std::get_if<FillItem>(&item))
        return fill->rect;
    return std::nullopt;
}

bool isHorizontalRule(const DisplayItem& item) {
    const auto* line = std::get_if<LineItem>(&item);
    return line && std::abs(line->line.dy()) < kEpsilon;
}

std::optional<QRectF> lastRowArea(const std::vector<DisplayItem>& items, size_t from) {
    std::optional<double> bottom;
    for (size_t i = from; i < items.size(); ++i)
        if (const auto bounds = rowItemBounds(items[i]))
            bottom = std::max(bottom.value_or(bounds->bottom()), bounds->bottom());
    if (!bottom)
        return std::nullopt;
    std::optional<double> top;
    for (size_t i = from; i < items.size(); ++i) {
        if (!isHorizontalRule(items[i]))
            continue;
        const double y = std::get<LineItem>(items[i]).line.y1();
        if (y < *bottom - kEpsilon)
            top = std::max(top.value_or(y), y);
    }
    if (!top) {
        for (size_t i = from; i < items.size(); ++i)
            if (const auto bounds = rowItemBounds(items[i]))
                top = std::min(top.value_or(bounds->top()), bounds->top());
    }
    std::optional<double> left;
    std::optional<double> right;
    for (size_t i = from; i < items.size(); ++i) {
        const auto bounds = rowItemBounds(items[i]);
        if (!bounds || bounds->top() < *top - kEpsilon)
            continue;
        left = std::min(left.value_or(bounds->left()), bounds->left());
        right = std::max(right.value_or(bounds->right()), bounds->right());
    }
    return QRectF(QPointF(*left, *top), QPointF(*right, *bottom));
}

} // namespace

void ItemRows::record(const PageSurface& surface, const std::function<void()>& addRow,
                      const QString& itemName) {
    const std::vector<size_t> before = itemCounts(surface.pages());
    addRow();
    for (const auto& [page, area] : lastRowAreas(surface.pages(), before))
        m_rows.push_back({page, area, itemName});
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

std::vector<size_t> itemCounts(const std::vector<Page>& pages) {
    std::vector<size_t> counts;
    counts.reserve(pages.size());
    for (const Page& page : pages)
        counts.push_back(page.items.size());
    return counts;
}

std::vector<std::pair<int, QRectF>> lastRowAreas(const std::vector<Page>& pages,
                                                 const std::vector<size_t>& countsBefore) {
    std::vector<std::pair<int, QRectF>> areas;
    for (size_t p = 0; p < pages.size(); ++p) {
        const size_t from = p < countsBefore.size() ? countsBefore[p] : 0;
        if (const auto area = lastRowArea(pages[p].items, from))
            areas.emplace_back(static_cast<int>(p) + 1, *area);
    }
    return areas;
}

} // namespace zpx
