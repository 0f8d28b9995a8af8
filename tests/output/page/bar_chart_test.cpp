#include "fixed_measurer.h"
#include "output/page/bar_chart.h"
#include "output/page/page_surface.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <numeric>
#include <set>

namespace zpx {
namespace {

std::vector<FillItem> fills(const Page& page) {
    std::vector<FillItem> found;
    for (const DisplayItem& item : page.items)
        if (const auto* fill = std::get_if<FillItem>(&item))
            found.push_back(*fill);
    return found;
}

std::vector<TextItem> texts(const Page& page) {
    std::vector<TextItem> found;
    for (const DisplayItem& item : page.items)
        if (const auto* text = std::get_if<TextItem>(&item))
            found.push_back(*text);
    return found;
}

bool overlap(const QRectF& a, const QRectF& b) {
    const QRectF common = a.intersected(b);
    return common.width() > 0.5 && common.height() > 0.5; // touching is not covering
}

BarChart chartOf(const std::vector<std::pair<double, std::optional<double>>>& figures) {
    BarChart chart;
    int n = 0;
    for (const auto& [value, compared] : figures)
        chart.rows.push_back({QStringLiteral("品項%1").arg(++n), value, QString::number(value),
                              compared, compared ? QString::number(*compared) : QString()});
    return chart;
}

class BarCharts : public ::testing::Test {
protected:
    BarCharts()
        : vsp(test::fixedMeasurer()) {
        vsp.StartDoc();
    }
    PageSurface vsp;
};

// One bar per row (two when compared), lengths in proportion to the figures from one
// zero line, a negative figure to its left, the comparison bar lighter.
TEST_F(BarCharts, BarsAreProportionalToTheFiguresFromOneZeroLine) {
    vsp.AddBarChart(chartOf({{40, 20}, {10, std::nullopt}, {-20, 30}}));
    const std::vector<FillItem> bars = fills(vsp.page(1));
    ASSERT_EQ(bars.size(), 5u);
    const double unit = bars[0].rect.width() / 40;
    ASSERT_GT(unit, 0);
    const struct {
        double figure;
        QColor color;
    } expected[] = {{40, kBarColor},
                    {20, kComparedBarColor},
                    {10, kBarColor},
                    {-20, kBarColor},
                    {30, kComparedBarColor}};
    const double zero = bars[0].rect.left();
    for (size_t i = 0; i < bars.size(); ++i) {
        EXPECT_NEAR(bars[i].rect.width(), std::abs(expected[i].figure) * unit, 1e-6) << i;
        EXPECT_EQ(bars[i].color, expected[i].color) << i;
        EXPECT_NEAR(expected[i].figure < 0 ? bars[i].rect.right() : bars[i].rect.left(), zero, 1e-6)
            << i;
    }
    // Every bar stays inside the column.
    for (const FillItem& bar : bars) {
        EXPECT_GE(bar.rect.left(), vsp.MarginLeft);
        EXPECT_LE(bar.rect.right(), vsp.PageWidth() - vsp.MarginRight);
    }
}

// Every text has room of its own: a value below zero stands left of its bar without
// running into the labels, and no text covers another text or a bar.
TEST_F(BarCharts, NoTextCoversAnotherTextOrABar) {
    const BarChart charts[] = {
        chartOf({{-20, 30}, {40, -35}}),
        chartOf({{-1234567, std::nullopt}, {5, std::nullopt}, {0, std::nullopt}}),
        chartOf({{-3, -4}, {-1, std::nullopt}}),
    };
    for (const BarChart& chart : charts) {
        PageSurface surface(test::fixedMeasurer());
        surface.StartDoc();
        surface.AddBarChart(chart);
        const std::vector<TextItem> labels = texts(surface.page(1));
        const std::vector<FillItem> bars = fills(surface.page(1));
        ASSERT_FALSE(labels.empty());
        for (size_t i = 0; i < labels.size(); ++i) {
            const QString name = labels[i].lines.join(u' ');
            EXPECT_GE(labels[i].rect.left(), surface.MarginLeft - 0.5) << name.toStdString();
            EXPECT_LE(labels[i].rect.right(), surface.PageWidth() - surface.MarginRight + 0.5)
                << name.toStdString();
            for (size_t j = i + 1; j < labels.size(); ++j)
                EXPECT_FALSE(overlap(labels[i].rect, labels[j].rect))
                    << name.toStdString() << " / " << labels[j].lines.join(u' ').toStdString();
            for (const FillItem& bar : bars)
                EXPECT_FALSE(overlap(labels[i].rect, bar.rect)) << name.toStdString();
        }
    }
}

// A comparing chart says above its bars what each colour stands for: a swatch of the
// colour left of its caption, clear of every bar and value; a chart without a
// comparison has no legend.
TEST_F(BarCharts, AComparingChartShowsItsLegendAboveTheBars) {
    BarChart chart = chartOf({{40, 20}, {10, std::nullopt}});
    chart.valueCaption = QStringLiteral("本期");
    chart.comparedCaption = QStringLiteral("去年");
    vsp.AddBarChart(chart);
    const std::vector<TextItem> words = texts(vsp.page(1));
    const std::vector<FillItem> boxes = fills(vsp.page(1));
    ASSERT_EQ(boxes.size(), 5u); // two swatches, three bars
    const struct {
        const char* caption;
        QColor color;
    } keys[] = {{"本期", kBarColor}, {"去年", kComparedBarColor}};
    std::vector<QRectF> legend;
    for (const auto& key : keys) {
        const auto text = std::find_if(words.begin(), words.end(), [&](const TextItem& t) {
            return t.lines == QStringList{QString::fromUtf8(key.caption)};
        });
        ASSERT_NE(text, words.end()) << key.caption;
        const auto swatch = std::find_if(boxes.begin(), boxes.end(), [&](const FillItem& f) {
            return f.color == key.color && f.rect.right() <= text->rect.left() &&
                   f.rect.top() >= text->rect.top() && f.rect.bottom() <= text->rect.bottom();
        });
        ASSERT_NE(swatch, boxes.end()) << key.caption;
        legend.push_back(text->rect.united(swatch->rect));
    }
    EXPECT_FALSE(overlap(legend[0], legend[1]));
    const QRectF line = legend[0].united(legend[1]);
    const auto inLegend = [&](const QRectF& r) {
        return legend[0].contains(r) || legend[1].contains(r);
    };
    for (const TextItem& word : words) {
        if (!inLegend(word.rect)) {
            EXPECT_LE(line.bottom(), word.rect.top()) << word.lines.join(u' ').toStdString();
        }
    }
    for (const FillItem& box : boxes) {
        if (!inLegend(box.rect)) {
            EXPECT_LE(line.bottom(), box.rect.top());
        }
    }

    PageSurface plain(test::fixedMeasurer());
    plain.StartDoc();
    BarChart uncompared = chartOf({{40, std::nullopt}});
    uncompared.valueCaption = QStringLiteral("本期");
    plain.AddBarChart(uncompared);
    EXPECT_EQ(fills(plain.page(1)).size(), 1u);
    EXPECT_EQ(texts(plain.page(1)).size(), 2u); // the label and the value
}

// A chart taller than the room left continues on the next page with its legend
// repeated, at the report's font and on one scale; when fewer than three of its rows
// would fit at the bottom of a page it starts on the next one.
TEST_F(BarCharts, ATallChartContinuesOnTheNextPageAtItsFont) {
    const double rowHeight = 2 * 240 + 60;   // two bars of a 10-point line, and the gap
    const double frame = 2 * 120 + 240 + 60; // padding and the legend line
    const struct {
        const char* name;
        int rows;
        double roomInRows; // below the start; 0: start at the top of the page
        std::vector<int> rowsPerPage;
    } cases[] = {{"fits below", 10, 12.5, {10}},
                 {"two rows would fit: starts on the next page", 10, 2.5, {0, 10}},
                 {"four rows fit, the rest follow", 10, 4.5, {4, 6}},
                 {"longer than a page", 60, 0, {}}};
    for (const auto& c : cases) {
        PageSurface surface(test::fixedMeasurer());
        surface.StartDoc();
        surface.Paragraph(QStringLiteral("表頭"));
        const double bottom = surface.PageHeight() - surface.MarginBottom;
        if (c.roomInRows > 0)
            surface.CurrentY = bottom - frame - c.roomInRows * rowHeight;
        BarChart chart =
            chartOf(std::vector(static_cast<size_t>(c.rows), std::pair{5.0, std::optional(3.0)}));
        chart.valueCaption = QStringLiteral("本期");
        chart.comparedCaption = QStringLiteral("去年");
        surface.AddBarChart(chart);

        std::vector<int> rowsPerPage;
        std::set<double> barWidths;
        for (int p = 1; p <= surface.PageCount(); ++p) {
            int rows = 0;
            int legends = 0;
            for (const DisplayItem& item : surface.page(p).items) {
                const QRectF r = std::visit([](const auto& i) { return i.rect; }, item);
                EXPECT_GE(r.top(), surface.MarginTop - 0.5) << c.name;
                EXPECT_LE(r.bottom(), bottom + 0.5) << c.name;
                if (const auto* fill = std::get_if<FillItem>(&item);
                    fill && fill->color == kBarColor && fill->rect.height() > 200) {
                    ++rows;
                    barWidths.insert(std::round(fill->rect.width()));
                } else if (const auto* text = std::get_if<TextItem>(&item)) {
                    EXPECT_EQ(text->font.size, 10) << c.name;
                    legends += text->lines == QStringList{QStringLiteral("本期")};
                }
            }
            EXPECT_EQ(legends, rows > 0 ? 1 : 0) << c.name << " page " << p;
            rowsPerPage.push_back(rows);
        }
        if (!c.rowsPerPage.empty())
            EXPECT_EQ(rowsPerPage, c.rowsPerPage) << c.name;
        else
            EXPECT_GT(rowsPerPage.size(), 2u) << c.name;
        EXPECT_EQ(std::accumulate(rowsPerPage.begin(), rowsPerPage.end(), 0), c.rows) << c.name;
        EXPECT_EQ(barWidths.size(), 1u) << c.name << ": one scale on every page";
    }
}

// A label longer than its column is cut with "…" to the longest start that fits, found
// with a handful of measurements however long the name (one character at a time, a
// 10,000-character name took a minute).
TEST_F(BarCharts, LongLabelsAreCutWithAFewMeasurements) {
    class CountingMeasurer : public test::FixedMeasurer {
    public:
        double width(const FontSpec& font, const QString& text) const override {
            ++calls;
            return FixedMeasurer::width(font, text);
        }
        mutable int calls = 0;
    };
    const auto measurer = std::make_shared<CountingMeasurer>();
    BarChart chart = chartOf({{40, std::nullopt}, {10, std::nullopt}});
    chart.rows[0].label = QString(10000, QChar(u'名'));
    const QRectF area(1440, 2000, 9000, 1000);
    const std::vector<DisplayItem> items =
        layBarChart(chart, *measurer, {QStringLiteral("細明體"), 10, false}, area, 300);
    EXPECT_LT(measurer->calls, 100);
    const auto* label = std::get_if<TextItem>(&items.front());
    ASSERT_NE(label, nullptr);
    const QString shown = label->lines.join(QString());
    EXPECT_TRUE(shown.endsWith(u'…')) << shown.size();
    EXPECT_LE(measurer->width(label->font, shown), label->rect.width());
    EXPECT_GT(measurer->width(label->font, shown + u'名'), label->rect.width())
        << "the longest start that fits";
}

} // namespace
} // namespace zpx
