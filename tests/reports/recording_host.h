#pragma once

#include "base/status_line.h"
#include "output/recording_preview.h"
#include "reports/kit/report_host.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace zpx::test {

// The line grid's rows, cells joined with "|" and trailing empty cells dropped.
inline QStringList lineGridTexts(const LineGrid& grid) {
    QStringList lines;
    for (QStringList cells : grid.rows()) {
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        lines << cells.join(u'|');
    }
    return lines;
}

// A report host for tests: records status messages, every statement, the busy
// state and the preview with its pages and line grid.
class RecordingHost : public ReportHost, private StatusLine {
public:
    Recordset query(const QString& sql) override {
        statements << sql;
        return ReportHost::query(sql);
    }
    void execute(const QString& sql) override {
        statements << sql;
        ReportHost::execute(sql);
    }
    StatusLine& statusLine() override { return *this; }
    void setBusy(bool busy) override {
        busyChanges << busy;
        this->busy = busy;
    }
    ReportPreview& sharedPrintPreview() override { return preview; }
    ReportPreview& newPrintPreview() override {
        ++newPreviews;
        return preview;
    }
    QString askSaveFileName(const QString& defaultName, const QString& filter) override {
        dialogs << defaultName + u'|' + filter;
        return saveAnswer;
    }
    void openWithAssociatedProgram(const QString& path) override { opened << path; }
    Recordset storeQuery(const QString& sql) override {
        storeStatements << sql;
        return ReportHost::storeQuery(sql);
    }
    void statementReadAside(const QString& sql, qint64) override { statements << sql; }
    // Stores read side by side hand their statements over in grid order.
    void storeReadDone(const QString&, const StoreReadLog& log) override {
        for (const auto& statement : log.statements)
            storeStatements << statement.first;
    }

    QStringList gridLines() const { return lineGridTexts(preview.fgList); }

    ReportPreview& freshItemPreview() override {
        m_fresh.push_back(std::make_unique<RecordingPreview>(PreviewKind::VSPBlank));
        return *m_fresh.back();
    }
    void showItemPreview(ReportPreview& shown, int modal) override {
        shown.Show(modal);
        for (auto it = m_fresh.begin(); it != m_fresh.end(); ++it)
            if (it->get() == &shown) {
                itemPreviews.push_back(std::move(*it));
                m_fresh.erase(it);
                return;
            }
    }
    // Answers the input box from `inputAnswer` (trimmed, as the box hands it back);
    // no answer is 取消.
    bool showInput(const QString& caption, QString& text) override {
        inputCaptions << caption;
        if (!inputAnswer)
            return false;
        text = inputAnswer->trimmed();
        return true;
    }
    QStringList itemGridLines(std::size_t index = 0) const {
        return lineGridTexts(itemPreviews.at(index)->fgList);
    }

    QStringList messages;
    QStringList statements;
    QStringList storeStatements;
    int newPreviews = 0;
    QString saveAnswer; // what the save dialog answers ("" = cancelled)
    QStringList dialogs;
    QStringList opened;
    QList<bool> busyChanges;
    bool busy = false;
    RecordingPreview preview;
    std::optional<QString> inputAnswer;
    QStringList inputCaptions;
    std::vector<std::unique_ptr<RecordingPreview>> itemPreviews; // in the order shown

    // The "done / total" of every progress line, in order.
    std::vector<std::pair<qsizetype, qsizetype>> progress;

private:
    void setText(const QString& text) override { messages << text; }
    void setProgress(const QString& text, qsizetype done, qsizetype total) override {
        progress.emplace_back(done, total);
        setText(text);
    }
    std::vector<std::unique_ptr<RecordingPreview>> m_fresh; // not shown yet
    void setFloodPercent(int) override {}
};

} // namespace zpx::test
