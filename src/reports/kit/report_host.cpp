/*
 * Implements the default host: head-office and store statements go through statement(), which
 * first checks for a stop and turns a statement's failure into RunCancelled when a stop was asked
 * for meanwhile. runCleanup raises m_cleanupDepth, so statements inside it neither check for a
 * stop nor convert their failures, and undo work can finish after a stop. The store connection
 * lives in m_store; connectStore and closeStore report each change through storeConnectionChanged,
 * so a host can end a statement running on it. Messages, failures and the event loop are passed on
 * to ui(), ShowErrMsg and the status line.
 */
#include "reports/kit/report_host.h"

#include "base/failure.h"
#include "base/globals.h"
#include "base/logs.h"
#include "base/status_line.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "data/head_office.h"
#include "data/store_connection.h"

#include <QScopeGuard>

namespace zpx {

ReportHost::ReportHost() = default;
ReportHost::~ReportHost() = default;

Connection& ReportHost::headOfficeConnection() {
    return headOffice();
}

// Skipped inside runCleanup, so undo statements still run after a stop; otherwise beforeStatement
// runs first, then a requested stop throws.
void ReportHost::stopIfCancelled() {
    if (m_cleanupDepth > 0)
        return;
    beforeStatement();
    if (m_cancel.requested())
        throw RunCancelled{};
}

// A DbError raised after a stop request, outside a cleanup, becomes RunCancelled; any other
// failure, and any failure inside a cleanup, is rethrown unchanged.
template <typename Work> auto ReportHost::statement(Work&& work) {
    stopIfCancelled();
    try {
        return work();
    } catch (const DbError&) {
        if (m_cancel.requested() && m_cleanupDepth == 0)
            throw RunCancelled{};
        throw;
    }
}

// Nesting is counted, so an inner cleanup keeps the depth above zero until the outer one ends; the
// scope guard lowers the depth even when cleanup throws.
void ReportHost::runCleanup(const std::function<void()>& cleanup) {
    ++m_cleanupDepth;
    const auto restore = qScopeGuard([this] { --m_cleanupDepth; });
    cleanup();
}

Recordset ReportHost::query(const QString& sql) {
    return statement([&] { return headOfficeConnection().query(sql); });
}

void ReportHost::execute(const QString& sql) {
    statement([&] {
        headOfficeConnection().execute(sql);
        return true;
    });
}

void ReportHost::beginTransaction() {
    statement([this] {
        headOfficeConnection().beginTransaction();
        return true;
    });
}

// A stopped run commits nothing: its transaction is rolled back instead.
void ReportHost::commitTransaction() {
    statement([this] {
        headOfficeConnection().commit();
        return true;
    });
}

// Not passed through statement(): a rollback runs even after a stop, so a stopped run can still
// undo its transaction.
void ReportHost::rollbackTransaction() {
    headOfficeConnection().rollback();
}

bool ReportHost::connectStore(const QString& storeID, QString& reason) {
    stopIfCancelled();
    // The host is told the old connection is gone before a new one is opened into m_store, and it
    // hears of the new one only when the open succeeded.
    storeConnectionChanged(nullptr);
    const bool opened = ConnetStoreDB(headOfficeConnection(), storeID, reason, m_store, QString(),
                                      storeCommandTimeoutSeconds);
    if (opened)
        storeConnectionChanged(m_store.get());
    return opened;
}

QString ReportHost::locateStore(const QString& storeID, QString& reason) {
    return locateStoreDB(headOfficeConnection(), storeID, reason);
}

// Events are processed before the stop check, so a stop requested by an event handled here is seen
// on this same call.
void ReportHost::yield() {
    ui().processEvents();
    stopIfCancelled();
}

void ReportHost::messageWindow(const QString& text, const QString& title,
                               const QString& okCaption) {
    ui().messageWindow(text, title, okCaption);
}

MsgAnswer ReportHost::messageBox(MsgIcon icon, const QString& text, const QString& title,
                                 MsgButtons buttons) {
    return ui().messageBox(icon, text, title, buttons);
}

void ReportHost::reportFailure(const QString& logName, const FailureInfo& failure) {
    ShowErrMsg(logName, failure);
}

void ReportHost::showMessage(const QString& text) {
    gMsg = text;
    DispElaMsg(statusLine(), gMsg);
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

void ReportHost::storeReadDone(const QString&, const StoreReadLog&) {}

void ReportHost::closeStore() {
    storeConnectionChanged(nullptr);
    m_store.reset();
}

// With no store open (before connectStore or after closeStore), this throws InvalidCall instead of
// falling back to the head office.
Recordset ReportHost::storeQuery(const QString& sql) {
    if (!m_store)
        throw Failure(ErrNo::InvalidCall, QStringLiteral("The store connection is not open"));
    return statement([&] { return m_store->query(sql); });
}

} // namespace zpx
