#pragma once

#include "connection.h"

#include <QString>
#include <memory>

namespace zpx {

// The store connection: a second connection, besides the head office's, to one store's
// own database at a time. Each report run keeps its own (its host owns it), reopened per
// store by ConnetStoreDB, so runs on other threads never share one.

// Opens `store` for a store's database: its company number from Store (or `companyNo`
// when given) on `headOffice`, then the connection string of id_apsys with the store's
// number for "[DBNAME]" and the unscrambled password (under IDPARAM.INI TestMode: the
// menu database's string with "=ZPX" replaced). False with the reason ("該分店未建檔",
// "未定義分店系統別", "連接…資料庫失敗") when it cannot; other failures are recorded
// quietly under "fdZPX_ConnetStoreDB". `commandTimeoutSeconds` bounds each statement on
// it as ConnectADO's does, and the connecting itself, retries included (0: the
// connection kind's defaults).
bool ConnetStoreDB(Connection& headOffice, const QString& storeID, QString& reason,
                   std::unique_ptr<Connection>& store, const QString& companyNo = QString(),
                   int commandTimeoutSeconds = 0);

// ConnetStoreDB in its two halves, for a store database opened on a thread of its own:
// the head-office half (company number, id_apsys) runs on the head office connection's
// thread and gives the connection string, or "" with the reason; the other half opens
// it wherever the connection will be used.
QString locateStoreDB(Connection& headOffice, const QString& storeID, QString& reason,
                      const QString& companyNo = QString());
bool openStoreDB(const QString& storeID, const QString& connectionString,
                 std::unique_ptr<Connection>& connection, QString& reason,
                 int commandTimeoutSeconds = 0);

} // namespace zpx
