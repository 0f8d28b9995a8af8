#pragma once

#include "reports/kit/report_host.h"

#include <QMetaObject>
#include <memory>
#include <vector>

namespace zpx {

class FmZPX0417;
class PreviewWindow;

// The report host of the desktop program: the parameter screen's status line, the
// screen disabled with the hourglass while a report runs, 取消 for the run, and the
// shared preview window.
class GuiReportHost : public ReportHost {
public:
    explicit GuiReportHost(FmZPX0417& screen);
    ~GuiReportHost() override;

    StatusLine& statusLine() override;
    void setBusy(bool busy) override;
    ReportPreview& sharedPrintPreview() override;
    ReportPreview& newPrintPreview() override;
    QString askSaveFileName(const QString& defaultName, const QString& filter) override;
    void openWithAssociatedProgram(const QString& path) override;
    std::unique_ptr<ReportPreview> freshItemPreview() override;
    void showItemPreview(std::unique_ptr<ReportPreview> preview, int modal) override;
    bool showInput(const QString& caption, QString& text) override;
    void offerItemFigures(ReportPreview& preview, const ReportRequest& screen) override;

protected:
    // While the screen is busy, 取消 and Esc are taken between statements.
    void beforeStatement() override;

private:
    FmZPX0417& m_screen;
    std::vector<std::unique_ptr<PreviewWindow>> m_ownPreviews;
    // Item rows of the run's ranking preview opening their items; gone with the run.
    QMetaObject::Connection m_itemRowsOpening;
};

// Lays out the catalogue's report buttons on the parameter screen and attaches the
// reports to them.
void installReportButtons(FmZPX0417& screen);

} // namespace zpx
