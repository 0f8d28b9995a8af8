/*
 * Builds the demo chain's master data from fixed plans: eight menu categories with name pools, six
 * non-items in categories 900 and 901, twenty base store names, and the station and free-kind code
 * rows. Items are taken round-robin over the pools and, past a pool's end, come back with a
 * variant word in front. Store names repeat with a number once all twenty are used. The last store
 * is the central kitchen, which sells nothing.
 */
#include "chain.h"

#include "random.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace zpx::demo {

namespace {

// One menu category's plan: its category number, code letter, station, price range, price labels,
// mean volume and name pool; chooseItems turns it into MenuItems.
struct CategoryPlan {
    int typeNo;
    const char* name;
    char codeLetter;
    const char* kpType;
    // Both bounds are divided by 5 before the draw and the result is multiplied back, so prices
    // land on multiples of 5; with 90 and 180 the draw runs over 18 to 36.
    std::int64_t lowPrice;
    std::int64_t highPrice;
    const char* price2Cap; // nullptr: one price only
    // When set, the third price is the first plus 20; only the drinks plan sets it.
    const char* price3Cap;
    double volume; // mean units per store-day of an average item
    // Copied to MenuItem::produced; productionRows writes rows only for such items, here the snack
    // and bakery plans.
    bool produced;
    std::vector<const char*> names;
};

// Item pools per category. The first two entries of a pool always make the menu, so
// the apostrophe, the comma and the item sold under two categories are in every set.
const std::vector<CategoryPlan>& plans() {
    // The static is built on the first call and shared after, so the plan order, which fixes the
    // category order and the round-robin order, is the same on every call.
    static const std::vector<CategoryPlan> p = {
        {1,
         "麵類",
         'N',
         "01",
         90,
         180,
         "大碗",
         nullptr,
         9,
         false,
         {"紅燒牛肉麵", "滷蛋", "清燉牛肉麵", "番茄牛肉麵", "炸醬麵", "麻醬麵", "擔仔麵", "陽春麵",
          "餛飩麵", "大滷麵", "榨菜肉絲麵", "酸辣湯麵", "雪菜肉絲麵", "排骨麵", "鍋燒意麵",
          "海鮮烏龍麵"}},
        {2,
         "飯類",
         'R',
         "02",
         70,
         150,
         nullptr,
         nullptr,
         10,
         false,
         {"Mama's 滷肉飯", "滷蛋", "雞肉飯", "排骨飯", "雞腿飯", "控肉飯", "咖哩雞飯", "三杯雞飯",
          "宮保雞丁飯", "蛋炒飯", "蝦仁炒飯", "鰻魚飯", "燒肉飯", "魚排飯", "豬腳飯", "肉燥飯"}},
        {3,
         "飲料",
         'D',
         "03",
         30,
         60,
         "中杯",
         "大杯",
         14,
         false,
         {"珍珠奶茶", "紅茶", "綠茶", "烏龍茶", "冬瓜茶", "檸檬紅茶", "百香綠茶", "鮮奶茶",
          "美式咖啡", "拿鐵", "豆漿", "柳橙汁", "木瓜牛奶", "青草茶", "仙草蜜"}},
        {4,
         "點心",
         'S',
         "04",
         30,
         80,
         nullptr,
         nullptr,
         7,
         true,
         {"起司,培根蛋餅", "小籠包", "煎餃", "水餃", "蔥油餅", "蘿蔔糕", "春捲", "燒賣", "鹽酥雞",
          "甜不辣", "臭豆腐", "蚵仔煎", "肉圓", "碗粿", "筒仔米糕"}},
        {5,
         "套餐",
         'M',
         "02",
         150,
         350,
         nullptr,
         nullptr,
         4,
         false,
         {"牛肉麵套餐", "排骨飯套餐", "雞腿飯套餐", "商業午餐A", "商業午餐B", "兒童餐",
          "雙人分享餐", "家庭餐", "早午餐套餐", "下午茶套餐"}},
        {6,
         "湯品",
         'P',
         "01",
         30,
         60,
         nullptr,
         nullptr,
         6,
         false,
         {"貢丸湯", "魚丸湯", "味噌湯", "玉米濃湯", "蛤蜊湯", "酸辣湯", "餛飩湯", "排骨酥湯",
          "四神湯", "蘿蔔排骨湯"}},
        {7,
         "甜點",
         'T',
         "05",
         40,
         90,
         nullptr,
         nullptr,
         5,
         false,
         {"豆花", "芋圓", "愛玉", "紅豆湯", "綠豆湯", "杏仁豆腐", "芒果冰", "雪花冰", "布丁",
          "湯圓"}},
        {8,
         "烘焙",
         'B',
         "05",
         25,
         50,
         nullptr,
         nullptr,
         6,
         true,
         {"菠蘿麵包", "蔥花麵包", "肉鬆麵包", "奶酥麵包", "鳳梨酥", "蛋塔", "太陽餅", "牛角麵包",
          "紅豆麵包", "起司蛋糕"}},
    };
    return p;
}

// Variants that extend the pools when more items are asked for than they hold.
constexpr std::array kVariants = {"招牌", "特製", "經典", "加量", "辣味", "養生", "懷舊", "精選"};

// A non-item in category 900 or 901 with its fixed price1; buildChain numbers them per category.
struct NonItemPlan {
    int typeNo;
    const char* name;
    std::int64_t price;
};

// buildChain indexes nonItemNo by typeNo minus 900, so only 900 and 901 may appear here.
constexpr std::array kNonItems = {
    NonItemPlan{900, "預收訂金", 500},  NonItemPlan{900, "訂單提貨", 0},
    NonItemPlan{900, "訂金提貨", -500}, NonItemPlan{901, "折價券", -50},
    NonItemPlan{901, "會員折抵", -30},  NonItemPlan{901, "員工餐扣抵", -100},
};

// chooseStores cycles through these twenty and adds a number from the twenty-first store on.
constexpr std::array kStoreNames = {
    "台北站前店", "西門店",     "信義店", "板橋店", "新莊店", "桃園店",     "中壢店",
    "新竹店",     "台中公益店", "逢甲店", "彰化店", "嘉義店", "台南中西店", "永康店",
    "高雄巨蛋店", "鳳山店",     "屏東店", "宜蘭店", "花蓮店", "基隆店"};

// Pads with leading zeros to at least three digits: 7 gives "007", 1234 stays "1234".
std::string threeDigits(int n) {
    std::string s = std::to_string(n);
    while (s.size() < 3)
        s.insert(s.begin(), '0');
    return s;
}

// 9 gives "09", 12 stays "12"; 100 and up keep all their digits.
std::string twoDigits(int n) {
    return n < 10 ? "0" + std::to_string(n) : std::to_string(n);
}

// The chosen (category, pool index, variant round) triples, round-robin over the
// categories so every category grows evenly.
std::vector<MenuItem> chooseItems(int count, Random& rng) {
    std::vector<MenuItem> items;
    // Counts items per category, so itemNo runs 1, 2, 3 within each category whatever the round.
    std::vector<int> perCategory(plans().size(), 0);
    // Each round takes pool index round % 16 from every category in plan order, and the loop stops
    // as soon as count items exist, even mid-round: with count 10, round 0 gives one item of each
    // of the eight categories and round 1 only the second names of the first two.
    for (int round = 0; int(items.size()) < count; ++round) {
        const int variant = round / 16; // pools hold at most 16 names
        const int index = round % 16;
        for (std::size_t c = 0; c < plans().size() && int(items.size()) < count; ++c) {
            const CategoryPlan& plan = plans()[c];
            if (index >= int(plan.names.size()))
                continue;
            // From round 16 on, the pools repeat with a variant word, but indexes 0 and 1 are
            // skipped, so those names never get a variant.
            if (variant > 0 && index < 2)
                continue; // the fixed entries appear once
            MenuItem item;
            item.typeNo = plan.typeNo;
            item.itemNo = ++perCategory[c];
            item.name = plan.names[std::size_t(index)];
            // Variants 1 to 8 put kVariants[variant - 1] in front; from 9 the words cycle again
            // with a number after the name: variant 9 gives the first word, the name and "2",
            // variant 17 the first word and "3".
            if (variant > 0)
                item.name = kVariants[std::size_t(variant - 1) % kVariants.size()] + item.name +
                            (variant > int(kVariants.size())
                                 ? std::to_string(variant / int(kVariants.size()) + 1)
                                 : std::string());
            // (itemNo + 1) / 2 pairs the items: itemNo 1 and 2 give "01", 3 and 4 give "02", so
            // category 1 has N01, N01, N02 and so on.
            item.code = std::string(1, plan.codeLetter) + twoDigits((item.itemNo + 1) / 2);
            // Every fifth drink, the first one included, is poured at the counter: no station.
            item.kpType = plan.typeNo == 3 && item.itemNo % 5 == 1 ? "" : plan.kpType;
            item.price1 = rng.between(plan.lowPrice / 5, plan.highPrice / 5) * 5;
            if (item.name == "滷蛋")
                item.price1 = 15; // a side order, on the noodle and the rice menu
            // 滷蛋 keeps one price even under the noodle plan, which has a second-price label. The
            // second price adds 10, or 20 in category 1: a noodle item at 120 gets price2 140.
            if (plan.price2Cap && item.name != "滷蛋") {
                item.price2 = item.price1 + 10 + (plan.typeNo == 1 ? 10 : 0);
                item.price2Cap = plan.price2Cap;
            }
            if (plan.price3Cap) {
                item.price3 = item.price1 + 20;
                item.price3Cap = plan.price3Cap;
            }
            // The plan's volume times 0.3 plus 1.7 times a unit draw: volume 9 and a draw of 0.5
            // give 9 × 1.15 = 10.35.
            item.popularity = plan.volume * (0.3 + 1.7 * rng.unit());
            item.produced = plan.produced;
            items.push_back(std::move(item));
        }
    }
    return items;
}

std::vector<Store> chooseStores(int count, Random& rng) {
    std::vector<Store> stores;
    const std::array<const char*, 3> zones = {"A01", "A02", "A03"}; // north, centre, south
    std::array<int, 3> listNo{};
    for (int i = 0; i < count; ++i) {
        Store s;
        s.id = "S" + threeDigits(i + 1);
        const std::size_t n = std::size_t(i) % kStoreNames.size();
        s.name = kStoreNames[n];
        // From i = 20 the base name repeats with a number: i = 20 gives the first name followed by
        // 2號, i = 40 by 3號.
        if (i >= int(kStoreNames.size()))
            s.name += std::to_string(i / int(kStoreNames.size()) + 1) + "號";
        // Splits the stores into three runs by position: with 5 stores, i = 0 to 4 gives zones 0,
        // 0, 1, 1, 2 (i * 3 / 5), and listNo numbers them 1, 2, 1, 2, 1 within their zones.
        const std::size_t zone = std::size_t(i) * 3 / std::size_t(count);
        s.zone = zones[zone];
        s.listNo = ++listNo[zone];
        s.compNo = "C" + threeDigits(i + 1);
        // 0.6 plus 0.9 times a unit draw; it scales every sales and check count through
        // StoreDay::rhythm.
        s.size = 0.6 + 0.9 * rng.unit();
        stores.push_back(std::move(s));
    }
    // The central kitchen: a store record in zone XXX, never listed, no sales.
    stores.push_back({"W001", "中央廚房", "XXX", 1, "", 1, false});
    return stores;
}

} // namespace

// Pointers into items, in menu order and without the non-items; they stay valid only while items
// is not resized or destroyed.
std::vector<const MenuItem*> Chain::sellable() const {
    std::vector<const MenuItem*> out;
    for (const MenuItem& item : items)
        if (!item.nonItem)
            out.push_back(&item);
    return out;
}

// A linear search by exact name among the non-items only, so a menu item of the same name is never
// returned; with no match it throws std::out_of_range.
const MenuItem& Chain::nonItem(const std::string& name) const {
    for (const MenuItem& item : items)
        if (item.nonItem && item.name == name)
            return item;
    throw std::out_of_range("no non-item " + name);
}

Chain buildChain(int stores, int items, std::uint64_t seed) {
    // Every chain draw comes from this one generator, and chooseItems draws before chooseStores,
    // so a different item count also changes the store sizes.
    Random rng(Random::derive(seed, {0xC4A1}));
    Chain chain;
    // Categories follow the plan order, then the two non-item categories 900 and 901, marked
    // nonItem.
    for (const CategoryPlan& plan : plans())
        chain.categories.push_back({plan.typeNo, plan.name, false});
    chain.categories.push_back({900, "訂金預付", true});
    chain.categories.push_back({901, "折扣扣抵", true});

    // Fewer than kMinItems still gives kMinItems menu items: asking for 3 gives 10.
    chain.items = chooseItems(std::max(items, kMinItems), rng);
    std::array<int, 2> nonItemNo{};
    for (const NonItemPlan& p : kNonItems) {
        MenuItem item;
        item.typeNo = p.typeNo;
        // nonItemNo[0] numbers category 900 and nonItemNo[1] category 901, each from 1, so both
        // get codes NI01 to NI03.
        item.itemNo = ++nonItemNo[std::size_t(p.typeNo - 900)];
        item.name = p.name;
        item.code = "NI" + twoDigits(item.itemNo);
        item.kpType = "NI";
        item.price1 = p.price;
        item.nonItem = true;
        chain.items.push_back(std::move(item));
    }
    // At least one selling store; the central kitchen comes on top, so stores always holds two or
    // more entries.
    chain.stores = chooseStores(std::max(stores, 1), rng);

    // The KPTYPE codes 01 to 05 are the stations the plans give their items; the FREETYPECODE
    // codes are the free-line kinds daily.cpp writes into order lines.
    chain.codes = {
        {"KPTYPE", "01", "麵台"},      {"KPTYPE", "02", "飯台"},
        {"KPTYPE", "03", "飲料吧"},    {"KPTYPE", "04", "炸台"},
        {"KPTYPE", "05", "點心台"},    {"FREETYPECODE", "E", "員工餐"},
        {"FREETYPECODE", "S", "試吃"}, {"FREETYPECODE", "T", "招待"},
        {"FREETYPECODE", "W", "報廢"},
    };
    return chain;
}

} // namespace zpx::demo
