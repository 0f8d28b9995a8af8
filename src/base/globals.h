#pragma once

#include <QString>

// Program-wide settings, read once at start-up and then only read. The names are
// the ones every routine of the program uses.
namespace zpx {

inline const QString kProgramTitle = QStringLiteral("銷售排行表");

// IDPARAM.INI and derived paths
inline QString gIniFile;
inline QString gLogFile;
inline QString gErrFile;
inline QString gCustName;
inline QString gCalendar = QStringLiteral("YYYY/MM/DD");
inline QString gDateSep = QStringLiteral("/");
inline QString gLogoFile;
inline QString gAmtFmt = QStringLiteral("#,##0");
inline QString gLoginWS;
inline QString gYesterday;
inline QString gProdAPP = QStringLiteral("N");

// user, group and menu database (rights check)
inline QString gUserID;
inline QString gGrpID;
inline QString gIDMenuCntStr;

// the one message text routines fill before showing it
inline QString gMsg;

// dialect of the head-office connection
inline QString gDBType;
inline QString gDBSysDate;
inline QString gDateQuot = QStringLiteral("'");

// connection hand-over
inline QString gAPID;
inline QString gADOCntStr;
inline QString gDBPWD;

} // namespace zpx
