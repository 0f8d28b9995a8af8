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
#include "data/recordset.h"
#include "output/csv_export.h"
#include "params/report_request.h"
#include "reports/kit/report_frame.h"
#include "reports/kit/report_host.h"
#include "reports/kit/report_statements.h"
#include "reports/kit/stores_side_by_side.h"

#include <QScopeGuard>
#include <QUuid>
#include <algorithm>
#include <cmath>
#include <optional>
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

// On SQLite and PostgreSQL the work table is temporary: no other session sees it,
// and it ends with the connection however the program ends (--timeout, a signal).
QString workTableStatement(const QString& name) {
    if (gDBType == u"PG_SQL")
        return QStringLiteral(" CREATE TEMPORARY TABLE ") + name + QStringLiteral(" (") +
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
        // SQLite numbers its rows itself through an INTEGER PRIMARY KEY. Its keys
        // compare as the head office's text keys do (NOCASE), as the columns of the
        // other servers' tables take their database's collation.
        return QStringLiteral(" CREATE TEMP TABLE ") + name + QStringLiteral(" (") +
               QStringLiteral(" RNo INTEGER PRIMARY KEY ,") +
               QStringLiteral(" StoreID varchar (12) COLLATE NOCASE NULL  ,") +
               QStringLiteral(" TypeNo int  NULL  ,") +
               QStringLiteral(" ItemCode varchar (30) COLLATE NOCASE ,") +
               QStringLiteral(" ItemName varchar (40) COLLATE NOCASE ,") +
               QStringLiteral(" KPType varchar (10) COLLATE NOCASE ,") +
               QStringLiteral(" DelMark varchar (10) COLLATE NOCASE ,") +
               QStringLiteral(" Qty int null ,") + QStringLiteral(" Amt numeric(15,4) null ,") +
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

// "T" and 32 random hex digits: two runs started in the same second (the old
// "T" + HHmmss) never pick the same name, even where the table is not temporary.
QString uniqueWorkTableName() {
    return QStringLiteral("T") + QUuid::createUuid().toString(QUuid::Id128);
}

// The work table of one run, created on the head office and dropped on every way out
// of the run. Where it cannot be temporary, its unique name keeps other runs off it.
class WorkTable {
public:
    explicit WorkTable(ReportHost& host)
        : m_host(host)
        , m_name(uniqueWorkTableName()) {
        try {
            m_host.execute(workTableStatement(m_name));
            m_created = true;
        } catch (const RunCancelled&) {
            throw;
        } catch (...) {
            // The server's own reason goes to the error record; the user gets the
            // system's message from the caller.
            LogErrMsg(QString::fromLatin1(kKitchenTypeFileLogName));
        }
    }
    ~WorkTable() {
        if (!m_created)
            return;
        try {
            // Also when the run was stopped: the table must not outlive the run.
            m_host.runCleanup([this] { m_host.execute(QStringLiteral("drop table ") + m_name); });
        } catch (...) {
            // a temporary table still ends with the session
        }
    }
    WorkTable(const WorkTable&) = delete;
    WorkTable& operator=(const WorkTable&) = delete;

    bool created() const { return m_created; }
    const QString& name() const { return m_name; }

    // Once filled: the report looks rows up by kitchen type and item for every item
    // and free-line kind, which without an index reads the whole table each time.
    void indexForLookups() const {
        m_host.execute(QStringLiteral("create index I") + m_name + QStringLiteral(" on ") + m_name +
                       QStringLiteral(" ( KPType , ItemName ) "));
    }

private:
    ReportHost& m_host;
    QString m_name;
    bool m_created = false;
};

// The work table's inserts as one transaction on the head office: one commit instead
// of one per row. Rolled back when the run leaves without committing.
class InsertTransaction {
public:
    explicit InsertTransaction(ReportHost& host)
        : m_host(host) {
        m_host.beginTransaction();
    }
    ~InsertTransaction() {
        if (!m_open)
            return;
        try {
            m_host.rollbackTransaction();
        } catch (...) {
            // the run has failed already; its record says why
        }
    }
    InsertTransaction(const InsertTransaction&) = delete;
    InsertTransaction& operator=(const InsertTransaction&) = delete;

    void commit() {
        m_host.commitTransaction();
        m_open = false;
    }

private:
    ReportHost& m_host;
    bool m_open = true;
};

// One store's order line, grouped, as the work table takes it.
struct StoreLine {
    QString typeNo, item, delMark, kpType;
    double qty = 0;
    double amt = 0;
};

// The dates and categories a store's order lines are read for.
struct StoreLinesAsked {
    QString dateB, dateE, categories;
};

// The store's grouped order lines, read on its own database; throws when the store's
// database cannot be read.
std::vector<StoreLine> readStoreLines(StoreDatabase& store, const StoreLinesAsked& asked) {
    std::vector<StoreLine> lines;
    for (Recordset rs = store.query(
             QStringLiteral("select typeno , itemname , delmark , refKPType , price , ") +
             QStringLiteral(" sum(Qty) as sumQty , sum(amt) as sumAmt from orderi ") +
             QStringLiteral(" where opdate >=") + QuotDate(asked.dateB) +
             QStringLiteral("   and opdate <=") + QuotDate(asked.dateE) +
             categoryInList(u"typeno", asked.categories) +
             QStringLiteral(" group by  typeno , itemname , delmark , refKPType , price"));
         !rs.atEnd(); rs.moveNext()) {
        StoreLine l{plainNumber(rs.number(QStringLiteral("TypeNo"))),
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
    return lines;
}

// Rows per insert statement: SQLite and PostgreSQL take many VALUES rows in one
// statement, which saves a round trip per row; other servers get one row each, as
// older SQL Server versions know no other form.
qsizetype rowsPerInsert() {
    return gDBType == u"PG_SQL" || gDBType == u"SQLITE" ? 200 : 1;
}

QString valuesRow(const QString& storeID, const StoreLine& l, const QString& remark) {
    return u'(' + QuotStr(storeID) + u',' + l.typeNo + QStringLiteral(",''") + u',' +
           QuotStr(l.item) + u',' + QuotStr(l.kpType) + u',' + QuotStr(l.delMark) + u',' +
           plainNumber(l.qty) + u',' + plainNumber(l.amt) + u',' + remark + u')';
}

void insertStoreLines(ReportHost& host, const QString& table, const ReportRun& run,
                      const QString& storeID, const std::vector<StoreLine>& lines) {
    const QString head = QStringLiteral("insert into ") + table +
                         QStringLiteral(" ( StoreID , TypeNo , itemCode , ItemName , KPType , "
                                        "DelMark , Qty , Amt , remark  ) values ");
    const QString remark = QuotStr(run.params.pvDateB + u'-' + run.params.pvDateE);
    const auto count = static_cast<qsizetype>(lines.size());
    const qsizetype perInsert = rowsPerInsert();
    for (qsizetype first = 0; first < count; first += perInsert) {
        QStringList rows;
        for (qsizetype i = first; i < std::min(count, first + perInsert); ++i)
            rows << valuesRow(storeID, lines[static_cast<size_t>(i)], remark);
        host.execute(head + rows.join(u','));
    }
}

// A store left out of the file: named on the status line and in the trace log.
void reportStoreGap(ReportHost& host, const QString& storeID, const QString& reason,
                    const QString& traceLine) {
    WriteLog(traceLine);
    host.statusLine().setText(storeID + QStringLiteral(": ") + reason);
}

using StoreLineReads = StoresSideBySide<std::vector<StoreLine>>;

// One store's grouped order lines (GetDataByWVDQ, its reading half); none when the
// store cannot be reached (it is then named in the trace log and left out) or its
// lines cannot be read (the error box and record, naming the store); the other stores
// are gathered all the same.
std::optional<std::vector<StoreLine>> storeLines(ReportHost& host, StoreLineReads& reads,
                                                 qsizetype index, const QString& storeID) {
    std::optional<std::vector<StoreLine>> lines;
    try {
        lines = reads.take(index);
    } catch (const StoreUnreachable& unreachable) {
        reportStoreGap(host, storeID, unreachable.reason, storeID + unreachable.reason);
    } catch (const ProgramExit&) {
        throw;
    } catch (const RunCancelled&) {
        throw;
    } catch (...) {
        const FailureInfo failure = currentFailure();
        host.reportFailure(QStringLiteral("fmZPX0417_GetDataByWVDQ"),
                           {failure.number, storeID + QStringLiteral(": ") + failure.description});
    }
    host.closeStore();
    host.yield();
    return lines;
}

struct StoreRows {
    QString storeID;
    std::vector<StoreLine> lines;
};

// Every store of the grid that can be read, in grid order. Read before the work table
// is written, so the head-office transaction is short and holds no lock while the
// stores are read.
std::vector<StoreRows> readStores(ReportHost& host, const ReportRun& run,
                                  const QString& categories) {
    const QStringList& storeIDs = run.screen.fgStore;
    StoreLineReads reads(
        host, storeIDs,
        [asked = StoreLinesAsked{run.params.pvDateB, run.params.pvDateE, categories}](
            StoreDatabase& store, const QString&) { return readStoreLines(store, asked); });
    std::vector<StoreRows> stores;
    for (qsizetype i = 0; i < storeIDs.size(); ++i)
        if (auto lines = storeLines(host, reads, i, storeIDs[i]))
            stores.push_back({storeIDs[i], std::move(*lines)});
    return stores;
}

// The stores' rows into the work table (GetDataByWVDQ, its writing half), committed
// at once. False when the head office refuses them: the error record is shown and
// the run ends without a file.
bool fillWorkTable(ReportHost& host, const QString& table, const ReportRun& run,
                   const std::vector<StoreRows>& stores) {
    try {
        InsertTransaction transaction(host);
        for (const StoreRows& store : stores)
            insertStoreLines(host, table, run, store.storeID, store.lines);
        transaction.commit();
        return true;
    } catch (const ProgramExit&) {
        throw;
    } catch (const RunCancelled&) {
        throw;
    } catch (...) {
        host.reportFailure(QStringLiteral("fmZPX0417_GetDataByWVDQ"), currentFailure());
        return false;
    }
}

// "T" first, "S" second, then the other kinds in code order.
std::vector<FreeKind> freeKinds(ReportHost& host) {
    std::vector<FreeKind> kinds;
    for (const char* code : {"T", "S"}) {
        QString description;
        if (host.codeDescription(QStringLiteral("FreeTypeCode"), QString::fromLatin1(code),
                                 description))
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
    host.codeDescription(QStringLiteral("KPTYPE"), kitchenType, description);
    QStringList out{QStringLiteral("送廚別:") + csvField(description), titles};
    // Ranked as every ranking is: ties by item name in byte order, whatever order the
    // database returned them in. The work table's item code is always empty, so the
    // name is the row's key.
    std::vector<RankedRow> rows;
    for (Recordset rs = host.query(
             QStringLiteral("Select itemCode , ItemName , Sum(amt) as sumAmt ,sum(qty) as SumQty "
                            "from ") +
             table + QStringLiteral(" where kptype = ") + QuotStr(kitchenType) +
             QStringLiteral("   and delmark = '' ") +
             QStringLiteral(" group by itemcode , itemname ") +
             (run.byQty() ? QStringLiteral(" order by sum(qty) desc ")
                          : QStringLiteral(" order by sum(amt) desc ")));
         !rs.atEnd(); rs.moveNext())
        rows.push_back({rs.text(QStringLiteral("ItemName")), rs.number(QStringLiteral("SumQty")),
                        rs.number(QStringLiteral("sumAmt"))});
    const std::vector<RankedRow> items =
        rankedInProgram(std::move(rows), run.byQty(), run.params.pvRank);
    const QString itemCode; // always empty in the work table
    std::vector<double> totalQty(kinds.size() + 1, 0);
    std::vector<double> totalAmt(kinds.size() + 1, 0);
    int rank = 0;
    for (const RankedRow& item : items) {
        QString line = QString::number(++rank) + u',' + csvField(itemCode) + u',' +
                       csvField(item.key) + u',' + currency(item.qty) + u',' + currency(item.amt);
        totalQty[0] += item.qty;
        totalAmt[0] += item.amt;
        for (size_t i = 0; i < kinds.size(); ++i) {
            const Recordset rs =
                host.query(QStringLiteral("Select Sum(amt) as sumAmt ,sum(qty) as SumQty from ") +
                           table + QStringLiteral(" where kptype = ") + QuotStr(kitchenType) +
                           QStringLiteral("   and delmark =  ") + QuotStr(kinds[i].code) +
                           QStringLiteral("   and ItemName = ") + QuotStr(item.key) +
                           QStringLiteral("   and ItemCode =  ") + QuotStr(itemCode));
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

void say(ReportHost& host, const QString& text) {
    host.messageWindow(text, QStringLiteral("訊息視窗"), QStringLiteral("確定"));
}

} // namespace

void kitchenTypeFile(const ReportRun& run) {
    ReportHost& host = run.host;
    const auto clearStatus = qScopeGuard([&] { host.statusLine().setText(QString()); });
    guardedReport(host, QString::fromLatin1(kKitchenTypeFileLogName), [&] {
        const QString path = host.askSaveFileName(programName() + QStringLiteral("廚別排行表"),
                                                  QStringLiteral("csv檔案 (*.csv);;所有檔案 (*)"));
        if (path.isEmpty())
            return; // cancelled
        const QString categories = chosenCategoryList(run.screen);
        if (categories.isEmpty()) {
            say(host, QStringLiteral("請先選擇類別"));
            return;
        }
        const WorkTable table(host);
        if (!table.created()) {
            const QString message = QStringLiteral("未能建立暫存資料檔,無法輸入廚別排行表");
            host.writeApplicationLog(programName(), QStringLiteral("建立PaymentLog"), message);
            say(host, message);
            return;
        }
        if (!fillWorkTable(host, table.name(), run, readStores(host, run, categories)))
            return; // failed: the old file stays as it was
        table.indexForLookups();
        const std::vector<FreeKind> kinds = freeKinds(host);
        if (kinds.empty())
            return; // no free-line kind defined: nothing to write
        const QString titles = titleLine(kinds);
        QStringList lines{QStringLiteral("廚別排行表"),
                          // The store ids one field each, as the system that reads the file splits
                          // the line.
                          QStringLiteral("店別:") + shownWithoutQuotes(run.params.pvStoreList),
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
