#include "kitchen_type_file.h"

#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/globals.h"
#include "base/logs.h"
#include "base/numbers.h"
#include "base/program_paths.h"
#include "base/sql_literals.h"
#include "base/status_line.h"
#include "base/text_encoding.h"
#include "base/ui_hooks.h"
#include "data/head_office.h"
#include "data/recordset.h"
#include "data/store_connection.h"
#include "output/csv_export.h"
#include "params/report_request.h"
#include "report_frame.h"
#include "report_host.h"

#include <QScopeGuard>
#include <QThread>
#include <QTime>
#include <cmath>
#include <vector>

namespace zpx {

namespace {

// A free-line kind: the DelMark code of its lines and its column caption.
struct FreeKind {
    QString code;
    QString description;
};

// Currency text: at most four decimals, no separators, no trailing zeros.
QString currency(double value) {
    return plainNumber(std::round(value * 10000) / 10000);
}

QString ratio(double part, double normal) {
    return normal == 0 ? QStringLiteral("Zero") : shareText(part, normal);
}

QString workTableStatement(const QString& name) {
    if (gDBType == u"PG_SQL")
        return QStringLiteral(" CREATE TABLE ") + name + QStringLiteral(" (") +
               QStringLiteral(" RNo serial PRIMARY KEY ,") +
               QStringLiteral(" StoreID varchar (12)  NULL  ,") +
               QStringLiteral(" TypeNo Integer  NULL  ,") +
               QStringLiteral(" ItemCode varchar (30)  ,") +
               QStringLiteral(" ItemName varchar (40)  ,") +
               QStringLiteral(" KPType varchar (10)  ,") +
               QStringLiteral(" DelMark varchar (10)  ,") + QStringLiteral(" Qty Integer  ,") +
               QStringLiteral(" Amt numeric(15,4) NULL ,") +
               QStringLiteral(" Remark varchar (40)  NULL  ,") +
               QStringLiteral(" filedate timestamp  NULL  ,") +
               QStringLiteral(" upddate timestamp NULL )");
    if (gDBType == u"SQLITE")
        // SQLite numbers its rows itself through an INTEGER PRIMARY KEY.
        return QStringLiteral(" CREATE TABLE ") + name + QStringLiteral(" (") +
               QStringLiteral(" RNo INTEGER PRIMARY KEY ,") +
               QStringLiteral(" StoreID varchar (12)  NULL  ,") +
               QStringLiteral(" TypeNo int  NULL  ,") +
               QStringLiteral(" ItemCode varchar (30)  ,") +
               QStringLiteral(" ItemName varchar (40)  ,") +
               QStringLiteral(" KPType varchar (10)  ,") +
               QStringLiteral(" DelMark varchar (10)  ,") + QStringLiteral(" Qty int null ,") +
               QStringLiteral(" Amt numeric(15,4) null ,") +
               QStringLiteral(" Remark varchar (40)  NULL  ,") +
               QStringLiteral(" FileDate datetime NULL ,") +
               QStringLiteral(" UpdDate datetime NULL )");
    return QStringLiteral(" CREATE TABLE ") + name + QStringLiteral("  (") +
           QStringLiteral(" RNo int IDENTITY (1, 1) NOT NULL ,") +
           QStringLiteral(" StoreID nvarchar (12)  NULL  ,") +
           QStringLiteral(" TypeNo int  NULL  ,") + QStringLiteral(" ItemCode nvarchar (30)  ,") +
           QStringLiteral(" ItemName nvarchar (40)  ,") +
           QStringLiteral(" KPType nvarchar (10)  ,") +
           QStringLiteral(" DelMark nvarchar (10)  ,") + QStringLiteral(" Qty int null ,") +
           QStringLiteral(" Amt money null ,") + QStringLiteral(" Remark nvarchar (40)  NULL  ,") +
           QStringLiteral(" FileDate datetime NULL ,") +
           QStringLiteral(" UpdDate datetime NULL ,") + QStringLiteral(" CONSTRAINT [PKey") + name +
           QStringLiteral(" ] PRIMARY KEY ([RNo]) ) ");
}

// The work table of one run: a name no table has yet, created on the head office and
// dropped on every way out.
class WorkTable {
public:
    explicit WorkTable(ReportHost& host)
        : m_host(host) {
        for (;;) {
            m_name = QStringLiteral("T") + QTime::currentTime().toString(QStringLiteral("HHmmss"));
            try {
                m_host.query(QStringLiteral("select * from ") + m_name +
                             QStringLiteral(" where 1 <> 1 "));
            } catch (...) {
                break; // no such table: the name is free
            }
            QThread::msleep(200);
        }
        try {
            m_host.execute(workTableStatement(m_name));
            m_created = true;
        } catch (...) {
            m_created = false;
        }
    }
    ~WorkTable() {
        if (!m_created)
            return;
        try {
            m_host.execute(QStringLiteral("drop table ") + m_name);
        } catch (...) {
            // a table left behind is recorded by the server's own logs
        }
    }
    WorkTable(const WorkTable&) = delete;
    WorkTable& operator=(const WorkTable&) = delete;

    bool created() const { return m_created; }
    const QString& name() const { return m_name; }

private:
    ReportHost& m_host;
    QString m_name;
    bool m_created = false;
};

// One store's order lines, grouped, into the work table (GetDataByWVDQ). A store that
// cannot be reached is skipped with its reason in the trace log and on the status line.
void gatherStore(ReportHost& host, const QString& table, const ReportRun& run,
                 const QString& storeID, const QString& categories) {
    QString reason;
    if (!host.connectStore(storeID, reason)) {
        WriteLog(storeID + reason);
        host.statusLine().setText(storeID + QStringLiteral(": ") + reason);
    } else {
        guardedReport(QStringLiteral("fmZPX0417_GetDataByWVDQ"), [&] {
            struct Line {
                QString typeNo, item, delMark, kpType;
                double qty, amt;
            };
            std::vector<Line> lines;
            for (Recordset rs = host.storeQuery(
                     QStringLiteral("select typeno , itemname , delmark , refKPType , price , ") +
                     QStringLiteral(" sum(Qty) as sumQty , sum(amt) as sumAmt from orderi ") +
                     QStringLiteral(" where opdate >=") + QuotDate(run.params.pvDateB) +
                     QStringLiteral("   and opdate <=") + QuotDate(run.params.pvDateE) +
                     QStringLiteral("   and typeno in ( ") + categories + u')' +
                     QStringLiteral(" group by  typeno , itemname , delmark , refKPType , price"));
                 !rs.atEnd(); rs.moveNext()) {
                Line l{plainNumber(rs.number(QStringLiteral("TypeNo"))),
                       rs.text(QStringLiteral("ItemName")),
                       rs.text(QStringLiteral("DelMark")),
                       rs.text(QStringLiteral("refKPType")),
                       rs.number(QStringLiteral("SumQty")),
                       rs.number(QStringLiteral("SumAmt"))};
                // A free line recorded without amount is valued at its unit price.
                if (l.amt == 0 && !l.delMark.isEmpty())
                    l.amt = rs.number(QStringLiteral("Price")) * l.qty;
                lines.push_back(l);
            }
            for (const Line& l : lines)
                host.execute(QStringLiteral("insert into ") + table +
                             QStringLiteral(" ( StoreID , TypeNo , itemCode , ItemName , KPType , "
                                            "DelMark , Qty , Amt , remark  ) values ") +
                             u'(' + QuotStr(storeID) + u',' + l.typeNo + QStringLiteral(",''") +
                             u',' + QuotStr(l.item) + u',' + QuotStr(l.kpType) + u',' +
                             QuotStr(l.delMark) + u',' + plainNumber(l.qty) + u',' +
                             plainNumber(l.amt) + u',' +
                             QuotStr(run.params.pvDateB + u'-' + run.params.pvDateE) + u')');
        });
    }
    closeStoreDB();
    ui().processEvents();
}

// "T" first, "S" second, then the other kinds in code order.
std::vector<FreeKind> freeKinds(ReportHost& host) {
    std::vector<FreeKind> kinds;
    for (const char* code : {"T", "S"}) {
        QString description;
        if (getCodeDscp(QStringLiteral("FreeTypeCode"), QString::fromLatin1(code), description))
            kinds.push_back({QString::fromLatin1(code), description});
    }
    for (Recordset rs = host.query(QStringLiteral("Select Code , Dscp  from xxCode ") +
                                   QStringLiteral(" where upper( codetype ) = 'FREETYPECODE' ") +
                                   QStringLiteral("   and code <> 'T' and code <> 'S' ") +
                                   QStringLiteral(" order by Code "));
         !rs.atEnd(); rs.moveNext())
        kinds.push_back({rs.text(QStringLiteral("Code")), rs.text(QStringLiteral("Dscp"))});
    return kinds;
}

// Every text field goes through the CSV export's csvField, so an item name with a
// comma cannot shift the fields after it.
QString titleLine(const std::vector<FreeKind>& kinds) {
    QString line = QStringLiteral("排行,品號,品項,銷售數量,銷售金額");
    for (const FreeKind& k : kinds)
        line += u',' + csvField(k.description + QStringLiteral("數量")) + u',' +
                csvField(k.description + QStringLiteral("金額")) + u',' +
                csvField(k.description + u'%');
    return line;
}

// The lines of one kitchen type: heading, titles, ranked items with their free
// lines, totals.
QStringList kitchenTypeLines(ReportHost& host, const ReportRun& run, const QString& table,
                             const QString& kitchenType, const std::vector<FreeKind>& kinds,
                             const QString& titles) {
    QString description;
    getCodeDscp(QStringLiteral("KPTYPE"), kitchenType, description);
    QStringList out{QStringLiteral("送廚別:") + csvField(description), titles};
    struct Item {
        QString code, name;
        double qty, amt;
    };
    std::vector<Item> items;
    for (Recordset rs = host.query(
             QStringLiteral("Select itemCode , ItemName , Sum(amt) as sumAmt ,sum(qty) as SumQty "
                            "from ") +
             table + QStringLiteral(" where kptype = ") + QuotStr(kitchenType) +
             QStringLiteral("   and delmark = '' ") +
             QStringLiteral(" group by itemcode , itemname ") +
             (run.byQty() ? QStringLiteral(" order by sum(qty) desc ")
                          : QStringLiteral(" order by sum(amt) desc ")));
         !rs.atEnd() && static_cast<double>(items.size()) < run.params.pvRank; rs.moveNext())
        items.push_back({rs.text(QStringLiteral("itemCode")), rs.text(QStringLiteral("ItemName")),
                         rs.number(QStringLiteral("SumQty")), rs.number(QStringLiteral("sumAmt"))});
    std::vector<double> totalQty(kinds.size() + 1, 0);
    std::vector<double> totalAmt(kinds.size() + 1, 0);
    int rank = 0;
    for (const Item& item : items) {
        QString line = QString::number(++rank) + u',' + csvField(item.code) + u',' +
                       csvField(item.name) + u',' + currency(item.qty) + u',' + currency(item.amt);
        totalQty[0] += item.qty;
        totalAmt[0] += item.amt;
        for (size_t i = 0; i < kinds.size(); ++i) {
            const Recordset rs =
                host.query(QStringLiteral("Select Sum(amt) as sumAmt ,sum(qty) as SumQty from ") +
                           table + QStringLiteral(" where kptype = ") + QuotStr(kitchenType) +
                           QStringLiteral("   and delmark =  ") + QuotStr(kinds[i].code) +
                           QStringLiteral("   and ItemName = ") + QuotStr(item.name) +
                           QStringLiteral("   and ItemCode =  ") + QuotStr(item.code));
            const double qty = rs.atEnd() ? 0 : rs.number(QStringLiteral("SumQty"));
            const double amt = rs.atEnd() ? 0 : rs.number(QStringLiteral("sumAmt"));
            line += u',' + currency(qty) + u',' + currency(amt) + u',' + ratio(qty, item.qty);
            totalQty[i + 1] += qty;
            totalAmt[i + 1] += amt;
        }
        out << line;
    }
    QString totals =
        QStringLiteral(",,合計,") + currency(totalQty[0]) + u',' + currency(totalAmt[0]);
    for (size_t i = 0; i < kinds.size(); ++i)
        totals += u',' + currency(totalQty[i + 1]) + u',' + currency(totalAmt[i + 1]) + u',' +
                  ratio(totalQty[i + 1], totalQty[0]);
    out << totals;
    return out;
}

void say(const QString& text) {
    ui().messageWindow(text, QStringLiteral("訊息視窗"), QStringLiteral("確定"));
}

} // namespace

void kitchenTypeFile(const ReportRun& run) {
    ReportHost& host = run.host;
    const auto clearStatus = qScopeGuard([&] { host.statusLine().setText(QString()); });
    guardedReport(QString::fromLatin1(kKitchenTypeFileLogName), [&] {
        const QString path = host.askSaveFileName(programName() + QStringLiteral("廚別排行表"),
                                                  QStringLiteral("csv檔案 (*.csv);;所有檔案 (*)"));
        if (path.isEmpty())
            return; // cancelled
        const QString categories = everyOrSelectedCategoryList(run.screen);
        if (categories.isEmpty()) {
            say(QStringLiteral("請先選擇類別"));
            return;
        }
        const WorkTable table(host);
        if (!table.created()) {
            const QString message = QStringLiteral("未能建立暫存資料檔,無法輸入廚別排行表");
            WriteAPLog(programName(), QStringLiteral("建立PaymentLog"), message);
            say(message);
            return;
        }
        for (const QString& storeID : run.screen.fgStore)
            gatherStore(host, table.name(), run, storeID, categories);
        const std::vector<FreeKind> kinds = freeKinds(host);
        if (kinds.empty())
            return; // no free-line kind defined: nothing to write
        const QString titles = titleLine(kinds);
        QStringList lines{
            QStringLiteral("廚別排行表"),
            csvField(QStringLiteral("店別:") + QString(run.params.pvStoreList).remove(u'\'')),
            QStringLiteral("日期:") + run.params.pvDateB + u'-' + run.params.pvDateE};
        QStringList kitchenTypes;
        for (Recordset rs = host.query(QStringLiteral("Select distinct KPtype from ") +
                                       table.name() + QStringLiteral(" order by kptype "));
             !rs.atEnd(); rs.moveNext())
            kitchenTypes << rs.text(QStringLiteral("KPtype"));
        for (const QString& type : kitchenTypes)
            lines << kitchenTypeLines(host, run, table.name(), type, kinds, titles);
        // Complete or not at all: the file is written beside the target and renamed.
        QString error;
        if (!writeFileAtomically(
                path,
                encodeExportText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                                 gFileEncoding),
                &error))
            throw Failure(ErrNo::PathNotFound, path + QStringLiteral(": ") + error);
        host.openWithAssociatedProgram(path);
    });
}

} // namespace zpx
