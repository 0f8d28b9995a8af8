/*
 * Opens the head-office connection from the settings the main menu leaves behind, unscrambles the
 * stored password and merges it into the connection string. When the connection fails it tells a
 * lost network from a bad string, and then ends the program. It also provides lookups in xxPARAM
 * and xxCODE, a one-time column addition to ordersum, and xxAPLOG writes, all reaching the
 * connection through headOffice() or through a runner the caller passes in. basADODB_InitGCNT must
 * run first, because isPostgres and WriteAPLog read gDBType and gDBSysDate, which are set through
 * basADODB_SetDBType.
 */
#include "head_office.h"

#include "base/globals.h"
#include "base/ini_file.h"
#include "base/logs.h"
#include "base/run_cancel.h"
#include "base/settings_store.h"
#include "base/sql_literals.h"
#include "base/ui_hooks.h"
#include "connection.h"
#include "connection_string.h"
#include "dialect.h"
#include "encrypt.h"

#include <QNetworkInterface>
#include <cstdlib>

namespace zpx {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// A function-local static holds the replaceable query, so it is created on first use; while it is
// empty, the interface scan decides.
std::function<bool()>& networkQuery() {
    static std::function<bool()> query;
    return query;
}

bool isPostgres() {
    return gDBType == u"PG_SQL";
}

[[noreturn]] void endProgram() {
    ui().exitProgram(1);
    std::abort(); // hooks never return from exitProgram
}

// Development builds read the connection string straight from the INI key GCNT, add no password
// and fix gAPID to "QJ".
bool openInDevelopmentMode() {
    const QString cntStr = ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("GCNT"));
    if (!ConnectADO(cntStr, gCNT)) {
        // The string is shown masked, so any password it holds is not displayed.
        ui().messageBox(MsgIcon::None, QStringLiteral("連線失敗!") + kCrLf + maskPassword(cntStr),
                        kProgramTitle, MsgButtons::Ok);
        endProgram();
    }
    basADODB_SetDBType();
    gAPID = QStringLiteral("QJ");
    return true;
}

} // namespace

// The password goes in quoted where it holds ";" or a quote: appended as it is, its
// tail would become keys of its own and show in clear where the string is masked.
// A quote the string leaves open would take an appended password into its own value,
// where it would neither reach the server nor be masked: then the password goes first.
QString withPassword(const QString& connectionString, const QString& password) {
    // A password key that is already present, even an empty one, leaves the string unchanged.
    if (hasPassword(connectionString))
        return connectionString;
    // For example, "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=a.mdb" gets the Jet key, while a
    // ".Jet." at position 0 does not count.
    const QString key = connectionString.indexOf(u".Jet.", 0, Qt::CaseInsensitive) > 0
                            ? QStringLiteral("Jet OLEDB:Database Password")
                            : QStringLiteral("Password");
    const QString pair = key + u'=' + quotedConnectionValue(password) + u';';
    const QString appended = connectionString + u';' + pair;
    // The appended string is read back for the key. For example, with "Data Source='srv", the open
    // quote swallows ";Password=pw;", the value read differs from "pw", and the result becomes
    // "Password=pw;Data Source='srv".
    if (connectionStringValue(appended, key) == password)
        return appended;
    return pair + connectionString;
}

bool isNetworkAlive() {
    // A query set by setNetworkAliveQuery takes precedence over the interface scan.
    if (networkQuery())
        return networkQuery()();
    const auto interfaces = QNetworkInterface::allInterfaces();
    // The network counts as alive when at least one interface other than loopback is both up and
    // running; an empty interface list gives false.
    return std::any_of(interfaces.begin(), interfaces.end(), [](const QNetworkInterface& i) {
        const auto flags = i.flags();
        return flags.testFlag(QNetworkInterface::IsUp) &&
               flags.testFlag(QNetworkInterface::IsRunning) &&
               !flags.testFlag(QNetworkInterface::IsLoopBack);
    });
}

void setNetworkAliveQuery(std::function<bool()> query) {
    networkQuery() = std::move(query);
}

bool basADODB_InitGCNT() {
    try {
        // This is decided at compile time, so a development build never reads the stored settings
        // below.
        if constexpr (isDevelopmentBuild())
            return openInDevelopmentMode();

        const QString sys = QStringLiteral("SYS");
        const QString kit = QStringLiteral("ID_KIT");
        // The connection string and password reads both depend on gAPID, so it must be read first.
        gAPID = GetSetting(sys, QStringLiteral("ID"), QStringLiteral("APID"));
        gADOCntStr = GetSetting(kit, QStringLiteral("ADOCntStr"), gAPID);
        // The password is stored scrambled, and Encrypt with the same key unscrambles it.
        gDBPWD = Encrypt(GetSetting(kit, QStringLiteral("DBPWD"), gAPID), passwordKey());

        if (gADOCntStr.isEmpty()) {
            ui().messageBox(MsgIcon::Error,
                            QStringLiteral("未設定連線字串!") + kCrLf +
                                QStringLiteral("請系統管理人員檢查主選單系統設定"),
                            kProgramTitle, MsgButtons::Ok);
            endProgram();
        }
        // gADOCntStr keeps the merged form, password included, which is why the messages below
        // mask it.
        gADOCntStr = withPassword(gADOCntStr, gDBPWD);

        if (ConnectADO(gADOCntStr, gCNT)) {
            basADODB_SetDBType();
            return true;
        }
        // The network is checked only after a failed connect, to choose which message explains the
        // failure.
        if (isNetworkAlive()) {
            gMsg = QStringLiteral("連線失敗!") + kCrLf + maskPassword(gADOCntStr) + kCrLf;
            ui().messageBox(MsgIcon::Error, gMsg, kProgramTitle, MsgButtons::Ok);
        } else {
            gMsg = QStringLiteral("連線失敗!") + kCrLf +
                   QStringLiteral("[原因]網路已斷線, 請檢查集線器/路由器!!");
            ui().messageWindow(gMsg, QString(), QStringLiteral("確定"));
        }
        endProgram();
    } catch (const ProgramExit&) {
        throw;
    } catch (...) {
        ShowErrMsg(QStringLiteral("basADODB_InitGCNT"));
        return false;
    }
}

bool getParamValue(const QString& paramID, QString& value) {
    try {
        QString sql = QStringLiteral("Select * ") + QStringLiteral(" from xxPARAM");
        // On PostgreSQL both sides are upper-cased, so "lang" finds "LANG"; other databases
        // compare the id as given.
        if (!isPostgres())
            sql += QStringLiteral(" WHERE ParamID = ") + QuotStr(paramID);
        else
            sql += QStringLiteral(" WHERE upper(ParamID) = ") + QuotStr(paramID.toUpper());
        const Recordset rs = headOffice().query(sql);
        if (rs.atEnd())
            return false;
        value = rs.text(QStringLiteral("ParamValue"));
        // value is assigned before the emptiness test, so an empty row still sets it and returns
        // false.
        return !value.isEmpty();
    } catch (...) {
        LogErrMsg(QStringLiteral("getParamValue"));
        return false;
    }
}

bool getCodeDscp(const QueryRunner& query, const QString& codeType, const QString& code,
                 QString& description, QString* remark) {
    try {
        QString sql = QStringLiteral("Select * ") + QStringLiteral(" from xxCODE ");
        if (!isPostgres())
            sql += QStringLiteral(" WHERE CodeType = ") + QuotStr(codeType);
        else
            sql += QStringLiteral(" WHERE upper(CodeType) = ") + QuotStr(codeType.toUpper());
        // The code itself is compared as given on every database, while only the code type is
        // case-folded on PostgreSQL.
        sql += QStringLiteral("   AND Code = ") + QuotStr(code);
        const Recordset rs = query(sql);
        if (rs.atEnd())
            return false;
        description = rs.text(QStringLiteral("Dscp"));
        if (remark)
            *remark = rs.text(QStringLiteral("Remark"));
        return true;
    } catch (const RunCancelled&) {
        throw; // the run was stopped: no failure to show
    } catch (...) {
        ShowErrMsg(QStringLiteral("getCodeDscp"));
        return false;
    }
}

bool getCodeDscp(const QString& codeType, const QString& code, QString& description,
                 QString* remark) {
    // Runs the lookup directly on the head-office connection.
    return getCodeDscp([](const QString& sql) { return headOffice().query(sql); }, codeType, code,
                       description, remark);
}

void AddField_OrderSum_TypeNo() {
    try {
        Connection& cnt = headOffice();
        try {
            // "where 1 <> 1" returns no rows, so the query only checks that the column exists; any
            // Failure counts as a missing column and leads to the alter.
            cnt.query(QStringLiteral("select typeno from ordersum ") +
                      QStringLiteral(" where 1 <> 1 "));
            return; // the column is there
        } catch (const Failure&) {
        }
        // PostgreSQL takes "add column", while the other form serves the remaining databases.
        cnt.execute(isPostgres()
                        ? QStringLiteral("Alter table ordersum add column typeno int null ")
                        : QStringLiteral("Alter table ordersum add typeno int null"));
        ui().processEvents();
        // Rows that existed before the column get 0 instead of null.
        cnt.execute(QStringLiteral("update ordersum set typeno = 0 where typeno is null "));
        ui().processEvents();
    } catch (const ProgramExit&) {
        throw;
    } catch (...) {
        // silent: the reports' own statements report a missing column later
    }
}

void WriteAPLog(const StatementRunner& execute, const QString& progID, const QString& actionID,
                const QString& message) {
    try {
        // FileDate is gDBSysDate spliced in unquoted, so the server's clock stamps the row;
        // LoginWS is cut to 20 characters.
        execute(QStringLiteral("INSERT INTO xxAPLOG ( ") + QStringLiteral(" UserID, ") +
                QStringLiteral(" LoginWS, ") + QStringLiteral(" ProgID, ") +
                QStringLiteral(" ActionID, ") + QStringLiteral(" LogMsg, ") +
                QStringLiteral(" FileDate ") + QStringLiteral(" ) VALUES ( ") + QuotStr(gUserID) +
                QStringLiteral(", ") + QuotStr(gLoginWS.left(20)) + QStringLiteral(", ") +
                QuotStr(progID) + QStringLiteral(", ") + QuotStr(actionID) + QStringLiteral(", ") +
                QuotStr(message) + QStringLiteral(", ") + gDBSysDate + QStringLiteral(") "));
    } catch (const RunCancelled&) {
        throw; // the run was stopped: no failure to record
    } catch (...) {
        LogErrMsg(QStringLiteral("WriteAPLog"));
    }
}

void WriteAPLog(const QString& progID, const QString& actionID, const QString& message) {
    // Executes directly on the head-office connection.
    WriteAPLog([](const QString& sql) { headOffice().execute(sql); }, progID, actionID, message);
}

} // namespace zpx
