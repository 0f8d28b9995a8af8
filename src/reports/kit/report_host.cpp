#include "reports/kit/report_host.h"

#include "base/failure.h"
#include "data/connection.h"
#include "data/head_office.h"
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

void ReportHost::yield() {
    ui().processEvents();
}

void ReportHost::messageWindow(const QString& text, const QString& title,
                               const QString& okCaption) {
    ui().messageWindow(text, title, okCaption);
}

MsgAnswer ReportHost::messageBox(MsgIcon icon, const QString& text, const QString& title,
                                 MsgButtons buttons) {
    return ui().messageBox(icon, text, title, buttons);
}

bool ReportHost::codeDescription(const QString& codeType, const QString& code,
                                 QString& description) {
    return getCodeDscp([this](const QString& sql) { return query(sql); }, codeType, code,
                       description);
}

void ReportHost::writeApplicationLog(const QString& progID, const QString& actionID,
                                     const QString& message) {
    WriteAPLog([this](const QString& sql) { execute(sql); }, progID, actionID, message);
}

void ReportHost::closeStore() {
    closeStoreDB();
}

Recordset ReportHost::storeQuery(const QString& sql) {
    if (!gStoreCNT)
        throw Failure(ErrNo::InvalidCall, QStringLiteral("The store connection is not open"));
    return gStoreCNT->query(sql);
}

} // namespace zpx
