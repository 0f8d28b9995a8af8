#pragma once

#include "base/status_line.h"
#include "base/ui_hooks.h"
#include "reports/kit/report_host.h"

#include <QTextStream>
#include <memory>
#include <optional>

namespace zpx {

// A preview without a window: Show only notes that the report produced it.
class BatchPreview : public ReportPreview {
public:
    explicit BatchPreview(PreviewKind kind = PreviewKind::Print)
        : ReportPreview(kind) {}
    void Show(int) override { shown = true; }
    bool shown = false;
};

// Status-line messages become standard-error lines; the shared preview is kept so
// the command can write its files once the report returns.
class BatchHost : public ReportHost, private StatusLine {
public:
    explicit BatchHost(QTextStream& err);
    // With ZPX_SQL_TIMES set, each statement's time goes to standard error as
    // "SQL <ms> ms: <start of the statement>", for benchmarks and slow sites.
    Recordset query(const QString& sql) override;
    void execute(const QString& sql) override;
    void commitTransaction() override;
    Recordset storeQuery(const QString& sql) override;
    bool connectStore(const QString& storeID, QString& reason) override;
    // A store read on a worker: its connection and statement times, as above.
    void statementReadAside(const QString& sql, qint64 nanoseconds) override;
    void storeReadDone(const QString& storeID, const StoreReadLog& log) override;
    StatusLine& statusLine() override { return *this; }
    void setBusy(bool) override {}
    ReportPreview& sharedPrintPreview() override { return preview; }
    // One report runs per command: its own preview is the one the files are made from.
    ReportPreview& newPrintPreview() override { return preview; }
    // The dialog's answer is --out; without it the report stops as if cancelled.
    QString askSaveFileName(const QString& defaultName, const QString& filter) override;
    // A scheduled run writes the file and opens nothing: it names it.
    void openWithAssociatedProgram(const QString& path) override;

    QString saveAnswer; // --out, absolute
    bool fileWritten = false;
    ReportPreview& freshItemPreview() override {
        m_freshItemPreview = std::make_unique<BatchPreview>(PreviewKind::VSPBlank);
        m_freshItemPreview->recordForHtml(m_recordsHtml);
        return *m_freshItemPreview;
    }
    // Whether the previews record their pages' structure (--html was given).
    void setRecordsHtml(bool on) {
        m_recordsHtml = on;
        preview.recordForHtml(on);
    }
    void showItemPreview(ReportPreview& shown, int modal) override;
    // The input box answers with --search, trimmed as the box hands it back; without
    // --search it is cancelled.
    bool showInput(const QString& caption, QString& text) override;

    // The preview the report showed, for the output files; nullptr when none.
    const ReportPreview* shownPreview() const;

    BatchPreview preview;
    std::optional<QString> searchText;

private:
    void setText(const QString& text) override;
    void setFloodPercent(int) override {}
    void reportTime(qint64 nanoseconds, const QString& sql);
    template <typename Work> auto timed(const QString& label, Work&& work);
    QTextStream& m_err;
    bool m_timeStatements = false;
    bool m_recordsHtml = true;
    std::unique_ptr<ReportPreview> m_freshItemPreview;
    std::unique_ptr<ReportPreview> m_itemPreview;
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
    void pause(int) override {}
    [[noreturn]] void exitProgram(int code) override { throw ProgramExit{code}; }

    bool failureReported = false;

private:
    QTextStream& m_err;
};

} // namespace zpx
