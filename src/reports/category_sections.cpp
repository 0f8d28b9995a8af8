#include "category_sections.h"

#include "base/globals.h"
#include "base/numbers.h"
#include "base/sql_literals.h"
#include "data/recordset.h"
#include "params/report_request.h"
#include "reports/kit/database_keys.h"
#include "reports/kit/ranked_table.h"
#include "reports/kit/report_columns.h"
#include "reports/kit/report_document.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"
#include "reports/kit/report_statements.h"
#include "reports/kit/side_by_side_statements.h"

#include <QHash>
#include <algorithm>
#include <span>
#include <vector>

namespace zpx {

namespace {

// One chosen category of the grid.
struct Category {
    QString number; // TypeNo, spliced without quotes
    QString name;
};

std::vector<Category> chosenCategories(const ReportRequest& screen) {
    std::vector<Category> chosen;
    for (const CategoryRow& row : chosenCategoryRows(screen))
        chosen.push_back({plainNumber(Val(row.typeNo)), row.typeName});
    return chosen;
}

// The category share, the turnover share, and the scrapped quantity with its rate.
ShareColumns shareColumns(const ReportRequest& screen) {
    return {.turnoverShare = screen.chkSalesAmtRate,
            .scrapQuantity = screen.chkPrintODRate,
            .scrapRate = screen.chkPrintODRate};
}

ProductionFigures scrapOf(const CategoryBlock& block, const QString& itemName) {
    if (!block.run.screen.chkPrintODRate)
        return {};
    return productionFigures(block.run.host, block.run.params, itemName, block.productionStores);
}

void addOptionalColumns(ColumnList& list, const ReportRequest& screen) {
    list.add(QStringLiteral("營收比"), QStringLiteral(">800"), screen.chkSalesAmtRate)
        .add(QStringLiteral("報廢量"), QStringLiteral(">1000"), screen.chkPrintODRate)
        .add(QStringLiteral("報廢率"), QStringLiteral(">1000"), screen.chkPrintODRate);
}

const ColumnList::Column kQty{QStringLiteral("銷售數"), QStringLiteral(">800")};
const ColumnList::Column kAmt{QStringLiteral("金額"), QStringLiteral(">1100")};

// A category's total and its rows ranked by item name or statistics code.
struct CategoryFigures {
    double total = 0;
    std::vector<RankedRow> rows;
};

// A category of a store ("" for the chain): the key of its code rows and of its
// comparison figures.
QString storeCategoryKey(const QString& storeKey, const QString& category) {
    return storeKey + u'\x1f' + category;
}

// What a ranked row prints before its shares, the scrap figures of its item, and the
// item a preview can open from the row (none for a statistics code).
struct RowStart {
    RowCells cells;
    ProductionFigures made;
    QString itemName;
};

// The caption, the title row, the ranked rows and the closing totals row of one
// category. `rowStart` gives a row's leading cells and its item's scrap figures;
// `totalsStart` the totals row's cells up to the shares.
template <typename RowStartOf, typename TotalsStart>
void printTable(const CategoryBlock& block, ReportDocument& doc, const ColumnList& table,
                const Category& category, const CategoryFigures& figures, ListedSums& blockTotals,
                RowStartOf rowStart, TotalsStart totalsStart) {
    // The caption and titles stay with the first two rows (the totals row included).
    doc.tableHeading(QStringLiteral("類別：") + category.name + QStringLiteral(" 編號：") +
                         category.number,
                     table, static_cast<int>(std::min<std::size_t>(2, figures.rows.size() + 1)));
    const ShareColumns shown = shareColumns(block.run.screen);
    const QString group = storeCategoryKey(block.storeKey, category.number);
    RankedTable ranked(doc, table, block.comparison, group, block.run.byQty());
    ListedSums listed;
    for (const RankedRow& row : figures.rows) {
        const RowStart start = rowStart(row, ranked.nextRank());
        listed.add(row, start.made);
        ranked.item(
            row, shareCells(start.cells, shown, row.amt, figures.total, block.turnover, start.made),
            start.itemName);
    }
    ranked.totals(shareCells(totalsStart(listed.qty, listed.amt), shown, listed.amt, figures.total,
                             block.turnover, listed.production()));
    ranked.chart(figures.rows, block.run.screen.chkChart);
    blockTotals.qty += listed.qty;
    blockTotals.amt += listed.amt;
    doc.space(200);
}

// --- the sales of a block ------------------------------------------------------------

// The chosen categories' numbers for "TypeNo in (…)".
QString chosenNumbers(const ReportRequest& screen) {
    QStringList numbers;
    for (const Category& category : chosenCategories(screen))
        numbers << category.number;
    return numbers.join(u',');
}

// Where the sums of one grouping come from: the sales under `filter`, and for a
// by-store run the store's position in the store grid ("" for the chain).
struct SalesSource {
    QString filter;
    QString storeNo;
};

// Stores grouped in one statement: SQLite keeps each select's grouping (about 2 MB)
// until the statement ends, so a chain's stores go a few at a time.
constexpr qsizetype kSourcesPerStatement = 8;

// The chain's one source under `chainFilter`, or one per row of the store grid, each
// store matched to the sales' spellings of its id by the database (as a statement per
// store does), each grouped on its own: grouping one store's sales is as cheap per row
// as the chain's, where grouping every store at once sorts a key the size of them all.
std::vector<SalesSource> salesSources(const ReportRun& run, const QString& chainFilter,
                                      bool byStore) {
    if (!byStore)
        return {{chainFilter, QString()}};
    std::vector<SalesSource> sources;
    for (qsizetype row = 0; row < run.screen.fgStore.size(); ++row)
        sources.push_back({salesDateRange(run.params) + QStringLiteral("   And StoreID = ") +
                               QuotStr(run.screen.fgStore[row]),
                           QString::number(row)});
    return sources;
}

QString storeNoColumn(const SalesSource& source) {
    return source.storeNo.isEmpty() ? QString() : source.storeNo + QStringLiteral(" as StoreNo , ");
}

// The sources' groupings, one select each, as one table.
template <typename Grouping>
QString unionOf(std::span<const SalesSource> sources, Grouping grouping) {
    QStringList selects;
    for (const SalesSource& source : sources)
        selects << grouping(source);
    return selects.join(QStringLiteral(" Union All "));
}

// "+TypeNo": the unary plus leaves the value alone but keeps SQLite on the index
// covering stores and dates (see the kitchen-type ranking); other planners would only
// lose the column's statistics by it.
QString categoryNumberColumn() {
    return gDBType == u"SQLITE" ? QStringLiteral("+TypeNo") : QStringLiteral("TypeNo");
}

// The menu by category: each name once, as the database compares names and without
// the outer blanks a quoted menu list drops, with the unit price (Price1) of its first
// row in menu order. A sum joined to it matches one menu name at most, so a menu item
// listed twice never doubles a sale.
QString menuNames() {
    const QString name = asKey(QStringLiteral("ltrim(rtrim(ItemName))"));
    return QStringLiteral("(Select TypeNo as MenuType , ") + name +
           QStringLiteral(" as MenuName , Price1 , row_number() over (partition by TypeNo , ") +
           name + QStringLiteral(" order by ItemNo) as MenuRow From MenuItem)");
}

// Items by name: each chosen category's sales of its own menu items, with their unit
// price. The sales are summed first, as the sales ranking sums them, and the few sums
// then joined to the menu: joined row by row instead, a server walks the whole range
// once per menu item.
QString itemSalesStatement(const ReportRun& run, std::span<const SalesSource> sources,
                           const QString& numbers) {
    const bool byStore = !sources.front().storeNo.isEmpty();
    const QString sums = unionOf(sources, [&](const SalesSource& source) {
        return QStringLiteral("Select ") + storeNoColumn(source) +
               QStringLiteral("TypeNo , ItemName , ") + groupSpelling(u"ItemName") +
               QStringLiteral(" as ItemNameText , sum(Qty) as TQty , sum(Amt) as TAmt From "
                              "ordersum ") +
               source.filter + priceAndQtyExclusions(run.screen) + QStringLiteral(" And ") +
               categoryNumberColumn() + QStringLiteral(" in (") + numbers +
               QStringLiteral(") Group by TypeNo , ItemName");
    });
    return QStringLiteral("Select ") + (byStore ? QStringLiteral("x.StoreNo , ") : QString()) +
           QStringLiteral("x.TypeNo , x.ItemNameText , x.TQty , x.TAmt , m.Price1 From (") + sums +
           QStringLiteral(") x Join ") + menuNames() +
           QStringLiteral(" m On m.MenuType = x.TypeNo And x.ItemName = m.MenuName And "
                          "m.MenuRow = 1");
}

// Statistics codes: each chosen category's sales by code, name, price caption and
// price, in item-name, price and caption order. A sale without a code has no place
// among the codes the category was ever sold under (`limitToSoldCodes`); in the other
// layout it makes a code row of its own, listed with the variants of the empty code.
// Every row carries the spelling of its whole code in its category (and store), so
// the spellings of one code make one row.
QString codeSalesStatement(const ReportRun& run, std::span<const SalesSource> sources,
                           const QString& numbers, const CodeLayout& layout) {
    const bool byStore = !sources.front().storeNo.isEmpty();
    const QString sums = unionOf(sources, [&](const SalesSource& source) {
        return QStringLiteral("Select ") + storeNoColumn(source) +
               QStringLiteral("TypeNo , ItemName , PriceCap , Price , ") +
               partitionSpelling(u"ItemCode", u"TypeNo , ItemCode") +
               QStringLiteral(" as CodeText , ") + groupSpelling(u"ItemName") +
               QStringLiteral(" as ItemNameText , ") + groupSpelling(u"PriceCap") +
               QStringLiteral(" as PriceCapText , Sum(Qty) as Qty , Sum(Amt) as Amt From "
                              "ordersum ") +
               source.filter + priceAndQtyExclusions(run.screen) +
               categoryInList(u"TypeNo", numbers) +
               (layout.limitToSoldCodes ? QStringLiteral(" And ItemCode is not null") : QString()) +
               QStringLiteral(" Group By TypeNo , ItemCode , ItemName , PriceCap , Price");
    });
    return QStringLiteral("Select ") + (byStore ? QStringLiteral("x.StoreNo , ") : QString()) +
           QStringLiteral("x.TypeNo , x.CodeText , x.ItemNameText , x.PriceCapText , x.Price , "
                          "x.Qty , x.Amt From (") +
           sums + QStringLiteral(") x Order By x.ItemName , x.Price , x.PriceCap");
}

// Adds one row of the code statement: its figures to its code's row (a code without
// one to the category's row for no code), its variant line to its code.
void addCodeRow(const ReadRows& rs, CategorySales& sales, QHash<QString, std::size_t>& rowOfKey) {
    const QString code = rs.text(QStringLiteral("CodeText"));
    const bool noCode = rs.isNull(QStringLiteral("CodeText"));
    const QString key = noCode ? QStringLiteral("\x01") : u'=' + code;
    if (!rowOfKey.contains(key)) {
        rowOfKey.insert(key, sales.rows.size());
        sales.rows.push_back({code, 0, 0});
    }
    RankedRow& figures = sales.rows[rowOfKey.value(key)];
    figures.qty += rs.number(QStringLiteral("Qty"));
    figures.amt += rs.number(QStringLiteral("Amt"));
    if (noCode)
        return;
    const QString name = rs.text(QStringLiteral("ItemNameText"));
    const QString caption = rs.text(QStringLiteral("PriceCapText"));
    sales.variantLines[keyForMatching(code)]
        << name + (caption.isEmpty() ? QString() : u'-' + caption) + QStringLiteral(" (") +
               plainNumber(rs.number(QStringLiteral("Qty"))) + u'x' +
               plainNumber(rs.number(QStringLiteral("Price"))) + u')';
    sales.lastNames[keyForMatching(code)] = name;
}

// The sales under `filter` in one grouping (for a by-store run, one per store, read in
// few statements, side by side where the database gains by it): items by name (no
// layout) or codes, by store when `byStore` (under its position in the store grid, else
// under the key ""), by category number.
QHash<QString, BlockSales> readSales(const ReportRun& run, const QString& filter,
                                     const CodeLayout* layout, bool byStore) {
    QHash<QString, BlockSales> sales;
    const QString numbers = chosenNumbers(run.screen);
    const std::vector<SalesSource> sources = salesSources(run, filter, byStore);
    if (numbers.isEmpty() || sources.empty())
        return sales;
    QStringList statements;
    for (qsizetype first = 0; first < std::ssize(sources); first += kSourcesPerStatement) {
        const std::span<const SalesSource> part(
            sources.data() + first,
            static_cast<std::size_t>(std::min(kSourcesPerStatement, std::ssize(sources) - first)));
        statements << (layout ? codeSalesStatement(run, part, numbers, *layout)
                              : itemSalesStatement(run, part, numbers));
    }
    QHash<QString, QHash<QString, std::size_t>> codeRows; // by store and category
    for (ReadRows& rs : readStatements(run.host, statements)) {
        for (; !rs.atEnd(); rs.moveNext()) {
            const QString store = byStore ? rs.text(QStringLiteral("StoreNo")) : QString();
            const QString number = plainNumber(rs.number(QStringLiteral("TypeNo")));
            CategorySales& category = sales[store][number];
            if (layout) {
                addCodeRow(rs, category, codeRows[storeCategoryKey(store, number)]);
            } else {
                const QString item = rs.text(QStringLiteral("ItemNameText"));
                category.rows.push_back(
                    {item, rs.number(QStringLiteral("TQty")), rs.number(QStringLiteral("TAmt"))});
                category.unitPrices.insert(item, rs.text(QStringLiteral("Price1")));
            }
        }
    }
    return sales;
}

// The block's sales: a by-store block's come from its run's one statement over every
// store, the chain's from a statement of its own.
BlockSales salesOf(const CategoryBlock& block, const CodeLayout* layout) {
    if (block.storeSales)
        return block.storeSales->of(block, layout);
    return readSales(block.run, block.filter, layout, false).value(QString());
}

// A category's total and ranked rows from sales the block read at once; "統計類別:".
CategoryFigures rankSold(const CategoryBlock& block, const Category& category,
                         const std::vector<RankedRow>& sold) {
    CategoryFigures figures;
    for (const RankedRow& row : sold)
        figures.total += row.amt;
    figures.rows = rankedInProgram(sold, block.run.byQty(), block.run.params.pvRank);
    showProgress(block.run.host, QStringLiteral("統計類別:") + category.name);
    return figures;
}

ColumnList itemColumns(const ReportRequest& screen) {
    ColumnList list;
    list.add(QStringLiteral("排行"), QStringLiteral(">600"))
        .add(QStringLiteral("品項"), QStringLiteral("<2000"))
        .addQtyAmt(screen.optRankQty, kQty, kAmt)
        .add(QStringLiteral("單價"), QStringLiteral(">700"))
        .add(QStringLiteral("類別比"), QStringLiteral(">800"));
    addOptionalColumns(list, screen);
    return list;
}

void printItemCategory(const CategoryBlock& block, ReportDocument& doc, const ColumnList& table,
                       const Category& category, const CategorySales& sales, ListedSums& totals) {
    const ReportRun& run = block.run;
    ReportHost& host = run.host;
    showProgress(host, QStringLiteral("列印MENU"));
    if (!block.menu->listsItems(host, category.number))
        return;
    const CategoryFigures figures = rankSold(block, category, sales.rows);
    if (figures.rows.empty())
        return;
    printTable(
        block, doc, table, category, figures, totals,
        [&](const RankedRow& item, int rank) {
            const QString price = sales.unitPrices.value(item.key);
            showProgress(host, QStringLiteral("統計品項:") + item.key, block.tables->done,
                         block.tables->total);
            const ProductionFigures made = scrapOf(block, item.key);
            return RowStart{RowCells()
                                .integer(rank)
                                .text(item.key)
                                .qtyAmt(run.byQty(), item.qty, item.amt)
                                .stored(price),
                            made, item.key};
        },
        [&](double qty, double amt) {
            return RowCells()
                .text(QString())
                .text(QStringLiteral("合計"))
                .qtyAmt(run.byQty(), qty, amt)
                .text(QString());
        });
}

// --- statistics codes ---------------------------------------------------------------

ColumnList codeColumns(const ReportRequest& screen, const CodeLayout& layout) {
    ColumnList list;
    list.add(QStringLiteral("排行"), QStringLiteral(">600"))
        .add(QStringLiteral("代碼"), QStringLiteral("<1200"))
        .add(layout.variantTitle, QStringLiteral("<2700"))
        .addQtyAmt(screen.optRankQty, kQty, kAmt)
        .add(QStringLiteral("類別比"), QStringLiteral(">800"));
    addOptionalColumns(list, screen);
    return list;
}

// The names, price captions and prices one code was sold under, one line each.
struct Variants {
    QString cell;     // lines joined by CR LF
    QString lastName; // the item name of the last line: scrap is looked up by it
};

void printCodeCategory(const CategoryBlock& block, ReportDocument& doc, const ColumnList& table,
                       const CodeLayout& layout, const Category& category,
                       const CategorySales& sales, ListedSums& totals) {
    const ReportRun& run = block.run;
    ReportHost& host = run.host;
    showProgress(host, QStringLiteral("列印MENU"));
    const CategoryFigures figures = rankSold(block, category, sales.rows);
    if (figures.rows.empty())
        return;
    printTable(
        block, doc, table, category, figures, totals,
        [&](const RankedRow& code, int rank) {
            // The row of sales without a code lists the empty code's variants, as the
            // empty code's text matches them: padded, on a char(n) column.
            const QString key = keyForMatching(code.key);
            const Variants variants{sales.variantLines.value(key).join(QStringLiteral("\r\n")),
                                    sales.lastNames.value(key)};
            showProgress(host,
                         QStringLiteral("統計品項:") +
                             (layout.statusNamesCode ? code.key : variants.lastName),
                         block.tables->done, block.tables->total);
            const ProductionFigures made = scrapOf(block, variants.lastName);
            return RowStart{RowCells()
                                .integer(rank)
                                .text(code.key)
                                .text(variants.cell)
                                .qtyAmt(run.byQty(), code.qty, code.amt),
                            made, QString()}; // a code's row opens no item
        },
        [&](double qty, double amt) {
            return RowCells()
                .text(QString())
                .text(QStringLiteral("合計"))
                .text(QString())
                .qtyAmt(run.byQty(), qty, amt);
        });
}

} // namespace

bool MenuFacts::listsItems(ReportHost& host, const QString& category) {
    if (!m_categories) {
        m_categories.emplace();
        for (Recordset rs = host.query(QStringLiteral("Select distinct TypeNo From MenuItem"));
             !rs.atEnd(); rs.moveNext())
            m_categories->insert(plainNumber(rs.number(QStringLiteral("TypeNo"))));
    }
    return m_categories->contains(category);
}

BlockSales StoreSales::of(const CategoryBlock& block, const CodeLayout* layout) {
    if (!m_byStore)
        m_byStore = readSales(block.run, chainFilter(block.run.params), layout, true);
    return m_byStore->value(block.storeKey);
}

// One grouped statement over every store: the day totals are few, and a grouping each
// would read them once per store. The database matches the grid's ids to the totals'
// spellings and answers by position.
double StoreSales::turnoverOf(const ReportRun& run, const QString& storeKey) {
    if (!m_turnover) {
        m_turnover.emplace();
        for (Recordset rs = run.host.query(
                 QStringLiteral("Select k.KeyNo as StoreNo , x.TAmt From (Select StoreID , "
                                "Sum(OrderAmt) as TAmt From Dsales ") +
                 chainFilter(run.params) + QStringLiteral(" Group by StoreID) x Join ") +
                 numberedKeys(run.screen.fgStore) + QStringLiteral(" k On x.StoreID = k.KeyText"));
             !rs.atEnd(); rs.moveNext())
            m_turnover->insert(rs.text(QStringLiteral("StoreNo")),
                               rs.number(QStringLiteral("TAmt")));
    }
    return m_turnover->value(storeKey);
}

qsizetype chosenCategoryCount(const ReportRequest& screen) {
    return std::ssize(chosenCategories(screen));
}

ListedSums printItemCategories(const CategoryBlock& block, ReportDocument& doc) {
    const ColumnList table = categoryColumns(block.run.screen, nullptr, block.comparison);
    const BlockSales sales = salesOf(block, nullptr);
    ListedSums totals;
    for (const Category& category : chosenCategories(block.run.screen)) {
        ++block.tables->done;
        printItemCategory(block, doc, table, category, sales.value(category.number), totals);
    }
    return totals;
}

ListedSums printCodeCategories(const CategoryBlock& block, ReportDocument& doc,
                               const CodeLayout& layout) {
    const ColumnList table = categoryColumns(block.run.screen, &layout, block.comparison);
    const BlockSales sales = salesOf(block, &layout);
    ListedSums totals;
    for (const Category& category : chosenCategories(block.run.screen)) {
        ++block.tables->done;
        printCodeCategory(block, doc, table, layout, category, sales.value(category.number),
                          totals);
    }
    return totals;
}

ListedSums printCategoryTables(const CategoryBlock& block, ReportDocument& doc,
                               const CodeLayout* layout) {
    return layout ? printCodeCategories(block, doc, *layout) : printItemCategories(block, doc);
}

ColumnList categoryColumns(const ReportRequest& screen, const CodeLayout* layout,
                           const PeriodComparison* comparison) {
    ColumnList list = layout ? codeColumns(screen, *layout) : itemColumns(screen);
    if (comparison)
        comparison->addColumns(list, screen.optRankQty);
    return list;
}

std::optional<PeriodComparison> comparedSales(const ReportRun& run, const CodeLayout* layout,
                                              bool byStore) {
    std::optional<PeriodComparison> comparison = requestedComparison(run);
    if (!comparison)
        return std::nullopt;
    const ReportRun past = runOver(run, comparison->period());
    const QHash<QString, BlockSales> sales =
        readSales(past, chainFilter(past.params), layout, byStore);
    for (auto store = sales.constBegin(); store != sales.constEnd(); ++store)
        for (auto category = store->constBegin(); category != store->constEnd(); ++category)
            for (const RankedRow& row : category->rows)
                comparison->add(storeCategoryKey(store.key(), category.key()), row);
    return comparison;
}

void printClosingTotals(ReportDocument& doc, const ListedSums& totals) {
    doc.space(200);
    doc.line(QStringLiteral("總數量：") + plainNumber(totals.qty));
    doc.line(QStringLiteral("總金額：") + formatAmount(totals.amt));
}

RunFrame categoryFrame(const char* logName, std::vector<RunStep> steps) {
    return {.logName = QString::fromLatin1(logName),
            .steps = std::move(steps),
            .startLine = QStringLiteral("準備列印..."),
            .busy = true,
            .busySteps = {categoryChosen}};
}

bool codeLayoutSite(const ReportRequest& screen) {
    return screen.mCustApp == u"HZ";
}

bool codeLayoutNoted(ReportRun& run) {
    if (codeLayoutSite(run.screen))
        showStatus(run.host, QStringLiteral("CustApp=HZ"));
    return true;
}

} // namespace zpx
