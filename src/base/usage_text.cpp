#include "usage_text.h"

#include <QStringList>

namespace zpx {

QString usageLine(const QString& lead, const QString& description) {
    constexpr int kColumn = 28;
    const QStringList lines = description.split(u'\n');
    // A lead too long for the column puts its description on the next line.
    QString text = lead.size() < kColumn - 1
                       ? lead.leftJustified(kColumn - 1) + u' ' + lines.first() + u'\n'
                       : lead + u'\n' + QString(kColumn, u' ') + lines.first() + u'\n';
    for (qsizetype i = 1; i < lines.size(); ++i)
        text += QString(kColumn, u' ') + lines[i] + u'\n';
    return text;
}

} // namespace zpx
