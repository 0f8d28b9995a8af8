/*
 * Sends the report kit's statements and transactions to the head-office connection, and store
 * statements to the global gStoreCNT. storeQuery throws Failure (InvalidCall) while gStoreCNT is
 * null rather than querying. connectStore hands the store id and storeCommandTimeoutSeconds to
 * ConnetStoreDB and returns the reason through its argument.
 */
#include "report_host.h"

#include "base/failure.h"
#include "data/connection.h"
#include "data/store_connection.h"

namespace zpx {

Recordset ReportHost::query(const QString& sql) {
    return headOffice().query(sql);
}

void ReportHost::execute(const QString& sql) {
    headOffice().execute(sql);
}

void ReportHost::beginTransaction() {
    headOffice().beginTransaction();
}

void ReportHost::commitTransaction() {
    headOffice().commit();
}

void ReportHost::rollbackTransaction() {
    headOffice().rollback();
}

bool ReportHost::connectStore(const QString& storeID, QString& reason) {
    return ConnetStoreDB(storeID, reason, QString(), storeCommandTimeoutSeconds);
}

Recordset ReportHost::storeQuery(const QString& sql) {
    if (!gStoreCNT)
        throw Failure(ErrNo::InvalidCall, QStringLiteral("The store connection is not open"));
    return gStoreCNT->query(sql);
}

} // namespace zpx
