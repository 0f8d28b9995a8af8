/*
 * BatchHost lets the report code run with no window: queries, statements, commits and store
 * connections pass through timed() to ReportHost, and status-line text and message boxes become
 * plain lines on the error stream. Dialogs are answered from command-line values held in public
 * fields: saveAnswer answers the save dialog and searchText answers the input box. Item previews
 * are kept once shown, so shownPreview can hand the command the preview its files are made from.
 * BatchUiHooks gives every question its cautious answer and flags warning boxes in
 * failureReported.
 */
#include "batch_host.h"

#include <QElapsedTimer>

namespace zpx {

namespace {
// One line per message: the error record's CR LF line ends become plain lines.
QString asLines(QString text) {
    // CR LF becomes LF, then trailing line ends are dropped so Qt::endl adds the only one: "Bad
    // id\r\n\r\n" prints as "Bad id".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    while (text.endsWith(u'\n'))
        text.chop(1);
    return text;
}
} // namespace

BatchHost::BatchHost(QTextStream& err)
    : m_err(err)
    , m_timeStatements(!qEnvironmentVariableIsEmpty("ZPX_SQL_TIMES")) {}

// Runs `work`, and with ZPX_SQL_TIMES set reports its time under `label`.
template <typename Work> auto BatchHost::timed(const QString& label, Work&& work) {
    QElapsedTimer timer;
    timer.start();
    // If work throws, no time is reported and the exception passes to the caller.
    auto result = work();
    if (m_timeStatements)
        reportTime(timer.nsecsElapsed(), label);
    return result;
}

Recordset BatchHost::query(const QString& sql) {
    return timed(sql, [&] { return ReportHost::query(sql); });
}

Recordset BatchHost::storeQuery(const QString& sql) {
    return timed(QStringLiteral("[store] ") + sql, [&] { return ReportHost::storeQuery(sql); });
}

bool BatchHost::connectStore(const QString& storeID, QString& reason) {
    return timed(QStringLiteral("[connect] ") + storeID,
                 [&] { return ReportHost::connectStore(storeID, reason); });
}

void BatchHost::statementReadAside(const QString& sql, qint64 nanoseconds) {
    if (m_timeStatements)
        reportTime(nanoseconds, sql);
}

void BatchHost::storeReadDone(const QString& storeID, const StoreReadLog& log) {
    if (!m_timeStatements)
        return;
    if (log.connectNanoseconds >= 0)
        reportTime(log.connectNanoseconds, QStringLiteral("[connect] ") + storeID);
    for (const auto& [sql, nanoseconds] : log.statements)
        if (nanoseconds >= 0) // as timed() reports only the statements that answered
            reportTime(nanoseconds, QStringLiteral("[store] ") + sql);
}

void BatchHost::execute(const QString& sql) {
    timed(sql, [&] {
        ReportHost::execute(sql);
        // The true only gives timed() a value to return; it is discarded.
        return true;
    });
}

void BatchHost::commitTransaction() {
    timed(QStringLiteral("[commit]"), [&] {
        ReportHost::commitTransaction();
        return true;
    });
}

// The statement's start only: store lists make statements long, and values such as
// store ids are no secret but need not fill the log.
void BatchHost::reportTime(qint64 nanoseconds, const QString& sql) {
    // 1234567 ns prints as "1.2 ms"; simplified() after left(48) turns the kept part's line breaks
    // into single spaces.
    m_err << QStringLiteral("SQL %1 ms: ").arg(double(nanoseconds) / 1e6, 0, 'f', 1)
          << sql.left(48).simplified() << Qt::endl;
}

QString BatchHost::askSaveFileName(const QString&, const QString&) {
    if (saveAnswer.isEmpty())
        m_err << "this report writes a file: give its name with --out FILE" << Qt::endl;
    return saveAnswer;
}

void BatchHost::openWithAssociatedProgram(const QString& path) {
    fileWritten = true;
    m_err << "FILE: " << path << Qt::endl;
}

void BatchHost::showItemPreview(ReportPreview& shown, int modal) {
    shown.Show(modal);
    // Only the preview made by the last freshItemPreview() call is adopted; moving it out means
    // the next freshItemPreview() call replaces nothing that was shown.
    if (&shown == m_freshItemPreview.get())
        m_itemPreview = std::move(m_freshItemPreview);
}

bool BatchHost::showInput(const QString& caption, QString& text) {
    if (!searchText) {
        // Nobody can answer the box: say why the report stops.
        m_err << caption << QStringLiteral(": no --search given") << Qt::endl;
        return false;
    }
    text = searchText->trimmed();
    return true;
}

const ReportPreview* BatchHost::shownPreview() const {
    // An adopted item preview takes precedence over the shared preview.
    if (m_itemPreview)
        return m_itemPreview.get();
    return preview.shown ? &preview : nullptr;
}

void BatchHost::setText(const QString& text) {
    m_err << asLines(text) << Qt::endl;
}

MsgAnswer BatchUiHooks::messageBox(MsgIcon icon, const QString& text, const QString&,
                                   MsgButtons buttons) {
    if (icon == MsgIcon::Warning)
        failureReported = true;
    m_err << asLines(text) << Qt::endl;
    // YesNo answers No and OkCancel answers Cancel; any other button set gets Ok.
    if (buttons == MsgButtons::YesNo)
        return MsgAnswer::No;
    return buttons == MsgButtons::OkCancel ? MsgAnswer::Cancel : MsgAnswer::Ok;
}

void BatchUiHooks::messageWindow(const QString& text, const QString&, const QString&) {
    m_err << asLines(text) << Qt::endl;
}

} // namespace zpx
