/*
 * Sets the program's globals at start-up. InitGlobal derives the INI, log and error-log paths and
 * reads the PARAM section of the INI. InitZPX runs later, once the database is open, and reads the
 * database parameters, which override the INI's logo file.
 */
#include "init_globals.h"

#include "base/dates.h"
#include "base/globals.h"
#include "base/ini_file.h"
#include "base/logs.h"
#include "base/program_paths.h"
#include "base/text_encoding.h"
#include "data/head_office.h"

#include <QDate>
#include <QDir>
#include <QSysInfo>

namespace zpx {

void InitGlobal(const QString& fileName) {
    try {
        QDir::setCurrent(programFolder());
        gIniFile = dataFolder() + fileName;
        const LogLocation logs = writableLogLocation();
        gLogFile = logs.folder + programName() + QStringLiteral(".LOG");
        gErrFile = logs.folder + programName() + QStringLiteral(".ERR");
        // Both logs are trimmed before anything is written to them.
        trimLogFile(gLogFile);
        trimLogFile(gErrFile);
        // When the log folder cannot be written, the logs go to another folder, and their first
        // record names both folders.
        if (!logs.besideProgram)
            WriteLog(QStringLiteral("LOG 資料夾無法寫入: ") + QDir::cleanPath(logFolder()) +
                     QStringLiteral(", 記錄檔改寫在 ") + QDir::cleanPath(logs.folder));

        const QString section = QStringLiteral("PARAM");
        auto read = [&](const char* key) { return ReadINI(gIniFile, section, QLatin1String(key)); };
        gCustName = read("CustName");
        gCalendar = read("Calendar");
        // Empty INI values fall back to defaults: the YYYY/MM/DD calendar here, the / separator
        // and the #,##0 amount format below.
        if (gCalendar.isEmpty())
            gCalendar = QStringLiteral("YYYY/MM/DD");
        gDateSep = read("DateSep");
        if (gDateSep.isEmpty())
            gDateSep = QStringLiteral("/");
        gLogoFile = read("LogoFile");
        gLoginWS = QSysInfo::machineHostName().left(255);
        gAmtFmt = read("AmtFmt");
        if (gAmtFmt.isEmpty())
            gAmtFmt = QStringLiteral("#,##0");
        // A missing or unrecognised FileEncoding gives CP950, and the logs start in the same
        // encoding as the files.
        gFileEncoding = parseFileEncoding(read("FileEncoding")).value_or(FileEncoding::CP950);
        gLogEncoding = gFileEncoding;
        gDateQuot = QStringLiteral("'");
    } catch (...) {
        // Any exception is shown under InitGlobal and then swallowed, so the globals after the
        // failing step keep their earlier values.
        ShowErrMsg(QStringLiteral("InitGlobal"));
    }
}

void InitZPX() {
    try {
        gYesterday = DBDateDisp(QDate::currentDate().addDays(-1));
        QString value;
        // A LogoFile parameter from the database replaces the INI's one and is taken relative to
        // the data folder.
        if (getParamValue(QStringLiteral("LogoFile"), value))
            gLogoFile = dataFolder() + value;
        // ProdAPP is upper-cased, and it is N when the parameter is missing.
        gProdAPP =
            getParamValue(QStringLiteral("ProdAPP"), value) ? value.toUpper() : QStringLiteral("N");
    } catch (...) {
        ShowErrMsg(QStringLiteral("InitZPX"));
    }
}

} // namespace zpx
