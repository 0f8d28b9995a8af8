#include "cell_fit.h"

#include <QRegularExpression>
#include <algorithm>

namespace zpx {

namespace {

// Font sizes step down by this many points until the number fits.
constexpr double kSizeStep = 0.05;
constexpr double kSmallestSize = 1.0;

} // namespace

bool isNumberText(const QString& text) {
    static const QRegularExpression number(QStringLiteral(R"(^[-+]?[0-9.,]*[0-9][0-9.,]*%?$)"));
    return number.match(text).hasMatch();
}

CellText fitCellText(const TextMeasurer& measurer, const FontSpec& font, const QString& text,
                     double columnWidth, HAlign align) {
    CellText cell{{}, font, kCellPadX, kCellPadX};
    const double padded = columnWidth - 2 * kCellPadX;
    if (!isNumberText(text) || measurer.width(font, text) <= padded) {
        cell.lines = wrapText(measurer, font, text, padded);
        return cell;
    }
    cell.lines = QStringList{text};
    const double width = measurer.width(font, text);
    // Keep the aligned edge where the other rows have theirs when that is enough.
    if (align != HAlign::Centre && width <= columnWidth - kCellPadX - kNumberMinPadX) {
        (align == HAlign::Right ? cell.insetLeft : cell.insetRight) = kNumberMinPadX;
        return cell;
    }
    cell.insetLeft = cell.insetRight = kNumberMinPadX;
    const double room = columnWidth - 2 * kNumberMinPadX;
    if (width <= room)
        return cell;
    // Start near the proportional size, then step down: rounding of glyph sizes may
    // leave the first guess a hair too wide.
    double size = std::max(kSmallestSize, font.size * room / width);
    cell.font.size = size;
    while (size > kSmallestSize && measurer.width(cell.font, text) > room) {
        size = std::max(kSmallestSize, size - kSizeStep);
        cell.font.size = size;
    }
    return cell;
}

} // namespace zpx
