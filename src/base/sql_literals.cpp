#include "sql_literals.h"

#include "dates.h"
#include "globals.h"
#include "logs.h"
#include "numbers.h"

#include <QStringList>

namespace zpx {

QString trimBlanks(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && s.at(b) == u' ')
        ++b;
    while (e > b && s.at(e - 1) == u' ')
        --e;
    return s.mid(b, e - b);
}

QString QuotStr(const QString& value) {
    QString inner = trimBlanks(value);
    inner.replace(u'\'', QStringLiteral("''"));
    return u'\'' + inner + u'\'';
}

QString exactTextLiteral(const QString& value) {
    return u'\'' + QString(value).replace(u'\'', QStringLiteral("''")) + u'\'';
}

QString QuotStr(double value) {
    return QuotStr(plainNumber(value));
}

QString QuotDate(const QDateTime& value) {
    try {
        if (!value.isValid())
            return QStringLiteral("NULL");
        if (gDBType == QLatin1String("SQLITE")) {
            // SQLite keeps dates as ISO text; business dates carry no time part.
            const bool midnight = value.time() == QTime(0, 0, 0);
            return u'\'' +
                   value.toString(midnight ? QStringLiteral("yyyy-MM-dd")
                                           : QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
                   u'\'';
        }
        const QString formatted = value.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
        if (gDateQuot == QLatin1String("TO_DATE"))
            return QStringLiteral("TO_DATE('") + formatted +
                   QStringLiteral("','YYYY/MM/DD HH24:MI:SS')");
        return gDateQuot + formatted + gDateQuot;
    } catch (...) {
        ShowErrMsg(QStringLiteral("QuotDate"));
        return {};
    }
}

QString QuotDate(const QDate& value) {
    return value.isValid() ? QuotDate(QDateTime(value, QTime(0, 0, 0))) : QStringLiteral("NULL");
}

QString QuotDate(const QString& dateText) {
    const auto parsed = parseDateText(dateText);
    return parsed ? QuotDate(*parsed) : QStringLiteral("NULL");
}

QString quotedList(const QStringList& values) {
    QStringList quoted;
    quoted.reserve(values.size());
    for (const QString& v : values)
        quoted << QuotStr(v);
    return quoted.join(u',');
}

} // namespace zpx
