#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// The program's date texts: the display form chosen by gCalendar and gDateSep
// (Republic-of-China years included), the canonical form "YYYY/MM/DD", and the
// conversions between them.
namespace zpx {

// A range of business dates, both ends included: display texts where they come from
// the screen, canonical "YYYY/MM/DD" where they come from the checked parameters.
struct DateRange {
    QString begin;
    QString end;
};

// A valid date text: year (four digits), month and day in that order with "/" or
// "-" between them, naming a day that exists; optionally followed by a blank and
// hh:mm or hh:mm:ss.
std::optional<QDateTime> parseDateText(const QString& text);

QString DBDateSave(const QString& displayText);
QString DBDateDisp(const QDate& date);
QString DBDateDisp(const QString& dateText); // "" when the text is no valid date
QString dateAddSep(const QString& text);

// What a date box shows for a date: the display form, or the full date
// "YYYY/MM/DD" when the display form names no day (YYYY/MM), since a box holds a day.
QString dateBoxDisp(const QDate& date);

// The date box's check of a typed text, shared by the screen and the batch
// command's --from/--to: the text the box then shows (separators inserted by
// dateAddSep; blank text stays as it is), or nullopt when DBDateSave refuses it.
std::optional<QString> checkTypedDate(const QString& typed);

// The ROC year of a calendar year (2003 -> 92).
inline int rocYear(int year) {
    return year - 1911;
}

} // namespace zpx
