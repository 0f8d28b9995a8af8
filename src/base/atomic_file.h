#pragma once

#include <QByteArray>
#include <QString>

namespace zpx {

// Writes `bytes` to a temporary file in the target's folder and renames it over
// `path`, so a failure never leaves the old file deleted and the new one missing.
// Returns false with a readable reason in `error` on failure.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Appends bytes to a file (created when missing); false when it cannot.
bool appendToFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace zpx
