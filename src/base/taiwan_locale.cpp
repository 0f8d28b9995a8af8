/*
 * Builds the zh_TW locale: Chinese, Traditional script, Taiwan.
 */
#include "taiwan_locale.h"

namespace zpx {

QLocale taiwanLocale() {
    return QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan);
}

} // namespace zpx
