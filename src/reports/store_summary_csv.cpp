/*
 * Builds the wide store-summary table and writes it as a CSV file. skeleton lays out five heading
 * rows, then for each chosen category a category row, its item rows, a subtotal row and a
 * separator, and one store-total row at the bottom, with the names in column 0. fillStoreBlock
 * then fills one six-column block per store of the grid, in grid order, with the store's sold and
 * ordered figures on the item rows found by name. addTotals must run only after every block is
 * filled. The finished rows go into a LineGrid that exportCsv writes under the data folder, all
 * inside guardedReport.
 */
#include "store_summary_csv.h"

#include "base/failure.h"
#include "base/globals.h"
#include "base/numbers.h"
#include "base/program_paths.h"
#include "base/sql_literals.h"
#include "base/text_encoding.h"
#include "base/ui_hooks.h"
#include "output/csv_export.h"
#include "output/document/line_grid.h"
#include "params/report_request.h"
#include "reports/kit/database_keys.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"
#include "store_figures.h"

#include <QDate>
#include <vector>

namespace zpx {

namespace {

// Columns per store: name, sold quantity, sold amount, ordered quantity, ordered amount, and one
// left empty, so store k starts at column 6k (the third store at column 12).
constexpr int kBlockWidth = 6;
// Rows 0 to 4 are headings, and fillStoreBlock writes rows 1 to 4 of each block. Every sum and
// every name look-up starts at this row.
constexpr int kFirstBodyRow = 5;

enum class RowKind { Heading, Category, Item, Subtotal, Separator, StoreTotal };

// The wide table: one row kind per row, cells of every store block side by side.
struct WideTable {
    std::vector<RowKind> kinds;
    std::vector<QStringList> cells;

    void addRow(RowKind kind, int columns) {
        kinds.push_back(kind);
        cells.push_back(QStringList(columns, QString()));
    }
    int rows() const { return static_cast<int>(kinds.size()); }
    double number(int row, int column) const { return Val(cells[row][column]); }
    void set(int row, int column, double value) { cells[row][column] = plainNumber(value); }
};

// Each category costs three rows plus one per item. With two categories of three and two items,
// the categories take rows 5 to 15 and the store total is row 16, so rows() is 17.
WideTable skeleton(ReportHost& host, const std::vector<MenuCategory>& menu, int columns) {
    WideTable t;
    for (int r = 0; r < kFirstBodyRow; ++r)
        t.addRow(RowKind::Heading, columns);
    const auto named = [&](RowKind kind, const QString& name) {
        t.addRow(kind, columns);
        t.cells.back()[0] = name;
    };
    for (const MenuCategory& category : menu) {
        named(RowKind::Category, category.name);
        for (const QString& item : category.items)
            named(RowKind::Item, item);
        named(RowKind::Subtotal, category.name + QStringLiteral("小計"));
        t.addRow(RowKind::Separator, columns);
        host.yield();
    }
    t.addRow(RowKind::StoreTotal, columns);
    return t;
}

// Both names go through keyForMatching, and the first matching row wins. The search stops before
// the store-total row. On -1 the caller drops the figures, so an item not on the chosen menu shows
// nowhere. Category and subtotal rows carry names in column 0 as well, so they take part in the
// search.
int rowNamed(const WideTable& t, int nameColumn, const QString& item) {
    const QString key = keyForMatching(item);
    for (int r = kFirstBodyRow; r + 1 < t.rows(); ++r)
        if (keyForMatching(t.cells[r][nameColumn]) == key)
            return r;
    return -1;
}

void fillStoreBlock(ReportHost& host, WideTable& t, int block, const QString& storeID,
                    const ReportRequest& screen, const QString& begin, const QString& end,
                    const std::vector<ItemFigures>* sales) {
    // b is the block's first column. Block 0 starts at column 0, where the names already stand, so
    // the name copy below rewrites that column with its own values.
    const int b = kBlockWidth * block;
    t.cells[1][b] =
        QStringLiteral("統計日期: ") + screen.txtDateB + QStringLiteral(" 至 ") + screen.txtDateE;
    t.cells[2][b] = QStringLiteral("分店別: ") + storeID;
    t.cells[3][b + 1] = QStringLiteral("店賣");
    t.cells[3][b + 3] = QStringLiteral("訂單");
    t.cells[4][b] = QStringLiteral("品名");
    t.cells[4][b + 1] = t.cells[4][b + 3] = QStringLiteral("數量");
    t.cells[4][b + 2] = t.cells[4][b + 4] = QStringLiteral("金額");
    // The last row is the store-total row, and its name cell carries the store id.
    t.cells[t.rows() - 1][b] = storeID + QStringLiteral("合計");
    for (int r = kFirstBodyRow; r + 1 < t.rows(); ++r)
        t.cells[r][b] = t.cells[r][0];

    // Sold figures are added to the cell, so two sales lines that match one row sum. A null
    // pointer means the store's sales were not read, and only the order columns are filled.
    if (sales) {
        for (const ItemFigures& sale : *sales) {
            if (const int r = rowNamed(t, 0, sale.item); r >= 0) {
                t.set(r, b + 1, t.number(r, b + 1) + sale.qty);
                t.set(r, b + 2, t.number(r, b + 2) + sale.amt);
            }
        }
    }
    // Ordered figures are assigned rather than added, so of two order lines matching one row the
    // later one stands. The orders are queried per store on every call.
    for (const ItemFigures& order :
         orderFigures(host, storeID, begin, end, StoreConditionPlace::BeforeOrderNumber)) {
        if (const int r = rowNamed(t, 0, order.item); r >= 0) {
            t.set(r, b + 3, order.qty);
            t.set(r, b + 4, order.amt);
        }
        host.yield();
    }
}

// Column 13 gives 13 % 6 = 1, a figure (the second store's sold quantity). Column 17 gives 5, the
// empty column, and column 12 gives 0, a name column.
bool isFigureColumn(int column) {
    const int inBlock = column % kBlockWidth;
    return inBlock >= 1 && inBlock <= 4;
}

// Store totals over every item row, then the subtotals of each category.
void addTotals(ReportHost& host, WideTable& t, int columns) {
    // Store totals are summed while the subtotal rows hold nothing from this function, so every
    // item enters its store's total once. Category and separator rows are written with no figures
    // by fillStoreBlock.
    const int last = t.rows() - 1;
    for (int c = 0; c < columns; ++c) {
        if (!isFigureColumn(c))
            continue;
        double sum = 0;
        for (int r = kFirstBodyRow; r < last; ++r)
            sum += t.number(r, c);
        t.set(last, c, sum);
    }
    // categoryStart follows the latest category row, so each subtotal sums exactly the item rows
    // between its category row and itself.
    int categoryStart = kFirstBodyRow;
    for (int r = kFirstBodyRow; r < last; ++r) {
        if (t.kinds[r] == RowKind::Category)
            categoryStart = r;
        if (t.kinds[r] != RowKind::Subtotal)
            continue;
        for (int c = 0; c < columns; ++c) {
            if (!isFigureColumn(c))
                continue;
            double sum = 0;
            for (int i = categoryStart + 1; i < r; ++i)
                sum += t.number(i, c);
            t.set(r, c, sum);
        }
        host.yield();
    }
}

} // namespace

void writeStoreSummaryCsv(const ReportRequest& screen, ReportHost& host, ChosenMenu& menu,
                          const QString& begin, const QString& end,
                          const QHash<QString, std::vector<ItemFigures>>& sold) {
    guardedReport(host, QStringLiteral("fmZPX0417_PrintPO_OrderI_CSV"), [&] {
        // Six columns for each store of the grid, in grid order; a grid without stores gives no
        // columns.
        const int columns = kBlockWidth * static_cast<int>(screen.fgStore.size());
        WideTable table = skeleton(host, menu.get(), columns);
        for (int k = 0; k < screen.fgStore.size(); ++k) {
            // Stores are found in sold by their id; a store missing there gets a null pointer and
            // so only its orders.
            const auto sales = sold.constFind(screen.fgStore[k]);
            fillStoreBlock(host, table, k, screen.fgStore[k], screen, begin, end,
                           sales == sold.constEnd() ? nullptr : &*sales);
        }
        addTotals(host, table, columns);

        LineGrid grid;
        grid.setCols(columns);
        grid.setSeparators('|', ';');
        for (const QStringList& row : table.cells)
            grid.addCells(row);
        // The file name carries today's date as yyyyMMdd, so every run on one day targets the same
        // file.
        const QString path = dataFolder() + QStringLiteral("ZPX") +
                             QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) +
                             QStringLiteral(".CSV");
        const CsvExportResult result = exportCsv(grid, path, gFileEncoding);
        // A failed export becomes a Failure naming the path and the exporter's error, which
        // guardedReport reports. The message window appears only after a successful export.
        if (!result.ok)
            throw Failure(ErrNo::PathNotFound, path + QStringLiteral(": ") + result.error);
        host.messageWindow(QStringLiteral("檔案已產生在:") + path, QStringLiteral("訊息視窗"),
                           QStringLiteral("確定"));
    });
}

} // namespace zpx
