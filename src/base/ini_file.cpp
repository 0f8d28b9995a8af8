/*
 * Reads one value from an INI-style settings file, decoding the bytes as UTF-8 or, when they are
 * not valid UTF-8, through fromCp950.
 */
#include "ini_file.h"

#include "text_encoding.h"

#include <QFile>
#include <QStringDecoder>

namespace zpx {

QString decodeConfigText(const QByteArray& bytes) {
    // Stateless decoding lets hasError report any invalid sequence; a leading byte-order mark is
    // dropped only on this UTF-8 path.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text.startsWith(QChar(0xFEFF)) ? text.mid(1) : text;
    return fromCp950(bytes);
}

QString ReadINI(const QString& file, const QString& section, const QString& key) {
    // An empty name or a file that cannot be opened gives "", the same as a missing key.
    if (file.isEmpty())
        return {};
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = decodeConfigText(f.readAll());
    bool inSection = false;
    // Lines are split at "\n" and trimmed, which also removes a trailing "\r"; lines starting with
    // ";" are comments.
    for (const QStringView rawLine : QStringView(text).split(u'\n')) {
        const QStringView line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        // A header without "]" ends the current section; section names compare without case.
        if (line.startsWith(u'[')) {
            const qsizetype close = line.indexOf(u']');
            inSection = close > 0 &&
                        line.mid(1, close - 1).trimmed().compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue; // a line without "=" is no entry
        // The first matching key in the section wins; a later duplicate is never reached.
        if (line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
            continue;
        // At most 255 characters, and no blank left at the end by the cut.
        return line.mid(eq + 1).trimmed().left(255).trimmed().toString();
    }
    return {};
}

} // namespace zpx
