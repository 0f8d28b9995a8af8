/*
 * Builds the rows of the small tables, either from the Chain or from literals, one Value per
 * column in the order each row lists them. Passwords for users and for the store databases pass
 * through Encrypt with the key the caller supplies.
 */
#include "master_data.h"

#include "data/encrypt.h"

namespace zpx::demo {

namespace {

// Qt's toStdString gives the UTF-8 bytes the rows carry.
Value text(const QString& s) {
    return Value::of(s.toStdString());
}

// An empty string becomes NULL rather than empty text, so an item without kpType or a store
// without compNo holds NULL.
Value textOrNull(const std::string& s) {
    return s.empty() ? Value::null() : Value::of(s);
}

} // namespace

std::vector<Row> menuTypeRows(const Chain& chain) {
    std::vector<Row> rows;
    for (const Category& c : chain.categories)
        rows.push_back({Value::of(c.typeNo), Value::of(c.name)});
    return rows;
}

std::vector<Row> menuItemRows(const Chain& chain) {
    std::vector<Row> rows;
    for (const MenuItem& i : chain.items)
        rows.push_back({Value::of(i.typeNo), Value::of(i.itemNo), Value::of(i.name),
                        Value::of(i.code), textOrNull(i.kpType), Value::of(i.price1),
                        Value::of(i.price2), Value::of(i.price3), Value::of(i.price2Cap),
                        Value::of(i.price3Cap)});
    return rows;
}

std::vector<Row> codeRows(const Chain& chain) {
    std::vector<Row> rows;
    for (const Code& c : chain.codes)
        rows.push_back(
            {Value::of(c.type), Value::of(c.code), Value::of(c.description), Value::of("")});
    return rows;
}

std::vector<Row> parameterRows() {
    return {
        {Value::of("LogoFile"), Value::of("logo.png")},
        {Value::of("ProdAPP"), Value::of("Y")},
        {Value::of("CustApp"), Value::of("")},
    };
}

std::vector<Row> storeRows(const Chain& chain) {
    std::vector<Row> rows;
    for (const Store& s : chain.stores)
        rows.push_back({Value::of(s.id), Value::of(s.name), Value::of(s.zone), Value::of(s.listNo),
                        textOrNull(s.compNo)});
    return rows;
}

std::vector<Row> storeRightRows(const Chain& chain) {
    // Group G02 may not see the second and third store; its row for the first store
    // says 'N', which shows it like a store without a row.
    std::vector<Row> rows;
    const char* flags[] = {"N", "Y", "Y"};
    // Looks only at the first three stores and skips those that do not sell. A flag is chosen by
    // position, so a skipped store's flag goes unused rather than shifting to the next store.
    for (std::size_t i = 0; i < 3 && i < chain.stores.size(); ++i)
        if (chain.stores[i].sells)
            rows.push_back({Value::of(chain.stores[i].id), Value::of(kApplicationId),
                            Value::of("G02"), Value::of(flags[i])});
    return rows;
}

std::vector<Row> storeSystemRows(const QString& storeConnection, const QString& password,
                                 const QString& key) {
    // Exactly one row: the application id, the store connection template and the encrypted
    // password.
    return {{Value::of(kApplicationId), text(storeConnection), text(Encrypt(password, key))}};
}

std::vector<Row> userRows(const QString& key) {
    struct User {
        const char* id;
        const char* name;
        const char* password;
    };
    // One id holds a single quote, so it reaches the loaders as plain text. Every password is
    // stored only in encrypted form.
    const User users[] = {
        {"ADMIN", "系統管理員", "admin"}, {"O'NEIL", "歐尼爾", "oneil"},
        {"CLERK", "門市助理", "clerk"},   {"GUEST", "訪客", "guest"},
        {"TEMP", "臨時人員", "temp"},     {"AUDIT", "稽核", "audit"},
    };
    std::vector<Row> rows;
    for (const User& u : users)
        rows.push_back({Value::of(u.id), Value::of(u.name),
                        text(Encrypt(QString::fromUtf8(u.password), key))});
    return rows;
}

std::vector<Row> rightRows() {
    // G01 every right; G02 no print right; G03 may not run; G04 has no row at all;
    // G05 an empty run flag (runs) and no print flag (NULL hides the button).
    const auto row = [](const char* group, Value r, Value p) {
        return Row{Value::of(group),      Value::of(kApplicationId),
                   Value::of(kProgramId), std::move(r),
                   Value::of("Y"),        Value::of("Y"),
                   Value::of("Y"),        Value::of("Y"),
                   std::move(p)};
    };
    return {
        row("G01", Value::of("Y"), Value::of("Y")),
        row("G02", Value::of("Y"), Value::of("N")),
        row("G03", Value::of("N"), Value::of("Y")),
        row("G05", Value::of(""), Value::null()),
    };
}

std::vector<Row> messageRows() {
    return {
        {Value::of("ProgStopRun"), Value::of("程式停止執行")},
        {Value::of("ErrorDate"), Value::of("日期錯誤,請重新輸入")},
        {Value::of("Connect_IDMENU_Fail"), Value::of("無法連接選單資料庫")},
        {Value::of("ErrorNoUserRec"), Value::of("查無此使用者資料")},
        {Value::of("ErrorNoRightRec"), Value::of("查無此程式的使用權限")},
        {Value::of("ErrorNoRunRight"), Value::of("您沒有執行此程式的權限")},
    };
}

} // namespace zpx::demo
