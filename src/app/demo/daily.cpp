/*
 * Generates the demo rows of one store on one day: menu sales, the day's total, checks, order
 * lines, production and purchase orders, each handed row by row to a RowSink. Each kind of row
 * draws from its own generator, derived from the seed, its stream number, the store index and the
 * day, so one kind can be rebuilt alone and gives the same rows on every call. checksOf is rebuilt
 * for checkRows, orderLineRows and dayTotalRow, which therefore agree; dayTotalRow also replays
 * salesRows to sum its amount. Volumes scale by StoreDay::rhythm.
 */
#include "daily.h"

#include "random.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zpx::demo {

namespace {

// The stream number goes into the derivation key; a new kind of row needs a new number so that its
// draws do not repeat those of another kind.
enum Stream : std::uint64_t { kSales = 1, kChecks, kProduction, kPurchase };

// Monday to Sunday: quiet start of the week, busy weekend.
constexpr std::array kWeekly = {0.85, 0.8, 0.9, 0.95, 1.15, 1.4, 1.3};

// Free-line kinds of order lines; the same letters are the chain's FREETYPECODE codes.
constexpr std::array kFreeKinds = {"T", "S", "E", "W"};

// The key holds the stream, the store index and the Julian day, so two stores on one day, or one
// store on two days, get different draws.
Random streamOf(const StoreDay& sd, Stream stream) {
    return Random(Random::derive(
        sd.seed, {stream, std::uint64_t(sd.storeIndex), std::uint64_t(sd.day.toJulianDay())}));
}

// Scales mean by 0.5 plus a unit draw and rounds, never below 1: mean 10 with a draw of 0.3 gives
// 8; mean 0.2 with a draw of 0.1 rounds 0.12 to 0 and gives 1.
std::int64_t units(double mean, Random& rng) {
    return std::max<std::int64_t>(1, std::llround(mean * (0.5 + rng.unit())));
}

// Empty text becomes NULL, as an empty kpType means sold at the counter.
Value textOrNull(const std::string& s) {
    return s.empty() ? Value::null() : Value::of(s);
}

// Items drawn for checks in proportion to their popularity.
class ItemPicker {
public:
    // Running totals of popularity: items of popularity 2, 3 and 5 give 2, 5, 10.
    explicit ItemPicker(const Chain& chain)
        : m_items(chain.sellable()) {
        double total = 0;
        for (const MenuItem* item : m_items)
            m_cumulative.push_back(total += item->popularity);
    }
    const MenuItem* pick(Random& rng) const {
        // x falls in the total range and upper_bound finds the first running total above it, so
        // with 2, 5, 10 an x of 4 picks the second item; the min keeps an x equal to the total on
        // the last item. back() needs at least one sellable item.
        const double x = rng.unit() * m_cumulative.back();
        const auto it = std::upper_bound(m_cumulative.begin(), m_cumulative.end(), x);
        return m_items[std::min<std::size_t>(std::size_t(it - m_cumulative.begin()),
                                             m_items.size() - 1)];
    }

private:
    std::vector<const MenuItem*> m_items;
    std::vector<double> m_cumulative;
};

// Writes one sales row in this column order: store, date, category, name, code, "NI" or empty,
// station or NULL, unit price, price type as text, its label (empty for type 1), quantity, and
// price × quantity. dayTotalRow reads columns 5 and 11 by position, so the order must not change.
void addSale(const StoreDay& sd, const MenuItem& item, int priceType, std::int64_t price,
             std::int64_t qty, const RowSink& sink) {
    const std::string& cap =
        priceType == 2 ? item.price2Cap : (priceType == 3 ? item.price3Cap : std::string());
    sink({Value::of(sd.storeId), Value::of(sd.date), Value::of(item.typeNo), Value::of(item.name),
          Value::of(item.code), Value::of(item.nonItem ? "NI" : ""), textOrNull(item.kpType),
          Value::of(price), Value::of(std::to_string(priceType)), Value::of(cap), Value::of(qty),
          Value::of(price * qty)});
}

} // namespace

// The date is kept as YYYY-MM-DD text, the form Value uses for dates.
StoreDay::StoreDay(const Chain& c, int index, QDate d, std::uint64_t s)
    : chain(c)
    , store(c.stores[std::size_t(index)])
    , storeIndex(index)
    , day(d)
    , seed(s)
    , storeId(store.id)
    , date(d.toString(QStringLiteral("yyyy-MM-dd")).toStdString()) {}

// A Saturday (dayOfWeek 6) at a store of size 1.2 gives 1.4 × 1.2 = 1.68.
double StoreDay::rhythm() const {
    return kWeekly[std::size_t(day.dayOfWeek() - 1)] * store.size;
}

// Only lines without a mark count: deleted ("D") lines keep their amt but are left out, and free
// lines are 0 anyway.
std::int64_t Check::amount() const {
    std::int64_t sum = 0;
    for (const OrderLine& l : lines)
        if (l.delMark.empty())
            sum += l.amt;
    return sum;
}

// Walks every item in chain order, and the number of draws per item varies with what it sells, so
// a change to one item's chances shifts all later draws of that store-day.
void salesRows(const StoreDay& sd, const RowSink& sink) {
    Random rng = streamOf(sd, kSales);
    const double rhythm = sd.rhythm();
    for (const MenuItem& item : sd.chain.items) {
        if (item.nonItem) {
            // Prepayments, pick-ups and deductions: a few lines on most days.
            if (rng.chance(0.35))
                addSale(sd, item, 1, item.price1, rng.between(1, 4), sink);
            continue;
        }
        if (!rng.chance(0.85))
            continue; // not sold that day
        // Second and third prices sell at half and 0.3 of this mean: mean 10 gives means of 5 and
        // 3 before the spread in units.
        const double mean = item.popularity * rhythm;
        addSale(sd, item, 1, item.price1, units(mean, rng), sink);
        if (item.price2 != 0 && rng.chance(0.5))
            addSale(sd, item, 2, item.price2, units(mean * 0.5, rng), sink);
        if (item.price3 != 0 && rng.chance(0.35))
            addSale(sd, item, 3, item.price3, units(mean * 0.3, rng), sink);
        if (rng.chance(0.005))
            addSale(sd, item, 1, item.price1, -1, sink); // a returned item
        if (rng.chance(0.002))
            addSale(sd, item, 1, -item.price1, 1, sink); // a price correction
    }
}

std::vector<Check> checksOf(const StoreDay& sd) {
    const ItemPicker picker(sd.chain);
    Random rng = streamOf(sd, kChecks);
    const int count = int(std::llround(20 * sd.rhythm() * (0.8 + 0.4 * rng.unit())));
    const std::string prefix = sd.day.toString(QStringLiteral("yyyyMMdd")).toStdString();
    std::vector<Check> checks;
    checks.reserve(std::size_t(count));
    for (int n = 1; n <= count; ++n) {
        Check check;
        // Check numbers are YYYYMMDD followed by four digits: check 7 ends in 0007.
        check.number = prefix + std::to_string(10000 + n).substr(1);
        check.customers = int(rng.between(1, 6));
        const int lines = int(rng.between(1, 4));
        for (int l = 0; l < lines; ++l) {
            const MenuItem* item = picker.pick(rng);
            // Only items with a second price can be large, three times in ten.
            const bool large = item->price2 != 0 && rng.chance(0.3);
            OrderLine line{item, "", large ? item->price2 : item->price1, rng.between(1, 3), 0};
            // A draw below 0.03 deletes the line, one from 0.03 to 0.07 makes it free with a
            // random kind, and any other leaves it a normal line.
            const double kind = rng.unit();
            if (kind < 0.03)
                line.delMark = "D";
            else if (kind < 0.07)
                line.delMark = kFreeKinds[rng.next() % kFreeKinds.size()];
            // Free lines are recorded at 0; the report values them at their unit price.
            line.amt = line.delMark.empty() || line.delMark == "D" ? line.price * line.qty : 0;
            check.lines.push_back(std::move(line));
        }
        // A pick-up line at the non-item's own price, quantity 1, joins one check in 25 on
        // average.
        if (rng.chance(0.04)) {
            const MenuItem& pickUp = sd.chain.nonItem(rng.chance(0.5) ? "訂單提貨" : "訂金提貨");
            check.lines.push_back({&pickUp, "", pickUp.price1, 1, pickUp.price1});
        }
        checks.push_back(std::move(check));
    }
    return checks;
}

// Sums column 11 of the day's sales rows, leaving out non-item rows, and counts checks and
// customers from the same checks that checkRows writes.
void dayTotalRow(const StoreDay& sd, const RowSink& sink) {
    std::int64_t amount = 0;
    salesRows(sd, [&amount](const Row& r) {
        if (r[5].text != "NI")
            amount += r[11].integer;
    });
    const std::vector<Check> checks = checksOf(sd);
    std::int64_t customers = 0;
    for (const Check& c : checks)
        customers += c.customers;
    sink({Value::of(sd.date), Value::of(sd.storeId), Value::of(amount),
          Value::of(std::int64_t(checks.size())), Value::of(customers)});
}

void checkRows(const StoreDay& sd, const RowSink& sink) {
    for (const Check& c : checksOf(sd))
        sink({Value::of(sd.date), Value::of(sd.storeId), Value::of(c.number),
              Value::of(std::int64_t(c.customers)), Value::of(c.amount())});
}

// Line numbers restart at 1 in each check; deleted and free lines are written too, with their
// mark.
void orderLineRows(const StoreDay& sd, const RowSink& sink) {
    for (const Check& c : checksOf(sd)) {
        int lineNo = 0;
        for (const OrderLine& l : c.lines)
            sink({Value::of(sd.storeId), Value::of(sd.date), Value::of(c.number),
                  Value::of(std::int64_t(++lineNo)), Value::of(l.item->typeNo),
                  Value::of(l.item->name), Value::of(l.delMark), textOrNull(l.item->kpType),
                  Value::of(l.price), Value::of(l.qty), Value::of(l.amt)});
    }
}

// Only produced items, nine days in ten each; quantity uses 1.1 × the mean, and the tasting column
// is 1 or 2 on three days in ten, else 0.
void productionRows(const StoreDay& sd, const RowSink& sink) {
    Random rng = streamOf(sd, kProduction);
    const double rhythm = sd.rhythm();
    for (const MenuItem& item : sd.chain.items) {
        if (!item.produced || !rng.chance(0.9))
            continue;
        const std::int64_t qty = units(item.popularity * rhythm * 1.1, rng);
        const std::int64_t tasting = rng.chance(0.3) ? rng.between(1, 2) : 0;
        sink({Value::of(sd.date), Value::of(sd.storeId), Value::of(item.name),
              Value::of(rng.between(0, 5)), Value::of(qty), Value::of(rng.between(0, 2)),
              Value::of(rng.between(0, 3)), Value::of(tasting)});
    }
}

// Catering items are those of categories 4, 5 and 8; round 0 of chooseItems gives every chain from
// buildChain one item of each category, so the modulo below never divides by zero.
void purchaseRows(const StoreDay& sd, const RowSink& sink) {
    Random rng = streamOf(sd, kPurchase);
    std::vector<const MenuItem*> catering;
    for (const MenuItem& item : sd.chain.items)
        if (item.typeNo == 4 || item.typeNo == 5 || item.typeNo == 8)
            catering.push_back(&item);
    const int orders = int(rng.between(0, 2));
    for (int o = 1; o <= orders; ++o) {
        // The ship date is the day itself or a later one drawn by between(0, 2), so a purchase row
        // can carry a date after the store-day's own.
        const QDate ship = sd.day.addDays(rng.between(0, 2));
        // YYMMDD, then 'S' for orders the summary leaves out, store and sequence.
        const std::string number = sd.day.toString(QStringLiteral("yyMMdd")).toStdString() +
                                   (rng.chance(0.3) ? "S" : "P") + sd.store.id.substr(1) +
                                   std::to_string(o);
        const int lines = int(rng.between(1, 3));
        for (int l = 0; l < lines; ++l) {
            const MenuItem* item = catering[rng.next() % catering.size()];
            const std::int64_t qty = rng.between(5, 30);
            sink({Value::of(ship.toString(QStringLiteral("yyyy-MM-dd")).toStdString()),
                  Value::of(sd.storeId), Value::of(number), Value::of(item->name),
                  Value::of(item->price1), Value::of(qty), Value::of(item->price1 * qty)});
        }
    }
}

} // namespace zpx::demo
