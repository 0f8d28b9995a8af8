#include "batch_host.h"

namespace zpx {

namespace {
// One line per message: the error record's CR LF line ends become plain lines.
QString asLines(QString text) {
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}
} // namespace

void BatchHost::setText(const QString& text) {
    m_err << asLines(text) << Qt::endl;
}

MsgAnswer BatchUiHooks::messageBox(MsgIcon icon, const QString& text, const QString&,
                                   MsgButtons buttons) {
    if (icon == MsgIcon::Warning)
        failureReported = true;
    m_err << asLines(text) << Qt::endl;
    if (buttons == MsgButtons::YesNo)
        return MsgAnswer::No;
    return buttons == MsgButtons::OkCancel ? MsgAnswer::Cancel : MsgAnswer::Ok;
}

void BatchUiHooks::messageWindow(const QString& text, const QString&, const QString&) {
    m_err << asLines(text) << Qt::endl;
}

} // namespace zpx
