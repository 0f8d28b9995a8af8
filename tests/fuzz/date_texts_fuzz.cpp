// Date texts as the date box takes them, in every calendar: the check of a typed text
// (separators added, then read into the canonical form) and the display of a date.
// Input: one byte choosing the calendar and the separator, two bytes choosing a day
// of 2000-2099, then the typed text (UTF-8).
//
// Promises checked: no text makes a date routine fail; a text the box accepts has a
// canonical form "YYYY/MM/DD" naming a real day; and in the named calendars the text
// the box shows for a day reads back as that same day.
#include "base/dates.h"
#include "base/globals.h"
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <array>
#include <memory>

namespace {

using namespace zpx;

// The named forms, then patterns of a site's own.
constexpr std::array kCalendars = {"YYYY/MM/DD", "YY/MM/DD",    "CC/MM/DD",   "CCMMDD",
                                   "YYMMDD",     "YYYY/MM",     "YYYY.MM.DD", "DD/MM/YYYY",
                                   "MM-DD-YY",   "CC年MM月DD日"};
constexpr std::size_t kNamedCalendars = 6;
// DateSep as IDPARAM.INI can set it: a value read from the file is trimmed, and an
// empty one means "/".
constexpr std::array kSeparators = {"/", "-", ".", "年"};

void checkCanonical(const QString& canonical, const QString& typed) {
    static const QRegularExpression form(QStringLiteral("^\\d{4}/\\d{2}/\\d{2}$"));
    fuzz::check(form.match(canonical).hasMatch(), "a canonical date is YYYY/MM/DD",
                typed + QStringLiteral(" -> ") + canonical);
    const auto parsed = parseDateText(canonical);
    fuzz::check(parsed && parsed->date().isValid(), "a canonical date names a day",
                typed + QStringLiteral(" -> ") + canonical);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    static fuzz::FailingUiHooks hooks;
    setUiHooks(&hooks);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const std::size_t calendar = (data[0] & 0x0f) % kCalendars.size();
    gCalendar = QString::fromUtf8(kCalendars[calendar]);
    gDateSep = QString::fromUtf8(kSeparators[(data[0] >> 4) % kSeparators.size()]);
    const QDate day = QDate(2000, 1, 1).addDays((data[1] << 8 | data[2]) % 36525);
    const QString typed = QString::fromUtf8(fuzz::bytesOf(data + 3, size - 3));

    if (const std::optional<QString> shown = checkTypedDate(typed);
        shown && !typed.trimmed().isEmpty())
        checkCanonical(DBDateSave(*shown), typed);
    if (const QString canonical = DBDateSave(typed); !canonical.isEmpty())
        checkCanonical(canonical, typed);
    DBDateDisp(typed);

    const QString boxText = dateBoxDisp(day);
    if (calendar < kNamedCalendars) {
        const std::optional<QString> shown = checkTypedDate(boxText);
        const QString expected = day.toString(QStringLiteral("yyyy/MM/dd"));
        fuzz::check(shown && DBDateSave(*shown) == expected,
                    "the box reads the text it shows for a day as that day",
                    gCalendar + u' ' + gDateSep + u' ' + boxText + QStringLiteral(" -> ") +
                        (shown ? DBDateSave(*shown) : QStringLiteral("(refused)")) +
                        QStringLiteral(", not ") + expected);
    }
    return 0;
}
