#pragma once

#include "reports/kit/report_columns.h"
#include "reports/kit/report_statements.h"

#include <QString>
#include <QStringList>

namespace zpx {

class PageSurface;
struct BarChart;
class PeriodComparison;
class ReportHost;
class ReportPreview;
struct ReportRequest;

// What a report writes on its preview: captions, table rows that say what they are,
// groups and charts. The preview puts each on the page, the line grid and the HTML
// document in one call, so the printed report and every export stay in step.
//
// The rankings write on the shared print preview; the item reports on a fresh preview
// of their own, which the run owns until show() hands it to the host, so a run that
// ends on a failure drops it unseen.
class ReportDocument {
public:
    explicit ReportDocument(ReportPreview& preview);
    // A fresh item preview with ResetPage(gridColumns).
    ReportDocument(ReportHost& host, int gridColumns);

    ReportPreview& preview() { return m_preview; }

    // ResetPage with the grid's column count, the title as header and first grid
    // line, the program mark after the executable name ("(A)"), then a portrait
    // document with the "|;" separators.
    void begin(int gridColumns, const QString& title, const QString& programMark);
    // The same for a report whose tables may be compared with another period: the grid
    // gets the comparison columns, and a table wider than the portrait page turns the
    // document to landscape rather than shrink its font.
    void begin(int gridColumns, const QString& title, const QString& programMark,
               const ColumnList& widestTable, const PeriodComparison* comparison);

    void captionStyle(); // TextAlign 6, FontSize 12
    void bodyStyle();    // TextAlign 7, FontSize 10
    // A paragraph in the current style, added to the grid as well.
    void line(const QString& text);
    // "店別:" + stores (with their names under 顯示店名) and "日期:" + the date
    // boxes' texts (and the comparison period after them when comparing).
    void storeAndDateLines(const QString& stores, const ReportRequest& screen);
    // The lines under the title: caption style, "店別:" and "日期:", any further
    // lines, 200 twips, then the body style.
    void heading(const QString& stores, const ReportRequest& screen,
                 const QStringList& moreLines = {});
    // A heading above a table: caption style, back to the body style, 100 twips below.
    // It starts a group of the HTML page, inside the store's group when one is open.
    void sectionCaption(const QString& text);
    // Starts a store's group of the HTML page; its heading lines follow.
    void storeSection(const QString& storeId);
    void space(double twips);

    // The column titles once, on yellow.
    void titleRow(const ColumnList& columns);
    // sectionCaption and titleRow kept on one column with the table's first rows
    // (`rowsBelow` rows of one line): where they would not all fit below the current
    // position, the table starts on the next column or page. The caption is also the
    // heading of the table's chart where the chart starts a page of its own.
    void tableHeading(const QString& caption, const ColumnList& columns, int rowsBelow);
    // A data or totals row; the titles reappear above it where it starts a page.
    void row(const ColumnList& columns, const TableRow& row);
    // A ranked item's row, as row(); the preview can open the item's figures from it
    // (from none when the name is empty).
    void itemRow(const ColumnList& columns, const TableRow& row, const QString& itemName);

    // A bar chart below the last table; the line grid (and so the exports) keeps no trace.
    void chart(const BarChart& chart);

    void finish(); // EndDoc
    // EndDoc, "列印完成..." on the status line, then the preview shown modally; with
    // item rows, the host may open an item from them over the heading's request.
    void finishAndShow(ReportHost& host);
    PageSurface& surface();

    // --- the item reports' pages ------------------------------------------------
    // Margins and orientation go before the document starts; "#;" separators.
    void start();
    // Starts the document in two columns with `sideMargin` twips left and right,
    // under the bold store and period lines, and sets the body's style.
    void startInTwoColumns(int sideMargin, const QString& storeLine, const QString& periodLine);
    void style(double fontSize, bool bold, int textAlign);
    // A paragraph only the printed page has.
    void pageLine(const QString& text);
    // Starts a group of the HTML page (a category).
    void section(const QString& title);
    // A table row; `titles` reappear above it where it starts a page or column when
    // `titlesOnEveryPage` holds.
    void row(const QString& format, const QString& titles, const TableRow& row,
             bool titlesOnEveryPage);
    // EndDoc and hands the item preview to the host: modal (Show 1) or modeless.
    void show(int modal);

private:
    ReportHost* m_host = nullptr; // of an item preview
    ReportPreview& m_preview;
    const PeriodComparison* m_comparison = nullptr;
    int m_captionLevel = 1;
    const ReportRequest* m_request = nullptr; // of the last heading
    QString m_tableCaption;                   // of the last table, for its chart
};

// The bar chart of a ranked table: each row by its ranked figure, written as the table
// writes it, beside the comparison period's figure of `group` when the run compares.
BarChart rankingChart(const std::vector<RankedRow>& rows, bool byQty,
                      const PeriodComparison* comparison = nullptr, const QString& group = {});

// The stores of a store line, a report's "店別:" text of the grid's ids: as given, or
// under 顯示店名 each id followed by a blank and its name ("C001 台北店,C002 台中店");
// an id without a name stays alone. The grid's stores are joined by `separator`.
QString namedStores(const QString& stores, const ReportRequest& screen,
                    const QString& separator = QStringLiteral(","));

// Sums over the listed rows of one ranked table, for its totals row.
struct ListedSums {
    double qty = 0;
    double amt = 0;
    double scrapped = 0;
    double produced = 0;

    void add(const RankedRow& row, const ProductionFigures& made);
    ProductionFigures production() const { return {produced, scrapped}; }
};

// The share columns after quantity and amount: the group's share always, then the
// turnover share and the scrap, as the report's options show them.
struct ShareColumns {
    bool turnoverShare = false;
    bool scrapQuantity = false; // the scrapped quantity before its rate
    bool scrapRate = false;
};
TableRow shareCells(RowCells cells, const ShareColumns& shown, double amt, double groupTotal,
                    double turnover, const ProductionFigures& made);

// "店名: " with the store list's apostrophes removed, or "(所有分店)" when it is empty.
QString storeNameLine(const QString& storeList);
// "期間: " + begin + "-" + end.
QString periodLine(const QString& begin, const QString& end);

} // namespace zpx
