#include "sales_ranking.h"

#include "base/globals.h"
#include "base/logs.h"
#include "base/numbers.h"
#include "base/program_paths.h"
#include "base/sql_literals.h"
#include "base/status_line.h"
#include "params/check_form.h"
#include "params/report_request.h"
#include "report_host.h"

#include <vector>

namespace zpx {

namespace {

constexpr int kYellow = 65535;

struct RankedItem {
    QString name;
    double qty = 0;
    double amt = 0;
};

// What one run needs besides the screen: the checked parameters and the options.
struct Run {
    const ReportRequest& screen;
    CheckedParams params;
    QString categories; // "" = no category condition
    bool byQty = true;
    bool withShare = false;
    bool withWaste = false;
    bool withOrderRate = false;
};

QString rangeAndStores(const Run& run, const char* dateColumn) {
    const QString column = QString::fromLatin1(dateColumn);
    return QStringLiteral(" Where ") + column + QStringLiteral(" >= ") +
           QuotDate(run.params.pvDateB) + QStringLiteral("   And ") + column +
           QStringLiteral(" <= ") + QuotDate(run.params.pvDateE) +
           QStringLiteral("   And StoreID in (") + run.params.pvStoreList + u')';
}

QString rankingStatement(const Run& run) {
    QString sql = QStringLiteral("Select ItemName , Sum(Qty) as TQty  , sum(Amt) as TAmt  from "
                                 "orderSum ") +
                  rangeAndStores(run, "OPDate");
    if (!run.categories.isEmpty())
        sql += QStringLiteral("   And typeno in (") + run.categories + u')';
    if (run.screen.chkPrice)
        sql += QStringLiteral(" And Price >= 0 ");
    if (run.screen.chkQty)
        sql += QStringLiteral(" And qty >= 0 ");
    sql += QStringLiteral(" Group by ItemName ");
    sql += run.byQty ? QStringLiteral(" Order by sum(Qty) desc ")
                     : QStringLiteral(" Order by sum(Amt) desc ");
    return sql;
}

// The first value of a one-row statement, 0 when there is no row.
double firstNumber(ReportHost& host, const QString& sql, const char* column) {
    const Recordset rs = host.query(sql);
    return rs.atEnd() ? 0 : rs.number(QString::fromLatin1(column));
}

// The rows to print: the result in database order, cut at the rank count (a rank
// count of 2.5 lists 3 rows). Read completely before the per-row statements run on
// the same connection.
std::vector<RankedItem> rankedItems(ReportHost& host, const Run& run) {
    std::vector<RankedItem> items;
    for (Recordset rs = host.query(rankingStatement(run));
         !rs.atEnd() && static_cast<double>(items.size()) < run.params.pvRank; rs.moveNext())
        items.push_back({rs.text(QStringLiteral("ItemName")), rs.number(QStringLiteral("TQty")),
                         rs.number(QStringLiteral("TAmt"))});
    return items;
}

struct Production {
    double produced = 0; // P
    double waste = 0;    // D
    double tasting = 0;  // K
};

Production production(ReportHost& host, const Run& run, const QString& item) {
    const Recordset rs = host.query(
        QStringLiteral("Select sum(Qty + inQty) as TQty , Sum(ODQty) as TODQty , sum(TQty) as "
                       "sumTQty from ProdRpt ") +
        QStringLiteral(" Where ProdDate >= ") + QuotDate(run.params.pvDateB) +
        QStringLiteral(" And ProdDate <= ") + QuotDate(run.params.pvDateE) +
        QStringLiteral(" And ItemName = ") + QuotStr(item) + QStringLiteral("   And StoreID in (") +
        run.params.pvStoreList + u')');
    if (rs.atEnd())
        return {};
    return {rs.number(QStringLiteral("tqty")), rs.number(QStringLiteral("TODQty")),
            rs.number(QStringLiteral("sumtqty"))};
}

double openingQuantity(ReportHost& host, const Run& run, const QString& item) {
    return firstNumber(host,
                       QStringLiteral("Select sum( BBQty ) as SumQty  from ProdRpt ") +
                           QStringLiteral(" Where ProdDate = ") + QuotDate(run.params.pvDateB) +
                           QStringLiteral(" And ItemName = ") + QuotStr(item) +
                           QStringLiteral("   And StoreID in (") + run.params.pvStoreList + u')',
                       "SumQty");
}

struct Column {
    QString title;
    QString format; // alignment mark and width in twips
};

// The columns of the table; titles and format strings are built from the same list.
std::vector<Column> columns(const Run& run) {
    const Column qty{QStringLiteral("數量"), QStringLiteral(">800")};
    const Column amt{QStringLiteral("金額"), QStringLiteral(">1100")};
    std::vector<Column> list{{QStringLiteral("排行"), QStringLiteral(">600")},
                             {QStringLiteral("品項"), QStringLiteral("<2500")},
                             run.byQty ? qty : amt,
                             run.byQty ? amt : qty};
    if (run.withShare)
        list.push_back({QStringLiteral("比率"), QStringLiteral(">800")});
    if (run.withWaste) {
        list.push_back({QStringLiteral("報廢量"), QStringLiteral(">850")});
        list.push_back({QStringLiteral("報廢率"), QStringLiteral(">1000")});
        list.push_back({QStringLiteral("試吃"), QStringLiteral(">850")});
    }
    if (run.withOrderRate)
        list.push_back({QStringLiteral("點播率"), QStringLiteral(">1000")});
    return list;
}

// "a|b|…;" of one member of every column.
QString tableRow(const std::vector<Column>& list, QString Column::*member) {
    QStringList cells;
    for (const Column& column : list)
        cells << column.*member;
    return cells.join(u'|') + u';';
}

// The figures of a data row, and summed over the printed rows for the totals row.
struct Figures {
    double qty = 0;
    double amt = 0;
    double waste = 0;              // D
    double producedAndOpening = 0; // P + O
    double tasting = 0;            // K

    Figures& operator+=(const Figures& o) {
        qty += o.qty;
        amt += o.amt;
        waste += o.waste;
        producedAndOpening += o.producedAndOpening;
        tasting += o.tasting;
        return *this;
    }
};

// The cells after the rank and item cells, the same for a data row and the totals.
QString figureCells(const Run& run, const Figures& f, double turnover, double customers) {
    QString cells = run.byQty ? plainNumber(f.qty) + u'|' + formatAmount(f.amt)
                              : formatAmount(f.amt) + u'|' + plainNumber(f.qty);
    if (run.withShare)
        cells += u'|' + shareText(f.amt, turnover);
    if (run.withWaste)
        cells += u'|' + plainNumber(f.waste) + u'|' + shareText(f.waste, f.producedAndOpening) +
                 u'|' + plainNumber(f.tasting);
    if (run.withOrderRate)
        cells += u'|' + shareText(f.qty, customers);
    return cells + u';';
}

void printLine(ReportPreview& preview, const QString& text) {
    preview.vsp.Paragraph(text);
    preview.AddFGLine(text);
}

void runRanking(const Run& run, ReportHost& host) {
    StatusLine& status = host.statusLine();
    gMsg = QStringLiteral("開始列印...");
    DispElaMsg(status, gMsg);
    const BusyScope busy(host);

    const std::vector<RankedItem> items = rankedItems(host, run);
    if (items.empty()) {
        gMsg = QStringLiteral("無銷售資籵");
        DispElaMsg(status, gMsg);
        return;
    }
    const double turnover = firstNumber(
        host,
        QStringLiteral("Select Sum(OrderAmt) as TAmt From Dsales ") + rangeAndStores(run, "OPDate"),
        "TAmt");
    const double customers =
        run.withOrderRate
            ? firstNumber(host,
                          QStringLiteral("Select Sum(custtotal) as TAmt From m_check ") +
                              rangeAndStores(run, "OPDate"),
                          "TAmt")
            : 0;

    ReportPreview& preview = host.sharedPrintPreview();
    preview.ResetPage(10);
    preview.fvHeader = kProgramTitle;
    preview.AddFGLine(kProgramTitle);
    preview.fvProgID = programName() + QStringLiteral("(A)");
    PageSurface& vsp = preview.vsp;
    vsp.Orientation = 0;
    vsp.StartDoc();
    vsp.TableSep = QStringLiteral("|;");
    vsp.TextAlign = 6;
    vsp.FontSize = 12;
    printLine(preview, QStringLiteral("店別:") + QString(run.params.pvStoreList).remove(u'\''));
    printLine(preview, QStringLiteral("日期:") + run.screen.txtDateB + QStringLiteral(" - ") +
                           run.screen.txtDateE);
    if (run.withOrderRate)
        printLine(preview, QStringLiteral("總客數:") + plainNumber(customers));
    vsp.CurrentY = vsp.CurrentY + 200;
    vsp.TextAlign = 7;
    vsp.FontSize = 10;

    const std::vector<Column> table = columns(run);
    const QString format = tableRow(table, &Column::format);
    const QString titles = tableRow(table, &Column::title);
    vsp.AddTable(format, QString(), titles, std::nullopt, kYellow, true);
    preview.AddFGLine(titles);

    Figures totals;
    int rank = 0;
    for (const RankedItem& item : items) {
        ++rank;
        Figures row{item.qty, item.amt};
        if (run.withWaste) {
            const Production made = production(host, run, item.name);
            row.qty -= made.tasting;
            row.waste = made.waste;
            row.producedAndOpening = made.produced + openingQuantity(host, run, item.name);
            row.tasting = made.tasting;
        }
        const QString line = QString::number(rank) + u'|' + item.name + u'|' +
                             figureCells(run, row, turnover, customers);
        vsp.AddTable(format, titles, line, kYellow, std::nullopt, true);
        preview.AddFGLine(line);
        totals += row;
    }

    const QString total = QStringLiteral("|合計|") + figureCells(run, totals, turnover, customers);
    vsp.AddTable(format, titles, total, kYellow, std::nullopt, true);
    preview.AddFGLine(total);

    vsp.EndDoc();
    gMsg = QStringLiteral("列印完成...");
    DispElaMsg(status, gMsg);
    preview.Show(1);
}

} // namespace

void cmdPrint_Click(const ReportRequest& screen, ReportHost& host) {
    const QString logName = screen.chkPrintCustRate ? QStringLiteral("fmZPX0417_PrintCustRate")
                                                    : QStringLiteral("fmZPX0417_cmdPrint_Click");
    try {
        Run run{screen,
                {},
                {},
                screen.optRankQty,
                screen.chkSalesAmtRate,
                screen.chkPrintODRate,
                screen.chkPrintCustRate};
        if (!fmZPX0417_CheckForm(screen, host.statusLine(), run.params))
            return;
        if (!screen.chkQryAllType)
            run.categories = selectedCategoryList(screen);
        runRanking(run, host);
    } catch (const ProgramExit&) {
        throw;
    } catch (...) {
        ShowErrMsg(logName);
    }
}

} // namespace zpx
