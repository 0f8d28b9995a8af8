#include "store_connection.h"

#include "base/globals.h"
#include "base/ini_file.h"
#include "base/logs.h"
#include "base/sql_literals.h"
#include "connection_string.h"
#include "encrypt.h"

namespace zpx {

namespace {

// The company number of a store from Store; "" when the store is not there.
QString companyNumber(Connection& headOffice, const QString& storeID) {
    const QString sql = QStringLiteral("Select CompNo From Store ") +
                        QStringLiteral(" Where StoreID = ") + QuotStr(storeID);
    const Recordset rs = headOffice.query(sql);
    if (rs.atEnd()) {
        WriteLog(sql);
        return {};
    }
    return rs.text(QStringLiteral("CompNo"));
}

// The store database's connection string; "" (with the statement in the trace log)
// when id_apsys names no store system.
QString storeConnectionString(Connection& headOffice, const QString& company) {
    if (!ReadINI(gIniFile, QStringLiteral("PARAM"), QStringLiteral("TestMode")).isEmpty())
        return QString(gIDMenuCntStr).replace(QStringLiteral("=ZPX"), u'=' + company);
    const QString sql = QStringLiteral("select adocntstr , dbpwd from id_apsys where apid = 'QJ' "
                                       "or apid like 'AP%' ");
    const Recordset rs = headOffice.query(sql);
    if (rs.atEnd()) {
        WriteLog(sql);
        return {};
    }
    QString cnt = rs.text(QStringLiteral("ADOCntStr"));
    if (!cnt.endsWith(u';'))
        cnt += u';';
    // Quoted where it must be: a password with ";" would otherwise spill into keys.
    cnt += QStringLiteral("PWD=") +
           quotedConnectionValue(Encrypt(rs.text(QStringLiteral("DBPWD")), passwordKey()));
    return cnt.replace(QStringLiteral("[DBNAME]"), company);
}

} // namespace

QString locateStoreDB(Connection& headOffice, const QString& storeID, QString& reason,
                      const QString& companyNo) {
    try {
        const QString company =
            companyNo.isEmpty() ? companyNumber(headOffice, storeID) : companyNo;
        if (company.isEmpty()) {
            reason = QStringLiteral("該分店未建檔");
            return {};
        }
        const QString cnt = storeConnectionString(headOffice, company);
        if (cnt.isEmpty())
            reason = QStringLiteral("未定義分店系統別");
        return cnt;
    } catch (...) {
        LogErrMsg(QStringLiteral("fdZPX_ConnetStoreDB"));
        reason = QStringLiteral("連接") + storeID + QStringLiteral("資料庫失敗");
        return {};
    }
}

bool openStoreDB(const QString& storeID, const QString& connectionString,
                 std::unique_ptr<Connection>& connection, QString& reason,
                 int commandTimeoutSeconds) {
    try {
        // The store's limit bounds its connecting too, retries included: a server
        // that accepts and never answers costs the limit, not four connect time-outs.
        if (ConnectADO(connectionString, connection, commandTimeoutSeconds,
                       commandTimeoutSeconds)) {
            reason.clear();
            return true;
        }
    } catch (...) {
        LogErrMsg(QStringLiteral("fdZPX_ConnetStoreDB"));
    }
    reason = QStringLiteral("連接") + storeID + QStringLiteral("資料庫失敗");
    return false;
}

bool ConnetStoreDB(Connection& headOffice, const QString& storeID, QString& reason,
                   std::unique_ptr<Connection>& store, const QString& companyNo,
                   int commandTimeoutSeconds) {
    store.reset();
    const QString cnt = locateStoreDB(headOffice, storeID, reason, companyNo);
    return !cnt.isEmpty() && openStoreDB(storeID, cnt, store, reason, commandTimeoutSeconds);
}

} // namespace zpx
