#pragma once

// Typed date texts under each calendar form and what the date box makes of them:
// the text it then shows and the canonical date, or a refusal. One table for the
// routines, the screen's date boxes and the batch command's --from/--to.
namespace zpx::test {

struct DateEntryCase {
    const char* calendar;
    const char* typed;
    const char* shown;     // nullptr: refused with the ErrorDate message
    const char* canonical; // DBDateSave of the shown text
};

inline constexpr DateEntryCase kDateEntryCases[] = {
    {"YYYY/MM/DD", "20231103", "2023/11/03", "2023/11/03"},
    {"YYYY/MM/DD", "2023/11/03", "2023/11/03", "2023/11/03"},
    {"YYYY/MM/DD", "2023/02/29", nullptr, nullptr},
    {"YYYY/MM/DD", "2023/11/3", nullptr, nullptr},
    {"YYYY/MM/DD", "2023113", nullptr, nullptr},
    {"YY/MM/DD", "231103", "23/11/03", "2023/11/03"},
    {"YY/MM/DD", "23/11/3", "23/11/3", "2023/11/03"}, // zero-padded: compares in date order
    {"YY/MM/DD", "20231103", "2023/11/03", "2023/11/03"},
    {"YY/MM/DD", "23/02/29", nullptr, nullptr},
    {"CC/MM/DD", "1121103", "112/11/03", "2023/11/03"}, // three-digit ROC year, 7 digits
    {"CC/MM/DD", "112/11/03", "112/11/03", "2023/11/03"},
    {"CC/MM/DD", "921106", "92/11/06", "2003/11/06"},
    {"CC/MM/DD", "92/11/06", "92/11/06", "2003/11/06"},
    {"CC/MM/DD", "112/02/29", nullptr, nullptr},
    {"CC/MM/DD", "20231103", nullptr, nullptr},
    {"CCMMDD", "1121103", "112/11/03", "2023/11/03"},
    {"CCMMDD", "921106", "92/11/06", "2003/11/06"},
    {"CCMMDD", "1120230", nullptr, nullptr},
    {"YYMMDD", "231103", "23/11/03", "2023/11/03"},
    {"YYMMDD", "20231103", "2023/11/03", "2023/11/03"},
    {"YYMMDD", "231131", nullptr, nullptr},
    {"YYYY/MM", "20231103", "2023/11/03", "2023/11/03"},
    {"YYYY/MM", "2023/11", nullptr, nullptr}, // a month names no day
};

} // namespace zpx::test
