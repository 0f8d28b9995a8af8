#pragma once

#include <QString>

namespace zpx {

// Reads one key of a Windows-style INI file: section and key compared without
// regard to case, the first "=" splits, the value is trimmed and cut to 255
// characters. A missing file, section or key gives "". Never fails.
QString ReadINI(const QString& file, const QString& section, const QString& key);

// Decodes INI/config text: UTF-8 when the bytes are valid UTF-8, else CP950.
QString decodeConfigText(const QByteArray& bytes);

} // namespace zpx
