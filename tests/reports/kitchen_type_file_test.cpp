#include "base/globals.h"
#include "base/sql_literals.h"
#include "base/text_encoding.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/db_error.h"
#include "data/encrypt.h"
#include "data/store_connection.h"
#include "params/report_request.h"
#include "recording_host.h"
#include "reports/kitchen_type_ranking.h"
#include "store_databases.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::RecordingHost;

// The kitchen-type file of the "WVD" site on the summary's head office and store
// databases, with free lines of kinds T (valued at its price), S and X added.
class KitchenTypeFile : public test::StoreDatabasesOfKind {
protected:
    void SetUp() override {
        StoreDatabasesOfKind::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        executeInStore(QStringLiteral("01"),
                       QStringLiteral("insert into orderi values ('S01', '2024-03-01', 'C6', 1, 1, "
                                      "'牛肉麵', 'T', 'K1', 150, 1, 0)"));
        executeInStore(QStringLiteral("01"),
                       QStringLiteral("insert into orderi values ('S01', '2024-03-01', 'C6', 2, 2, "
                                      "'水餃', 'X', 'K1', 6, 2, 12)"));
        executeInStore(QStringLiteral("02"),
                       QStringLiteral("insert into orderi values ('S02', '2024-03-02', 'C7', 1, 1, "
                                      "'牛肉麵', 'S', 'K1', 150, 1, 150)"));
    }

    ReportRequest request() const {
        ReportRequest r;
        r.txtDateB = QStringLiteral("2024/03/01");
        r.txtDateE = QStringLiteral("2024/03/02");
        r.txtRankCount = QStringLiteral("50");
        r.fgStore = {QStringLiteral("S01"), QStringLiteral("S02"), QStringLiteral("S03")};
        r.fgGroup = {{QStringLiteral("1"), QStringLiteral("麵食"), false},
                     {QStringLiteral("2"), QStringLiteral("點心"), false},
                     {QStringLiteral("901"), QStringLiteral("訂金"), false}};
        r.chkQryAllType = true;
        r.mCustApp = QStringLiteral("WVD");
        return r;
    }
    QString workTable(const RecordingHost& host) const {
        for (const QString& sql : host.statements) {
            const QString name = createdTable(sql);
            if (!name.isEmpty())
                return name;
        }
        return {};
    }
    static QString createdTable(const QString& sql) {
        static const QRegularExpression create(
            QStringLiteral("CREATE (?:TEMP |TEMPORARY )?TABLE (T\\w+)"),
            QRegularExpression::CaseInsensitiveOption);
        return create.match(sql).captured(1);
    }
    static QStringList fileLines(const QString& path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly)
                   ? fromCp950(file.readAll()).split(QStringLiteral("\r\n"))
                   : QStringList{};
    }
    // The item names of the file's first kitchen type, in rank order.
    static QStringList firstKitchenTypeItems(const QStringList& lines) {
        QStringList items;
        for (qsizetype at = 5; at < lines.size() && !lines[at].startsWith(QStringLiteral(",,"));
             ++at)
            items << lines[at].section(u',', 2, 2);
        return items;
    }
    static QString titles() {
        return QStringLiteral("排行,品號,品項,銷售數量,銷售金額,試吃數量,試吃金額,試吃%,"
                              "員工數量,員工金額,員工%,招待數量,招待金額,招待%");
    }
    // The whole file of request() on the fixture's stores.
    static QStringList fullRun() {
        return {QStringLiteral("廚別排行表"),
                QStringLiteral("店別:S01,S02,S03"),
                QStringLiteral("日期:2024/03/01-2024/03/02"),
                QStringLiteral("送廚別:麵站"),
                titles(),
                QStringLiteral("1,,水餃,14,84,0,0,0%,0,0,0%,2,12,14.29%"),
                QStringLiteral("2,,牛肉麵,6,900,1,150,16.67%,1,150,16.67%,0,0,0%"),
                QStringLiteral("3,,乾麵,0,0,0,0,Zero,0,0,Zero,0,0,Zero"),
                QStringLiteral(",,合計,20,984,1,150,5%,1,150,5%,2,12,10%"),
                QStringLiteral("送廚別:"),
                titles(),
                QStringLiteral("1,,訂單提貨,1,0,0,0,0%,0,0,0%,0,0,0%"),
                QStringLiteral(",,合計,1,0,0,0,0%,0,0,0%,0,0,0%"),
                QString()};
    }
    bool tableExists(const QString& name) const {
        try {
            headOffice().query(QStringLiteral("select * from ") + name);
            return true;
        } catch (...) {
            return false;
        }
    }

    test::RecordingUi ui;
};

TEST_P(KitchenTypeFile, RanksNormalSalesWithTheirFreeLinesPerKitchenType) {
    RecordingHost host;
    host.saveAnswer = install.root() + QStringLiteral("/kitchen.csv");
    kitchenTypeRanking(request(), host);
    ASSERT_EQ(host.opened, QStringList{host.saveAnswer}) << host.messages.join(u'|').toStdString();
    EXPECT_EQ(host.dialogs,
              QStringList{QStringLiteral("ZPX0417廚別排行表|csv檔案 (*.csv);;所有檔案 (*)")});
    QFile file(host.saveAnswer);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString titles =
        QStringLiteral("排行,品號,品項,銷售數量,銷售金額,試吃數量,試吃金額,試吃%,"
                       "員工數量,員工金額,員工%,招待數量,招待金額,招待%");
    EXPECT_EQ(
        fromCp950(file.readAll()).split(QStringLiteral("\r\n")),
        QStringList({QStringLiteral("廚別排行表"), QStringLiteral("店別:S01,S02,S03"),
                     QStringLiteral("日期:2024/03/01-2024/03/02"), QStringLiteral("送廚別:麵站"),
                     titles, QStringLiteral("1,,水餃,14,84,0,0,0%,0,0,0%,2,12,14.29%"),
                     QStringLiteral("2,,牛肉麵,6,900,1,150,16.67%,1,150,16.67%,0,0,0%"),
                     QStringLiteral("3,,乾麵,0,0,0,0,Zero,0,0,Zero,0,0,Zero"),
                     QStringLiteral(",,合計,20,984,1,150,5%,1,150,5%,2,12,10%"),
                     QStringLiteral("送廚別:"), titles,
                     QStringLiteral("1,,訂單提貨,1,0,0,0,0%,0,0,0%,0,0,0%"),
                     QStringLiteral(",,合計,1,0,0,0,0%,0,0,0%,0,0,0%"), QString()}));
    // The code look-ups go through the host, as every statement of a report does.
    EXPECT_TRUE(host.statements.filter(QStringLiteral("from xxCODE")).size() >= 3)
        << host.statements.join(u'\n').toStdString();
    const QString table = workTable(host);
    ASSERT_FALSE(table.isEmpty());
    EXPECT_FALSE(tableExists(table)) << "the work table is dropped";
    EXPECT_TRUE(fromCp950(install.readTraceLog()).contains(QStringLiteral("S03連接S03資料庫失敗")));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(host.busyChanges, QList<bool>({true, false}));
}

TEST_P(KitchenTypeFile, CancelledMissingCategoriesAndNoCreateRightWriteNothing) {
    RecordingHost cancelled;
    kitchenTypeRanking(request(), cancelled);
    EXPECT_TRUE(cancelled.opened.isEmpty());
    EXPECT_TRUE(workTable(cancelled).isEmpty());

    ReportRequest none = request();
    none.chkQryAllType = false;
    RecordingHost noCategory;
    noCategory.saveAnswer = install.root() + QStringLiteral("/none.csv");
    kitchenTypeRanking(none, noCategory);
    ASSERT_EQ(ui.windows.size(), 1u);
    EXPECT_EQ(ui.windows[0].text, QStringLiteral("請先選擇類別"));
    EXPECT_FALSE(QFile::exists(noCategory.saveAnswer));

    if (!isPostgres())
        return;
    // A head-office account that may read and write rows but create no table.
    {
        Connection admin(pg->connectionString(), 0);
        admin.execute(QStringLiteral("DROP ROLE IF EXISTS zpx_nocreate_") + pg->name());
        admin.execute(QStringLiteral("CREATE ROLE zpx_nocreate_") + pg->name() +
                      QStringLiteral(" LOGIN"));
        admin.execute(QStringLiteral("GRANT SELECT, INSERT ON ALL TABLES IN SCHEMA public TO "
                                     "zpx_nocreate_") +
                      pg->name());
        admin.execute(QStringLiteral("REVOKE CREATE ON SCHEMA public FROM PUBLIC"));
        admin.execute(QStringLiteral("REVOKE TEMPORARY ON DATABASE ") + pg->name() +
                      QStringLiteral(" FROM PUBLIC"));
    }
    ASSERT_TRUE(
        test::openHeadOffice(QString(pg->connectionString())
                                 .replace(QStringLiteral("User ID=postgres"),
                                          QStringLiteral("User ID=zpx_nocreate_") + pg->name())));
    RecordingHost refused;
    refused.saveAnswer = install.root() + QStringLiteral("/refused.csv");
    kitchenTypeRanking(request(), refused);
    ASSERT_EQ(ui.windows.size(), 2u);
    EXPECT_EQ(ui.windows[1].text, QStringLiteral("未能建立暫存資料檔,無法輸入廚別排行表"));
    EXPECT_FALSE(QFile::exists(refused.saveAnswer));
    EXPECT_FALSE(refused.busy);
    EXPECT_EQ(refused.statements.filter(QStringLiteral("INSERT INTO xxAPLOG")).size(), 1);
    // The error record carries the server's own reason for refusing the CREATE.
    const QString errors = fromCp950(install.readErrLog());
    EXPECT_TRUE(errors.contains(QStringLiteral("fmZPX0417_PrintByKPTypeWVD")) &&
                errors.contains(QStringLiteral("permission denied")))
        << errors.toStdString();
    gCNT.reset();
}

// A store whose database cannot be read is left out like an unreachable one: named on
// the status line and in the trace log with the database's reason, no error box, and
// the file of the other stores written.
TEST_P(KitchenTypeFile, AStoreThatCannotBeReadIsNamedAndLeftOut) {
    QString reason;
    if (isPostgres()) {
        executeInStore(QStringLiteral("02"), QStringLiteral("drop table orderi"));
        reason = QStringLiteral("orderi");
    } else {
        QFile broken(connectionStringValue(storeConnection(QStringLiteral("02")),
                                           QStringLiteral("Data Source")));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write(QByteArray(4096, 'x'));
        broken.close();
        reason = QStringLiteral("file is not a database");
    }
    RecordingHost host;
    host.saveAnswer = install.root() + QStringLiteral("/kitchen.csv");
    kitchenTypeRanking(request(), host);
    // The store's failure is reported in the error box and record, naming the store;
    // the other stores are gathered and the file is written.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("S02: ")) &&
                ui.boxes[0].text.contains(reason))
        << ui.boxes[0].text.toStdString();
    const QString record = fromCp950(install.readErrLog());
    EXPECT_TRUE(record.contains(QStringLiteral("fmZPX0417_GetDataByWVDQ")) &&
                record.contains(QStringLiteral("S02: ")))
        << record.toStdString();
    ASSERT_EQ(host.opened, QStringList{host.saveAnswer});
    QStringList expected = fullRun();
    expected.replace(5, QStringLiteral("1,,水餃,10,60,0,0,0%,0,0,0%,2,12,20%"));
    expected.replace(6, QStringLiteral("2,,牛肉麵,6,900,1,150,16.67%,0,0,0%,0,0,0%"));
    expected.replace(8, QStringLiteral(",,合計,16,960,1,150,6.25%,0,0,0%,2,12,12.5%"));
    EXPECT_EQ(fileLines(host.saveAnswer), expected);
    EXPECT_FALSE(tableExists(workTable(host)));
}

// A host whose head office fails while the rows of store S02 are put into the work
// table, as when the server goes away in the middle of a run.
class HeadOfficeLostAtS02 : public RecordingHost {
public:
    void execute(const QString& sql) override {
        if (sql.startsWith(QStringLiteral("insert into")) && sql.contains(QStringLiteral("'S02'")))
            throw DbError(DbError::kStatementFailed,
                          QStringLiteral("[08006] server closed the connection unexpectedly"));
        RecordingHost::execute(sql);
    }
};

// A run that fails writes nothing: the file of an earlier run stays whole and nothing
// is opened; the work table goes with the run.
TEST_P(KitchenTypeFile, ARunThatFailsLeavesTheEarlierFile) {
    HeadOfficeLostAtS02 host;
    host.saveAnswer = install.root() + QStringLiteral("/kitchen.csv");
    {
        QFile earlier(host.saveAnswer);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier run\r\n");
    }
    kitchenTypeRanking(request(), host);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes[0].text.contains(QStringLiteral("server closed the connection")))
        << ui.boxes[0].text.toStdString();
    EXPECT_TRUE(
        fromCp950(install.readErrLog()).contains(QStringLiteral("fmZPX0417_GetDataByWVDQ")));
    EXPECT_TRUE(host.opened.isEmpty());
    EXPECT_EQ(fileLines(host.saveAnswer), QStringList({QStringLiteral("earlier run"), QString()}));
    EXPECT_FALSE(tableExists(workTable(host)));
    EXPECT_FALSE(host.busy);
}

// Another run at the very same moment: when this run creates its work table, the
// other run's session runs the same statement, and writes a line of its own into
// that table when this run inserts its first row.
class AnotherRunAtTheSameMoment : public RecordingHost {
public:
    explicit AnotherRunAtTheSameMoment(const QString& headOfficeConnection)
        : other(headOfficeConnection, 0) {}
    void execute(const QString& sql) override {
        static const QRegularExpression create(
            QStringLiteral("CREATE (?:TEMP |TEMPORARY )?TABLE (T\\w+)"),
            QRegularExpression::CaseInsensitiveOption);
        if (const auto m = create.match(sql); m.hasMatch()) {
            other.execute(sql);
            otherTable = m.captured(1);
        } else if (sql.startsWith(QStringLiteral("insert into")) && !otherWrote) {
            other.execute(QStringLiteral("insert into ") + otherTable +
                          QStringLiteral(" ( StoreID , TypeNo , itemCode , ItemName , KPType , "
                                         "DelMark , Qty , Amt , remark ) values ('S09', 2, '', "
                                         "'水餃', 'K1', '', 100, 600, 'other run')"));
            otherWrote = true;
        }
        RecordingHost::execute(sql);
    }
    Connection other;
    QString otherTable;
    bool otherWrote = false;
};

// Runs that overlap never share a work table, and no other session sees this run's.
TEST_P(KitchenTypeFile, RunsAtTheSameMomentKeepTheirOwnWorkTables) {
    AnotherRunAtTheSameMoment host(headConnection);
    host.saveAnswer = install.root() + QStringLiteral("/kitchen.csv");
    kitchenTypeRanking(request(), host);
    EXPECT_TRUE(ui.windows.empty()) << ui.windows.front().text.toStdString();
    EXPECT_TRUE(ui.boxes.empty()) << ui.boxes.front().text.toStdString();
    ASSERT_EQ(host.opened, QStringList{host.saveAnswer});
    EXPECT_TRUE(host.otherWrote);
    EXPECT_EQ(fileLines(host.saveAnswer), fullRun());
}

// The rank count cuts every kitchen type after that many items, a fractional count
// after the next whole one, and the totals line sums the listed items only.
TEST_P(KitchenTypeFile, RankCountCutsEachKitchenType) {
    executeInStore(QStringLiteral("02"),
                   QStringLiteral("insert into orderi values ('S02', '2024-03-02', 'C8', 1, 2, "
                                  "'餛飩', '', 'K1', 10, 3, 30)"));
    const struct {
        const char* rank;
        QStringList items;
        QString totals;
    } cases[] = {
        {"2",
         {QStringLiteral("水餃"), QStringLiteral("牛肉麵")},
         QStringLiteral(",,合計,20,984,1,150,5%,1,150,5%,2,12,10%")},
        {"2.5",
         {QStringLiteral("水餃"), QStringLiteral("牛肉麵"), QStringLiteral("餛飩")},
         QStringLiteral(",,合計,23,1014,1,150,4.35%,1,150,4.35%,2,12,8.7%")},
    };
    for (const auto& c : cases) {
        ReportRequest r = request();
        r.txtRankCount = QString::fromLatin1(c.rank);
        RecordingHost host;
        host.saveAnswer = install.root() + QStringLiteral("/rank.csv");
        kitchenTypeRanking(r, host);
        const QStringList lines = fileLines(host.saveAnswer);
        // Lines 5 on: the first kitchen type's items up to its totals line.
        QStringList items;
        qsizetype at = 5;
        for (; at < lines.size() && !lines[at].startsWith(QStringLiteral(",,")); ++at)
            items << lines[at].section(u',', 2, 2);
        EXPECT_EQ(items, c.items) << c.rank;
        EXPECT_EQ(lines.value(at), c.totals) << c.rank;
        EXPECT_EQ(lines.mid(at + 1),
                  QStringList({QStringLiteral("送廚別:"), titles(),
                               QStringLiteral("1,,訂單提貨,1,0,0,0,0%,0,0,0%,0,0,0%"),
                               QStringLiteral(",,合計,1,0,0,0,0%,0,0,0%,0,0,0%"), QString()}))
            << c.rank;
    }
}

// Items with the same figure are ranked by name in byte order, as every ranking ranks
// them, so a rank count that cuts through the tie keeps the same items on every
// database (which return ties in orders of their own).
TEST_P(KitchenTypeFile, TiesAreOrderedByItemNameInByteOrder) {
    for (const char* item : {"apple", "Zebra", "Mango"})
        executeInStore(QStringLiteral("02"),
                       QStringLiteral("insert into orderi values ('S02', '2024-03-02', 'C8', 1, 2, "
                                      "'%1', '', 'K1', 10, 6, 60)")
                           .arg(QString::fromLatin1(item)));
    const struct {
        const char* rank;
        QStringList items;
    } cases[] = {
        {"2", {QStringLiteral("水餃"), QStringLiteral("Mango")}},
        {"4",
         {QStringLiteral("水餃"), QStringLiteral("Mango"), QStringLiteral("Zebra"),
          QStringLiteral("apple")}},
        {"5",
         {QStringLiteral("水餃"), QStringLiteral("Mango"), QStringLiteral("Zebra"),
          QStringLiteral("apple"), QStringLiteral("牛肉麵")}},
    };
    for (const auto& c : cases) {
        ReportRequest r = request();
        r.fgStore.removeAll(QStringLiteral("S03")); // its missing database costs the retries
        r.txtRankCount = QString::fromLatin1(c.rank);
        RecordingHost host;
        host.saveAnswer = install.root() + QStringLiteral("/ties.csv");
        kitchenTypeRanking(r, host);
        EXPECT_EQ(firstKitchenTypeItems(fileLines(host.saveAnswer)), c.items) << c.rank;
    }
}

// A store with more lines than one insert statement carries: every line reaches the
// work table once, so the kitchen type lists all of them and its totals add up.
TEST_P(KitchenTypeFile, AStoreWithManyLinesReachesTheFileWhole) {
    constexpr int kItems = 450;
    QStringList rows;
    for (int i = 1; i <= kItems; ++i)
        rows << QStringLiteral("('S01', '2024-03-01', 'C9', %1, 2, 'Item%2', '', 'K9', 1, %1, %1)")
                    .arg(i)
                    .arg(i, 3, 10, QLatin1Char('0'));
    executeInStore(QStringLiteral("01"),
                   QStringLiteral("insert into orderi values ") + rows.join(u','));
    ReportRequest r = request();
    r.txtRankCount = QStringLiteral("1000");
    RecordingHost host;
    host.saveAnswer = install.root() + QStringLiteral("/many.csv");
    kitchenTypeRanking(r, host);
    const QStringList lines = fileLines(host.saveAnswer);
    const qsizetype heading = lines.indexOf(QStringLiteral("送廚別:"));
    ASSERT_GT(heading, 0);
    // The K9 block: heading, titles, the items by quantity (largest first), totals.
    const QStringList k9 = lines.mid(heading + 2, kItems + 1);
    ASSERT_EQ(k9.size(), kItems + 1);
    EXPECT_EQ(k9.first(), QStringLiteral("1,,Item450,450,450,0,0,0%,0,0,0%,0,0,0%"));
    EXPECT_EQ(k9[kItems - 1], QStringLiteral("450,,Item001,1,1,0,0,0%,0,0,0%,0,0,0%"));
    const QString sum = QString::number(kItems * (kItems + 1) / 2);
    EXPECT_EQ(k9.last(), QStringLiteral(",,合計,") + sum + u',' + sum +
                             QStringLiteral(",0,0,0%,0,0,0%,0,0,0%"));
}

// The user stops the run (取消) while the statement starting with `at` runs.
class StoppedAt : public RecordingHost {
public:
    explicit StoppedAt(QString at)
        : m_at(std::move(at)) {}
    Recordset query(const QString& sql) override {
        Recordset rs = RecordingHost::query(sql);
        stopAfter(sql);
        return rs;
    }
    void execute(const QString& sql) override {
        RecordingHost::execute(sql);
        stopAfter(sql);
    }
    Recordset storeQuery(const QString& sql) override {
        Recordset rs = RecordingHost::storeQuery(sql);
        stopAfter(sql);
        return rs;
    }

private:
    void stopAfter(const QString& sql) {
        if (sql.trimmed().startsWith(m_at, Qt::CaseInsensitive))
            cancelToken().request();
    }
    QString m_at;
};

// A stopped run ends at its next statement wherever it is: reading the stores, filling
// the work table inside its transaction, or ranking from it. It writes nothing, shows
// no message, drops its work table and leaves the screen enabled.
TEST_P(KitchenTypeFile, AStoppedRunWritesNothingAndDropsItsWorkTable) {
    for (const char* at :
         {"select typeno", "insert into", "Select distinct KPtype", "Select Sum(amt) as sumAmt"}) {
        StoppedAt host{QString::fromLatin1(at)};
        host.saveAnswer = install.root() + QStringLiteral("/kitchen.csv");
        {
            QFile earlier(host.saveAnswer);
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier run\r\n");
        }
        kitchenTypeRanking(request(), host);
        const QString table = workTable(host);
        ASSERT_FALSE(table.isEmpty()) << at;
        EXPECT_EQ(host.statements.last(), QStringLiteral("drop table ") + table) << at;
        EXPECT_FALSE(tableExists(table)) << at;
        EXPECT_TRUE(ui.boxes.empty()) << at << ' ' << ui.boxes.front().text.toStdString();
        EXPECT_TRUE(ui.windows.empty()) << at;
        EXPECT_TRUE(host.opened.isEmpty()) << at;
        EXPECT_EQ(fileLines(host.saveAnswer),
                  QStringList({QStringLiteral("earlier run"), QString()}))
            << at;
        EXPECT_FALSE(host.busy) << at;
        EXPECT_EQ(host.busyChanges, QList<bool>({true, false})) << at;
        // Nothing is left of the run beside the target.
        EXPECT_EQ(QDir(install.root()).entryList({QStringLiteral("kitchen.csv*")}, QDir::Files),
                  QStringList{QStringLiteral("kitchen.csv")})
            << at;
    }
}

ZPX_ON_BOTH_DATABASE_KINDS(KitchenTypeFile);

} // namespace
} // namespace zpx
