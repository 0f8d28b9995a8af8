#include "gui_report_host.h"

#include "base/status_line.h"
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
#include <QUrl>

namespace zpx {

StatusLine& GuiReportHost::statusLine() {
    return m_screen.statusLine();
}

void GuiReportHost::setBusy(bool busy) {
    m_screen.setBusy(busy);
}

ReportPreview& GuiReportHost::sharedPrintPreview() {
    return PreviewWindow::shared();
}

// Shown modally by its report, so it is left before the button's run ends and goes
// with the host.
ReportPreview& GuiReportHost::newPrintPreview() {
    m_ownPreviews.push_back(std::make_unique<PreviewWindow>(PreviewKind::Print));
    return *m_ownPreviews.back();
}

// The exports' own dialog: the last export folder, the chosen filter's suffix.
QString GuiReportHost::askSaveFileName(const QString& defaultName, const QString& filter) {
    return askExportFileName(&m_screen, filter, defaultName);
}

void GuiReportHost::openWithAssociatedProgram(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

GuiReportHost::GuiReportHost(FmZPX0417& screen)
    : m_screen(screen) {
    storeReadJobs = defaultStoreReadJobs();
    m_screen.runCancel().begin([this] { cancelToken().request(); });
}

GuiReportHost::~GuiReportHost() {
    QObject::disconnect(m_itemRowsOpening);
    m_screen.runCancel().end();
}

// Only while busy: the disabled screen keeps a second report from starting meanwhile.
void GuiReportHost::beforeStatement() {
    if (m_screen.isBusy())
        m_screen.runCancel().takeInput();
}

// A window of the parameter screen, so that it goes with the screen at the latest;
// opened from a modal window (an item row of a ranking preview), a window of that one,
// which it could not take input beside otherwise.
std::unique_ptr<ReportPreview> GuiReportHost::freshItemPreview() {
    QWidget* modal = QApplication::activeModalWidget();
    return std::make_unique<PreviewWindow>(PreviewKind::VSPBlank, modal ? modal : &m_screen);
}

// A modal preview is gone when the user leaves it; a modeless one belongs to Qt from
// here on and is deleted when its window closes ("離開" included).
void GuiReportHost::showItemPreview(std::unique_ptr<ReportPreview> preview, int modal) {
    auto* window = dynamic_cast<PreviewWindow*>(preview.get());
    if (modal == 1 || !window) {
        preview->Show(modal);
        return;
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    static_cast<void>(preview.release()); // Qt's from here on
    window->Show();
}

bool GuiReportHost::showInput(const QString& caption, QString& text) {
    return frmInputBox_ShowInput(caption, text);
}

// The ranking's preview is modal and this run waits on it, so the host outlives every
// row opened there; the connection goes with the run.
void GuiReportHost::offerItemFigures(ReportPreview& preview, const ReportRequest& screen) {
    auto* window = dynamic_cast<PreviewWindow*>(&preview);
    if (!window)
        return;
    QObject::disconnect(m_itemRowsOpening);
    m_itemRowsOpening = QObject::connect(window, &PreviewWindow::itemRowOpened, window,
                                         [this, screen](const QString& itemName) {
                                             try {
                                                 itemFigures(screen, itemName, *this);
                                             } catch (const RunCancelled&) {
                                                 // stopped by the user: nothing opens
                                             }
                                         });
}

// A report button runs its report on a snapshot of the screen taken when it was
// pressed; buttons of reports not in this version keep the screen's own answer.
void installReportButtons(FmZPX0417& screen) {
    screen.setReportButtons(reportButtons());
    for (const ReportEntry& entry : reportCatalogue()) {
        if (!entry.run)
            continue;
        screen.setReportHandler(entry.buttonName(), [run = entry.run](FmZPX0417& form) {
            GuiReportHost host(form);
            run(form.reportRequest(), host);
            if (host.cancelToken().requested())
                form.statusLine().setText(QStringLiteral("已取消"));
        });
    }
}

} // namespace zpx
