#include "text_measure.h"

#include <QFontMetricsF>
#include <QHash>
#include <QRegularExpression>
#include <mutex>

namespace zpx {

QFont surfaceFont(const FontSpec& spec) {
    static const QHash<QString, QString> families = {
        {QStringLiteral("標楷體"), QStringLiteral("AR PL UKai TW")},
        {QStringLiteral("細明體"), QStringLiteral("AR PL UMing TW")},
        {QStringLiteral("新細明體"), QStringLiteral("AR PL UMing TW")},
    };
    QFont font;
    font.setFamilies({families.value(spec.name, spec.name), QStringLiteral("Noto Sans CJK TC")});
    font.setPixelSize(std::max(1, qRound(spec.size * kTwipsPerPoint)));
    font.setBold(spec.bold);
    // Unhinted outlines scale linearly, so widths measured here hold at every zoom.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

namespace {

// Widths are kept per font and text: a report measures the same names, numbers and
// shares over and over (every store block repeats the menu), and shaping a text is the
// most of what measuring costs. The kept widths are let go past a bound.
class FontMetricsMeasurer : public TextMeasurer {
public:
    double width(const FontSpec& font, const QString& text) const override {
        const std::lock_guard lock(m_mutex);
        Font& entry = fontOf(font);
        if (const auto known = entry.widths.constFind(text); known != entry.widths.constEnd())
            return *known;
        if (entry.widths.size() >= kWidthsKept)
            entry.widths.clear();
        const double measured = entry.metrics.horizontalAdvance(text);
        entry.widths.insert(text, measured);
        return measured;
    }
    double lineHeight(const FontSpec& font) const override {
        const std::lock_guard lock(m_mutex);
        return fontOf(font).metrics.height();
    }

private:
    static constexpr qsizetype kWidthsKept = 200000;
    struct Font {
        QFontMetricsF metrics;
        QHash<QString, double> widths;
    };

    Font& fontOf(const FontSpec& spec) const {
        const QString key = spec.name + QLatin1Char('|') + QString::number(spec.size) +
                            (spec.bold ? QStringLiteral("|b") : QString());
        auto it = m_fonts.find(key);
        if (it == m_fonts.end())
            it = m_fonts.insert(key, Font{QFontMetricsF(surfaceFont(spec)), {}});
        return *it;
    }

    mutable std::mutex m_mutex;
    mutable QHash<QString, Font> m_fonts;
};

void wrapPlainLine(const TextMeasurer& measurer, const FontSpec& font, const QString& line,
                   double width, QStringList& out) {
    if (width <= 0 || measurer.width(font, line) <= width) {
        out << line;
        return;
    }
    QString rest = line;
    while (!rest.isEmpty()) {
        if (measurer.width(font, rest) <= width) {
            out << rest;
            return;
        }
        // Longest prefix that fits, at least one character.
        qsizetype fit = 1;
        while (fit < rest.size() && measurer.width(font, rest.left(fit + 1)) <= width)
            ++fit;
        const qsizetype space = rest.left(fit + 1).lastIndexOf(QLatin1Char(' '));
        if (space > 0) {
            out << rest.left(space);
            rest = rest.mid(space + 1);
        } else {
            out << rest.left(fit);
            rest = rest.mid(fit);
        }
    }
}

// Fills each line with as many whole pieces as fit; a piece wider than a line is
// wrapped on its own and the next piece may follow its last part.
void wrapAtMarks(const TextMeasurer& measurer, const FontSpec& font, const QString& line,
                 double width, QStringList& out) {
    const QString whole = QString(line).remove(kBreakHere);
    if (width <= 0 || measurer.width(font, whole) <= width) {
        out << whole;
        return;
    }
    QString current;
    for (const QString& piece : line.split(kBreakHere)) {
        if (!current.isEmpty() && measurer.width(font, current + piece) > width) {
            out << current;
            current.clear();
        }
        if (current.isEmpty() && width > 0 && measurer.width(font, piece) > width) {
            QStringList parts;
            wrapPlainLine(measurer, font, piece, width, parts);
            current = parts.takeLast();
            out << parts;
        } else {
            current += piece;
        }
    }
    out << current;
}

void wrapOneLine(const TextMeasurer& measurer, const FontSpec& font, const QString& line,
                 double width, QStringList& out) {
    if (line.contains(kBreakHere))
        wrapAtMarks(measurer, font, line, width, out);
    else
        wrapPlainLine(measurer, font, line, width, out);
}

} // namespace

std::shared_ptr<const TextMeasurer> fontMeasurer() {
    static const auto shared = std::make_shared<const FontMetricsMeasurer>();
    return shared;
}

QStringList wrapText(const TextMeasurer& measurer, const FontSpec& font, const QString& text,
                     double width) {
    // Unicode's line and paragraph separators break a line as CR LF does; a painter
    // breaks there too, so the layout must count those lines.
    static const QRegularExpression lineEnd(QStringLiteral(R"(\r\n|[\n\r\x{2028}\x{2029}])"));
    QStringList out;
    for (const QString& line : text.split(lineEnd))
        wrapOneLine(measurer, font, line, width, out);
    return out;
}

} // namespace zpx
