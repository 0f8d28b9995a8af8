#pragma once

#include "reports/report_host.h"

namespace zpx {

class FmZPX0417;

// The report host of the desktop program: the parameter screen's status line, the
// screen disabled with the hourglass while a report runs, and the shared preview
// window.
class GuiReportHost : public ReportHost {
public:
    explicit GuiReportHost(FmZPX0417& screen)
        : m_screen(screen) {}

    StatusLine& statusLine() override;
    void setBusy(bool busy) override;
    ReportPreview& sharedPrintPreview() override;
    std::unique_ptr<ReportPreview> freshItemPreview() override;
    void showItemPreview(std::unique_ptr<ReportPreview> preview, int modal) override;
    bool showInput(const QString& caption, QString& text) override;

private:
    FmZPX0417& m_screen;
};

// Attaches the reports to their buttons on the parameter screen.
void installReportButtons(FmZPX0417& screen);

} // namespace zpx
