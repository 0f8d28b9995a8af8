/*
 * Registers Qt font substitutions so the Windows CJK face names resolve to installed fonts, trying
 * Noto Sans CJK TC after the first choice, and builds the 新細明體 font used by dialogs.
 */
#include "params/ui/gui_fonts.h"

#include <QStringList>

namespace zpx {

void installFontSubstitutions() {
    const QString fallback = QStringLiteral("Noto Sans CJK TC");
    QFont::insertSubstitutions(QStringLiteral("標楷體"),
                               {QStringLiteral("AR PL UKai TW"), fallback});
    for (const QString& ming : {QStringLiteral("細明體"), QStringLiteral("新細明體")})
        QFont::insertSubstitutions(ming, {QStringLiteral("AR PL UMing TW"), fallback});
}

QFont mingFont(double pointSize, bool bold) {
    QFont font(QStringLiteral("新細明體"));
    font.setPointSizeF(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace zpx
