#pragma once

#include <QFont>

namespace zpx {

// Maps the Windows font names the screens and reports ask for to the CJK fonts of
// this system ("標楷體" to AR PL UKai, "細明體"/"新細明體" to AR PL UMing, Noto Sans
// CJK as the fallback). Installed before the first window is created.
void installFontSubstitutions();

// "新細明體" at the given point size, optionally bold.
QFont mingFont(double pointSize, bool bold = false);

} // namespace zpx
