#include "base/globals.h"
#include "base/sql_literals.h"
#include "base/text_encoding.h"
#include "data/connection.h"
#include "data/connection_string.h"
#include "data/encrypt.h"
#include "data/store_connection.h"
#include "params/report_request.h"
#include "recording_host.h"
#include "reports/kitchen_type_ranking.h"
#include "store_databases.h"
#include "test_support.h"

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
            const auto m = QRegularExpression(QStringLiteral("CREATE TABLE (T\\d{6})")).match(sql);
            if (m.hasMatch())
                return m.captured(1);
        }
        return {};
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
        QStringList({QStringLiteral("廚別排行表"), QStringLiteral("\"店別:S01,S02,S03\""),
                     QStringLiteral("日期:2024/03/01-2024/03/02"), QStringLiteral("送廚別:麵站"),
                     titles, QStringLiteral("1,,水餃,14,84,0,0,0%,0,0,0%,2,12,14.29%"),
                     QStringLiteral("2,,牛肉麵,6,900,1,150,16.67%,1,150,16.67%,0,0,0%"),
                     QStringLiteral("3,,乾麵,0,0,0,0,Zero,0,0,Zero,0,0,Zero"),
                     QStringLiteral(",,合計,20,984,1,150,5%,1,150,5%,2,12,10%"),
                     QStringLiteral("送廚別:"), titles,
                     QStringLiteral("1,,訂單提貨,1,0,0,0,0%,0,0,0%,0,0,0%"),
                     QStringLiteral(",,合計,1,0,0,0,0%,0,0,0%,0,0,0%"), QString()}));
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
    gCNT.reset();
}

ZPX_ON_BOTH_DATABASE_KINDS(KitchenTypeFile);

} // namespace
} // namespace zpx
