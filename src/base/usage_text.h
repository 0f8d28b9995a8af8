#pragma once

#include <QString>

namespace zpx {

// One entry of a command's usage text: `lead` ("  --csv FILE") and its description,
// whose lines ("\n" between them) start at the usage text's column of descriptions.
QString usageLine(const QString& lead, const QString& description);

} // namespace zpx
