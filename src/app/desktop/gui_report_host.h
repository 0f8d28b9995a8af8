#pragma once

#include "reports/kit/report_host.h"

#include <QMetaObject>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace zpx {

class Connection;
class FmZPX0417;
class PreviewWindow;
class StatementInterrupt;

// The report host of the desktop program. A report runs on a worker thread of its own
// (runOffWindowThread) and asks this host for everything: its statements go to the
// worker's own head-office connection (Qt SQL ties a connection to the thread that
// opened it); windows, dialogs, the busy screen and the status line belong to the
// window thread, which the host asks and, where the report waits for an answer, waits
// for. The window thread meanwhile paints, takes input and offers 取消, which stops
// the run at once, also inside a statement.
class GuiReportHost : public ReportHost {
public:
    // Made on the window thread for one run.
    explicit GuiReportHost(FmZPX0417& screen);
    // Goes on the window thread once the run has ended, with the windows it made.
    ~GuiReportHost() override;

    Connection& headOfficeConnection() override;
    StatusLine& statusLine() override;
    void setBusy(bool busy) override;
    ReportPreview& sharedPrintPreview() override;
    ReportPreview& newPrintPreview() override;
    QString askSaveFileName(const QString& defaultName, const QString& filter) override;
    void openWithAssociatedProgram(const QString& path) override;
    ReportPreview& freshItemPreview() override;
    void showItemPreview(ReportPreview& preview, int modal) override;
    bool showInput(const QString& caption, QString& text) override;
    void offerItemFigures(ReportPreview& preview, const ReportRequest& screen) override;
    void showMessage(const QString& text) override;

    // From the window thread: the run stops at its next step, and the statement now
    // running on its head-office or store connection is ended.
    void stop();
    // On the worker thread as its run ends: the connections it opened go there.
    void closeConnections();

protected:
    void storeConnectionChanged(Connection* store) override;

private:
    class StatusRelay;

    FmZPX0417& m_screen;
    std::unique_ptr<StatusRelay> m_status;
    std::unique_ptr<Connection> m_headOffice;
    std::mutex m_interruptsMutex;
    std::unique_ptr<StatementInterrupt> m_headOfficeInterrupt;
    std::unique_ptr<StatementInterrupt> m_storeInterrupt;
    std::vector<std::unique_ptr<PreviewWindow>> m_ownPreviews;
    // Item rows of the run's ranking preview opening their items; gone with the run.
    QMetaObject::Connection m_itemRowsOpening;
};

// Runs `report` with a host of its own on a worker thread and returns when it has
// ended; the window thread keeps painting and taking input meanwhile. Called on the
// window thread. "已取消" on the status line when the run was stopped.
void runOffWindowThread(FmZPX0417& screen, const std::function<void(ReportHost&)>& report);

// Lays out the catalogue's report buttons on the parameter screen and attaches the
// reports to them.
void installReportButtons(FmZPX0417& screen);

} // namespace zpx
