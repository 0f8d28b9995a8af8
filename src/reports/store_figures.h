#pragma once

#include "reports/kit/stores_side_by_side.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace zpx {

class ReportHost;

// What the store sales and orders summaries gather for one store: the menu of the
// chosen categories, the store's own sales and the head office's order lines.

struct MenuCategory {
    QString name;
    QStringList items; // in menu order
};

// The categories of `categoryList` below 900 that have menu items, in number order.
std::vector<MenuCategory> menuOfCategories(ReportHost& host, const QString& categoryList);

// The menu of the chosen categories, the same for every store of a run: asked on first
// use and kept. A failed question keeps nothing, so the next use asks again.
class ChosenMenu {
public:
    ChosenMenu(ReportHost& host, QString categoryList)
        : m_host(host)
        , m_categoryList(std::move(categoryList)) {}
    const std::vector<MenuCategory>& get() {
        if (!m_menu)
            m_menu = menuOfCategories(m_host, m_categoryList);
        return *m_menu;
    }

private:
    ReportHost& m_host;
    QString m_categoryList;
    std::optional<std::vector<MenuCategory>> m_menu;
};

// An item's quantity and amount from one grouped row.
struct ItemFigures {
    QString item;
    double qty = 0;
    double amt = 0;
};

// The store's sales in the range, from its own database, one row per check and item;
// a check holding an order or deposit pick-up line is left out whole, since those
// sales were counted when the order was taken.
std::vector<ItemFigures> storeSales(StoreDatabase& store, const QString& storeID,
                                    const QString& begin, const QString& end);

// The stores' sales in the range, read in grid order as the report takes them (side
// by side when the host says so).
using StoreSalesReads = StoresSideBySide<std::vector<ItemFigures>>;
StoreSalesReads storeSalesReads(ReportHost& host, const QStringList& storeIDs, const QString& begin,
                                const QString& end);

// Store `index`'s sales; nullopt with the reason when the store's database cannot be
// reached or read (not a database, a missing table, a lock or a stalled server past
// the store time-out), so that one store never stops a run.
std::optional<std::vector<ItemFigures>> readStoreSales(StoreSalesReads& reads, qsizetype index,
                                                       QString& reason);

// The check numbers of the store's database that hold an order or deposit pick-up
// line, on any day: one statement for the store instead of one per check and item.
// Pick-up lines without a check number are left out, as the question per check
// (`refcheckno = '…'`) never matches them.
QSet<QString> checksWithAPickUp(StoreDatabase& store);
// The same question for one check, as a statement of its own.
bool checkHoldsAPickUp(StoreDatabase& store, const QString& check);

// The head office's order lines shipped to one store over the dates, by item, leaving
// out the orders whose number has an S in its seventh place. The printed summary and
// its CSV file name the store at different places of the statement; each keeps its
// own text.
enum class StoreConditionPlace { BeforeOrderNumber, AfterOrderNumber };
std::vector<ItemFigures> orderFigures(ReportHost& host, const QString& storeID,
                                      const QString& begin, const QString& end,
                                      StoreConditionPlace place);

} // namespace zpx
