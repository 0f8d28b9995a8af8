#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace zpx {

class ReportHost;

// A statement's rows read whole, read back as a recordset is read: forward, each value
// as text by column name (case-blind), NULL as "".
class ReadRows {
public:
    ReadRows() = default;
    ReadRows(QStringList columns, std::vector<std::vector<std::optional<QString>>> rows);

    bool atEnd() const { return m_row >= m_rows.size(); }
    void moveNext() { ++m_row; }
    QString text(const QString& column) const;
    double number(const QString& column) const;
    bool isNull(const QString& column) const;
    std::size_t size() const { return m_rows.size(); }

private:
    const std::optional<QString>& value(const QString& column) const;

    QStringList m_columns; // lower case
    std::vector<std::vector<std::optional<QString>>> m_rows;
    std::size_t m_row = 0;
};

// Runs statements on the head office's data and gives their rows, in the statements'
// order. SQLite runs one statement on one core: there several run side by side, each
// on a connection of its own (at most host.storeReadJobs at once), and the host hears
// of each statement as it hears of a store read side by side. A server spreads one
// statement over its cores itself: there they run one after another through the host.
// A stop ends the running statements and throws RunCancelled.
std::vector<ReadRows> readStatements(ReportHost& host, const QStringList& statements);

// Whether statements read side by side run at once on this head office: on SQLite with
// more than one worker allowed.
bool sidesGain(const ReportHost& host);

} // namespace zpx
