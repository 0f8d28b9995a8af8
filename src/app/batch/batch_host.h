#pragma once

#include "base/status_line.h"
#include "base/ui_hooks.h"
#include "reports/report_host.h"

#include <QTextStream>

namespace zpx {

// A preview without a window: Show only notes that the report produced it.
class BatchPreview : public ReportPreview {
public:
    BatchPreview()
        : ReportPreview(PreviewKind::Print) {}
    void Show(int) override { shown = true; }
    bool shown = false;
};

// Status-line messages become standard-error lines; the shared preview is kept so
// the command can write its files once the report returns.
class BatchHost : public ReportHost, private StatusLine {
public:
    explicit BatchHost(QTextStream& err)
        : m_err(err) {}
    StatusLine& statusLine() override { return *this; }
    void setBusy(bool) override {}
    ReportPreview& sharedPrintPreview() override { return preview; }

    BatchPreview preview;

private:
    void setText(const QString& text) override;
    void setFloodPercent(int) override {}
    QTextStream& m_err;
};

// Message boxes become standard-error lines; a warning box (the error routines'
// box) marks the run as failed. Nobody can answer: questions get the cautious answer.
class BatchUiHooks : public UiHooks {
public:
    explicit BatchUiHooks(QTextStream& err)
        : m_err(err) {}
    void beep() override {}
    MsgAnswer messageBox(MsgIcon icon, const QString& text, const QString& title,
                         MsgButtons buttons) override;
    void messageWindow(const QString& text, const QString& title,
                       const QString& okCaption) override;
    void resetMousePointer() override {}
    void processEvents() override {}
    [[noreturn]] void exitProgram(int code) override { throw ProgramExit{code}; }

    bool failureReported = false;

private:
    QTextStream& m_err;
};

} // namespace zpx
