#pragma once

#include "bulk_load.h"
#include "chain.h"

#include <QDate>
#include <functional>

// The business of one store on one day: item sales, checks with their order lines,
// the production report and the purchase orders. Each part is drawn from its own
// stream seeded by (seed, part, store, day), so any part can be produced again, in
// any order, with the same result.
namespace zpx::demo {

struct StoreDay {
    const Chain& chain;
    const Store& store;
    int storeIndex;
    QDate day;
    std::uint64_t seed;
    std::string storeId; // UTF-8 copies used in every row
    std::string date;    // YYYY-MM-DD

    StoreDay(const Chain& c, int index, QDate d, std::uint64_t s);
    double rhythm() const; // weekly rhythm times the store's size
};

struct OrderLine {
    const MenuItem* item;
    std::string delMark; // "" a sale, "D" deleted, else a free-line kind
    std::int64_t price;
    std::int64_t qty;
    std::int64_t amt;
};

struct Check {
    std::string number;
    int customers;
    std::vector<OrderLine> lines;
    std::int64_t amount() const; // lines that are sales
};

using RowSink = std::function<void(const Row&)>;

std::vector<Check> checksOf(const StoreDay& sd);

void salesRows(const StoreDay& sd, const RowSink& sink);      // ordersum
void dayTotalRow(const StoreDay& sd, const RowSink& sink);    // Dsales
void checkRows(const StoreDay& sd, const RowSink& sink);      // m_check
void productionRows(const StoreDay& sd, const RowSink& sink); // ProdRpt
void purchaseRows(const StoreDay& sd, const RowSink& sink);   // PO_I
void orderLineRows(const StoreDay& sd, const RowSink& sink);  // orderi

} // namespace zpx::demo
