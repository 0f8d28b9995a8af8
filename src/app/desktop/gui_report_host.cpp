#include "gui_report_host.h"

#include "base/globals.h"
#include "base/main_thread.h"
#include "base/status_line.h"
#include "data/connection.h"
#include "data/statement_interrupt.h"
#include "output/ui/preview_window.h"
#include "output/ui/save_dialog.h"
#include "params/ui/fm_zpx0417.h"
#include "params/ui/frm_input_box.h"
#include "params/ui/run_cancel_button.h"
#include "reports/item_queries.h"
#include "reports/kit/stores_side_by_side.h"
#include "reports/report_catalogue.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEventLoop>
#include <QPointer>
#include <QUrl>
#include <thread>

namespace zpx {

// The screen's status line, written from the worker thread: each line goes to the
// window thread in the order written, without waiting for it to be painted.
class GuiReportHost::StatusRelay : public StatusLine {
public:
    explicit StatusRelay(FmZPX0417& screen)
        : m_screen(&screen) {}
    void setText(const QString& text) override {
        postToMainThread([screen = m_screen, text] {
            if (screen)
                screen->statusLine().setText(text);
        });
    }
    void setFloodPercent(int percent) override {
        postToMainThread([screen = m_screen, percent] {
            if (screen)
                screen->statusLine().setFloodPercent(percent);
        });
    }
    void setProgress(const QString& text, qsizetype done, qsizetype total) override {
        postToMainThread([screen = m_screen, text, done, total] {
            if (screen)
                screen->statusLine().setProgress(text, done, total);
        });
    }

private:
    QPointer<FmZPX0417> m_screen;
};

GuiReportHost::GuiReportHost(FmZPX0417& screen)
    : m_screen(screen)
    , m_status(std::make_unique<StatusRelay>(screen)) {
    storeReadJobs = defaultStoreReadJobs();
}

GuiReportHost::~GuiReportHost() {
    QObject::disconnect(m_itemRowsOpening);
}

// Opened on the worker thread on the run's first statement, with the head office's
// own connection string; the report's statements never share a connection with the
// window thread's pickers.
Connection& GuiReportHost::headOfficeConnection() {
    if (!m_headOffice) {
        m_headOffice = std::make_unique<Connection>(headOffice().connectionString(), 0);
        const std::lock_guard lock(m_interruptsMutex);
        m_headOfficeInterrupt = std::make_unique<StatementInterrupt>(*m_headOffice);
    }
    return *m_headOffice;
}

void GuiReportHost::storeConnectionChanged(Connection* store) {
    const std::lock_guard lock(m_interruptsMutex);
    m_storeInterrupt = store ? std::make_unique<StatementInterrupt>(*store) : nullptr;
}

void GuiReportHost::stop() {
    cancelToken().request();
    const std::lock_guard lock(m_interruptsMutex);
    if (m_headOfficeInterrupt)
        m_headOfficeInterrupt->interrupt();
    if (m_storeInterrupt)
        m_storeInterrupt->interrupt();
}

void GuiReportHost::closeConnections() {
    closeStore();
    const std::lock_guard lock(m_interruptsMutex);
    m_headOfficeInterrupt.reset();
    m_headOffice.reset();
}

StatusLine& GuiReportHost::statusLine() {
    return *m_status;
}

void GuiReportHost::showMessage(const QString& text) {
    onMainThread([&] { gMsg = text; });
    DispElaMsg(*m_status, text);
}

void GuiReportHost::setBusy(bool busy) {
    onMainThread([&] { m_screen.setBusy(busy); });
}

ReportPreview& GuiReportHost::sharedPrintPreview() {
    return *onMainThread([]() -> ReportPreview* { return &PreviewWindow::shared(); });
}

// Shown modally by its report, so it is left before the run ends and goes with the
// host, on the window thread.
ReportPreview& GuiReportHost::newPrintPreview() {
    return *onMainThread([this]() -> ReportPreview* {
        m_ownPreviews.push_back(std::make_unique<PreviewWindow>(PreviewKind::Print));
        return m_ownPreviews.back().get();
    });
}

// The exports' own dialog: the last export folder, the chosen filter's suffix.
QString GuiReportHost::askSaveFileName(const QString& defaultName, const QString& filter) {
    return onMainThread([&] { return askExportFileName(&m_screen, filter, defaultName); });
}

void GuiReportHost::openWithAssociatedProgram(const QString& path) {
    onMainThread([&] { QDesktopServices::openUrl(QUrl::fromLocalFile(path)); });
}

// A window of the parameter screen, so that it goes with the screen at the latest;
// opened from a modal window (an item row of a ranking preview), a window of that one,
// which it could not take input beside otherwise. Kept by the host until shown.
ReportPreview& GuiReportHost::freshItemPreview() {
    return *onMainThread([this]() -> ReportPreview* {
        QWidget* modal = QApplication::activeModalWidget();
        m_ownPreviews.push_back(
            std::make_unique<PreviewWindow>(PreviewKind::VSPBlank, modal ? modal : &m_screen));
        return m_ownPreviews.back().get();
    });
}

// A modal preview is left before the run goes on and goes with the host; a modeless
// one belongs to Qt from here on and is deleted when its window closes ("離開"
// included).
void GuiReportHost::showItemPreview(ReportPreview& preview, int modal) {
    onMainThread([&] {
        auto* window = dynamic_cast<PreviewWindow*>(&preview);
        if (modal == 1 || !window) {
            preview.Show(modal);
            return;
        }
        for (auto it = m_ownPreviews.begin(); it != m_ownPreviews.end(); ++it)
            if (it->get() == window) {
                static_cast<void>(it->release()); // Qt's from here on
                m_ownPreviews.erase(it);
                break;
            }
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->Show();
    });
}

bool GuiReportHost::showInput(const QString& caption, QString& text) {
    return onMainThread([&] { return frmInputBox_ShowInput(caption, text); });
}

// The ranking's preview is modal and its run waits on it; an item row opened there
// runs the item's report as a run of its own, on a worker thread of its own.
void GuiReportHost::offerItemFigures(ReportPreview& preview, const ReportRequest& screen) {
    onMainThread([&] {
        auto* window = dynamic_cast<PreviewWindow*>(&preview);
        if (!window)
            return;
        QObject::disconnect(m_itemRowsOpening);
        FmZPX0417* form = &m_screen;
        m_itemRowsOpening = QObject::connect(window, &PreviewWindow::itemRowOpened, window,
                                             [form, screen](const QString& itemName) {
                                                 runOffWindowThread(*form, [&](ReportHost& host) {
                                                     try {
                                                         itemFigures(screen, itemName, host);
                                                     } catch (const RunCancelled&) {
                                                         // stopped by the user: nothing opens
                                                     }
                                                 });
                                             });
    });
}

void runOffWindowThread(FmZPX0417& screen, const std::function<void(ReportHost&)>& report) {
    GuiReportHost host(screen);
    QEventLoop running;
    screen.runCancel().begin([&host] { host.stop(); });
    // Reports end their own failures; what passes them (a program exit) is thrown
    // again here, on the window thread.
    std::exception_ptr passed;
    std::thread worker([&] {
        try {
            report(host);
        } catch (...) {
            passed = std::current_exception();
        }
        host.closeConnections();
        QMetaObject::invokeMethod(&running, &QEventLoop::quit, Qt::QueuedConnection);
    });
    running.exec();
    worker.join();
    screen.runCancel().end();
    if (passed)
        std::rethrow_exception(passed);
    if (host.cancelToken().requested())
        screen.statusLine().setText(QStringLiteral("已取消"));
}

// A report button runs its report on a snapshot of the screen taken when it was
// pressed; buttons of reports not in this version keep the screen's own answer.
void installReportButtons(FmZPX0417& screen) {
    screen.setReportButtons(reportButtons());
    for (const ReportEntry& entry : reportCatalogue()) {
        if (!entry.run)
            continue;
        screen.setReportHandler(entry.buttonName(), [run = entry.run](FmZPX0417& form) {
            const ReportRequest request = form.reportRequest();
            runOffWindowThread(form, [&](ReportHost& host) { run(request, host); });
        });
    }
}

} // namespace zpx
