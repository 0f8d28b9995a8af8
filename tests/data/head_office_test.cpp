/*
 * Runs head-office helpers against a database of each connection kind, opened as gCNT by the base
 * fixture. SetUp creates the parameter, code, order-summary and application-log tables, with text
 * columns typed for the dialect in gDBType. The cases then call getParamValue, getCodeDscp,
 * AddField_OrderSum_TypeNo, WriteAPLog and Recordset reads through headOffice(). PaddedKeys reuses
 * the same fixture but runs only on kinds that have fixed-width text.
 */
#include "base/failure.h"
#include "base/globals.h"
#include "base/text_encoding.h"
#include "data/connection.h"
#include "data/head_office.h"
#include "test_support.h"

#include <gtest/gtest.h>
#include <memory>

namespace zpx {
namespace {

using test::RecordingUi;
using test::TempInstall;

// A head-office database of one kind ("sqlite" or "postgres") opened as gCNT.
class HeadOfficeDb : public test::HeadOfficeOfKind {
protected:
    void SetUp() override {
        HeadOfficeOfKind::SetUp();
        // If the base fixture skipped or failed, no database is open, so no tables are created.
        if (IsSkipped() || HasFatalFailure())
            return;
        // On SQLite, text columns use NOCASE collation. On the other kinds they are varchar(100),
        // and FileDate is text on SQLite but timestamp elsewhere.
        const bool sqlite = gDBType == u"SQLITE";
        const QString text =
            sqlite ? QStringLiteral("text COLLATE NOCASE") : QStringLiteral("varchar(100)");
        run(QStringLiteral("create table xxPARAM (ParamID %1, ParamValue %1)").arg(text));
        run(QStringLiteral("create table xxCODE (CodeType %1, Code %1, Dscp %1, Remark %1)")
                .arg(text));
        run(QStringLiteral("create table ordersum (StoreID %1, ItemName %1, Qty numeric(12,2), "
                           "Amt numeric(14,2))")
                .arg(text));
        run(QStringLiteral("create table xxAPLOG (UserID %1, LoginWS %1, ProgID %1, ActionID %1, "
                           "LogMsg %1, FileDate %2)")
                .arg(text, sqlite ? QStringLiteral("text") : QStringLiteral("timestamp")));
    }
    static void run(const QString& sql) { headOffice().execute(sql); }
    // Returns the first column of the first row. "<no row>" keeps an empty result apart from an
    // empty value.
    static QString scalar(const QString& sql) {
        const Recordset rs = headOffice().query(sql);
        return rs.atEnd() ? QStringLiteral("<no row>") : rs.text(0);
    }

    RecordingUi ui;
};

TEST_P(HeadOfficeDb, ParameterLookup) {
    run(QStringLiteral("insert into xxPARAM values ('LogoFile','logo.png'), ('ProdAPP','y'), "
                       "('Empty',''), ('NullValue',NULL), ('lowerkey','found'), ('It''s','q')"));
    // Empty and NULL values both count as not found and leave the output empty, while a missing id
    // leaves it unchanged. The key matches case-insensitively and with its surrounding blanks
    // trimmed, and an apostrophe in it is data.
    const std::tuple<const char*, bool, const char*> cases[] = {
        {"LogoFile", true, "logo.png"},
        {"ProdAPP", true, "y"},
        {"Empty", false, ""},
        {"NullValue", false, ""},
        {"Missing", false, "unchanged"},
        {"LOWERKEY", true, "found"}, // upper-cased on both sides where the server needs it
        {" It's ", true, "q"},
    };
    for (const auto& [id, found, value] : cases) {
        QString v = QStringLiteral("unchanged");
        EXPECT_EQ(getParamValue(QString::fromUtf8(id), v), found) << id;
        EXPECT_EQ(v, QString::fromUtf8(value)) << id;
    }
    EXPECT_TRUE(install.readErrLog().isEmpty());

    // With the table gone, the lookup fails. The error is logged with the routine name but not
    // shown.
    run(QStringLiteral("drop table xxPARAM"));
    QString v;
    EXPECT_FALSE(getParamValue(QStringLiteral("LogoFile"), v));
    EXPECT_TRUE(fromCp950(install.readErrLog()).contains(QStringLiteral("(getParamValue)")));
    EXPECT_TRUE(ui.boxes.empty()); // logged, never shown
}

TEST_P(HeadOfficeDb, CodeLookup) {
    run(QStringLiteral("insert into xxCODE values ('KPTYPE','01','熱食區','R1'), "
                       "('kptype','02','飲料',NULL)"));
    QString dscp, remark;
    // The code type matches across case ('kptype' is found as KPTYPE), a NULL remark reads empty
    // and the remark pointer may be omitted.
    EXPECT_TRUE(getCodeDscp(QStringLiteral("KPTYPE"), QStringLiteral("01"), dscp, &remark));
    EXPECT_EQ(dscp, QStringLiteral("熱食區"));
    EXPECT_EQ(remark, QStringLiteral("R1"));
    EXPECT_TRUE(getCodeDscp(QStringLiteral("KPTYPE"), QStringLiteral("02"), dscp, &remark));
    EXPECT_EQ(remark, QString());
    EXPECT_FALSE(getCodeDscp(QStringLiteral("KPTYPE"), QStringLiteral("03"), dscp));
}

TEST_P(HeadOfficeDb, TypeNoColumnAddedOnceWithZeroInOldRows) {
    run(QStringLiteral("insert into ordersum values ('S01','牛肉麵',2,160), ('S02','紅茶',1,30)"));
    // Adding the column fills existing rows with 0, so both old rows count.
    AddField_OrderSum_TypeNo();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from ordersum where typeno = 0")),
              QStringLiteral("2"));

    run(QStringLiteral("insert into ordersum (StoreID, ItemName, Qty, Amt, TypeNo) "
                       "values ('S03','水餃',1,60,7)"));
    // A second call leaves the column and its values alone. The sum of 7 shows the new row's
    // TypeNo survived.
    AddField_OrderSum_TypeNo(); // a second run changes nothing
    EXPECT_EQ(scalar(QStringLiteral("select sum(typeno) from ordersum")), QStringLiteral("7"));
    EXPECT_TRUE(install.readErrLog().isEmpty());
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_P(HeadOfficeDb, ApplicationLogRowWithTheServersTime) {
    // The apostrophe tests quoting of the user id. A 30-character workstation name is stored cut
    // to 20, as checked below.
    gUserID = QStringLiteral("O'Neil");
    gLoginWS = QString(30, u'W');
    WriteAPLog(QStringLiteral("ZPX0417"), QStringLiteral("PRINT"), QStringLiteral("銷售排行表"));
    const Recordset rs = headOffice().query(QStringLiteral("select * from xxAPLOG"));
    ASSERT_FALSE(rs.atEnd());
    // Column names match regardless of case.
    EXPECT_EQ(rs.text(QStringLiteral("userid")), QStringLiteral("O'Neil"));
    EXPECT_EQ(rs.text(QStringLiteral("LOGINWS")), QString(20, u'W'));
    EXPECT_EQ(rs.text(QStringLiteral("LogMsg")), QStringLiteral("銷售排行表"));
    EXPECT_FALSE(rs.text(QStringLiteral("FileDate")).isEmpty());
    // gUserID is a global, so it is reset for later cases.
    gUserID.clear();
}

TEST_P(HeadOfficeDb, RecordsetReadsByNameAsTextWithNullAsEmpty) {
    run(QStringLiteral("insert into ordersum values ('S01','牛肉麵',2.5,160.5), "
                       "('S01','牛肉麵',0.5,-0.5), ('S02',NULL,NULL,NULL)"));
    Recordset rs = headOffice().query(
        QStringLiteral("select StoreID, max(ItemName) as ItemName, sum(Qty) as SumQty, "
                       "sum(Amt) as SumAmt from ordersum group by StoreID order by StoreID"));
    ASSERT_FALSE(rs.atEnd());
    EXPECT_EQ(rs.text(QStringLiteral("storeid")), QStringLiteral("S01"));
    // S01 sums Qty 2.5+0.5 to "3" and Amt 160.5-0.5 to "160", with no trailing decimals in the
    // text.
    EXPECT_EQ(rs.text(QStringLiteral("SUMQTY")), QStringLiteral("3"));
    EXPECT_EQ(rs.text(QStringLiteral("SumAmt")), QStringLiteral("160"));
    EXPECT_DOUBLE_EQ(rs.number(QStringLiteral("sumamt")), 160);
    rs.moveNext();
    ASSERT_FALSE(rs.atEnd());
    // S02 has only NULLs: text reads empty, number reads 0, and an unknown column name throws
    // Failure.
    EXPECT_EQ(rs.text(QStringLiteral("ItemName")), QString());
    EXPECT_EQ(rs.text(QStringLiteral("SumQty")), QString());
    EXPECT_DOUBLE_EQ(rs.number(QStringLiteral("SumQty")), 0);
    EXPECT_THROW(rs.text(QStringLiteral("NoSuchColumn")), Failure);
    rs.moveNext();
    EXPECT_TRUE(rs.atEnd());
}

// A char(n) key comes back padded to its width; it reads without the padding, as the
// database compares it. A varchar keeps its blanks: they are part of the text. (SQLite
// has no fixed-width text.)
using PaddedKeys = HeadOfficeDb;

TEST_P(PaddedKeys, FixedWidthTextReadsWithoutItsPadding) {
    run(QStringLiteral("create table padded (Code char(8), Name varchar(8))"));
    run(QStringLiteral("insert into padded values ('N04', 'Milk '), ('', ' ')"));
    // Descending order puts N04 before the empty code.
    Recordset rs =
        headOffice().query(QStringLiteral("select Code, Name from padded order by Code desc"));
    ASSERT_FALSE(rs.atEnd());
    EXPECT_EQ(rs.text(QStringLiteral("Code")), QStringLiteral("N04"));
    EXPECT_EQ(rs.text(QStringLiteral("Name")), QStringLiteral("Milk "));
    rs.moveNext();
    ASSERT_FALSE(rs.atEnd());
    EXPECT_EQ(rs.text(QStringLiteral("Code")), QString());
    EXPECT_EQ(rs.text(QStringLiteral("Name")), QStringLiteral(" "));
}

// Instantiates HeadOfficeDb once per connection kind. PaddedKeys runs only for postgres and odbc,
// since SQLite has no fixed-width text, and each instance is named after its parameter.
ZPX_ON_EVERY_CONNECTION_KIND(HeadOfficeDb);
INSTANTIATE_TEST_SUITE_P(Kinds, PaddedKeys, ::testing::Values("postgres", "odbc"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace zpx
