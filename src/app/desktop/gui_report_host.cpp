#include "gui_report_host.h"

#include "output/preview_window.h"
#include "params/fm_zpx0417.h"
#include "reports/sales_ranking.h"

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

namespace {

// A report button runs the report on a snapshot of the screen taken when it was pressed.
template <void (*Report)(const ReportRequest&, ReportHost&)> void runReport(FmZPX0417& screen) {
    GuiReportHost host(screen);
    Report(screen.reportRequest(), host);
}

} // namespace

void installReportButtons(FmZPX0417& screen) {
    screen.setReportHandler(QStringLiteral("cmdPrint"), runReport<cmdPrint_Click>);
}

} // namespace zpx
