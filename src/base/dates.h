#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

// The program's date texts: the display form chosen by gCalendar and gDateSep
// (Republic-of-China years included), the canonical form "YYYY/MM/DD", and the
// conversions between them.
namespace zpx {

// A valid date text: year (four digits), month and day in that order with "/" or
// "-" between them, naming a day that exists; optionally followed by a blank and
// hh:mm or hh:mm:ss.
std::optional<QDateTime> parseDateText(const QString& text);

QString DBDateSave(const QString& displayText);
QString DBDateDisp(const QDate& date);
QString DBDateDisp(const QString& dateText); // "" when the text is no valid date
QString dateAddSep(const QString& text);

// The ROC year of a calendar year (2003 -> 92).
inline int rocYear(int year) {
    return year - 1911;
}

} // namespace zpx
