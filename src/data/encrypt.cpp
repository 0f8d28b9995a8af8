#include "encrypt.h"

#include "base/failure.h"
#include "base/globals.h"
#include "base/ini_file.h"
#include "base/logs.h"
#include "base/text_encoding.h"

#include <optional>

namespace zpx {

namespace {
// Built-in defaults; sites override them in IDPARAM.INI.
const QString kDefaultPasswordKey = QStringLiteral("QJ7248");
const QString kDefaultDevMenuCntStr = QStringLiteral(
    "PROVIDER=SQLOLEDB;DATA SOURCE=(local);INITIAL CATALOG=QJ72MENU;USER ID=SA;Password=;");
} // namespace

namespace {

// The code page code of one character: its byte, or lead byte * 256 + trail byte.
std::optional<unsigned> cp950Code(const QString& character) {
    const auto bytes = toCp950(character);
    if (!bytes || bytes->isEmpty() || bytes->size() > 2)
        return std::nullopt;
    const auto byte = [&](int i) {
        return static_cast<unsigned>(static_cast<uchar>(bytes->at(i)));
    };
    return bytes->size() == 1 ? byte(0) : byte(0) << 8 | byte(1);
}

std::optional<QString> cp950Character(unsigned code) {
    QByteArray bytes;
    if (code > 0xFF)
        bytes.append(static_cast<char>(code >> 8));
    bytes.append(static_cast<char>(code & 0xFF));
    const auto text = decodeCp950(bytes);
    return text && text->size() == 1 ? text : std::nullopt;
}

// One character combined with one key code. The main menu combines code page codes,
// so a Chinese character scrambles to another Chinese character; a character outside
// the code page, or one whose combined code names no character, is combined on its
// UTF-16 code instead so that nothing is lost.
QString combined(const QString& character, unsigned keyCode) {
    if (const auto code = cp950Code(character))
        if (const auto result = cp950Character(*code ^ keyCode))
            return *result;
    QString out = character;
    out[0] = QChar(static_cast<char16_t>(out.at(0).unicode() ^ keyCode));
    return out;
}

} // namespace

QString Encrypt(const QString& text, const QString& key) {
    try {
        if (key.isEmpty())
            throw Failure(ErrNo::InvalidCall, QStringLiteral("Invalid procedure call or argument"));
        const auto keyCodes = [&](qsizetype i) {
            const QString k = key.mid(i % key.size(), 1);
            return cp950Code(k).value_or(k.at(0).unicode());
        };
        QString out;
        qsizetype position = 0;
        for (qsizetype i = 0; i < text.size(); ++i, ++position) {
            const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
            out += combined(text.mid(i, len), keyCodes(position));
            i += len - 1;
        }
        return out;
    } catch (...) {
        ShowErrMsg(QStringLiteral("Encrypt"));
        return {};
    }
}

QString passwordKey() {
    const QString configured = ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("PwdKey"));
    return configured.isEmpty() ? kDefaultPasswordKey : configured;
}

QString devMenuConnectionString() {
    const QString configured =
        ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("DevMenuCntStr"));
    return configured.isEmpty() ? kDefaultDevMenuCntStr : configured;
}

} // namespace zpx
