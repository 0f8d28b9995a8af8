/*
 * Describes the chain's tables and indexes and turns them into SQL text for SQLite or PostgreSQL.
 * The small column helpers feed buildTables, whose list is built once by allTables and then
 * filtered by home in tablesOf or searched by name in table. createTableSql asks columnSql for
 * each column's declaration, so one table definition yields different type names per database kind
 * and key style. indexesOf lists indexes by home as plain data; createIndexSql only joins their
 * names and does not check them against the tables.
 */
#include "schema.h"

#include <stdexcept>

namespace zpx::demo {

namespace {

// text and key differ only in the key flag, which columnSql reads to choose char(n) on PostgreSQL
// head offices that keep fixed-width keys.
Column text(const char* name, int width) {
    return {QString::fromLatin1(name), ColumnType::Text, width};
}
Column key(const char* name, int width) {
    return {QString::fromLatin1(name), ColumnType::Text, width, true};
}
// Non-text helpers leave width at 0, which columnSql never reads for these types.
Column integer(const char* name) {
    return {QString::fromLatin1(name), ColumnType::Integer};
}
Column number(const char* name) {
    return {QString::fromLatin1(name), ColumnType::Number};
}
Column date(const char* name) {
    return {QString::fromLatin1(name), ColumnType::Date};
}
Column timestamp(const char* name) {
    return {QString::fromLatin1(name), ColumnType::Timestamp};
}

// The vector's order is the creation order allTables promises, and each entry's Home decides which
// database tablesOf hands it to.
std::vector<PlacedTable> buildTables() {
    const auto ho = Home::HeadOffice;
    return {
        // sales of one item at one price in one store on one business day
        {ho,
         {"ordersum",
          {key("StoreID", 12), date("OpDate"), integer("TypeNo"), key("ItemName", 40),
           key("ItemCode", 30), text("ItemType", 4), key("KPType", 10), number("Price"),
           text("PriceType", 2), text("PriceCap", 20), number("Qty"), number("Amt")}}},
        {ho,
         {"Dsales",
          {date("OPDate"), key("StoreID", 12), number("OrderAmt"), integer("CheckCnt"),
           integer("CustTotal")}}},
        {ho,
         {"m_check",
          {date("OPDate"), key("StoreID", 12), text("CheckNo", 20), integer("CustTotal"),
           number("CheckAmt")}}},
        {ho,
         {"ProdRpt",
          {date("ProdDate"), key("StoreID", 12), key("ItemName", 40), number("BBQty"),
           number("Qty"), number("inQty"), number("ODQty"), number("TQty")}}},
        {ho,
         {"PO_I",
          {date("ShipDate"), key("StoreID", 12), text("OrderNo", 20), key("ItemName", 40),
           number("Price"), number("Qty"), number("Amt")}}},
        {ho, {"MenuType", {integer("TypeNo"), text("TypeName", 30)}}},
        {ho,
         {"MenuItem",
          {integer("TypeNo"), integer("ItemNo"), text("ItemName", 40), text("ItemCode", 30),
           text("KPType", 10), number("Price1"), number("Price2"), number("Price3"),
           text("Price2Cap", 20), text("Price3Cap", 20)}}},
        {ho,
         {"xxCode",
          {text("CodeType", 20), text("Code", 10), text("Dscp", 40), text("Remark", 40)}}},
        {ho, {"xxPARAM", {text("ParamID", 30), text("ParamValue", 255)}}},
        {ho,
         {"Store",
          {text("StoreID", 12), text("StoreName", 40), text("ZoneNo", 10), integer("ListNo"),
           text("CompNo", 20)}}},
        {ho,
         {"StoreRight",
          {text("StoreID", 12), text("APID", 10), text("GrpID", 20), text("CFlag", 1)}}},
        {ho, {"id_apsys", {text("apid", 10), text("adocntstr", 1000), text("dbpwd", 100)}}},
        {ho,
         {"xxAPLOG",
          {text("UserID", 20), text("LoginWS", 20), text("ProgID", 20), text("ActionID", 40),
           text("LogMsg", 255), timestamp("FileDate")}}},
        {Home::Menu, {"ID_User", {text("UserID", 20), text("UserName", 40), text("UserPWD", 40)}}},
        {Home::Menu,
         {"ID_Right",
          {text("GrpID", 20), text("APID", 10), text("ProgID", 20), text("RFlag", 1),
           text("AFlag", 1), text("DFlag", 1), text("UFlag", 1), text("QFlag", 1),
           text("PFlag", 1)}}},
        // one ordered item line of a check, in the store's own database
        {Home::Store,
         {"orderi",
          {key("StoreID", 12), date("OpDate"), text("RefCheckNo", 20), integer("LineNo"),
           integer("TypeNo"), key("ItemName", 40), text("DelMark", 10), key("RefKPType", 10),
           number("Price"), number("Qty"), number("Amt")}}},
        {Home::Catalog, {"Msg", {text("MsgID", 30), text("MsgText", 255)}}},
    };
}

// For key("StoreID", 12): PostgreSQL with FixedWidth gives "StoreID char(12)", PostgreSQL with
// Varying gives "StoreID varchar(12)", and SQLite gives "StoreID varchar(12) COLLATE NOCASE"
// whatever the key style.
QString columnSql(const Column& c, DbKind kind, KeyColumns keys) {
    const bool lite = kind == DbKind::SQLite;
    switch (c.type) {
    case ColumnType::Text:
        // Only key text columns on a non-SQLite database become char(n); plain text columns stay
        // varchar in every mode.
        if (c.key && !lite && keys == KeyColumns::FixedWidth)
            return QStringLiteral("%1 char(%2)").arg(c.name).arg(c.width);
        // NOCASE: text keys compare without regard to case, as on the other servers.
        return QStringLiteral("%1 varchar(%2)%3")
            .arg(c.name)
            .arg(c.width)
            .arg(lite ? QStringLiteral(" COLLATE NOCASE") : QString());
    case ColumnType::Integer:
        return c.name + QStringLiteral(" integer");
    case ColumnType::Number:
        // SQLite gets a bare numeric; PostgreSQL keeps four decimals in at most fifteen digits.
        return c.name + (lite ? QStringLiteral(" numeric") : QStringLiteral(" numeric(15,4)"));
    case ColumnType::Date:
        return c.name + QStringLiteral(" date");
    case ColumnType::Timestamp:
        return c.name + (lite ? QStringLiteral(" datetime") : QStringLiteral(" timestamp"));
    }
    // Reached only for a value outside the enumerators, giving a column with no type.
    return c.name;
}

} // namespace

// Names come in column order, which is also the order of an insert's values.
QStringList Table::columnNames() const {
    QStringList names;
    for (const Column& c : columns)
        names << c.name;
    return names;
}

// The function-local static is built on the first call and shared by every later one; C++ makes
// that first initialisation happen once even across threads.
const std::vector<PlacedTable>& allTables() {
    static const std::vector<PlacedTable> tables = buildTables();
    return tables;
}

// Returns copies in allTables order; a home with no tables gives an empty vector.
std::vector<Table> tablesOf(Home home) {
    std::vector<Table> out;
    for (const PlacedTable& t : allTables())
        if (t.home == home)
            out.push_back(t.table);
    return out;
}

// The first table whose name matches regardless of case wins, so "dsales" finds Dsales.
const Table& table(const QString& name) {
    for (const PlacedTable& t : allTables())
        if (t.table.name.compare(name, Qt::CaseInsensitive) == 0)
            return t.table;
    throw std::out_of_range("unknown table " + name.toStdString());
}

// Each index's table and column names must match a table of the same home, since createIndexSql
// builds the statement from them unchecked.
std::vector<Index> indexesOf(Home home) {
    switch (home) {
    case Home::HeadOffice:
        return {
            {"ix_ordersum_date_store", "ordersum", {"OpDate", "StoreID"}},
            // The kitchen-type and category rankings ask per kitchen type and per
            // category: these cover their statements, so each reads only its own
            // slice of the sales instead of the whole range once per type.
            {"ix_ordersum_kptype",
             "ordersum",
             {"KPType", "OpDate", "StoreID", "TypeNo", "ItemName", "Price", "Qty", "Amt"}},
            {"ix_ordersum_type_item",
             "ordersum",
             {"TypeNo", "ItemName", "OpDate", "StoreID", "Price", "Qty", "Amt"}},
            {"ix_ordersum_type_code", "ordersum", {"TypeNo", "ItemCode"}},
            // The item queries ask once per store: this covers their statements, so
            // each store reads its own sales instead of the whole range again. With
            // the kitchen type it also covers the kitchen-type ranking's one pass.
            {"ix_ordersum_store_date",
             "ordersum",
             {"StoreID", "OpDate", "ItemName", "TypeNo", "Price", "Qty", "Amt", "KPType"}},
            {"ix_prodrpt_item_date", "ProdRpt", {"ItemName", "ProdDate"}},
            // The store summary asks per store and item.
            {"ix_prodrpt_store_item_date", "ProdRpt", {"StoreID", "ItemName", "ProdDate"}},
            {"ix_menuitem_type_item", "MenuItem", {"TypeNo", "ItemName"}},
            {"ix_po_i_store_ship", "PO_I", {"StoreID", "ShipDate"}},
        };
    // A store database keeps one index, for looking up a check's item lines.
    case Home::Store:
        return {{"ix_orderi_check", "orderi", {"RefCheckNo"}}};
    // The menu and catalogue databases keep no indexes.
    case Home::Menu:
    case Home::Catalog:
        return {};
    }
    // Reached only for a value outside the enumerators.
    return {};
}

// MenuType on SQLite gives "CREATE TABLE MenuType (TypeNo integer, TypeName varchar(30) COLLATE
// NOCASE)".
QString createTableSql(const Table& table, DbKind kind, KeyColumns keys) {
    QStringList cols;
    for (const Column& c : table.columns)
        cols << columnSql(c, kind, keys);
    // The two-argument arg fills %1 and %2 in one pass, so a percent sign inside the column list
    // is not substituted again.
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table.name, cols.join(QStringLiteral(", ")));
}

// IF EXISTS makes dropping a table that is not there succeed, so a rebuild can drop before it
// creates.
QString dropTableSql(const Table& table) {
    return QStringLiteral("DROP TABLE IF EXISTS ") + table.name;
}

// For example "CREATE INDEX ix_po_i_store_ship ON PO_I (StoreID, ShipDate)".
QString createIndexSql(const Index& index) {
    return QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
        .arg(index.name, index.table, index.columns.join(QStringLiteral(", ")));
}

} // namespace zpx::demo
