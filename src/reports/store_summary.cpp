#include "store_summary.h"

#include "base/dates.h"
#include "base/logs.h"
#include "base/numbers.h"
#include "base/sql_literals.h"
#include "base/status_line.h"
#include "base/ui_hooks.h"
#include "data/recordset.h"
#include "output/page/table_format.h"
#include "output/report_preview.h"
#include "params/report_request.h"
#include "reports/kit/database_keys.h"
#include "reports/kit/report_document.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"
#include "reports/kit/report_statements.h"
#include "store_figures.h"
#include "store_summary_csv.h"

#include <QHash>
#include <array>
#include <vector>

namespace zpx {

namespace {

const QString kTableFormat = QStringLiteral("^3000|>1200|>1200|>1200|>1200;");
const QString kColumnTitles = QStringLiteral("品名|數量|金額|數量|金額;");

// One row of the store's summary table (fgTemp): name and the four figures as
// plain number text ("" counts as 0), its kind and whether it is printed.
struct SummaryRow {
    enum class Kind { Category, Item, Subtotal, Separator, Total };
    Kind kind = Kind::Item;
    std::array<QString, 5> cells; // name, store qty, store amount, order qty, order amount
    bool hidden = false;

    double number(int column) const { return Val(cells[column]); }
    void set(int column, double value) { cells[column] = plainNumber(value); }
};

using SummaryTable = std::vector<SummaryRow>;

SummaryTable skeleton(const std::vector<MenuCategory>& menu) {
    SummaryTable table;
    for (const MenuCategory& category : menu) {
        table.push_back({SummaryRow::Kind::Category, {category.name}, false});
        for (const QString& item : category.items)
            table.push_back({SummaryRow::Kind::Item, {item}, true});
        table.push_back({SummaryRow::Kind::Subtotal, {QStringLiteral("小計")}, false});
        table.push_back({SummaryRow::Kind::Separator, {}, false});
    }
    if (!table.empty())
        table.push_back({SummaryRow::Kind::Total, {QStringLiteral("合計")}, false});
    return table;
}

// The first row of the table named `item`: an item in two categories is credited to
// the first. The names come from two databases (the store's sales, the head office's
// menu), so the program matches them, as the head office compares its keys.
SummaryRow* rowNamed(SummaryTable& table, const QString& item) {
    const QString key = keyForMatching(item);
    for (SummaryRow& row : table)
        if (keyForMatching(row.cells[0]) == key)
            return &row;
    return nullptr;
}

// What the store's production reports record as used (TQty) over the range for each
// of the items named, by position: one grouped statement for the store instead of one
// per item. The database matches each name to the reports' spellings of it, as a
// statement per item would.
std::vector<double> usedByItem(ReportHost& host, const QString& storeID, const DateRange& range,
                               const QStringList& items) {
    std::vector<double> used(static_cast<std::size_t>(items.size()), 0);
    if (items.isEmpty())
        return used;
    for (Recordset rs = host.query(
             QStringLiteral("Select k.KeyNo as ItemNo , sum(p.TQty) as sumTQty from ProdRpt p "
                            "Join ") +
             numberedKeys(items) + QStringLiteral(" k On p.ItemName = k.KeyText") +
             QStringLiteral(" Where p.ProdDate >= ") + QuotDate(range.begin) +
             QStringLiteral(" And p.ProdDate <= ") + QuotDate(range.end) +
             QStringLiteral("   And p.StoreID = ") + QuotStr(storeID) +
             QStringLiteral(" Group by k.KeyNo"));
         !rs.atEnd(); rs.moveNext()) {
        const auto position = static_cast<std::size_t>(rs.number(QStringLiteral("ItemNo")));
        if (position < used.size())
            used[position] = rs.number(QStringLiteral("sumTQty"));
    }
    return used;
}

void addStoreSales(ReportHost& host, SummaryTable& table, const QString& storeID,
                   const DateRange& range, const std::vector<ItemFigures>& sales) {
    for (const ItemFigures& sale : sales) {
        if (SummaryRow* row = rowNamed(table, sale.item)) {
            row->set(1, row->number(1) + sale.qty);
            row->set(2, row->number(2) + sale.amt);
            row->hidden = false;
        }
    }
    // What the production report records as used (TQty) was not sold to guests.
    std::vector<SummaryRow*> soldRows;
    QStringList soldItems;
    for (SummaryRow& row : table)
        if (!row.hidden && row.kind == SummaryRow::Kind::Item) {
            soldRows.push_back(&row);
            soldItems << row.cells[0];
        }
    const std::vector<double> used = usedByItem(host, storeID, range, soldItems);
    for (std::size_t i = 0; i < soldRows.size(); ++i)
        soldRows[i]->set(1, soldRows[i]->number(1) - used[i]);
    host.yield();
}

void addOrders(ReportHost& host, SummaryTable& table, const QString& storeID,
               const DateRange& range) {
    for (const ItemFigures& order : orderFigures(host, storeID, range.begin, range.end,
                                                 StoreConditionPlace::AfterOrderNumber)) {
        if (SummaryRow* row = rowNamed(table, order.item)) {
            row->set(3, order.qty);
            row->set(4, order.amt);
            row->hidden = false;
        }
    }
}

// Items without store sales and orders are hidden; each category gets its subtotals,
// and a category without any quantity is hidden whole (its amounts still count in
// the total).
void subtotalAndHide(SummaryTable& table) {
    if (table.empty())
        return;
    SummaryRow& total = table.back();
    size_t categoryStart = 0;
    for (size_t i = 0; i + 1 < table.size(); ++i) {
        SummaryRow& row = table[i];
        switch (row.kind) {
        case SummaryRow::Kind::Category:
            categoryStart = i;
            break;
        case SummaryRow::Kind::Item:
            if (row.number(1) == 0 && row.number(3) == 0)
                row.hidden = true;
            break;
        case SummaryRow::Kind::Subtotal: {
            for (int column = 1; column <= 4; ++column) {
                double sum = 0;
                for (size_t r = categoryStart + 1; r < i; ++r)
                    sum += table[r].number(column);
                row.set(column, sum);
                total.set(column, total.number(column) + sum);
            }
            if (row.number(1) == 0 && row.number(3) == 0)
                for (size_t r = categoryStart; r <= i + 1 && r < table.size(); ++r)
                    table[r].hidden = true;
            break;
        }
        case SummaryRow::Kind::Separator:
        case SummaryRow::Kind::Total:
            break;
        }
    }
}

// The summary row as the tables print it: the name, then the four figures (a figure
// never set stays empty).
TableRow printedRow(const SummaryRow& row) {
    static constexpr RowKind kKinds[] = {RowKind::Caption, RowKind::Body, RowKind::Subtotal,
                                         RowKind::Body, RowKind::Total};
    TableRow printed = textRow({row.cells[0]}, kKinds[static_cast<int>(row.kind)]);
    for (int column = 1; column < int(row.cells.size()); ++column) {
        const QString& text = row.cells[std::size_t(column)];
        printed.add(text.isEmpty() ? Cell::empty() : Cell::stored(text));
    }
    return printed;
}

// The two title rows: where the figures come from, each over its quantity and amount,
// then the column titles.
TableRow sourceTitles() {
    TableRow row{RowKind::Title,
                 {Cell::empty(), Cell::ofText(QStringLiteral("店賣")),
                  Cell::ofText(QStringLiteral("訂單"))}};
    row.cells[1].span = 2;
    row.cells[2].span = 2;
    return row;
}

void printStoreBlock(ReportPreview& preview, const SummaryTable& table, const QString& storeID,
                     const DateRange& range, bool firstStore) {
    PageSurface& vsp = preview.vsp;
    if (!firstStore) {
        preview.AddFGLine(QString()); // the exports keep a blank line between stores
        vsp.NewPage();
    }
    vsp.CurrentY = vsp.CurrentY + 200;
    vsp.FontSize = 12;
    vsp.TextAlign = TextAlignCode::CentreBottom;
    preview.section(QStringLiteral("分店別: ") + storeID);
    ReportDocument doc(preview);
    doc.line(QStringLiteral("統計日期: ") + range.begin + QStringLiteral(" 至 ") + range.end);
    doc.line(QStringLiteral("分店別: ") + storeID);
    vsp.CurrentY = vsp.CurrentY + 150;
    vsp.FontSize = 10;
    vsp.TextAlign = TextAlignCode::CentreBottom;
    preview.tableRow(kTableFormat, QString(), sourceTitles());
    preview.tableRow(kTableFormat, QString(), titleRow(kColumnTitles, u'|'));
    for (const SummaryRow& row : table)
        if (!row.hidden)
            preview.tableRow(
                kTableFormat, kColumnTitles, printedRow(row),
                {.titlesShade = std::nullopt, .rowShade = std::nullopt, .titlesOnEveryPage = true});
}

// What the run learnt of the stores: the sales of those it could read, by store id,
// and why the others could not be read ("S03: 連接S03資料庫失敗").
struct StoresRead {
    QHash<QString, std::vector<ItemFigures>> sold;
    QStringList gaps;
};

// One store's block. A store whose own database cannot be reached or read keeps its
// orders; its reason goes to the status line, the trace log and `stores.gaps`.
void summariseStore(ReportHost& host, ReportPreview& preview, StoreSalesReads& reads,
                    qsizetype index, const QString& storeID, ChosenMenu& menu,
                    const DateRange& range, StoresRead& stores) {
    guardedReport(host, QStringLiteral("fmZPX0417_PrintPO_OrderI"), [&] {
        SummaryTable table = skeleton(menu.get());
        if (!table.empty()) {
            QString reason;
            if (auto sales = readStoreSales(reads, index, reason)) {
                addStoreSales(host, table, storeID, range, *sales);
                stores.sold.insert(storeID, std::move(*sales));
            } else {
                const QString gap = storeID + QStringLiteral(": ") + reason;
                host.statusLine().setText(gap);
                WriteLog(gap);
                stores.gaps << gap;
            }
            addOrders(host, table, storeID, range);
            subtotalAndHide(table);
        }
        printStoreBlock(preview, table, storeID, range, index == 0);
    });
}

// "請輸入交貨日期" unless both dates are given; fills the run's dates.
bool deliveryDatesGiven(ReportRun& run) {
    run.params.pvDateB = DBDateSave(run.screen.txtDateB);
    run.params.pvDateE = DBDateSave(run.screen.txtDateE);
    if (!run.params.pvDateB.isEmpty() && !run.params.pvDateE.isEmpty())
        return true;
    showStatus(run.host, QStringLiteral("請輸入交貨日期"));
    return false;
}

// "請選擇要列印的類別" when no category is chosen (none selected, or an empty grid
// with "統計全部類別" ticked).
bool categoriesListed(ReportRun& run) {
    if (!chosenCategoryList(run.screen).isEmpty())
        return true;
    showStatus(run.host, QStringLiteral("請選擇要列印的類別"));
    return false;
}

} // namespace

void storeSummary(const ReportRequest& screen, ReportHost& host) {
    const RunFrame frame{.logName = QString::fromLatin1(kStoreSummaryLogName),
                         .steps = {storesChosen, deliveryDatesGiven, categoriesListed},
                         .busy = true};
    runReport(screen, host, frame, [](const ReportRun& run) {
        const ReportRequest& screen = run.screen;
        ReportHost& host = run.host;
        const DateRange range{run.params.pvDateB, run.params.pvDateE};
        const QString categories = chosenCategoryList(screen);
        ReportPreview& preview = host.newPrintPreview();
        preview.ResetPage(5);
        preview.vsp.Orientation = 0;
        preview.vsp.StartDoc();
        preview.vsp.FontName = QStringLiteral("細明體");
        preview.vsp.TableSep = QStringLiteral("|;");
        ChosenMenu menu(host, categories);
        StoresRead stores;
        StoreSalesReads reads = storeSalesReads(host, screen.fgStore, range.begin, range.end);
        for (int i = 0; i < screen.fgStore.size(); ++i) {
            const QString& storeID = screen.fgStore[i];
            showProgress(host, QStringLiteral("查詢分店:") + storeID, i + 1, screen.fgStore.size());
            summariseStore(host, preview, reads, i, storeID, menu, range, stores);
        }
        preview.vsp.EndDoc();
        if (screen.mCustApp == u"TK")
            writeStoreSummaryCsv(screen, host, menu, range.begin, range.end, stores.sold);
        preview.Show(1);
        if (!stores.gaps.isEmpty())
            host.messageWindow(QStringLiteral("下列分店的店賣資料無法讀取, 報表只有訂單:\r\n") +
                                   stores.gaps.join(QStringLiteral("\r\n")),
                               QStringLiteral("訊息視窗"), QStringLiteral("確定"));
    });
}

} // namespace zpx
