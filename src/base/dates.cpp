#include "dates.h"

#include "globals.h"
#include "logs.h"
#include "numbers.h"

#include <QRegularExpression>

namespace zpx {

namespace {

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

QString rocYearText(int year) {
    return twoDigits(rocYear(year));
}

QString twoDigitYear(int year) {
    return twoDigits(year % 100);
}

// Any other Calendar value is a pattern: YYYY, YY, MM and DD stand for the parts,
// every other character for itself.
QString applyDatePattern(const QString& pattern, const QDate& d) {
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        if (rest.startsWith(u"YYYY")) {
            out += QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
            i += 4;
        } else if (rest.startsWith(u"YY")) {
            out += twoDigitYear(d.year());
            i += 2;
        } else if (rest.startsWith(u"MM")) {
            out += twoDigits(d.month());
            i += 2;
        } else if (rest.startsWith(u"DD")) {
            out += twoDigits(d.day());
            i += 2;
        } else {
            out += pattern.at(i);
            ++i;
        }
    }
    return out;
}

} // namespace

std::optional<QDateTime> parseDateText(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})([/-])(\d{1,2})\2(\d{1,2})(?: +(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0, 0);
    if (m.capturedLength(5) > 0) {
        time = QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

QString DBDateSave(const QString& displayText) {
    try {
        if (gCalendar == QLatin1String("CC/MM/DD")) {
            if (displayText.size() != 8)
                return {};
            const int year = static_cast<int>(Val(displayText.left(2))) + 1911;
            const QString canonical =
                QString::number(year) + u'/' + displayText.mid(3, 2) + u'/' + displayText.right(2);
            return parseDateText(canonical) ? canonical : QString();
        }
        if (gCalendar == QLatin1String("YYYY/MM/DD")) {
            if (displayText.size() != 10 || !parseDateText(displayText))
                return {};
            return displayText.trimmed();
        }
        const QString canonical = QStringLiteral("20") + displayText.trimmed();
        return parseDateText(canonical) ? canonical : QString();
    } catch (...) {
        ShowErrMsg(QStringLiteral("DBDateSave"));
        return {};
    }
}

QString DBDateDisp(const QDate& d) {
    try {
        if (!d.isValid())
            return {};
        const QString& sep = gDateSep;
        if (gCalendar == QLatin1String("YYYY/MM/DD"))
            return QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + sep +
                   twoDigits(d.month()) + sep + twoDigits(d.day());
        if (gCalendar == QLatin1String("YY/MM/DD"))
            return twoDigitYear(d.year()) + sep + twoDigits(d.month()) + sep + twoDigits(d.day());
        if (gCalendar == QLatin1String("CC/MM/DD"))
            return rocYearText(d.year()) + sep + twoDigits(d.month()) + sep + twoDigits(d.day());
        if (gCalendar == QLatin1String("CCMMDD"))
            return rocYearText(d.year()) + twoDigits(d.month()) + twoDigits(d.day());
        if (gCalendar == QLatin1String("YYMMDD"))
            return twoDigitYear(d.year()) + twoDigits(d.month()) + twoDigits(d.day());
        if (gCalendar == QLatin1String("YYYY/MM"))
            return QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0')) + u'/' +
                   twoDigits(d.month());
        return applyDatePattern(gCalendar, d);
    } catch (...) {
        ShowErrMsg(QStringLiteral("DBDateDisp"));
        return {};
    }
}

QString DBDateDisp(const QString& dateText) {
    const auto parsed = parseDateText(dateText);
    return parsed ? DBDateDisp(parsed->date()) : QString();
}

QString dateAddSep(const QString& text) {
    try {
        if (!gDateSep.isEmpty() && text.contains(gDateSep))
            return text;
        if (text.size() == 6)
            return text.left(2) + gDateSep + text.mid(2, 2) + gDateSep + text.mid(4, 2);
        if (text.size() == 8)
            return text.left(4) + gDateSep + text.mid(4, 2) + gDateSep + text.mid(6, 2);
        return {};
    } catch (...) {
        ShowErrMsg(QStringLiteral("dateAddSep"));
        return {};
    }
}

} // namespace zpx
