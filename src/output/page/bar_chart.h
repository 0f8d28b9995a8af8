#pragma once

#include "output/page/surface_types.h"
#include "output/page/text_measure.h"

#include <QRectF>
#include <QString>
#include <cstdint>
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
    // What the dark and the light bars stand for ("本期", "去年"): a chart that compares
    // and has them shows them as its legend above the bars.
    QString valueCaption;
    QString comparedCaption;
    // The caption of the table the chart belongs to: printed above each part of the
    // chart that starts a column or page of its own, so it is never without its heading.
    QString heading;

    bool compares() const;
    bool hasLegend() const;
};

// Where a chart's bars go between `left` and `right`: one scale for every bar, from the
// lowest figure (or zero) to the highest, about a common zero line. `valueWidth` and a
// `gap` stay free past the longest bar for its value, and before the bars as well when
// a figure is negative (its value is written before its bar). The page and the HTML
// page draw the same bars with it.
class BarScale {
public:
    BarScale(const BarChart& chart, double left, double right, double valueWidth, double gap);
    double zero() const { return m_zero; }
    double end(double figure) const { return m_zero + figure * m_unit; }

private:
    double m_zero = 0;
    double m_unit = 0;
};

inline const QColor kBarColor{0x3A, 0x6E, 0xA5};
inline const QColor kComparedBarColor{0xB4, 0xC8, 0xE0};

// The chart's drawn height for rows of `rowHeight` twips below a legend of
// `legendHeight` (barChartLegendHeight).
double barChartHeight(const BarChart& chart, double rowHeight, double legendHeight);
// The height of the legend line: 0 for a chart without one.
double barChartLegendHeight(const BarChart& chart, const TextMeasurer& measurer,
                            const FontSpec& font);
// The height of one row: the font's line, a bar for each period and the gap between rows.
double barChartRowHeight(const BarChart& chart, const TextMeasurer& measurer, const FontSpec& font);

// The chart laid out in `area` (its top and width; rows of `rowHeight`): the legend
// first where the chart has one (a swatch of each colour and its caption), then each
// row's label right-aligned before the bars, the bars from a common zero line (negative
// figures to its left), each value written just past its bar's end.
// `first` and `count` choose the rows drawn, for a chart continued over pages: the
// label and value widths and the scale stay those of the whole chart, so every part
// draws its bars alike; each part starts with the legend.
std::vector<DisplayItem> layBarChart(const BarChart& chart, const TextMeasurer& measurer,
                                     const FontSpec& font, const QRectF& area, double rowHeight,
                                     size_t first = 0, size_t count = SIZE_MAX);

} // namespace zpx
