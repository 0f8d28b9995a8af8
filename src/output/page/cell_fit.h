#pragma once

#include "output/page/surface_types.h"
#include "output/page/text_measure.h"

#include <QString>
#include <QStringList>

// How the text of a table cell sits in its column: words wrap inside the cell's
// padding, but a number is never broken across lines.
namespace zpx {

// Space between a cell's text and its left and right lines.
inline constexpr double kCellPadX = 60;
// What a number keeps from the lines when it needs the padding.
inline constexpr double kNumberMinPadX = 15;

struct CellText {
    QStringList lines;
    FontSpec font;
    double insetLeft = kCellPadX;
    double insetRight = kCellPadX;
};

// One token of digits, thousands separators, sign, decimal point or "%".
bool isNumberText(const QString& text);

// A number too wide for the padded cell first takes the padding on the side away from
// its alignment (both sides when centred), then is drawn in a font scaled down just
// enough to fit between the minimum insets. Other text wraps at the padded width.
CellText fitCellText(const TextMeasurer& measurer, const FontSpec& font, const QString& text,
                     double columnWidth, HAlign align);

} // namespace zpx
