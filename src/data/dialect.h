#pragma once

#include <QString>

namespace zpx {

struct Dialect {
    QString dbType;   // gDBType
    QString sysDate;  // gDBSysDate
    QString dateQuot; // gDateQuot
};

// The dialect for a provider name and connection string: "PostgreSQL" named in the
// connection string (from its second character on) wins, else the first seven
// characters of the provider name, upper-cased, choose.
Dialect dialectFor(const QString& providerName, const QString& connectionString);

// Sets gDBType, gDBSysDate and gDateQuot from gCNT.
void basADODB_SetDBType();

} // namespace zpx
