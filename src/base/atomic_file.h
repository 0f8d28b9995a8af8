#pragma once

#include <QByteArray>
#include <QString>

namespace zpx {

// Who may read a written file: as the target had it (new files: everyone the umask
// allows), or its owner alone (files that hold scrambled passwords).
enum class FileAccess { AsBefore, OwnerOnly };

// Writes `bytes` to a temporary file in the target's folder and renames it over
// `path`, so a failure never leaves the old file deleted and the new one missing.
// Returns false with a readable reason in `error` on failure.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr,
                         FileAccess access = FileAccess::AsBefore);

// Appends bytes to a file (created when missing); false when it cannot.
bool appendToFile(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace zpx
