#pragma once

#include <QString>

namespace zpx {

// Reads IDPARAM.INI (in the DAT folder), derives the log paths and trims the logs.
void InitGlobal(const QString& fileName);

// Reads the database parameters (LogoFile, ProdAPP) and sets gYesterday.
// Needs gCNT and the dialect.
void InitZPX();

} // namespace zpx
