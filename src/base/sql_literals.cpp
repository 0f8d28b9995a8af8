/*
 * Builds SQL literal texts for the dialect set by gDBType and gDateQuot. Text values pass through
 * textLiteral, which doubles apostrophes and handles NUL; QuotStr trims spaces first,
 * exactTextLiteral does not. A date becomes NULL when invalid, ISO text on SQLite, and otherwise a
 * TO_DATE call or text wrapped in gDateQuot.
 */
#include "sql_literals.h"

#include "dates.h"
#include "failure.h"
#include "globals.h"
#include "logs.h"
#include "numbers.h"

#include <QStringList>

namespace zpx {

QString trimBlanks(const QString& s) {
    qsizetype b = 0;
    qsizetype e = s.size();
    // Only U+0020 counts as a blank; tabs and other white space stay.
    while (b < e && s.at(b) == u' ')
        ++b;
    while (e > b && s.at(e - 1) == u' ')
        --e;
    return s.mid(b, e - b);
}

namespace {

// The text between apostrophes, apostrophes doubled. A NUL cannot stand inside the
// quotes: the database clients end a statement's text at it. SQLite, which keeps such
// texts, gets it spliced in as char(0); other kinds refuse the statement instead.
QString textLiteral(const QString& text) {
    QString inner = text;
    inner.replace(u'\'', QStringLiteral("''"));
    if (!inner.contains(QChar(u'\0')))
        return u'\'' + inner + u'\'';
    if (gDBType != QLatin1String("SQLITE"))
        throw Failure(ErrNo::InvalidCall,
                      QStringLiteral("a text holds the character NUL, which this database cannot "
                                     "take in a statement"));
    // A NUL between a and b gives ('a' || char(0) || 'b'); the parentheses keep the concatenation
    // together as one operand.
    return QStringLiteral("('") +
           inner.split(QChar(u'\0')).join(QStringLiteral("' || char(0) || '")) +
           QStringLiteral("')");
}

} // namespace

QString QuotStr(const QString& value) {
    return textLiteral(trimBlanks(value));
}

QString exactTextLiteral(const QString& value) {
    return textLiteral(value);
}

QString QuotStr(double value) {
    // The number is quoted as text: 12.5 -> '12.5'.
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
        // The TO_DATE format mask matches the "yyyy/MM/dd HH:mm:ss" text built above.
        if (gDateQuot == QLatin1String("TO_DATE"))
            return QStringLiteral("TO_DATE('") + formatted +
                   QStringLiteral("','YYYY/MM/DD HH24:MI:SS')");
        // Any other gDateQuot value is put as it stands on both sides of the text.
        return gDateQuot + formatted + gDateQuot;
    } catch (...) {
        // A failure is shown to the user and empty text is returned.
        ShowErrMsg(QStringLiteral("QuotDate"));
        return {};
    }
}

QString QuotDate(const QDate& value) {
    return value.isValid() ? QuotDate(QDateTime(value, QTime(0, 0, 0))) : QStringLiteral("NULL");
}

QString QuotDate(const QString& dateText) {
    const auto parsed = parseDateText(dateText);
    // Text that does not parse as a date gives NULL, as an invalid date does.
    return parsed ? QuotDate(*parsed) : QStringLiteral("NULL");
}

QString quotedList(const QStringList& values) {
    QStringList quoted;
    quoted.reserve(values.size());
    for (const QString& v : values)
        quoted << QuotStr(v);
    return quoted.join(u',');
}

QString shownWithoutQuotes(const QString& quoted) {
    // Every apostrophe goes, so doubled ones vanish as well.
    return QString(quoted).remove(u'\'');
}

} // namespace zpx
