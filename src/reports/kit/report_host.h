#pragma once

#include "base/failure.h"
#include "base/run_cancel.h"
#include "base/ui_hooks.h"
#include "data/recordset.h"
#include "output/report_preview.h"
#include "reports/kit/store_database.h"

#include <QString>
#include <functional>
#include <memory>

namespace zpx {

class Connection;
class StatusLine;
struct ReportRequest;

// Everything a report asks of the world outside itself. The desktop program, the
// batch command and the tests each implement it; reports are plain functions of a
// ReportRequest and a host and include no widget header. A report reaches nothing
// else: no connection, window, message box or status line but through its host, so a
// host may run it on a thread of its own.
class ReportHost {
public:
    ReportHost();
    virtual ~ReportHost();
    ReportHost(const ReportHost&) = delete;
    ReportHost& operator=(const ReportHost&) = delete;

    // The head-office connection the run's statements go to: gCNT by default; a host
    // that runs reports on another thread gives that thread's own.
    virtual Connection& headOfficeConnection();

    // Statements on the head-office connection. Hosts may record them. Each one,
    // like storeQuery, connectStore and yield, first throws RunCancelled once the run
    // was asked to stop; a statement that fails because it was stopped throws it too.
    virtual Recordset query(const QString& sql);
    virtual void execute(const QString& sql);
    // A transaction on the head-office connection, for many writes at one commit.
    virtual void beginTransaction();
    virtual void commitTransaction();
    virtual void rollbackTransaction();

    // The status line of the parameter screen.
    virtual StatusLine& statusLine() = 0;
    // Disables the parameter screen and shows the hourglass (true), or restores both.
    virtual void setBusy(bool busy) = 0;
    // The shared frmPrint preview: created once, reused by every report that uses it.
    virtual ReportPreview& sharedPrintPreview() = 0;

    // A frmPrint preview of its own for one run; it lives until the host does.
    virtual ReportPreview& newPrintPreview() = 0;

    // The run's store connection: opens it for one store's database (ConnetStoreDB),
    // false with the reason when it cannot; statements then run on it.
    virtual bool connectStore(const QString& storeID, QString& reason);
    virtual Recordset storeQuery(const QString& sql);
    // Where a store's database is, for a store read on a thread of its own: its
    // connection string, or "" with the reason (locateStoreDB on the head office).
    QString locateStore(const QString& storeID, QString& reason);
    // The command time-out of each store connection in seconds, so that one stalled
    // store costs at most about this (0: the connection kind's default).
    int storeCommandTimeoutSeconds = 0;
    // How many store databases a report that reads many stores reads at once: 1 reads
    // them one at a time on the store connection above; more read them side by side,
    // each on a worker's own connection (see StoresSideBySide).
    int storeReadJobs = 1;
    // A store read on a worker, handed over on the report's thread in grid order with
    // the statements it ran, so that a host may record or time them.
    virtual void storeReadDone(const QString& storeID, const StoreReadLog& log);
    // A head-office statement run side by side with others on a connection of its own
    // (readStatements), handed over on the report's thread with its time, so that a
    // host may record or time it as it does the statements it runs itself.
    virtual void statementReadAside(const QString& /*sql*/, qint64 /*nanoseconds*/) {}

    // The save dialog with a default name and a filter ("csv檔案 (*.csv);;所有檔案 (*)");
    // "" when the user cancels.
    virtual QString askSaveFileName(const QString& defaultName, const QString& filter) = 0;
    // Opens a written file with the program the desktop associates with it.
    virtual void openWithAssociatedProgram(const QString& path) = 0;
    // --- item reports -------------------------------------------------------------
    // A fresh frmVSPBlank for one run of an item report, not shown yet. The host keeps
    // it: a run that fails leaves its half-built preview unseen, and it goes with the
    // host (on the desktop, a window goes on the window thread).
    virtual ReportPreview& freshItemPreview() = 0;
    // Shows a finished item preview, Show(1) modal or Show() modeless, and keeps it
    // for as long as it is open; several may be open at once.
    virtual void showItemPreview(ReportPreview& preview, int modal) = 0;
    // frmInputBox.ShowInput: true when 確定 was pressed, `text` then holding the
    // entry trimmed; false (text unchanged) when cancelled.
    virtual bool showInput(const QString& caption, QString& text) = 0;
    // Called before a ranking preview with ranked item rows is shown: a host with a
    // user lets a row opened there show that item's figures per store over the
    // request's dates and stores, for as long as the preview is shown. By default
    // (batch, tests) nothing can be opened.
    virtual void offerItemFigures(ReportPreview& /*preview*/, const ReportRequest& /*screen*/) {}

    // --- the rest of the world a report may ask for ---------------------------------
    // Lets the user interface repaint and take input during long work.
    virtual void yield();
    // The program's message window (text, title, OK caption) and a message box.
    virtual void messageWindow(const QString& text, const QString& title, const QString& okCaption);
    virtual MsgAnswer messageBox(MsgIcon icon, const QString& text, const QString& title,
                                 MsgButtons buttons);
    // An unexpected failure under a log name: the error record and box (ShowErrMsg).
    virtual void reportFailure(const QString& logName, const FailureInfo& failure);
    // A step or validation message: gMsg = text, shown on the status line with its
    // flash, beeps and pause (DispElaMsg).
    virtual void showMessage(const QString& text);
    // getCodeDscp on the head office through query(): false when there is no such code
    // (a failure is shown as getCodeDscp's).
    virtual bool codeDescription(const QString& codeType, const QString& code,
                                 QString& description);
    // WriteAPLog through execute(): a failure is only recorded.
    virtual void writeApplicationLog(const QString& progID, const QString& actionID,
                                     const QString& message);
    // Closes the store connection.
    virtual void closeStore();

    // --- stopping a run -------------------------------------------------------------
    // Set by 取消 (Esc) on the desktop or by a signal in a batch run.
    CancelToken& cancelToken() { return m_cancel; }
    // Runs `cleanup` (statements that undo the run's own work, such as dropping its
    // work table) even after the run was asked to stop.
    void runCleanup(const std::function<void()>& cleanup);

protected:
    // Called before each statement, store connection and yield of a run that may still
    // go on.
    virtual void beforeStatement() {}
    // The run's store connection was opened (or closed: nullptr), so that a host can
    // end a statement running on it.
    virtual void storeConnectionChanged(Connection* /*store*/) {}

private:
    // Throws RunCancelled when the run was asked to stop (outside a cleanup).
    void stopIfCancelled();
    // Runs a statement; its failure becomes RunCancelled when the run was asked to stop
    // meanwhile, since the server or driver then ended it on request.
    template <typename Work> auto statement(Work&& work);

    CancelToken m_cancel;
    int m_cleanupDepth = 0;
    std::unique_ptr<Connection> m_store;
};

// Keeps the screen disabled for as long as it lives, so that every way out of a
// report (return, failure) enables it again.
class BusyScope {
public:
    explicit BusyScope(ReportHost& host)
        : m_host(host) {
        m_host.setBusy(true);
    }
    ~BusyScope() { m_host.setBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    ReportHost& m_host;
};

} // namespace zpx
