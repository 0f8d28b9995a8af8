#pragma once

#include "output/page/surface_types.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <memory>

// Text measurement for the page layout. The layout asks only for widths and line
// heights in twips, so pagination can be tested with a fixed-width measurer and runs
// with real font metrics in the program.
namespace zpx {

class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double width(const FontSpec& font, const QString& text) const = 0;
    virtual double lineHeight(const FontSpec& font) const = 0;
};

// The font a surface font name stands for. The report fonts "標楷體", "細明體" and
// "新細明體" map to the installed CJK fonts; one pixel of the font is one twip, so
// measuring it is measuring on a 1440-dpi device.
QFont surfaceFont(const FontSpec& spec);

// Real font metrics (needs a QGuiApplication). Metrics are cached per font.
std::shared_ptr<const TextMeasurer> fontMeasurer();

// Marks the places where a line may break (a zero-width space). A line that holds the
// mark breaks only at its marks, so each piece between two marks (a store with its
// name) stays on one line; a piece wider than a whole line breaks as any text does.
// The mark never reaches the painted lines.
inline constexpr QChar kBreakHere{0x200B};

// Breaks text into lines no wider than `width`: CR LF, LF, CR and the Unicode line
// and paragraph separators (U+2028, U+2029) end a line; longer lines break at their
// marks (kBreakHere) where they have them, else at the last space that fits, else
// between characters (CJK text has no spaces). Every line holds at least one
// character; an empty text is one empty line.
QStringList wrapText(const TextMeasurer& measurer, const FontSpec& font, const QString& text,
                     double width);

} // namespace zpx
