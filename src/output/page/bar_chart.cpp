/*
 * Lays out a horizontal bar chart as display items in twips. Sizing comes first: barChartRowHeight
 * and barChartLegendHeight give the parts that barChartHeight adds up, and layBarChart is then
 * given that row height and an area. Inside it, BarScale maps every figure to an x position about
 * one zero line. A slice of rows (first, count) therefore draws its bars like every other slice.
 * Labels are cut to one line by elided, and layLegend draws the legend above the bars.
 */
#include "output/page/bar_chart.h"

#include <algorithm>

namespace zpx {

namespace {

// Space above and below the chart, and between a row's bars and the next row.
constexpr double kChartPad = 120;
constexpr double kRowGap = 60;
// Space between a label and the bars, and between a bar's end and its value.
constexpr double kTextGap = 80;
// The label column never takes more of the width than this.
constexpr double kMaxLabelShare = 0.35;

// Returns the widest of one text field over all rows, or 0 when there are none. The member pointer
// picks the field: label, valueText or comparedText.
double widest(const TextMeasurer& measurer, const FontSpec& font, const BarChart& chart,
              QString BarChart::Row::*text) {
    double width = 0;
    for (const BarChart::Row& row : chart.rows)
        width = std::max(width, measurer.width(font, row.*text));
    return width;
}

// A label cut to the width with "…" where it is longer; a chart row has one line. The
// longest start that fits is found by halving, so a long name costs a few
// measurements, not one per character.
QString elided(const TextMeasurer& measurer, const FontSpec& font, const QString& text,
               double width) {
    if (measurer.width(font, text) <= width)
        return text;
    qsizetype fits = 0; // this many characters and "…" fit (none: "…" alone)
    qsizetype tooMany = text.size();
    // Invariant: `fits` characters plus "…" fit, and `tooMany` characters plus "…" do not.
    // Example: 10 characters of which 6 fit tries middles 5 (fits), 7 (too many) and 6 (fits), and
    // stops at 6 after three measurements.
    while (tooMany - fits > 1) {
        const qsizetype middle = fits + (tooMany - fits) / 2;
        if (measurer.width(font, text.left(middle) + u'…') <= width)
            fits = middle;
        else
            tooMany = middle;
    }
    // Stepping back before a high surrogate keeps a surrogate pair whole, at the cost of one
    // character of room.
    if (fits > 0 && text[fits - 1].isHighSurrogate())
        --fits; // never half a character
    return text.left(fits) + u'…';
}

// The legend from `at` (its top left) on one line: a swatch of each bar colour and its
// caption after it.
void layLegend(const BarChart& chart, const TextMeasurer& measurer, const FontSpec& font,
               QPointF at, std::vector<DisplayItem>& items) {
    const double lineHeight = measurer.lineHeight(font);
    // The swatch is 60% of the line height and is centred on the line by half the leftover height.
    const double swatch = lineHeight * 0.6;
    double x = at.x();
    for (const auto& [caption, color] : {std::pair{chart.valueCaption, kBarColor},
                                         std::pair{chart.comparedCaption, kComparedBarColor}}) {
        items.emplace_back(
            FillItem{QRectF(x, at.y() + (lineHeight - swatch) / 2, swatch, swatch), color});
        x += swatch + kTextGap;
        const double width = measurer.width(font, caption);
        items.emplace_back(TextItem{QRectF(x, at.y(), width, lineHeight), QStringList{caption},
                                    font, HAlign::Left, lineHeight});
        // Three gaps separate one caption from the next colour's swatch.
        x += width + 3 * kTextGap;
    }
}

} // namespace

bool BarChart::compares() const {
    return std::any_of(rows.begin(), rows.end(),
                       [](const Row& row) { return row.compared.has_value(); });
}

BarScale::BarScale(const BarChart& chart, double left, double right, double valueWidth,
                   double gap) {
    // low and high start at zero, so the scale always spans the zero line, even when every figure
    // is positive.
    double low = 0;
    double high = 0;
    for (const BarChart::Row& row : chart.rows) {
        for (const std::optional<double> figure : {std::optional(row.value), row.compared}) {
            if (figure) {
                low = std::min(low, *figure);
                high = std::max(high, *figure);
            }
        }
    }
    // Room for a value written left of its bar is kept only when some figure is negative.
    const double barsLeft = left + (low < 0 ? valueWidth + gap : 0);
    const double barsRight = right - valueWidth - gap;
    // When all figures are equal (e.g. all zero), the unit is zero and every bar has no length at
    // barsLeft. Example: figures −50 and 150, left 1000, right 5000, valueWidth 400 and gap 80
    // give bars over 1480..4520, a unit of 3040/200 = 15.2 and zero at 2240.
    m_unit = high > low ? std::max(0.0, barsRight - barsLeft) / (high - low) : 0;
    m_zero = barsLeft - low * m_unit;
}

double barChartRowHeight(const BarChart& chart, const TextMeasurer& measurer,
                         const FontSpec& font) {
    const double line = measurer.lineHeight(font);
    // The row is two lines tall when any row compares, so every row keeps room for a second bar
    // even if it has none.
    return (chart.compares() ? 2 * line : line) + kRowGap;
}

bool BarChart::hasLegend() const {
    // A legend needs at least one non-empty caption. With only one, the other swatch still
    // appears, beside an empty caption.
    return compares() && !(valueCaption.isEmpty() && comparedCaption.isEmpty());
}

double barChartLegendHeight(const BarChart& chart, const TextMeasurer& measurer,
                            const FontSpec& font) {
    return chart.hasLegend() ? measurer.lineHeight(font) + kRowGap : 0;
}

double barChartHeight(const BarChart& chart, double rowHeight, double legendHeight) {
    // An empty chart takes no height, as layBarChart returns no items for it.
    return chart.rows.empty() ? 0 : 2 * kChartPad + legendHeight + chart.rows.size() * rowHeight;
}

std::vector<DisplayItem> layBarChart(const BarChart& chart, const TextMeasurer& measurer,
                                     const FontSpec& font, const QRectF& area, double rowHeight,
                                     size_t first, size_t count) {
    std::vector<DisplayItem> items;
    if (chart.rows.empty())
        return items;
    const bool compares = chart.compares();
    const double lineHeight = measurer.lineHeight(font);
    // The label column is capped at a share of the width, and longer labels are elided to it
    // below.
    const double labelWidth = std::min(widest(measurer, font, chart, &BarChart::Row::label),
                                       area.width() * kMaxLabelShare);
    const double valueWidth = std::max(widest(measurer, font, chart, &BarChart::Row::valueText),
                                       widest(measurer, font, chart, &BarChart::Row::comparedText));
    const BarScale scale(chart, area.left() + labelWidth + kTextGap, area.right() - kTextGap,
                         valueWidth, kTextGap);
    const double zeroX = scale.zero();

    // With rowHeight taken from barChartRowHeight, each bar is one line thick.
    const double barThickness = (rowHeight - kRowGap) / (compares ? 2 : 1);
    const auto bar = [&](double top, double figure, const QString& text, const QColor& color) {
        const double end = scale.end(figure);
        // Ordering the corners by min and max lets a negative figure's bar extend left of the zero
        // line.
        items.emplace_back(FillItem{QRectF(QPointF(std::min(zeroX, end), top),
                                           QPointF(std::max(zeroX, end), top + barThickness)),
                                    color});
        const double textWidth = measurer.width(font, text);
        // A negative value's text goes left of its bar; a positive or zero value's text goes right
        // of it.
        const double textLeft = figure < 0 ? std::min(zeroX, end) - kTextGap - textWidth
                                           : std::max(zeroX, end) + kTextGap;
        items.emplace_back(
            TextItem{QRectF(textLeft, top + (barThickness - lineHeight) / 2, textWidth, lineHeight),
                     QStringList{text}, font, HAlign::Left, lineHeight});
    };

    double top = area.top() + kChartPad;
    if (chart.hasLegend()) {
        layLegend(chart, measurer, font, QPointF(area.left() + labelWidth + kTextGap, top), items);
        top += barChartLegendHeight(chart, measurer, font);
    }
    // Taking min(count, size) keeps first + count from overflowing with the default SIZE_MAX. A
    // first at or past the end draws no rows.
    const size_t end = std::min(chart.rows.size(), first + std::min(count, chart.rows.size()));
    for (size_t i = first; i < end; ++i) {
        const BarChart::Row& row = chart.rows[i];
        items.emplace_back(TextItem{QRectF(area.left(), top, labelWidth, lineHeight),
                                    QStringList{elided(measurer, font, row.label, labelWidth)},
                                    font, HAlign::Right, lineHeight});
        bar(top, row.value, row.valueText, kBarColor);
        if (row.compared)
            bar(top + barThickness, *row.compared, row.comparedText, kComparedBarColor);
        top += rowHeight;
    }
    return items;
}

} // namespace zpx
