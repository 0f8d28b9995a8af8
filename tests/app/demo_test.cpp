/*
 * Builds the demo chain of databases (head office, menu, one store database per company and a
 * message catalogue) on SQLite and PostgreSQL, and checks what the rest of the program relies on.
 * Databases are compared through per-table fingerprints of counts, sums and date ranges, so two
 * builds agree only if every table matches. Each DemoTest owns a fresh TempInstall, and PostgreSQL
 * runs also hold a PgStores that drops the store databases once the test ends. The command line is
 * tested through the separate demo executable, and reports are run through runBatchCommand. After
 * each batch run, reportLines clears the global gCNT and gDBType.
 */
#include "base/globals.h"
#include "base/ini_file.h"
#include "base/text_encoding.h"
#include "batch_command.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/encrypt.h"
#include "demo/demo_builder.h"
#include "demo/schema.h"
#include "test_support.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <map>

namespace zpx::demo {
namespace {

// The date checks and the report range below assume kDays days ending here: 14 days ending
// 2024-03-31 run from 2024-03-18 through 2024-03-31.
const QDate kEnd(2024, 3, 31);
constexpr int kStores = 3;
constexpr int kDays = 14;
constexpr int kItems = 20;

// Small, fixed options shared by the tests; only the seed and the connection vary between calls
// unless a test overrides fields afterwards.
DemoOptions small(const QString& connect, std::uint64_t seed = 7) {
    DemoOptions o;
    o.connect = connect;
    o.stores = kStores;
    o.days = kDays;
    o.items = kItems;
    o.seed = seed;
    o.end = kEnd;
    return o;
}

// A query with no row reads as 0, which a count check cannot tell apart from a real zero; count(*)
// always returns one row, so the checks here are not affected.
double scalar(Connection& db, const QString& sql) {
    Recordset rs = db.query(sql);
    return rs.atEnd() ? 0 : rs.number(0);
}

// Row count, NULL counts, sums of numbers, total text length and date range of one
// table: equal fingerprints mean the same rows for every practical purpose.
QString fingerprint(Connection& db, const Table& t) {
    // One statement per table: count(*) first, then one count(column) per column, so the NULLs of
    // a column show as the gap between the two.
    QStringList parts;
    parts << QStringLiteral("count(*)");
    for (const Column& c : t.columns) {
        parts << QStringLiteral("count(%1)").arg(c.name);
        // Only these five column types add an aggregate; every other column contributes only its
        // count.
        switch (c.type) {
        case ColumnType::Integer:
        case ColumnType::Number:
            parts << QStringLiteral("sum(%1)").arg(c.name);
            break;
        case ColumnType::Text:
            parts << QStringLiteral("sum(length(%1))").arg(c.name);
            break;
        case ColumnType::Date:
        case ColumnType::Timestamp:
            parts << QStringLiteral("min(%1)").arg(c.name) << QStringLiteral("max(%1)").arg(c.name);
            break;
        }
    }
    // Table and column names go into the SQL unquoted, so they must be plain identifiers on both
    // databases.
    Recordset rs =
        db.query(QStringLiteral("select ") + parts.join(u',') + QStringLiteral(" from ") + t.name);
    QStringList values;
    // Dashes become slashes on both sides alike, so a date printed as 2024-03-18 by one database
    // and 2024/03/18 by the other compares equal; a minus sign is turned the same way on both
    // sides.
    for (int i = 0; i < rs.fieldCount(); ++i)
        values << rs.text(i).replace(u'-', u'/');
    // For example, a table t with one Integer column Qty holding 3 rows that sum to 12 gives
    // "t:3|3|12".
    return t.name + u':' + values.join(u'|');
}

// Fingerprints of every table of every database of a demo set, keyed by database.
std::map<QString, QString> fingerprints(const QString& headConnect, const DemoResult& r) {
    // Keys are the bare table names of the head office and the menu, plus "orderi@" followed by
    // the CompNo for each store database.
    std::map<QString, QString> out;
    Connection head(headConnect, 0);
    // Every head-office table except id_apsys; the expected key count in the cross-database test
    // subtracts one for it.
    for (const Table& t : tablesOf(Home::HeadOffice))
        if (t.name != u"id_apsys") // holds the database paths, which differ by design
            out[t.name] = fingerprint(head, t);
    Connection menu(r.menuConnect, 0);
    for (const Table& t : tablesOf(Home::Menu))
        out[t.name] = fingerprint(menu, t);
    // Store databases are found through the Store table, so a store with a NULL CompNo has no
    // fingerprint.
    for (Recordset rs = head.query(
             QStringLiteral("select CompNo from Store where CompNo is not null order by CompNo"));
         !rs.atEnd(); rs.moveNext()) {
        const QString compNo = rs.text(QStringLiteral("CompNo"));
        // The store connection string is a template; its [DBNAME] placeholder is replaced by the
        // store's CompNo to reach that store's database.
        Connection store(QString(r.storeConnect).replace(QStringLiteral("[DBNAME]"), compNo), 0);
        out[QStringLiteral("orderi@") + compNo] =
            fingerprint(store, table(QStringLiteral("orderi")));
    }
    return out;
}

// The store connection string the way the program builds it from Store and id_apsys.
QString storeConnectionFromHeadOffice(Connection& head, const QString& storeId) {
    // storeId is pasted into the SQL, so it must not contain a quote.
    Recordset store =
        head.query(QStringLiteral("Select CompNo From Store  Where StoreID = '%1'").arg(storeId));
    // Only the first id_apsys row with apid QJ or starting with AP is used.
    Recordset sys = head.query(QStringLiteral(
        "select adocntstr , dbpwd from id_apsys where apid = 'QJ' or apid like 'AP%' "));
    // An empty string signals a missing store or a missing id_apsys row;
    // expectStoreDatabasesReachable asserts against it.
    if (store.atEnd() || sys.atEnd())
        return {};
    QString cs = sys.text(QStringLiteral("ADOCntStr"));
    // The terminating semicolon keeps PWD a separate key when the stored string does not end in
    // one.
    if (!cs.endsWith(u';'))
        cs += u';';
    // The stored dbpwd is passed through Encrypt with passwordKey() to get the password back; the
    // scrambled-password test shows this round trip yields the plain text.
    cs += QStringLiteral("PWD=") + Encrypt(sys.text(QStringLiteral("DBPWD")), passwordKey());
    return cs.replace(QStringLiteral("[DBNAME]"), store.text(QStringLiteral("CompNo")));
}

// Each test gets its own temporary install; sqliteConnect creates HQ.db inside it and returns the
// connection string that opens it.
class DemoTest : public ::testing::Test {
protected:
    test::TempInstall install;
    // The bare file path, which the tests compare against the Data Source written to GCNT.
    QString sqliteHead() const { return install.root() + QStringLiteral("/HQ.db"); }
    QString sqliteConnect() const { return test::createSqliteDatabase(sqliteHead()); }
};

// PostgreSQL store databases live beside the test database and are dropped with it.
class PgStores {
public:
    // The prefix is matched in lower case, the form in which pg_database lists unquoted database
    // names.
    explicit PgStores(const QString& prefix)
        : m_prefix(prefix.toLower()) {}
    // Drops every database named with the prefix and an underscore. Errors are swallowed so the
    // destructor never throws, even when the server is gone.
    ~PgStores() {
        try {
            Connection admin(test::postgresAdminConnectionString(), 0);
            // Read to the end before dropping: a statement on the same connection would
            // discard the rest of the answer.
            QStringList names;
            for (Recordset rs = admin.query(
                     QStringLiteral("select datname from pg_database where datname like '%1%'")
                         .arg(m_prefix + u'_'));
                 !rs.atEnd(); rs.moveNext())
                names << rs.text(0);
            // WITH (FORCE) ends any sessions still open on the database, so a connection left by
            // the test does not block the drop.
            for (const QString& name : names)
                admin.execute(
                    QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        } catch (...) {
        }
    }

private:
    QString m_prefix;
};

TEST_F(DemoTest, SameSeedGivesTheSameRowsOnSqliteAndPostgres) {
    ZPX_REQUIRE_POSTGRES();
    test::TempPgDatabase pg;
    ASSERT_TRUE(pg.ok());
    // Declared after pg, so it is destroyed first and drops the store databases while the test
    // database still exists.
    PgStores cleanup(pg.name());

    // The SQLite set is the reference; the PostgreSQL set built from the same seed must match it
    // table by table.
    const DemoResult lite = buildDemo(small(sqliteConnect()));

    // A first, different set on PostgreSQL proves that a second run replaces it.
    DemoOptions other = small(pg.connectionString(), 99);
    // Four stores, 17 days and seed 99. If the second build kept any of this, the extra store's
    // key or the longer date range would break the comparison.
    other.stores = kStores + 1;
    other.days = kDays + 3;
    buildDemo(other);
    const DemoResult pgResult = buildDemo(small(pg.connectionString()));

    // The head is reopened by file path through a fresh connection string rather than through
    // sqliteConnect(), which would create the file again.
    const auto expected =
        fingerprints(QStringLiteral("Provider=SQLite;Data Source=") + sqliteHead(), lite);
    const auto actual = fingerprints(pg.connectionString(), pgResult);
    // Expected keys: the head-office tables minus id_apsys, plus the menu tables, plus one orderi
    // per store (3 here).
    EXPECT_EQ(expected.size(), std::size_t(tablesOf(Home::HeadOffice).size() - 1 +
                                           tablesOf(Home::Menu).size() + kStores));
    // Only keys of the SQLite set are checked; each must exist on PostgreSQL with an identical
    // fingerprint.
    for (const auto& [name, print] : expected) {
        ASSERT_TRUE(actual.count(name)) << name.toStdString();
        EXPECT_EQ(print.toStdString(), actual.at(name).toStdString());
    }
    // More than 3 * 14 * 20 / 2 = 420 ordersum rows, so the fingerprints compare a real volume of
    // data.
    EXPECT_GT(lite.rowsOf(QStringLiteral("ordersum")), kStores * kDays * kItems / 2);
}

// Three builds on the same head office, seeds 7, 8, 7; equal first and third sets show that a
// rebuild replaces the data and that the seed alone decides it.
TEST_F(DemoTest, SameSeedRepeatsAndAnotherSeedDiffers) {
    const QString cs = sqliteConnect();
    const auto first = fingerprints(cs, buildDemo(small(cs, 7)));
    const auto other = fingerprints(cs, buildDemo(small(cs, 8)));
    const auto again = fingerprints(cs, buildDemo(small(cs, 7)));
    EXPECT_EQ(first, again);
    // Only ordersum must differ between seeds; other tables may coincide.
    EXPECT_NE(first.at(QStringLiteral("ordersum")), other.at(QStringLiteral("ordersum")));
}

// Follows the program's own route through Store and id_apsys to S002's database, which must hold
// S002's lines and no other store's.
void expectStoreDatabasesReachable(const QString& headConnect) {
    Connection head(headConnect, 0);
    const QString cs = storeConnectionFromHeadOffice(head, QStringLiteral("S002"));
    ASSERT_FALSE(cs.isEmpty());
    Connection store(cs, 0);
    EXPECT_GT(scalar(store, QStringLiteral("select count(*) from orderi where storeid = 'S002'")),
              0);
    EXPECT_EQ(scalar(store, QStringLiteral("select count(*) from orderi where storeid <> 'S002'")),
              0);
}

TEST_F(DemoTest, IdApsysReachesTheStoreDatabasesOnSqlite) {
    const QString cs = sqliteConnect();
    buildDemo(small(cs));
    expectStoreDatabasesReachable(cs);
}

TEST_F(DemoTest, IdApsysReachesTheStoreDatabasesOnPostgresWithAScrambledPassword) {
    ZPX_REQUIRE_POSTGRES();
    test::TempPgDatabase pg;
    ASSERT_TRUE(pg.ok());
    PgStores cleanup(pg.name());
    // The test server trusts every login, so any password opens it.
    DemoOptions o = small(pg.connectionString());
    // The password is taken out of the test string, and Database=<name> becomes
    // Database=<name>_[DBNAME], so each store gets a database beside the test one. Password=s3cret
    // is then appended; the build is expected to store it only in scrambled form.
    o.storeConnect =
        withoutPassword(pg.connectionString())
            .replace(QStringLiteral("Database=") + pg.name(),
                     QStringLiteral("Database=") + pg.name() + QStringLiteral("_[DBNAME]")) +
        QStringLiteral("Password=s3cret;");
    buildDemo(o);

    Connection head(pg.connectionString(), 0);
    // adocntstr must not carry the password, and dbpwd must not hold it as plain text; Encrypt
    // with passwordKey must turn dbpwd back into it.
    Recordset sys = head.query(QStringLiteral("select adocntstr, dbpwd from id_apsys"));
    ASSERT_FALSE(sys.atEnd());
    EXPECT_FALSE(sys.text(QStringLiteral("adocntstr")).contains(QStringLiteral("s3cret")));
    EXPECT_NE(sys.text(QStringLiteral("dbpwd")), QStringLiteral("s3cret"));
    EXPECT_EQ(Encrypt(sys.text(QStringLiteral("dbpwd")), passwordKey()), QStringLiteral("s3cret"));
    // The string rebuilt from id_apsys must still open the store database.
    expectStoreDatabasesReachable(pg.connectionString());
}

// Every table and column the program reads or writes, listed independently of the
// generator's schema.
const std::vector<std::pair<const char*, const char*>> kProgramColumns = {
    {"ordersum", "StoreID, OpDate, TypeNo, ItemName, ItemCode, ItemType, KPType, Price, "
                 "PriceType, PriceCap, Qty, Amt"},
    {"Dsales", "OPDate, StoreID, OrderAmt"},
    {"m_check", "OPDate, StoreID, CustTotal"},
    {"ProdRpt", "ProdDate, StoreID, ItemName, Qty, inQty, BBQty, ODQty, TQty"},
    {"PO_I", "ShipDate, StoreID, OrderNo, ItemName, Qty, Amt"},
    {"MenuType", "TypeNo, TypeName"},
    {"MenuItem", "TypeNo, ItemNo, ItemName, Price1, Price2, Price3, Price2Cap, Price3Cap"},
    {"xxCode", "CodeType, Code, Dscp, Remark"},
    {"xxPARAM", "ParamID, ParamValue"},
    {"Store", "StoreID, ZoneNo, ListNo, CompNo"},
    {"StoreRight", "StoreID, APID, GrpID, CFlag"},
    {"id_apsys", "apid, adocntstr, dbpwd"},
    {"xxAPLOG", "UserID, LoginWS, ProgID, ActionID, LogMsg, FileDate"},
};

// A select with "where 1 <> 1" returns no rows but fails if any listed column or table is missing.
// sysDate is the database's own SQL expression for the current time.
void expectProgramTables(const QString& headConnect, const DemoResult& r, const QString& sysDate) {
    Connection head(headConnect, 0);
    for (const auto& [name, columns] : kProgramColumns)
        EXPECT_NO_THROW(head.query(QStringLiteral("select %1 from %2 where 1 <> 1")
                                       .arg(QLatin1String(columns), QLatin1String(name))))
            << name;
    // The application log takes the program's own insert with the server's time.
    EXPECT_NO_THROW(head.execute(
        QStringLiteral(
            "INSERT INTO xxAPLOG (  UserID,  LoginWS,  ProgID,  ActionID,  LogMsg,  FileDate  ) "
            "VALUES ( 'ADMIN', 'WS01', 'ZPX0417', '建立PaymentLog', '訊息', %1) ")
            .arg(sysDate)));

    // The menu and C001 store checks use only the connection strings from the build result, not
    // id_apsys.
    Connection menu(r.menuConnect, 0);
    EXPECT_NO_THROW(menu.query(QStringLiteral("select UserID, UserPWD from ID_User where 1 <> 1")));
    EXPECT_NO_THROW(menu.query(QStringLiteral(
        "select GrpID, APID, ProgID, RFlag, AFlag, DFlag, UFlag, QFlag, PFlag from ID_Right "
        "where 1 <> 1")));
    Connection store(
        QString(r.storeConnect).replace(QStringLiteral("[DBNAME]"), QStringLiteral("C001")), 0);
    EXPECT_NO_THROW(store.query(QStringLiteral(
        "select StoreID, OpDate, RefCheckNo, TypeNo, ItemName, DelMark, RefKPType, Price, Qty, "
        "Amt from orderi where 1 <> 1")));
}

// SQLite also gets the message catalogue check; the PostgreSQL variant checks the same tables
// without it.
TEST_F(DemoTest, EveryProgramTableHasItsColumnsOnSqlite) {
    const QString cs = sqliteConnect();
    const DemoResult r = buildDemo(small(cs));
    expectProgramTables(cs, r, QStringLiteral("datetime('now','localtime')"));
    Connection catalog(QStringLiteral("Provider=SQLite;Data Source=") + r.catalogFile, 0);
    EXPECT_NO_THROW(catalog.query(QStringLiteral("Select MsgID, MsgText From Msg Where 1 <> 1")));
}

TEST_F(DemoTest, EveryProgramTableHasItsColumnsOnPostgres) {
    ZPX_REQUIRE_POSTGRES();
    test::TempPgDatabase pg;
    ASSERT_TRUE(pg.ok());
    PgStores cleanup(pg.name());
    const DemoResult r = buildDemo(small(pg.connectionString()));
    expectProgramTables(pg.connectionString(), r, QStringLiteral("now()"));
}

// What the reports need to find in the data: each case counts matching rows.
struct DataCase {
    // Label printed when the check fails.
    const char* what;
    // A count query whose first column is read through scalar.
    const char* sql;
    // True requires a count above 0; false requires exactly 0.
    bool expectRows;
};

// The weekday case uses strftime, so this table runs only against SQLite. The date-range case uses
// the 14 days ending on kEnd.
const DataCase kDataCases[] = {
    {"non-item lines", "select count(*) from ordersum where ItemType = 'NI' and KPType = 'NI'",
     true},
    {"lines without kitchen station", "select count(*) from ordersum where KPType is null", true},
    {"negative prices", "select count(*) from ordersum where Price < 0", true},
    {"negative quantities", "select count(*) from ordersum where Qty < 0", true},
    {"second and third prices with captions",
     "select count(*) from ordersum where PriceType = '3' and PriceCap = '大杯'", true},
    {"item name with an apostrophe", "select count(*) from ordersum where ItemName like '%''%'",
     true},
    {"item name with a comma", "select count(*) from ordersum where ItemName like '%,%'", true},
    {"item sold under two categories",
     "select count(*) from (select ItemName from ordersum group by ItemName "
     "having count(distinct TypeNo) > 1) t",
     true},
    {"categories 900 and up", "select count(*) from MenuType where TypeNo >= 900", true},
    {"weekly rhythm: Saturdays sell more than Tuesdays",
     "select count(*) from (select sum(case when strftime('%w', OpDate) = '6' then Qty else 0 end) "
     "s, "
     "sum(case when strftime('%w', OpDate) = '2' then Qty else 0 end) t from ordersum) x "
     "where s > t",
     true},
    {"day totals equal the item sales",
     "select count(*) from Dsales d where OrderAmt <> (select sum(Amt) from ordersum o "
     "where o.StoreID = d.StoreID and o.OpDate = d.OPDate and o.ItemType <> 'NI')",
     false},
    {"business dates as YYYY-MM-DD text",
     "select count(*) from ordersum where OpDate < '2024-03-18' or OpDate > '2024-03-31'", false},
    {"store ids compare without regard to case",
     "select count(*) from ordersum where StoreID = 's001'", true},
    {"checks with customers", "select count(*) from m_check where CustTotal > 0", true},
    {"production quantities",
     "select count(*) from ProdRpt where BBQty > 0 and inQty > 0 and ODQty > 0 and TQty > 0", true},
    {"orders left out of the summary",
     "select count(*) from PO_I where substr(OrderNo, 7, 1) = 'S'", true},
    {"orders counted by the summary",
     "select count(*) from PO_I where substr(OrderNo, 7, 1) <> 'S'", true},
    {"the hidden zone", "select count(*) from Store where ZoneNo = 'XXX'", true},
    {"stores hidden from a group",
     "select count(*) from StoreRight where CFlag = 'Y' and GrpID = 'G02'", true},
    {"kitchen stations", "select count(*) from xxCode where CodeType = 'KPTYPE'", true},
    {"free-line kinds T and S",
     "select count(*) from xxCode where CodeType = 'FREETYPECODE' and Code in ('T', 'S')", true},
    {"parameters",
     "select count(*) from xxPARAM where ParamID in ('LogoFile', 'ProdAPP', 'CustApp')", true},
};

TEST_F(DemoTest, HeadOfficeDataHoldsWhatTheReportsLookFor) {
    const QString cs = sqliteConnect();
    buildDemo(small(cs));
    Connection head(cs, 0);
    // A case that fails only reports its label; the remaining cases still run.
    for (const DataCase& c : kDataCases) {
        const double n = scalar(head, QString::fromUtf8(c.sql));
        if (c.expectRows)
            EXPECT_GT(n, 0) << c.what;
        else
            EXPECT_EQ(n, 0) << c.what;
    }
    // ProdAPP must be present exactly once and set to Y, not merely present among the parameters.
    EXPECT_EQ(scalar(head, QStringLiteral("select count(*) from xxPARAM where ParamID = 'ProdAPP' "
                                          "and ParamValue = 'Y'")),
              1);
}

TEST_F(DemoTest, StoreAndMenuDataHoldWhatTheProgramLooksFor) {
    const QString cs = sqliteConnect();
    const DemoResult r = buildDemo(small(cs));
    Connection store(
        QString(r.storeConnect).replace(QStringLiteral("[DBNAME]"), QStringLiteral("C001")), 0);
    // Each pick-up item name must appear on at least one check of store C001.
    for (const char* pickUp : {"訂單提貨", "訂金提貨"})
        EXPECT_GT(scalar(store, QStringLiteral("select count(distinct RefCheckNo) from orderi "
                                               "where ItemName = '%1'")
                                    .arg(QString::fromUtf8(pickUp))),
                  0)
            << pickUp;
    // Each of the five DelMark values must occur at least once.
    for (const char* mark : {"D", "T", "S", "E", "W"})
        EXPECT_GT(scalar(store, QStringLiteral("select count(*) from orderi where DelMark = '%1'")
                                    .arg(QLatin1String(mark))),
                  0)
            << mark;
    // T lines must include ones with a positive price but no amount.
    EXPECT_GT(scalar(store, QStringLiteral("select count(*) from orderi where DelMark = 'T' "
                                           "and Amt = 0 and Price > 0")),
              0);
    // Every check of the store database has its head-office check row.
    Connection head(cs, 0);
    // C001's distinct checks must equal S001's head-office check rows, so the two databases
    // describe the same checks.
    EXPECT_EQ(scalar(store, QStringLiteral("select count(distinct RefCheckNo) from orderi")),
              scalar(head, QStringLiteral("select count(*) from m_check where StoreID = 'S001'")));

    Connection menu(r.menuConnect, 0);
    // Tells three cases apart: a missing right row, a NULL flag, and a flag's text. G04 has no
    // row; G05 has an empty RFlag and a NULL PFlag.
    const auto flag = [&menu](const char* group, const char* column) {
        Recordset rs = menu.query(QStringLiteral("select %1 from ID_Right where GrpID = '%2' and "
                                                 "APID = 'QJ' and ProgID = 'ZPX0417'")
                                      .arg(QLatin1String(column), QLatin1String(group)));
        return rs.atEnd()                         ? QStringLiteral("<no row>")
               : rs.isNull(QLatin1String(column)) ? QStringLiteral("<null>")
                                                  : rs.text(0);
    };
    EXPECT_EQ(flag("G01", "RFlag"), u"Y");
    EXPECT_EQ(flag("G01", "PFlag"), u"Y");
    EXPECT_EQ(flag("G02", "PFlag"), u"N");
    EXPECT_EQ(flag("G03", "RFlag"), u"N");
    EXPECT_EQ(flag("G04", "RFlag"), u"<no row>");
    EXPECT_EQ(flag("G05", "RFlag"), u"");
    EXPECT_EQ(flag("G05", "PFlag"), u"<null>");
    // The doubled quote matches the single user O'NEIL; exactly one such user must exist.
    EXPECT_EQ(scalar(menu, QStringLiteral("select count(*) from ID_User where UserID = 'O''NEIL'")),
              1);
}

TEST_F(DemoTest, WritesTheParameterFileAndTheMessageCatalogue) {
    DemoOptions o = small(sqliteConnect());
    // Both output files are placed in the install's dat and bin directories rather than at their
    // default places.
    o.iniFile = install.datDir() + QStringLiteral("/IDPARAM.INI");
    o.catalogFile = install.binDir() + QStringLiteral("/IDMSG.MDB");
    buildDemo(o);

    const QString ini = o.iniFile;
    // Reads one key of the PARAM section of the written file.
    const auto key = [&ini](const char* k) {
        return ReadINI(ini, QStringLiteral("PARAM"), QLatin1String(k));
    };
    EXPECT_FALSE(key("CustName").isEmpty());
    EXPECT_EQ(key("Calendar"), u"YYYY/MM/DD");
    EXPECT_EQ(key("DateSep"), u"/");
    EXPECT_EQ(key("AmtFmt"), u"#,##0");
    EXPECT_EQ(key("IDMSG"), u"IDMSG.MDB");
    EXPECT_EQ(key("TestMode"), u""); // set, the store databases would be found another way
    EXPECT_EQ(key("FileEncoding"), u"CP950");
    // GCNT must point at the same HQ.db file the build was given.
    EXPECT_EQ(connectionStringValue(key("GCNT"), QStringLiteral("Data Source")), sqliteHead());
    EXPECT_EQ(key("PwdKey"), u"");
    // Reading the bytes shows each key line is actually in the file, which an empty value from
    // ReadINI alone would not tell.
    QFile raw(ini);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    for (const char* k : {"CustName=", "Calendar=", "DateSep=", "LogoFile=", "AmtFmt=", "GCNT=",
                          "IDMSG=", "TestMode="})
        EXPECT_TRUE(bytes.contains(k)) << k;
    EXPECT_TRUE(QFile::exists(install.datDir() + QStringLiteral("/logo.png")));

    QFile catalog(o.catalogFile);
    ASSERT_TRUE(catalog.open(QIODevice::ReadOnly));
    // The catalogue keeps its .MDB name but must be a SQLite file, so its header is checked.
    EXPECT_TRUE(catalog.read(16).startsWith("SQLite format 3"));
    Connection msg(QStringLiteral("Provider=SQLite;Data Source=") + o.catalogFile, 0);
    // Each message the program looks up by id must exist with non-empty text.
    for (const char* id : {"ProgStopRun", "ErrorDate", "Connect_IDMENU_Fail", "ErrorNoUserRec",
                           "ErrorNoRightRec", "ErrorNoRunRight"}) {
        Recordset rs = msg.query(
            QStringLiteral("Select * From Msg Where MsgID = '%1'").arg(QLatin1String(id)));
        ASSERT_FALSE(rs.atEnd()) << id;
        EXPECT_FALSE(rs.text(QStringLiteral("MsgText")).isEmpty()) << id;
    }
}

struct CliCase {
    const char* what;
    QStringList args;
    int exitCode;
    const char* stderrHas;
};

TEST_F(DemoTest, CommandLineRefusesBadInputWithAClearMessage) {
    // Port 1 on the local host is unreachable, and the password must never appear on stderr.
    const QString unreachable = QStringLiteral(
        "Provider=PostgreSQL;Host=127.0.0.1;Port=1;Database=x;User ID=u;Password=hush;");
    const CliCase cases[] = {
        {"unknown option", {QStringLiteral("--bogus")}, 2, "bogus"},
        {"no head office", {QStringLiteral("--stores"), QStringLiteral("3")}, 2, "--connect"},
        {"bad number",
         {QStringLiteral("--connect"), sqliteConnect(), QStringLiteral("--days"),
          QStringLiteral("x")},
         2,
         "--days"},
        {"bad date",
         {QStringLiteral("--connect"), sqliteConnect(), QStringLiteral("--end"),
          QStringLiteral("2024/02/30")},
         2,
         "--end"},
        {"unreachable server", {QStringLiteral("--connect"), unreachable}, 1, "Password=***"},
        {"no such database kind",
         {QStringLiteral("--connect"), QStringLiteral("Provider=SQLOLEDB;Data Source=x")},
         1,
         "SQLite"},
    };
    // Argument errors must exit with 2, and failures to reach or recognise the database with 1. In
    // every case stderr must name the problem and leave the password out.
    for (const CliCase& c : cases) {
        QProcess p;
        p.start(QStringLiteral(ZPXDEMO_EXE), c.args);
        // A run that hangs fails this case after test::kPatienceMs instead of blocking the suite.
        ASSERT_TRUE(p.waitForFinished(test::kPatienceMs)) << c.what;
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.exitCode) << c.what;
        EXPECT_TRUE(err.contains(QLatin1String(c.stderrHas)))
            << c.what << ": " << err.toStdString();
        EXPECT_FALSE(err.contains(QStringLiteral("hush"))) << c.what;
    }
    // --help must succeed and list every option on stdout.
    QProcess help;
    help.start(QStringLiteral(ZPXDEMO_EXE), {QStringLiteral("--help")});
    ASSERT_TRUE(help.waitForFinished(test::kPatienceMs));
    EXPECT_EQ(help.exitCode(), 0);
    const QString text = QString::fromUtf8(help.readAllStandardOutput());
    for (const char* option : {"--connect", "--menu-connect", "--store-connect", "--catalog",
                               "--ini", "--stores", "--days", "--items", "--seed", "--end"})
        EXPECT_TRUE(text.contains(QLatin1String(option))) << option;
}

// A report of the batch command into CSV, as lines.
QStringList reportLines(const QString& report, const QString& head, const QString& stores,
                        const QString& csv) {
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    // Every report covers the same 14 days, every category and the given stores, and writes its
    // CSV to one path that each call overwrites.
    const int status = zpx::runBatchCommand(
        {QStringLiteral("report"), report, QStringLiteral("--connect"), head,
         QStringLiteral("--from"), QStringLiteral("2024/03/18"), QStringLiteral("--to"),
         QStringLiteral("2024/03/31"), QStringLiteral("--stores"), stores,
         QStringLiteral("--all-categories"), QStringLiteral("--csv"), csv},
        o, e);
    // The batch command leaves its connection in these globals; clearing them lets the next call
    // open a different head office.
    gCNT.reset();
    gDBType.clear();
    EXPECT_EQ(status, 0) << report.toStdString() << ": " << err.toStdString();
    // The CSV is written in CP950 with CRLF line ends, so it is decoded before it is split into
    // lines.
    return fromCp950(test::readFile(csv)).split(QStringLiteral("\r\n"));
}

// --legacy-keys stores sales under lower-case spellings of their keys (SQLite) or in
// char(n) columns (PostgreSQL); every ranking and the store summary list the same
// figures as on the chain without it.
class LegacyKeysDemo : public ::testing::TestWithParam<const char*> {
protected:
    // Parameter "postgres" selects PostgreSQL; any other value means SQLite.
    bool onPostgres() const { return QString::fromLatin1(GetParam()) == u"postgres"; }
    test::TempInstall install;
};

TEST_P(LegacyKeysDemo, EveryRankingAndTheSummaryKeepTheirFigures) {
    // Declared before cleanups, so every PgStores is destroyed before any test database it drops
    // from.
    std::vector<std::unique_ptr<test::TempPgDatabase>> databases;
    std::vector<std::unique_ptr<PgStores>> cleanups;
    QStringList heads;
    // heads[0] is the clean chain and heads[1] the legacy one; each comparison below sets one
    // against the other.
    for (const bool legacy : {false, true}) {
        QString connect;
        if (onPostgres()) {
            // Inside the loop, so the PostgreSQL variant is skipped when no server is available.
            ZPX_REQUIRE_POSTGRES();
            databases.push_back(std::make_unique<test::TempPgDatabase>());
            ASSERT_TRUE(databases.back()->ok());
            cleanups.push_back(std::make_unique<PgStores>(databases.back()->name()));
            connect = databases.back()->connectionString();
        } else {
            // Separate directories let both chains use the file name HQ.db.
            connect = test::createSqliteDatabase(
                install.root() +
                (legacy ? QStringLiteral("/legacy/HQ.db") : QStringLiteral("/clean/HQ.db")));
        }
        DemoOptions o = small(connect);
        o.legacyKeys = legacy;
        buildDemo(o);
        heads << (onPostgres() ? connect
                               : QStringLiteral("Provider=SQLite;Data Source=") + install.root() +
                                     (legacy ? QStringLiteral("/legacy/HQ.db")
                                             : QStringLiteral("/clean/HQ.db")));
    }
    // Stores come from the clean chain in ListNo order and are passed unchanged to both chains'
    // reports.
    QStringList stores;
    {
        Connection head(heads[0], 0);
        for (Recordset rs = head.query(QStringLiteral("select StoreID from Store order by ListNo"));
             !rs.atEnd(); rs.moveNext())
            stores << rs.text(0);
    }
    {
        // The legacy chain does hold other spellings, or padded keys.
        Connection head(heads[1], 0);
        // hex() compares bytes, so a case-insensitive comparison of store ids cannot hide a
        // lower-case spelling. On PostgreSQL the check counts keys stored at the padded length.
        const QString probe =
            onPostgres()
                ? QStringLiteral("select count(*) from ordersum where octet_length(StoreID) "
                                 "= 12")
                : QStringLiteral("select count(*) from ordersum where hex(StoreID) <> "
                                 "hex(upper(StoreID))");
        EXPECT_GT(scalar(head, probe), 0);
    }
    const QString csv = install.root() + QStringLiteral("/report.csv");
    // Each report must produce more than 10 lines on the clean chain, and the legacy chain must
    // give the same lines, one for one.
    for (const char* report :
         {"sales-ranking", "kitchen-type", "category", "category-by-store", "store-summary"}) {
        const QString name = QString::fromLatin1(report);
        const QStringList clean = reportLines(name, heads[0], stores.join(u','), csv);
        EXPECT_GT(clean.size(), 10) << report;
        EXPECT_EQ(reportLines(name, heads[1], stores.join(u','), csv), clean) << report;
    }
}

// The parameter becomes the test-name suffix, giving the two variants sqlite and postgres.
INSTANTIATE_TEST_SUITE_P(Kinds, LegacyKeysDemo, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace zpx::demo
