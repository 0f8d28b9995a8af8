#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Text written to logs and exported files is in the Traditional Chinese ANSI code
// page (CP950) unless IDPARAM.INI [PARAM] FileEncoding says UTF-8.
namespace zpx {

enum class FileEncoding { CP950, UTF8 };

// The encoding of exported and report files (IDPARAM.INI FileEncoding; a batch run's
// --encoding changes it for its own files).
inline FileEncoding gFileEncoding = FileEncoding::CP950;
// The encoding of the shared log files: IDPARAM.INI FileEncoding only, so that every
// program and run appends to a log in one encoding.
inline FileEncoding gLogEncoding = FileEncoding::CP950;

// "CP950" / "UTF-8" (any case, "UTF8" too); nullopt for anything else.
std::optional<FileEncoding> parseFileEncoding(const QString& name);

// Exact CP950 bytes, or nullopt when some character has no CP950 form.
std::optional<QByteArray> toCp950(const QString& text);
QString fromCp950(const QByteArray& bytes);
// The text of exact CP950 bytes, or nullopt when they are no valid CP950.
std::optional<QString> decodeCp950(const QByteArray& bytes);

// Bytes for a log record: CP950 with "?" for characters it cannot hold (a log line
// must never be lost over one character), or UTF-8.
QByteArray encodeLogText(const QString& text, FileEncoding encoding = gLogEncoding);

// Bytes for an exported file (the whole file's text). UTF-8 files start with a
// byte-order mark. A text that CP950 cannot hold is written as UTF-8 instead;
// `fellBackToUtf8` tells the caller so.
QByteArray encodeExportText(const QString& text, FileEncoding encoding,
                            bool* fellBackToUtf8 = nullptr);

} // namespace zpx
