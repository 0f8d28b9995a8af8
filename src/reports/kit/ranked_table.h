#pragma once

#include "output/page/bar_chart.h"
#include "reports/kit/period_comparison.h"
#include "reports/kit/report_document.h"

#include <QString>
#include <vector>

namespace zpx {

// One ranked table of a ranking as it is printed: each ranked item's row, numbered,
// with the comparison period's figures beside it when the run compares; the totals
// row; and the bar chart when asked for. The rankings work out each row's figures;
// this puts them on the document the same way for all of them.
class RankedTable {
public:
    RankedTable(ReportDocument& doc, const ColumnList& columns, const PeriodComparison* comparison,
                QString group, bool byQty)
        : m_doc(doc)
        , m_columns(columns)
        , m_compared(comparison, group, byQty)
        , m_comparison(comparison)
        , m_group(std::move(group))
        , m_byQty(byQty) {}

    // The rank number of the next row.
    int nextRank() { return ++m_rank; }
    // The row of a ranked item: `row` its figures, `itemName` the item a user may open.
    void item(const RankedRow& ranked, TableRow row, const QString& itemName) {
        m_doc.itemRow(m_columns, m_compared.row(std::move(row), ranked), itemName);
    }
    // The table's totals row.
    void totals(TableRow row) {
        row.kind = RowKind::Total;
        m_doc.row(m_columns, m_compared.totals(std::move(row)));
    }
    // The chart of the rows, when the request asks for charts.
    void chart(const std::vector<RankedRow>& rows, bool wanted) {
        if (wanted)
            m_doc.chart(rankingChart(rows, m_byQty, m_comparison, m_group));
    }

private:
    ReportDocument& m_doc;
    const ColumnList& m_columns;
    ComparedTable m_compared;
    const PeriodComparison* m_comparison;
    QString m_group;
    bool m_byQty;
    int m_rank = 0;
};

} // namespace zpx
