#pragma once

#include <QString>

namespace zpx::demo {

// Writes IDPARAM.INI (CP950, CR LF) with every [PARAM] key the program reads. The
// password key is left out so the built-in one applies; GCNT carries no password.
void writeParameterFile(const QString& iniFile, const QString& headOfficeConnection,
                        const QString& catalogFileName);

// A small logo picture for the report pages, named as xxPARAM LogoFile says.
void writeLogo(const QString& file);

} // namespace zpx::demo
