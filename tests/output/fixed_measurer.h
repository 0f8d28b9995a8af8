#pragma once

#include "output/page/text_measure.h"

#include <memory>

namespace zpx::test {

// Every character is one em wide and a line is one em plus 40 twips high, so layout
// figures can be computed by hand: at 10 pt a character is 200 twips, a line 240.
class FixedMeasurer : public TextMeasurer {
public:
    double width(const FontSpec& font, const QString& text) const override {
        return text.size() * font.size * kTwipsPerPoint;
    }
    double lineHeight(const FontSpec& font) const override {
        return font.size * kTwipsPerPoint + 40;
    }
};

inline std::shared_ptr<const TextMeasurer> fixedMeasurer() {
    return std::make_shared<const FixedMeasurer>();
}

} // namespace zpx::test
