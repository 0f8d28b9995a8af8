/*
 * Serialises a Page into one compressed byte block and back. The constructor first writes the
 * items into a separate buffer while collecting a font table, because the fonts are known only
 * after every item has been seen. It then writes the header (item count, line count, fonts),
 * appends the items and then the table lines, and compresses the whole block. Pictures stay
 * outside the bytes, in m_pictures, in item order. unpack reads the same fields in the same order,
 * so any change to the write order must be mirrored there.
 */
#include "output/page/packed_page.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace zpx {

namespace {

// One byte before each item says which variant follows, and unpack switches on it.
enum class Tag : quint8 { Text, Fill, Picture };

class Writer {
public:
    explicit Writer(QByteArray& out)
        : m_out(out) {}

    // Writes the raw bytes of a trivially copyable value, so the block depends on the machine's
    // byte order and layout of each type.
    template <class T> void put(T value) {
        static_assert(std::is_trivially_copyable_v<T>);
        m_out.append(reinterpret_cast<const char*>(&value), sizeof value);
    }
    void put(const QRectF& rect) {
        put(rect.x());
        put(rect.y());
        put(rect.width());
        put(rect.height());
    }
    // A string is stored as a quint32 count of UTF-16 code units, followed by those units at two
    // bytes each.
    void put(const QString& text) {
        put(static_cast<quint32>(text.size()));
        m_out.append(reinterpret_cast<const char*>(text.constData()),
                     text.size() * qsizetype(sizeof(QChar)));
    }

private:
    QByteArray& m_out;
};

class Reader {
public:
    explicit Reader(const QByteArray& in)
        : m_at(in.constData()) {}

    // memcpy is used rather than a cast because m_at sits at an arbitrary offset, with no
    // alignment for T.
    template <class T> T get() {
        static_assert(std::is_trivially_copyable_v<T>);
        T value;
        std::memcpy(&value, m_at, sizeof value);
        m_at += sizeof value;
        return value;
    }
    QRectF rect() {
        const double x = get<double>();
        const double y = get<double>();
        const double w = get<double>();
        const double h = get<double>();
        return {x, y, w, h};
    }
    // Reads back what Writer::put(QString) wrote, copying the code units into a new QString.
    QString text() {
        const auto size = static_cast<qsizetype>(get<quint32>());
        QString text(reinterpret_cast<const QChar*>(m_at), size);
        m_at += size * qsizetype(sizeof(QChar));
        return text;
    }

private:
    const char* m_at;
};

// The fonts of a page, each written once: a page of tables uses two or three.
quint16 fontIndex(std::vector<FontSpec>& fonts, const FontSpec& font) {
    const auto it = std::find(fonts.begin(), fonts.end(), font);
    if (it != fonts.end())
        return static_cast<quint16>(it - fonts.begin());
    fonts.push_back(font);
    return static_cast<quint16>(fonts.size() - 1);
}

} // namespace

PackedPage::PackedPage(const Page& page)
    : m_paper(page.paper) {
    std::vector<FontSpec> fonts;
    QByteArray items;
    Writer out(items);
    for (const DisplayItem& item : page.items) {
        if (const auto* text = std::get_if<TextItem>(&item)) {
            out.put(Tag::Text);
            out.put(text->rect);
            out.put(fontIndex(fonts, text->font));
            out.put(text->align);
            out.put(text->lineHeight);
            out.put(static_cast<quint32>(text->lines.size()));
            for (const QString& line : text->lines)
                out.put(line);
        } else if (const auto* fill = std::get_if<FillItem>(&item)) {
            out.put(Tag::Fill);
            out.put(fill->rect);
            out.put(fill->color.rgba64());
        } else {
            const auto& picture = std::get<PictureItem>(item);
            out.put(Tag::Picture);
            out.put(picture.rect);
            // The image itself is not serialised. unpack pairs the next Picture tag with the next
            // image kept here.
            m_pictures.push_back(picture.picture);
        }
    }
    // The header: counts and fonts, then the items, then the table lines.
    Writer head(m_bytes);
    head.put(static_cast<quint32>(page.items.size()));
    head.put(static_cast<quint32>(page.tableLines.size()));
    head.put(static_cast<quint16>(fonts.size()));
    for (const FontSpec& font : fonts) {
        head.put(font.name);
        head.put(font.size);
        head.put(font.bold);
    }
    // Reserving once lets the items and all the lines be appended without reallocating.
    m_bytes.reserve(m_bytes.size() + items.size() +
                    page.tableLines.size() * qsizetype(4 * sizeof(double)));
    m_bytes.append(items);
    for (const QLineF& line : page.tableLines) {
        // head writes to m_bytes, so the lines land after the items just appended.
        head.put(line.x1());
        head.put(line.y1());
        head.put(line.x2());
        head.put(line.y2());
    }
    // Rows of a table repeat their positions, fonts and much of their text: a fast
    // compression takes a page of tables to about a fifth.
    m_bytes = qCompress(m_bytes, 1);
    m_bytes.squeeze(); // the compressor leaves room for the uncompressed size
}

Page PackedPage::unpack() const {
    Page page{m_paper, {}, {}};
    const QByteArray bytes = qUncompress(m_bytes);
    Reader in(bytes);
    const auto itemCount = in.get<quint32>();
    const auto lineCount = in.get<quint32>();
    // The font table is read before the items so that text items can look up their index; fonts.at
    // throws on an index outside the table.
    std::vector<FontSpec> fonts(in.get<quint16>());
    for (FontSpec& font : fonts) {
        font.name = in.text();
        font.size = in.get<double>();
        font.bold = in.get<bool>();
    }
    page.items.reserve(itemCount);
    // Pictures are taken in the order they were pushed, which matches the order of the Picture
    // tags.
    auto picture = m_pictures.begin();
    for (quint32 i = 0; i < itemCount; ++i) {
        switch (in.get<Tag>()) {
        case Tag::Text: {
            TextItem text;
            text.rect = in.rect();
            text.font = fonts.at(in.get<quint16>());
            text.align = in.get<HAlign>();
            text.lineHeight = in.get<double>();
            const auto lines = in.get<quint32>();
            text.lines.reserve(lines);
            for (quint32 l = 0; l < lines; ++l)
                text.lines << in.text();
            page.items.emplace_back(std::move(text));
            break;
        }
        case Tag::Fill: {
            const QRectF rect = in.rect();
            // The colour is restored at 16 bits per channel, as rgba64() wrote it.
            page.items.emplace_back(FillItem{rect, QColor::fromRgba64(in.get<QRgba64>())});
            break;
        }
        case Tag::Picture:
            page.items.emplace_back(PictureItem{in.rect(), *picture++});
            break;
        }
    }
    page.tableLines.reserve(lineCount);
    for (quint32 i = 0; i < lineCount; ++i) {
        const double x1 = in.get<double>();
        const double y1 = in.get<double>();
        const double x2 = in.get<double>();
        const double y2 = in.get<double>();
        page.tableLines.emplace_back(x1, y1, x2, y2);
    }
    return page;
}

} // namespace zpx
