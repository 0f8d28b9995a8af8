#pragma once

#include "base/dates.h"
#include "params/report_request.h"
#include "reports/kit/report_columns.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_statements.h"

#include <QHash>
#include <QString>
#include <optional>

namespace zpx {

// The comparison period of a run: the same dates a year earlier (29 February becomes
// 28 February) or as many days right before the start; none when not asked for.
std::optional<DateRange> comparisonPeriod(Comparison kind, const CheckedParams& params);

// The same run over other business dates: every statement a report builds from it
// reads that period instead.
ReportRun runOver(const ReportRun& run, const DateRange& period);

class PeriodComparison;
// The comparison the run's request asks for, its figures not read yet; none when it
// compares nothing.
std::optional<PeriodComparison> requestedComparison(const ReportRun& run);

// What a ranking compares its rows with: the period, and its figures by group (kitchen
// type, category, store and category) and key, read in one pass of the report's own
// statement over the period's dates.
class PeriodComparison {
public:
    PeriodComparison(Comparison kind, DateRange period)
        : m_kind(kind)
        , m_period(std::move(period)) {}

    const DateRange& period() const { return m_period; }
    // "去年" or "前期", the head of the comparison columns' titles.
    QString periodName() const;

    void add(const QString& group, const RankedRow& row);
    // The period's figures of `key` in `group`, zero when it sold none. Groups and keys
    // meet as the database compares them: the two periods may each name a key by
    // another of its spellings.
    RankedRow of(const QString& group, const QString& key) const;

    // The comparison columns after a table's own: the period's quantity and amount in
    // rank-basis order, then 成長率 of the ranked figure.
    void addColumns(ColumnList& columns, bool byQty) const;

private:
    Comparison m_kind;
    DateRange m_period;
    QHash<QString, QHash<QString, RankedRow>> m_figures;
};

// One ranked table of a run that may compare: each ranked row gains the comparison
// figures of its key in `group`, and the totals row those of the rows listed. Without
// a comparison every row passes unchanged.
class ComparedTable {
public:
    ComparedTable(const PeriodComparison* comparison, QString group, bool byQty)
        : m_comparison(comparison)
        , m_group(std::move(group))
        , m_byQty(byQty) {}

    TableRow row(TableRow row, const RankedRow& now);
    TableRow totals(TableRow row) const;

private:
    const PeriodComparison* m_comparison;
    QString m_group;
    bool m_byQty;
    RankedRow m_listed; // the listed rows' sums
    RankedRow m_before; // their comparison figures
};

// The columns a table needs beyond its own when compared (three), for the line grid.
inline constexpr int kComparisonColumns = 3;

} // namespace zpx
