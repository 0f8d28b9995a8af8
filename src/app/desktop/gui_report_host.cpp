#include "gui_report_host.h"

#include "output/preview_window.h"
#include "output/save_dialog.h"
#include "params/fm_zpx0417.h"
#include "reports/report_catalogue.h"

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
    : m_screen(screen) {}

GuiReportHost::~GuiReportHost() = default;

// A report button runs its report on a snapshot of the screen taken when it was
// pressed; buttons of reports not in this version keep the screen's own answer.
void installReportButtons(FmZPX0417& screen) {
    for (const ReportEntry& entry : reportCatalogue()) {
        if (!entry.run)
            continue;
        screen.setReportHandler(entry.buttonName(), [run = entry.run](FmZPX0417& form) {
            GuiReportHost host(form);
            run(form.reportRequest(), host);
        });
    }
}

} // namespace zpx
