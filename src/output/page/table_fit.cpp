#include "table_fit.h"

#include <algorithm>
#include <numeric>

namespace zpx {

namespace {

// Rounding slack when comparing widths (twips).
constexpr double kSlack = 0.5;
// Halving steps of the search for the largest scale: far below a twip on any page.
constexpr int kScaleSearchSteps = 40;

double widthOf(const std::vector<TableColumn>& columns, int from, int to) {
    return std::accumulate(columns.begin() + from, columns.begin() + to, 0.0,
                           [](double sum, const TableColumn& c) { return sum + c.width; });
}

// Slices at one scale: each slice opens with the label columns and takes the following
// columns while they fit; a slice holds at least one column of its own.
std::vector<std::vector<int>> slicesAt(const std::vector<TableColumn>& columns, int labels,
                                       double scale, double available) {
    std::vector<int> labelColumns(static_cast<size_t>(labels));
    std::iota(labelColumns.begin(), labelColumns.end(), 0);
    const double labelWidth = widthOf(columns, 0, labels) * scale;

    std::vector<std::vector<int>> slices;
    std::vector<int> slice = labelColumns;
    double width = labelWidth;
    for (int i = labels; i < static_cast<int>(columns.size()); ++i) {
        const double columnWidth = columns[static_cast<size_t>(i)].width * scale;
        if (slice.size() > labelColumns.size() && width + columnWidth > available + kSlack) {
            slices.push_back(std::move(slice));
            slice = labelColumns;
            width = labelWidth;
        }
        slice.push_back(i);
        width += columnWidth;
    }
    slices.push_back(std::move(slice));
    return slices;
}

std::vector<int> everyColumn(const std::vector<TableColumn>& columns) {
    std::vector<int> all(columns.size());
    std::iota(all.begin(), all.end(), 0);
    return all;
}

} // namespace

int labelColumnCount(const std::vector<TableColumn>& columns) {
    const int count = static_cast<int>(columns.size());
    if (count < 2)
        return 0;
    const auto firstFigure = std::find_if(columns.begin(), columns.end(), [](const TableColumn& c) {
        return c.align == HAlign::Right;
    });
    const int labels = static_cast<int>(firstFigure - columns.begin());
    return labels == count ? 1 : std::max(1, labels);
}

TableFit fitTable(const std::vector<TableColumn>& columns, double fontSize, double available) {
    const double total = widthOf(columns, 0, static_cast<int>(columns.size()));
    if (total <= available + kSlack || total <= 0 || available <= 0)
        return {1.0, {everyColumn(columns)}};
    const double floorScale =
        fontSize > kReadableTableFontSize ? kReadableTableFontSize / fontSize : 1.0;
    const double wholeScale = available / total;
    if (wholeScale >= floorScale)
        return {wholeScale, {everyColumn(columns)}};

    int labels = labelColumnCount(columns);
    // Labels that would take half the page leave too little room for the figures.
    if (widthOf(columns, 0, labels) * floorScale > available / 2)
        labels = std::min(labels, 1);
    double widest = 0;
    for (size_t i = static_cast<size_t>(labels); i < columns.size(); ++i)
        widest = std::max(widest, columns[i].width);
    // Every slice must hold the labels and its widest column; where they do not fit at
    // the readable size, that size gives way, so nothing is ever cut at the edge.
    const double largest = std::min(1.0, available / (widthOf(columns, 0, labels) + widest));
    const double lowest = std::min(floorScale, largest);

    const size_t sliceCount = slicesAt(columns, labels, lowest, available).size();
    const auto fewEnough = [&](double scale) {
        return slicesAt(columns, labels, scale, available).size() <= sliceCount;
    };
    double fits = lowest;
    double tooLarge = largest;
    if (fewEnough(largest))
        fits = largest;
    for (int step = 0; step < kScaleSearchSteps && fits < tooLarge; ++step) {
        const double middle = (fits + tooLarge) / 2;
        (fewEnough(middle) ? fits : tooLarge) = middle;
    }
    return {fits, slicesAt(columns, labels, fits, available)};
}

} // namespace zpx
