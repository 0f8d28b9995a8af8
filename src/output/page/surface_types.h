#pragma once

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

// The display list of a laid-out page. Every position and size is in twips (1440 to
// the inch) from the paper's top-left corner, so the same list paints on the screen,
// a printer and a PDF file by scaling alone.
namespace zpx {

inline constexpr double kTwipsPerInch = 1440.0;
inline constexpr double kTwipsPerPoint = 20.0;

struct FontSpec {
    QString name;
    double size = 10.0; // points
    bool bold = false;

    friend bool operator==(const FontSpec&, const FontSpec&) = default;
};

enum class HAlign { Left, Centre, Right };

// Lines of text already broken by the layout; the painter never wraps again, so
// what was measured is what is drawn.
struct TextItem {
    QRectF rect;
    QStringList lines;
    FontSpec font;
    HAlign align = HAlign::Left;
    double lineHeight = 0.0;
};

struct FillItem {
    QRectF rect;
    QColor color;
};

struct PictureItem {
    QRectF rect;
    QImage picture;
};

using DisplayItem = std::variant<TextItem, FillItem, PictureItem>;

struct Page {
    QSizeF paper; // twips
    std::vector<DisplayItem> items;
    // The ruling of the page's tables, drawn over the items. Kept apart from them
    // because a page of tables holds more lines than anything else, and a line needs
    // only its two ends, not the room of the largest display item.
    std::vector<QLineF> tableLines;
};

// All text of a page in drawing order, one entry per text item (lines joined by "\n").
QStringList pageTexts(const Page& page);

} // namespace zpx
