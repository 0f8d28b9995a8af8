/*
 * Converts dates between the display form set by gCalendar and gDateSep and the canonical
 * "YYYY/MM/DD" text. DBDateSave reads a typed or shown text by trying, in an order the calendar
 * decides, a full-year date, a ROC year-first date and at last the display pattern itself;
 * DBDateDisp writes a date in the display form, taking any unnamed gCalendar as a free pattern.
 * dateAddSep and checkTypedDate serve the date box: bare digits get separators, and the result
 * must pass DBDateSave. Both settings are read on every call, so results follow whatever they hold
 * then.
 */
#include "dates.h"

#include "globals.h"
#include "logs.h"

#include <QRegularExpression>

namespace zpx {

namespace {

// Zero-padded to at least two digits: 6 gives "06"; a wider number keeps all its digits.
QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// A ROC year from 2011 on has three digits: 2026 gives "115".
QString rocYearText(int year) {
    return twoDigits(rocYear(year));
}

// Only the last two digits: 2003 gives "03".
QString twoDigitYear(int year) {
    return twoDigits(year % 100);
}

QString fourDigitYear(int year) {
    return QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0'));
}

// The stored form always uses "/" whatever gDateSep holds: 2003-11-06 gives "2003/11/06".
QString canonicalText(const QDate& d) {
    return fourDigitYear(d.year()) + u'/' + twoDigits(d.month()) + u'/' + twoDigits(d.day());
}

// The display form of gCalendar as a pattern of YYYY, CC, YY, MM and DD.
QString displayPattern() {
    // The three named forms with slashes get gDateSep in place of "/": with "-", "CC/MM/DD"
    // becomes "CC-MM-DD".
    const QString& sep = gDateSep;
    if (gCalendar == QLatin1String("YYYY/MM/DD"))
        return QStringLiteral("YYYY") + sep + QStringLiteral("MM") + sep + QStringLiteral("DD");
    if (gCalendar == QLatin1String("YY/MM/DD"))
        return QStringLiteral("YY") + sep + QStringLiteral("MM") + sep + QStringLiteral("DD");
    if (gCalendar == QLatin1String("CC/MM/DD"))
        return QStringLiteral("CC") + sep + QStringLiteral("MM") + sep + QStringLiteral("DD");
    return gCalendar; // CCMMDD, YYMMDD, YYYY/MM and any other pattern stand for themselves
}

bool isRocCalendar() {
    // Any CC, in a named form or a free pattern, makes readDisplayText try a ROC year-first date
    // and lets dateAddSep split seven digits.
    return gCalendar.contains(u"CC");
}

// Any other Calendar value is a pattern: YYYY, YY, MM and DD stand for the parts,
// every other character for itself.
QString applyDatePattern(const QString& pattern, const QDate& d) {
    QString out;
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        // YYYY is tried before YY, so a four-letter year is never read as two two-digit years; for
        // "DD.MM.YYYY", 2003-11-06 gives "06.11.2003".
        if (rest.startsWith(u"YYYY")) {
            out += fourDigitYear(d.year());
            i += 4;
        } else if (rest.startsWith(u"CC")) {
            out += rocYearText(d.year());
            i += 2;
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

std::optional<QDate> validDate(int year, int month, int day) {
    const QDate d(year, month, day);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

// A text in the display form itself, read by the display pattern: YYYY four digits,
// CC two or three (the ROC year), YY two (2000 on), MM and DD two each.
std::optional<QDate> readDisplayForm(const QString& text) {
    const QString pattern = displayPattern();
    QString expression = QStringLiteral("^");
    QStringList tokens;
    // Each token adds one capture group and its name to tokens in the same order, so capture t+1
    // belongs to tokens[t]; every other character is escaped and must appear as it is.
    for (qsizetype i = 0; i < pattern.size();) {
        const QStringView rest = QStringView(pattern).mid(i);
        const auto take = [&](const char* token, const char* digits) {
            expression += QLatin1String(digits);
            tokens << QLatin1String(token);
            i += static_cast<qsizetype>(qstrlen(token));
        };
        if (rest.startsWith(u"YYYY"))
            take("YYYY", "(\\d{4})");
        else if (rest.startsWith(u"CC"))
            take("CC", "(\\d{2,3})");
        else if (rest.startsWith(u"YY"))
            take("YY", "(\\d{2})");
        else if (rest.startsWith(u"MM"))
            take("MM", "(\\d{2})");
        else if (rest.startsWith(u"DD"))
            take("DD", "(\\d{2})");
        else
            expression += QRegularExpression::escape(pattern.at(i++));
    }
    if (!tokens.contains(u"MM") || !tokens.contains(u"DD"))
        return std::nullopt; // a form without a day (YYYY/MM) names no date
    const auto m = QRegularExpression(expression + u'$').match(text);
    if (!m.hasMatch())
        return std::nullopt;
    // year stays -1 when the pattern has no year token, and such a text names no date.
    int year = -1, month = 0, day = 0;
    // CC adds 1911 and YY adds 2000: under "CC/MM/DD", "115/12/01" gives 2026-12-01; a later token
    // of the same kind overwrites an earlier one.
    for (qsizetype t = 0; t < tokens.size(); ++t) {
        const int value = m.captured(static_cast<int>(t + 1)).toInt();
        if (tokens[t] == u"YYYY")
            year = value;
        else if (tokens[t] == u"CC")
            year = value + 1911;
        else if (tokens[t] == u"YY")
            year = 2000 + value;
        else if (tokens[t] == u"MM")
            month = value;
        else
            day = value;
    }
    // validDate also refuses a day that does not exist, such as month 02 day 30.
    return year < 0 ? std::nullopt : validDate(year, month, day);
}

// Year first with the same separator twice ("/", "-" or DateSep): the ROC year of
// two or three digits, two-digit month and day (92/11/06, 115/12/01).
std::optional<QDate> readRocYearFirst(const QString& text) {
    // \2 makes the second separator repeat the first, so "92/11-06" fails; \D would also let a
    // blank through, which the check below refuses.
    static const QRegularExpression re(QStringLiteral(R"(^(\d{2,3})(\D)(\d{2})\2(\d{2})$)"));
    const auto m = re.match(text);
    if (!m.hasMatch() || m.captured(2).at(0).isSpace())
        return std::nullopt;
    // "92/11/06" gives 2003-11-06.
    return validDate(m.captured(1).toInt() + 1911, m.captured(3).toInt(), m.captured(4).toInt());
}

// A full-year date with "/", "-" or DateSep between the parts.
std::optional<QDate> readFullYearDate(QString text) {
    // A one-character non-digit DateSep becomes "/" so parseDateText, which knows only "/" and
    // "-", can read it: with ".", "2023.11.06" becomes "2023/11/06".
    if (gDateSep.size() == 1 && !gDateSep.at(0).isDigit())
        text.replace(gDateSep, QStringLiteral("/"));
    const auto parsed = parseDateText(text);
    // A time of day other than midnight makes the text no plain date.
    if (!parsed || parsed->time() != QTime(0, 0))
        return std::nullopt;
    return parsed->date();
}

std::optional<QDate> readDisplayText(const QString& displayText) {
    const QString text = displayText.trimmed();
    // Only a text of exactly ten characters ("2023/11/06") is tried as a full-year date; others go
    // to the display form, which needs two-digit month and day.
    if (gCalendar == QLatin1String("YYYY/MM/DD")) {
        if (text.size() == 10)
            if (auto d = readFullYearDate(text))
                return d;
        return readDisplayForm(text);
    }
    // Under a ROC calendar no full-year date is tried: the year-first reading comes first, then
    // the display pattern.
    if (isRocCalendar()) {
        if (auto d = readRocYearFirst(text))
            return d;
        return readDisplayForm(text);
    }
    // Two-digit years are years from 2000 (23/11/06, 26/9/20); a full-year date is
    // already what it says.
    if (auto d = readFullYearDate(QStringLiteral("20") + text))
        return d;
    // The "20" prefix fails for a four-digit year ("202023/11/06"), so a full-year text reaches
    // this try unchanged.
    if (auto d = readFullYearDate(text))
        return d;
    return readDisplayForm(text);
}

} // namespace

std::optional<QDateTime> parseDateText(const QString& text) {
    static const QRegularExpression re(QStringLiteral(
        R"(^(\d{4})([/-])(\d{1,2})\2(\d{1,2})(?: +(\d{1,2}):(\d{1,2})(?::(\d{1,2}))?)?$)"));
    // The separator must be the same twice; month, day, hour, minute and second take one or two
    // digits, and missing seconds read as 0.
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt());
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0, 0);
    // Capture 5 is empty when no time follows, which leaves midnight; "25:00" fails the validity
    // check.
    if (m.capturedLength(5) > 0) {
        time = QTime(m.captured(5).toInt(), m.captured(6).toInt(), m.captured(7).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

QString DBDateSave(const QString& displayText) {
    // Any exception is shown with the routine's name and gives "", as a text that is no date does.
    try {
        const auto date = readDisplayText(displayText);
        // Under "CC/MM/DD", "92/11/06" gives "2003/11/06"; "" when no reading succeeds.
        return date ? canonicalText(*date) : QString();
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
            return fourDigitYear(d.year()) + sep + twoDigits(d.month()) + sep + twoDigits(d.day());
        if (gCalendar == QLatin1String("YY/MM/DD"))
            return twoDigitYear(d.year()) + sep + twoDigits(d.month()) + sep + twoDigits(d.day());
        if (gCalendar == QLatin1String("CC/MM/DD"))
            return rocYearText(d.year()) + sep + twoDigits(d.month()) + sep + twoDigits(d.day());
        if (gCalendar == QLatin1String("CCMMDD"))
            return rocYearText(d.year()) + twoDigits(d.month()) + twoDigits(d.day());
        if (gCalendar == QLatin1String("YYMMDD"))
            return twoDigitYear(d.year()) + twoDigits(d.month()) + twoDigits(d.day());
        // YYYY/MM uses "/" whatever gDateSep holds, the same form displayPattern gives.
        if (gCalendar == QLatin1String("YYYY/MM"))
            return fourDigitYear(d.year()) + u'/' + twoDigits(d.month());
        return applyDatePattern(gCalendar, d);
    } catch (...) {
        ShowErrMsg(QStringLiteral("DBDateDisp"));
        return {};
    }
}

QString DBDateDisp(const QString& dateText) {
    // Only texts parseDateText accepts, such as "2003/11/06", are shown; a time part is dropped.
    const auto parsed = parseDateText(dateText);
    return parsed ? DBDateDisp(parsed->date()) : QString();
}

QString dateAddSep(const QString& text) {
    try {
        // A text already holding DateSep is left for DBDateSave to judge; with an empty DateSep
        // this check is skipped and the inserts below add nothing.
        if (!gDateSep.isEmpty() && text.contains(gDateSep))
            return text;
        // Separators of a date pattern other than DateSep (112.11.06) are no digits to
        // split either: DBDateSave judges such a text as it stands.
        static const QRegularExpression digitsOnly(QStringLiteral("^[0-9]*$"));
        if (!digitsOnly.match(text).hasMatch())
            return text;
        // With "/" as DateSep, "231106" becomes "23/11/06" and "20231106" becomes "2023/11/06".
        if (text.size() == 6)
            return text.left(2) + gDateSep + text.mid(2, 2) + gDateSep + text.mid(4, 2);
        if (text.size() == 8)
            return text.left(4) + gDateSep + text.mid(4, 2) + gDateSep + text.mid(6, 2);
        if (text.size() == 7 && isRocCalendar()) // a three-digit ROC year: 1151201
            return text.left(3) + gDateSep + text.mid(3, 2) + gDateSep + text.mid(5, 2);
        // Any other digit count, the empty text included, gives "", which DBDateSave then refuses.
        return {};
    } catch (...) {
        ShowErrMsg(QStringLiteral("dateAddSep"));
        return {};
    }
}

QString dateBoxDisp(const QDate& d) {
    return displayPattern().contains(u"DD") ? DBDateDisp(d) : canonicalText(d);
}

std::optional<QString> checkTypedDate(const QString& typed) {
    // Blank text comes back untouched, not trimmed, so the box may stay empty.
    if (typed.trimmed().isEmpty())
        return typed;
    QString shown = dateAddSep(typed);
    // The canonical result is only checked here; the box keeps the separated text.
    if (DBDateSave(shown).isEmpty())
        return std::nullopt;
    return shown;
}

} // namespace zpx
