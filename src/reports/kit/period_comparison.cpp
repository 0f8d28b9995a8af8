/*
 * Compares a ranking's figures with an earlier period. comparisonPeriod derives the earlier range
 * from the checked dates, and runOver copies a run with only its dates replaced, so the same
 * statements read that range. PeriodComparison sums the earlier rows per group and key as the
 * database would compare them. ComparedTable then appends the earlier quantity and amount and a
 * growth cell to each listed row, and the same cells to the totals built from the rows it listed.
 */
#include "reports/kit/period_comparison.h"

#include "base/numbers.h"
#include "reports/kit/database_keys.h"

#include <QDate>

namespace zpx {

namespace {

const QString kDateForm = QStringLiteral("yyyy/MM/dd");

// Text not in yyyy/MM/dd form gives an invalid QDate, which comparisonPeriod turns into no
// comparison.
QDate dateOf(const QString& canonical) {
    return QDate::fromString(canonical, kDateForm);
}

QString textOf(const QDate& date) {
    return date.toString(kDateForm);
}

// A row with the comparison cells appended: the earlier quantity and amount in
// rank-basis order, then the growth of the ranked figure.
TableRow withCells(TableRow row, bool byQty, const RankedRow& now, const RankedRow& before) {
    RowCells cells;
    cells.qtyAmt(byQty, before.qty, before.amt);
    cells.growth(byQty ? now.qty : now.amt, byQty ? before.qty : before.amt);
    for (Cell& cell : cells.row().cells)
        row.cells.push_back(std::move(cell));
    return row;
}

void addTo(RankedRow& sum, const RankedRow& row) {
    sum.qty += row.qty;
    sum.amt += row.amt;
}

} // namespace

std::optional<DateRange> comparisonPeriod(Comparison kind, const CheckedParams& params) {
    const QDate begin = dateOf(params.pvDateB);
    const QDate end = dateOf(params.pvDateE);
    if (kind == Comparison::None || !begin.isValid() || !end.isValid())
        return std::nullopt;
    // The same dates a year earlier; Qt moves 29 February to 28 February in a year without it.
    if (kind == Comparison::LastYear)
        return DateRange{textOf(begin.addYears(-1)), textOf(end.addYears(-1))};
    // Otherwise the equally long range that ends the day before: 2024/03/10–2024/03/19 is 10 days
    // and gives 2024/02/29–2024/03/09.
    const qint64 days = begin.daysTo(end) + 1;
    return DateRange{textOf(begin.addDays(-days)), textOf(begin.addDays(-1))};
}

std::optional<PeriodComparison> requestedComparison(const ReportRun& run) {
    const std::optional<DateRange> period = comparisonPeriod(run.screen.compareWith, run.params);
    if (!period)
        return std::nullopt;
    return PeriodComparison(run.screen.compareWith, *period);
}

ReportRun runOver(const ReportRun& run, const DateRange& period) {
    CheckedParams params = run.params;
    params.pvDateB = period.begin;
    params.pvDateE = period.end;
    return ReportRun{run.screen, run.host, params};
}

QString PeriodComparison::periodName() const {
    return m_kind == Comparison::LastYear ? QStringLiteral("去年") : QStringLiteral("前期");
}

void PeriodComparison::add(const QString& group, const RankedRow& row) {
    // Spellings that keyForMatching folds together add into one sum, which keeps the spelling of
    // the row added last.
    RankedRow& sum = m_figures[keyForMatching(group)][keyForMatching(row.key)];
    sum.key = row.key;
    addTo(sum, row);
}

RankedRow PeriodComparison::of(const QString& group, const QString& key) const {
    // A key with no earlier rows yields a default-constructed RankedRow; its key is set to the
    // asked one so the row lines up.
    RankedRow found = m_figures.value(keyForMatching(group)).value(keyForMatching(key));
    found.key = key;
    return found;
}

void PeriodComparison::addColumns(ColumnList& columns, bool byQty) const {
    const QString name = periodName();
    columns
        .addQtyAmt(byQty, {name + QStringLiteral("數量"), QStringLiteral(">1000")},
                   {name + QStringLiteral("金額"), QStringLiteral(">1100")})
        .add(QStringLiteral("成長率"), QStringLiteral(">900"));
}

TableRow ComparedTable::row(TableRow row, const RankedRow& now) {
    if (!m_comparison)
        return row;
    const RankedRow before = m_comparison->of(m_group, now.key);
    // Only rows passed through here are summed, so totals() compares the listed rows, not every
    // earlier key.
    addTo(m_listed, now);
    addTo(m_before, before);
    return withCells(std::move(row), m_byQty, now, before);
}

TableRow ComparedTable::totals(TableRow row) const {
    return m_comparison ? withCells(std::move(row), m_byQty, m_listed, m_before) : row;
}

} // namespace zpx
