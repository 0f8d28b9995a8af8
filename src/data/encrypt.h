#pragma once

#include <QString>

namespace zpx {

// Scrambles (and, applied again with the same key, unscrambles) a text: each
// character's code is combined by exclusive or with the code of the key character
// at the same position modulo the key length. An empty key is a failure
// (ShowErrMsg("Encrypt"), empty result).
QString Encrypt(const QString& text, const QString& key);

// The six-character key the main menu scrambles stored passwords with:
// IDPARAM.INI [PARAM] PwdKey, or the product's built-in key. Never printed.
QString passwordKey();

// The menu connection string used in the developers' mode: IDPARAM.INI [PARAM]
// DevMenuCntStr, or the built-in one.
QString devMenuConnectionString();

// True only in a build made with ZPX_DEV_MODE=ON.
constexpr bool isDevelopmentBuild() {
#ifdef ZPX_DEV_MODE
    return true;
#else
    return false;
#endif
}

} // namespace zpx
