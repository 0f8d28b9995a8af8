/*
 * Converts text between Qt strings and CP950 or UTF-8 bytes through iconv. convert opens a fresh
 * iconv handle on each call, held by a unique_ptr that closes it, and grows its output buffer
 * until all the input is converted. The encode functions build on it: log text turns only what
 * CP950 cannot hold into "?", and export text falls back to UTF-8 with a byte-order mark.
 */
#include "text_encoding.h"

#include <cerrno>
#include <iconv.h>
#include <memory>

namespace zpx {

namespace {

struct IconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using IconvHandle = std::unique_ptr<void, IconvCloser>;

IconvHandle openIconv(const char* to, const char* from) {
    iconv_t cd = iconv_open(to, from);
    // iconv_open reports failure as (iconv_t)-1, not as null, so that value is checked here.
    if (cd == reinterpret_cast<iconv_t>(-1))
        return nullptr;
    return IconvHandle(cd);
}

// Converts in one pass; nullopt on any character the target cannot hold.
std::optional<QByteArray> convert(const char* to, const char* from, const QByteArray& input) {
    IconvHandle cd = openIconv(to, from);
    if (!cd)
        return std::nullopt;
    // Twice the input plus some slack holds most conversions in one pass.
    QByteArray out(input.size() * 2 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(input.constData());
    size_t inLeft = static_cast<size_t>(input.size());
    char* outPtr = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        const size_t rc = iconv(static_cast<iconv_t>(cd.get()), &in, &inLeft, &outPtr, &outLeft);
        if (rc != static_cast<size_t>(-1))
            continue;
        // E2BIG only means the buffer is full: it is doubled and the conversion resumes where it
        // stopped; any other error gives up on the whole text.
        if (errno != E2BIG)
            return std::nullopt;
        // The offset is taken before the resize, which may move the buffer.
        const qsizetype used = outPtr - out.data();
        out.resize(out.size() * 2);
        outPtr = out.data() + used;
        outLeft = static_cast<size_t>(out.size() - used);
    }
    out.resize(outPtr - out.data());
    return out;
}

} // namespace

std::optional<FileEncoding> parseFileEncoding(const QString& name) {
    const QString n = name.trimmed().toUpper();
    if (n == QLatin1String("CP950") || n == QLatin1String("BIG5"))
        return FileEncoding::CP950;
    if (n == QLatin1String("UTF-8") || n == QLatin1String("UTF8"))
        return FileEncoding::UTF8;
    return std::nullopt;
}

std::optional<QByteArray> toCp950(const QString& text) {
    // Empty text gives empty bytes without opening iconv.
    if (text.isEmpty())
        return QByteArray();
    return convert("CP950", "UTF-8", text.toUtf8());
}

QString fromCp950(const QByteArray& bytes) {
    if (const auto text = decodeCp950(bytes))
        return *text;
    // Bytes that are not valid CP950 are read as Latin-1, one character per byte, so some text is
    // always returned.
    return QString::fromLatin1(bytes);
}

std::optional<QString> decodeCp950(const QByteArray& bytes) {
    if (bytes.isEmpty())
        return QString();
    if (const auto utf8 = convert("UTF-8", "CP950", bytes))
        return QString::fromUtf8(*utf8);
    return std::nullopt;
}

QByteArray encodeLogText(const QString& text, FileEncoding encoding) {
    if (encoding == FileEncoding::UTF8)
        return text.toUtf8();
    if (auto whole = toCp950(text))
        return *whole;
    // Character by character so that only what CP950 lacks becomes "?".
    QByteArray out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is converted as one unit, so a character outside the Basic Multilingual
        // Plane that CP950 lacks becomes a single "?".
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const auto bytes = toCp950(text.mid(i, len));
        out += bytes ? *bytes : QByteArray("?");
        // Skips the low surrogate already taken with its pair.
        i += len - 1;
    }
    return out;
}

QByteArray encodeExportText(const QString& text, FileEncoding encoding, bool* fellBackToUtf8) {
    if (fellBackToUtf8)
        *fellBackToUtf8 = false;
    if (encoding == FileEncoding::CP950) {
        if (auto bytes = toCp950(text))
            return *bytes;
        // When the text cannot be written in CP950 it is written as UTF-8 instead, and the caller
        // is told through the flag.
        if (fellBackToUtf8)
            *fellBackToUtf8 = true;
    }
    // Spreadsheet programs recognise UTF-8 only by its byte-order mark.
    return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
}

} // namespace zpx
