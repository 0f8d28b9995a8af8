#include "encrypt.h"

#include "base/failure.h"
#include "base/globals.h"
#include "base/ini_file.h"
#include "base/logs.h"

namespace zpx {

namespace {
// Built-in defaults; sites override them in IDPARAM.INI.
const QString kDefaultPasswordKey = QStringLiteral("QJ7248");
const QString kDefaultDevMenuCntStr = QStringLiteral(
    "PROVIDER=SQLOLEDB;DATA SOURCE=(local);INITIAL CATALOG=QJ72MENU;USER ID=SA;Password=;");
} // namespace

QString Encrypt(const QString& text, const QString& key) {
    try {
        if (key.isEmpty())
            throw Failure(ErrNo::InvalidCall, QStringLiteral("Invalid procedure call or argument"));
        QString out(text.size(), Qt::Uninitialized);
        for (qsizetype i = 0; i < text.size(); ++i)
            out[i] = QChar(
                static_cast<char16_t>(text.at(i).unicode() ^ key.at(i % key.size()).unicode()));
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
