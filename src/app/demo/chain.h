#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

// The master data of the demo chain: menu categories and items, kitchen stations,
// free-line kinds, zones and stores. Built from the size knobs and the seed alone.
namespace zpx::demo {

struct Category {
    int typeNo = 0;
    std::string name;
    bool nonItem = false; // 900 and up: prepayments, pick-ups and deductions
};

struct MenuItem {
    int typeNo = 0;
    int itemNo = 0; // order on the menu within the category
    std::string name;
    std::string code;   // statistics code, shared by pairs of items
    std::string kpType; // kitchen station; empty means NULL (sold at the counter)
    std::int64_t price1 = 0;
    std::int64_t price2 = 0; // 0 when the item has no second price
    std::int64_t price3 = 0;
    std::string price2Cap;
    std::string price3Cap;
    double popularity = 1; // mean units per store and day before the rhythm
    bool produced = false; // recorded in the production report
    bool nonItem = false;
};

struct Store {
    std::string id;
    std::string name;
    std::string zone;
    int listNo = 0;
    std::string compNo; // company number: names the store's own database; empty: none
    double size = 1;    // sales volume relative to an average store
    bool sells = true;
};

struct Code {
    std::string type;
    std::string code;
    std::string description;
};

struct Chain {
    std::vector<Category> categories;
    std::vector<MenuItem> items; // menu items first, then the non-items (categories 900+)
    std::vector<Store> stores;   // selling stores first, then the one store of zone XXX
    std::vector<Code> codes;     // xxCode rows

    std::vector<const MenuItem*> sellable() const;
    const MenuItem& nonItem(const std::string& name) const; // throws when absent
};

inline constexpr int kMinItems = 10;

// `items` counts the menu items below category 900 (at least kMinItems).
Chain buildChain(int stores, int items, std::uint64_t seed);

} // namespace zpx::demo
