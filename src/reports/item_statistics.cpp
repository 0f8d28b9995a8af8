#include "item_statistics.h"

#include "base/dates.h"
#include "base/globals.h"
#include "base/numbers.h"
#include "base/sql_literals.h"
#include "base/ui_hooks.h"
#include "data/recordset.h"
#include "output/page/page_surface.h"
#include "output/page/table_format.h"
#include "params/check_form.h"
#include "params/report_request.h"
#include "reports/kit/report_document.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"
#include "reports/kit/report_statements.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace zpx {

namespace {

const QString kFormat = QStringLiteral("<2400#>900#>1250;");
const QString kTitles = QStringLiteral("品  項#數量#金額;");

// The selection condition W shared by the item list and the item sums.
QString selection(const ReportRequest& screen, const CheckedParams& params) {
    QString w = QStringLiteral(" From ORDERsum i ") + QStringLiteral(" where i.OpDate >= ") +
                QuotDate(params.pvDateB) + QStringLiteral("   AND i.OpDate <= ") +
                QuotDate(params.pvDateE);
    w += priceAndQtyExclusions(screen, u"i.Price", u"i.qty");
    if (!params.pvStoreList.isEmpty())
        w += QStringLiteral("   and i.storeid in (") + params.pvStoreList + u')';
    const QString categories = categoryConditionList(screen);
    if (!categories.isEmpty())
        w += categoryInList(u"i.typeno", categories);
    return w;
}

struct ListedItem {
    QString sortKey; // category number in five digits, then the item name
    QString typeNo;
    QString name;
    double qty = 0; // over all its sales lines in W, whatever their category
    double amt = 0;
};

// Each item once, under the first category in item-name-then-category order, sorted
// by category number and item name, with its sums over all its categories. One
// grouped statement gives what listing every sales line and then summing each item
// on its own gave, without reading the sales once per item. A sum over NULL figures
// reads as "" and counts 0.
std::vector<ListedItem> listedItems(ReportHost& host, const QString& w) {
    std::vector<ListedItem> items;
    for (Recordset rs = host.query(
             QStringLiteral("Select i.TypeNo, i.ItemName, sum(i.Qty) as Qty, sum(i.Amt) as Amt ") +
             w + QStringLiteral(" Group By i.TypeNo, i.ItemName Order By i.ItemName, i.TypeNo"));
         !rs.atEnd(); rs.moveNext()) {
        const QString name = rs.text(QStringLiteral("ItemName"));
        const double qty = rs.number(QStringLiteral("Qty"));
        const double amt = rs.number(QStringLiteral("Amt"));
        if (!items.empty() && items.back().name == name) {
            items.back().qty += qty;
            items.back().amt += amt;
            continue;
        }
        const QString typeNo = rs.text(QStringLiteral("TypeNo"));
        const QString key =
            QStringLiteral("%1").arg(static_cast<qlonglong>(Val(typeNo)), 5, 10, QLatin1Char('0'));
        items.push_back({key + name, typeNo, name, qty, amt});
    }
    std::stable_sort(items.begin(), items.end(), [](const ListedItem& a, const ListedItem& b) {
        return a.sortKey < b.sortKey;
    });
    return items;
}

// TypeName of the category, "N/A" when MENUTYPE has no row for it (or the sales
// line has no category at all); looked up once per category.
class CategoryNames {
public:
    explicit CategoryNames(ReportHost& host)
        : m_host(host) {}
    QString nameOf(const QString& typeNo) {
        const auto known = m_names.constFind(typeNo);
        if (known != m_names.constEnd())
            return *known;
        QString name = QStringLiteral("N/A");
        if (!typeNo.isEmpty()) {
            const Recordset rs =
                m_host.query(QStringLiteral("Select *  ") + QStringLiteral(" From MENUTYPE ") +
                             QStringLiteral(" where TYPENO = ") + typeNo);
            if (!rs.atEnd())
                name = rs.text(QStringLiteral("TypeName"));
        }
        m_names.insert(typeNo, name);
        return name;
    }

private:
    ReportHost& m_host;
    QHash<QString, QString> m_names;
};

// A row of a name and its quantity and amount, both written with separators.
TableRow figureRow(const QString& name, double qty, double amt, RowKind kind = RowKind::Body) {
    TableRow row = textRow({name}, kind);
    row.add(Cell::amount(qty)).add(Cell::amount(amt));
    return row;
}

void printItems(ReportDocument& doc, ReportHost& host, const std::vector<ListedItem>& items) {
    CategoryNames names(host);
    QString currentType;
    QString currentName;
    double sumQty = 0;
    double sumAmt = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const ListedItem& item = items[i];
        const QString name = names.nameOf(item.typeNo);
        if (i == 0) {
            doc.section(QStringLiteral("類別: ") + name);
            doc.line(QStringLiteral("類別: ") + name);
            doc.row(kFormat, QString(), titleRow(kTitles, u'#'), false);
        } else if (item.typeNo != currentType) {
            doc.row(kFormat, kTitles,
                    figureRow(QStringLiteral("類別: ") + currentName, sumQty, sumAmt,
                              RowKind::Subtotal),
                    true);
            doc.line(QString());
            doc.section(QStringLiteral("類別: ") + name);
            doc.line(QStringLiteral("類別: ") + name);
            sumQty = sumAmt = 0;
        }
        currentType = item.typeNo;
        currentName = name;
        sumQty += item.qty;
        sumAmt += item.amt;
        doc.row(kFormat, kTitles, figureRow(item.name, item.qty, item.amt), true);
    }
    doc.row(kFormat, kTitles,
            figureRow(QStringLiteral("類別: ") + currentName, sumQty, sumAmt, RowKind::Subtotal),
            true);
    doc.line(QString());
}

} // namespace

void itemStatistics(const ReportRequest& screen, ReportHost& host) {
    // A refused parameter check does not stop this report: it runs over all stores with
    // the dates as typed.
    const RunFrame frame{.logName = QString::fromLatin1(kItemStatisticsLogName),
                         .steps = {parametersOrTypedDates}};
    runReport(screen, host, frame, [](const ReportRun& run) {
        ReportHost& host = run.host;
        const std::vector<ListedItem> items = listedItems(host, selection(run.screen, run.params));
        if (items.empty()) {
            host.messageBox(MsgIcon::None, QStringLiteral("No data"), kProgramTitle,
                            MsgButtons::Ok);
            return;
        }
        ReportDocument doc(host, 5);
        doc.startInTwoColumns(350, storeNameLine(run.params.pvStoreList),
                              periodLine(run.params.pvDateB, run.params.pvDateE));
        printItems(doc, host, items);
        doc.surface().Columns = 1;
        doc.show(0);
    });
}

} // namespace zpx
