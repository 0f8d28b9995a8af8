#pragma once

#include <QLocale>

// The program speaks Traditional Chinese as used in Taiwan whatever the machine's
// locale: dates on pages and in dialogs are formatted for zh_TW, year first.
namespace zpx {

QLocale taiwanLocale();

} // namespace zpx
