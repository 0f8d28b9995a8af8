#pragma once

#include "output/surface_types.h"
#include "output/text_measure.h"

#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

namespace zpx {

// A horizontal bar chart of a ranked table: one bar per row by the ranked figure, and a
// second, lighter bar for the comparison period's figure where there is one.
struct BarChart {
    struct Row {
        QString label;
        double value = 0;
        QString valueText; // as the table writes the figure
        std::optional<double> compared;
        QString comparedText;
    };
    std::vector<Row> rows;

    bool compares() const;
};

// The range every bar of the chart is scaled over: the lowest figure (or zero) to the
// highest (or zero).
struct BarRange {
    double low = 0;
    double high = 0;
};
BarRange barChartRange(const BarChart& chart);

inline const QColor kBarColor{0x3A, 0x6E, 0xA5};
inline const QColor kComparedBarColor{0xB4, 0xC8, 0xE0};

// The chart's drawn height for rows of `rowHeight` twips.
double barChartHeight(const BarChart& chart, double rowHeight);
// The height of one row: the font's line, a bar for each period and the gap between rows.
double barChartRowHeight(const BarChart& chart, const TextMeasurer& measurer, const FontSpec& font);

// The chart laid out in `area` (its top and width; rows of `rowHeight`): each row's label
// right-aligned before the bars, the bars from a common zero line (negative figures to
// its left), each value written just past its bar's end.
std::vector<DisplayItem> layBarChart(const BarChart& chart, const TextMeasurer& measurer,
                                     const FontSpec& font, const QRectF& area, double rowHeight);

} // namespace zpx
