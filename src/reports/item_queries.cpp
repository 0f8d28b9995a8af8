#include "item_queries.h"

#include "base/dates.h"
#include "base/numbers.h"
#include "base/sql_literals.h"
#include "base/ui_hooks.h"
#include "data/recordset.h"
#include "output/page/page_surface.h"
#include "output/page/table_format.h"
#include "params/report_request.h"
#include "reports/kit/database_keys.h"
#include "reports/kit/report_document.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"
#include "reports/kit/report_statements.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace zpx {

namespace {

// The date check of the item queries; fills the run's dates. A date the box cannot turn
// into a day is refused like a reversed range: its NULL literal would match no sales
// line and print zeros.
bool queryPeriodChecked(ReportRun& run) {
    const ReportRequest& screen = run.screen;
    if (screen.txtDateB.isEmpty() || screen.txtDateE.isEmpty()) {
        showStatus(run.host, QStringLiteral("請指定查詢的日期區間"));
        return false;
    }
    const QString begin = DBDateSave(screen.txtDateB);
    const QString end = DBDateSave(screen.txtDateE);
    if (!parseDateText(begin) || !parseDateText(end) || begin > end) {
        showStatus(run.host, QStringLiteral("日期輸入錯誤"));
        return false;
    }
    run.params.pvDateB = begin;
    run.params.pvDateE = end;
    return true;
}

// The month and day counts the averages divide by, of a checked range: the
// calendar-month boundaries crossed plus 1, and the days with both ends included.
int monthsCounted(const DateRange& period) {
    const QDate b = parseDateText(period.begin)->date();
    const QDate e = parseDateText(period.end)->date();
    return (e.year() * 12 + e.month()) - (b.year() * 12 + b.month()) + 1;
}
int daysCounted(const DateRange& period) {
    return static_cast<int>(
               parseDateText(period.begin)->date().daysTo(parseDateText(period.end)->date())) +
           1;
}

// "請先選擇至少一個類別" in a message window when no category is chosen.
bool categoriesPicked(ReportRun& run) {
    if (!chosenCategoryRows(run.screen).empty())
        return true;
    run.host.messageWindow(QStringLiteral("請先選擇至少一個類別"), QStringLiteral("訊息視窗"),
                           QStringLiteral("確定"));
    return false;
}

RunFrame queryFrame(const char* logName, std::vector<RunStep> steps) {
    return {.logName = QString::fromLatin1(logName), .steps = std::move(steps)};
}

// The stores as the statements and the caption use them.
struct Stores {
    QStringList ids;
    QString label; // ID1+ID2
    QString set;   // ( 'ID1','ID2' )
};

Stores storesOf(const ReportRequest& screen) {
    return {screen.fgStore, screen.fgStore.join(u'+'),
            QStringLiteral("( ") + quotedList(screen.fgStore) + QStringLiteral(" )")};
}

// How one of the two queries chooses its items.
struct Selection {
    QString condition;   // spliced after the date range in both statements
    QString itemOrder;   // the order clause of the item list
    QString captionLine; // "統計條件: …" or "統計類別: …"
    bool largestFirst = false;
};

// The work table of one run (the screen's fgSort in the original): item rows and
// the totals row, with a figure per store and the total and averages after them.
// Each run has its own, so runs that overlap through the event loop never share it.
struct WorkRow {
    QString name;
    std::vector<double> figures; // one per store, then 加總, 月平均, 日平均
};

class WorkTable {
public:
    explicit WorkTable(const QStringList& storeIds)
        : m_storeCount(static_cast<int>(storeIds.size())) {
        m_titles = storeIds;
        m_titles << QStringLiteral("加總") << QStringLiteral("月平均") << QStringLiteral("日平均");
    }

    void addItem(const QString& name) {
        const QString key = keyForMatching(name);
        if (!m_rowOf.contains(key))
            m_rowOf.insert(key, static_cast<int>(m_rows.size()));
        m_rows.push_back({name, std::vector<double>(m_titles.size(), 0.0)});
    }
    // The figure of a store for the first row of that name, as the database compares
    // names: a store's statement may name an item by another of its spellings. Names
    // no row gives none.
    void setFigure(const QString& name, int store, double value) {
        const auto row = m_rowOf.constFind(keyForMatching(name));
        if (row != m_rowOf.constEnd())
            m_rows[*row].figures[store] = value;
    }
    // The totals row "合計", then the total and averages of every row.
    void finish(const DateRange& period) {
        const int months = monthsCounted(period);
        const int days = daysCounted(period);
        WorkRow totals{QStringLiteral("合計"), std::vector<double>(m_titles.size(), 0.0)};
        for (const WorkRow& row : m_rows)
            for (int s = 0; s < m_storeCount; ++s)
                totals.figures[s] += row.figures[s];
        m_rows.push_back(std::move(totals));
        for (WorkRow& row : m_rows) {
            double total = 0;
            for (int s = 0; s < m_storeCount; ++s)
                total += row.figures[s];
            row.figures[m_storeCount] = total;
            row.figures[m_storeCount + 1] = std::floor(total / months + 0.5);
            row.figures[m_storeCount + 2] = std::floor(total / days + 0.5);
        }
    }
    // By the row total, largest first; rows with equal totals keep their order.
    void sortLargestFirst() {
        std::stable_sort(m_rows.begin(), m_rows.end(), [this](const WorkRow& a, const WorkRow& b) {
            return a.figures[m_storeCount] > b.figures[m_storeCount];
        });
    }

    int columnCount() const { return static_cast<int>(m_titles.size()) + 1; }
    const QStringList& titles() const { return m_titles; }
    const std::vector<WorkRow>& rows() const { return m_rows; }

private:
    int m_storeCount;
    QStringList m_titles; // of the columns after the item column
    std::vector<WorkRow> m_rows;
    QHash<QString, int> m_rowOf;
};

QString dateRange(const DateRange& period) {
    return QStringLiteral(" and opdate >= ") + QuotDate(period.begin) +
           QStringLiteral(" and opdate <= ") + QuotDate(period.end);
}

struct StoreFigure {
    QString name;
    double qty = 0;
    double amt = 0;
};

// A result read to its end before the run yields, so that another report started
// meanwhile finds the connection free.
std::vector<StoreFigure> storeFigures(ReportHost& host, const QString& sql) {
    std::vector<StoreFigure> figures;
    for (Recordset rs = host.query(sql); !rs.atEnd(); rs.moveNext())
        figures.push_back({rs.text(QStringLiteral("ItemName")), rs.number(QStringLiteral("SumQty")),
                           rs.number(QStringLiteral("SumAmt"))});
    return figures;
}

WorkTable collect(ReportHost& host, bool byQty, const Stores& stores, const DateRange& period,
                  const Selection& selection) {
    WorkTable table(stores.ids);
    // Each item once, named by the smallest of its spellings, as the rankings name it.
    for (Recordset rs = host.query(QStringLiteral("select ") + groupSpelling(u"itemname") +
                                   QStringLiteral(" as ItemNameText from ordersum ") +
                                   QStringLiteral(" where storeid in ") + stores.set +
                                   dateRange(period) + selection.condition +
                                   QStringLiteral(" group by itemname ") + selection.itemOrder);
         !rs.atEnd(); rs.moveNext())
        table.addItem(rs.text(QStringLiteral("ItemNameText")));
    for (int s = 0; s < stores.ids.size(); ++s) {
        const QString sql =
            QStringLiteral("select itemname , sum(qty) as sumqty , sum(amt) as sumAmt from "
                           "ordersum ") +
            QStringLiteral(" where storeid = ") + QuotStr(stores.ids[s]) + dateRange(period) +
            selection.condition + QStringLiteral(" group by itemname ");
        for (const StoreFigure& figure : storeFigures(host, sql)) {
            table.setFigure(figure.name, s, byQty ? figure.qty : figure.amt);
            host.yield();
        }
        host.yield();
    }
    table.finish(period);
    if (selection.largestFirst)
        table.sortLargestFirst();
    return table;
}

void print(ReportHost& host, bool byQty, const Stores& stores, const DateRange& period,
           const Selection& selection, const WorkTable& table) {
    ReportDocument doc(host, table.columnCount());
    PageSurface& vsp = doc.surface();
    vsp.MarginLeft = 350;
    vsp.MarginRight = 350;
    vsp.Orientation = stores.ids.size() >= 5 ? 1 : 0;
    doc.start();
    doc.style(11, true, TextAlignCode::LeftTop);
    doc.line(QStringLiteral("統計期間: ") + period.begin + u'-' + period.end);
    doc.line(QStringLiteral("統計店家: ") + stores.label);
    doc.line(selection.captionLine);
    doc.line(byQty ? QStringLiteral("銷售統計(單位):數量") : QStringLiteral("銷售統計(單位):金額"));
    doc.style(10, false, TextAlignCode::CentreBottom);

    QString format = QStringLiteral("<2000");
    TableRow titles = textRow({QStringLiteral("品  項")}, RowKind::Title);
    for (const QString& title : table.titles()) {
        format += QStringLiteral("#>1000");
        titles.add(Cell::ofText(title));
    }
    format += u';';
    titles.add(Cell::empty()); // one empty cell more than the columns, as the screen had it
    const QString titleLine = titles.tableLine(u'#', u';');
    doc.row(format, QString(), titles, true);
    for (const WorkRow& row : table.rows()) {
        TableRow line = textRow({row.name});
        for (const double figure : row.figures)
            line.add(byQty ? Cell::number(figure) : Cell::amount(figure));
        doc.row(format, titleLine, line, true);
        host.yield();
    }
    doc.show(0);
}

// The frame both queries share once their checks have passed and the selection is
// known: the work table filled, printed and shown.
void collectAndPrint(const ReportRun& run, const Selection& selection) {
    const Stores stores = storesOf(run.screen);
    const DateRange period{run.params.pvDateB, run.params.pvDateE};
    const bool byQty = run.screen.optRankQty;
    const WorkTable table = collect(run.host, byQty, stores, period, selection);
    print(run.host, byQty, stores, period, selection, table);
}

} // namespace

void itemQuery(const ReportRequest& screen, ReportHost& host) {
    runReport(screen, host, queryFrame(kItemQueryLogName, {queryPeriodChecked, storesChosen}),
              [](const ReportRun& run) {
                  QString search;
                  if (!run.host.showInput(QStringLiteral("請輸入查詢條件"), search))
                      return;
                  if (search.isEmpty()) {
                      showStatus(run.host, QStringLiteral("請輸入查詢條件(菜式名)"));
                      return;
                  }
                  // QuotStr doubles apostrophes, so the text cannot end the literal; "%"
                  // and "_" typed by the user stay wildcards of LIKE. A backslash is
                  // literal on every database: doubled under an explicit escape clause
                  // (PostgreSQL's LIKE would otherwise take it as its escape).
                  const QString pattern =
                      QuotStr(u'%' + QString(search).replace(u'\\', QStringLiteral("\\\\")) + u'%');
                  collectAndPrint(run, {QStringLiteral(" and itemname like ") + pattern +
                                            QStringLiteral(" escape '\\'"),
                                        QStringLiteral(" order by ItemName "),
                                        QStringLiteral("統計條件: ") + search, false});
              });
}

void itemFigures(const ReportRequest& screen, const QString& itemName, ReportHost& host) {
    runReport(screen, host, queryFrame(kItemFiguresLogName, {queryPeriodChecked, storesChosen}),
              [&](const ReportRun& run) {
                  // The name as the ranking read it, compared whole: no pattern, no trimming.
                  collectAndPrint(run,
                                  {QStringLiteral(" and itemname = ") + exactTextLiteral(itemName),
                                   QStringLiteral(" order by ItemName "),
                                   QStringLiteral("統計品項: ") + itemName, false});
              });
}

void categoryItemQuery(const ReportRequest& screen, ReportHost& host) {
    runReport(
        screen, host,
        queryFrame(kCategoryItemQueryLogName, {queryPeriodChecked, categoriesPicked, storesChosen}),
        [](const ReportRun& run) {
            QStringList numbers;
            QStringList names;
            for (const CategoryRow& row : chosenCategoryRows(run.screen)) {
                numbers << plainNumber(Val(row.typeNo));
                names << row.typeName;
            }
            collectAndPrint(run, {categoryInList(u"typeno", numbers.join(u',')) +
                                      priceAndQtyExclusions(run.screen, u"Price", u"qty"),
                                  QStringLiteral(" order by  ItemName "),
                                  QStringLiteral("統計類別: ") + names.join(u','), true});
        });
}

} // namespace zpx
