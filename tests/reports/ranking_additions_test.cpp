/*
 * Checks additions shared by the four ranking reports. Store names can follow their ids on the
 * store line, and such a line wraps only between stores. Each ranked row is recorded so a preview
 * can open its item. A table's caption and titles stay on a page with its first rows and its
 * chart. The fixture tests run each ranking through runReport on the ranking_family.sql data and
 * compare its grid, its statements and its recorded item rows. The layout tests drive a
 * ReportDocument directly on a RecordingPreview with the fixed measurer, so page breaks fall at
 * known positions.
 */
#include "../output/fixed_measurer.h"
#include "output/page/bar_chart.h"
#include "output/recording_preview.h"
#include "params/report_request.h"
#include "recording_host.h"
#include "reports/category_by_store_ranking.h"
#include "reports/category_ranking.h"
#include "reports/kit/report_document.h"
#include "reports/kitchen_type_ranking.h"
#include "reports/sales_ranking.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace zpx {
namespace {

using test::RecordingHost;
using ReportFn = void (*)(const ReportRequest&, ReportHost&);

// Stores S01 and S'02 over 2024/03/01 - 2024/03/02, every category.
ReportRequest baseRequest() {
    ReportRequest r;
    r.txtDateB = QStringLiteral("2024/03/01");
    r.txtDateE = QStringLiteral("2024/03/02");
    r.txtRankCount = QStringLiteral("50");
    r.fgStore = {QStringLiteral("S01"), QStringLiteral("S'02")};
    r.fgGroup = {{QStringLiteral("1"), QStringLiteral("麵食"), false},
                 {QStringLiteral("2"), QStringLiteral("點心"), false}};
    r.chkQryAllType = true;
    return r;
}

// The four rankings checked by each fixture test, with a name for failure messages.
const struct {
    const char* name;
    ReportFn run;
} kRankings[] = {{"sales ranking", salesRanking},
                 {"kitchen type", kitchenTypeRanking},
                 {"category", categoryRanking},
                 {"category by store", categoryByStoreRanking}};

struct RankingOutput {
    QStringList lines;
    QStringList statements;
    std::vector<ItemRow> itemRows;
};

// Runs one report and collects its grid lines, the statements it issued, and its item rows from
// every page in order. A report that shows no preview, or shows one twice, fails the calling test
// here but still returns what was recorded.
RankingOutput runReport(ReportFn report, const ReportRequest& request) {
    RecordingHost host;
    report(request, host);
    EXPECT_EQ(host.preview.shows.size(), 1u) << host.messages.join(u' ').toStdString();
    RankingOutput run{host.gridLines(), host.statements, {}};
    for (int page = 1; page <= host.preview.vsp.PageCount(); ++page)
        for (const ItemRow& row : host.preview.itemRows.onPage(page))
            run.itemRows.push_back(row);
    return run;
}

// namedStores adds a name only when chkStoreName is set and the id has a name. The ids come from
// the request's fgStore, so a printed S02 is matched back to S'02.
TEST(StoreLine, NamesFollowTheirIdsOnlyUnderTheOption) {
    ReportRequest screen;
    screen.fgStore = {QStringLiteral("S01"), QStringLiteral("S'02"), QStringLiteral("S03")};
    screen.storeNames = {{QStringLiteral("S01"), QStringLiteral("台北店")},
                         {QStringLiteral("S'02"), QStringLiteral("台中店")}};
    const struct {
        bool option;
        const char* stores; // as a report passes them
        const char* expected;
    } cases[] = {
        {false, "S01,S02,S03", "S01,S02,S03"},
        {true, "S01,S02,S03", "S01 台北店,S'02 台中店,S03"}, // the grid's own ids
        {true, "S'02", "S'02 台中店"},                       // one store of the grid
        {true, "S03", "S03"},                                // no name
        {true, "S99", "S99"},                                // not of the grid
    };
    for (const auto& c : cases) {
        screen.chkStoreName = c.option;
        EXPECT_EQ(namedStores(QString::fromUtf8(c.stores), screen), QString::fromUtf8(c.expected))
            << c.stores << " " << c.option;
    }
    // With no names known, even with the option set, the line is unchanged.
    screen.storeNames.clear(); // a Store table without names
    EXPECT_EQ(namedStores(QStringLiteral("S01,S02,S03"), screen), QStringLiteral("S01,S02,S03"));
}

// A long store line breaks only between two stores on the page, never inside an id or
// between an id and its name; the grid keeps the one plain line.
TEST(StoreLine, BreaksOnlyBetweenStores) {
    ReportRequest screen = baseRequest();
    screen.fgStore.clear();
    // Twelve ids, S001 to S012, make a line long enough to wrap. Every third id has a name
    // containing a space, which must not be taken as a break point.
    for (int i = 1; i <= 12; ++i) {
        const QString id = QStringLiteral("S%1").arg(i, 3, 10, QLatin1Char('0'));
        screen.fgStore << id;
        screen.storeNames.insert(id, i % 3 == 0 ? QStringLiteral("桃園 二店")
                                                : QStringLiteral("台北店"));
    }
    const QString plainIds = screen.fgStore.join(u',');
    for (const bool withNames : {false, true}) {
        screen.chkStoreName = withNames;
        RecordingPreview preview(PreviewKind::Print, test::fixedMeasurer());
        ReportDocument doc(preview);
        doc.begin(3, QStringLiteral("銷售排行表"), QString());
        doc.heading(plainIds, screen);
        doc.finish();
        // The grid must hold the whole store line as one row, exactly as namedStores gives it.
        const QString wanted = QStringLiteral("店別:") + namedStores(plainIds, screen);
        QStringList gridStoreLines;
        for (const QStringList& row : preview.fgList.rows())
            if (row.value(0).startsWith(QStringLiteral("店別:")))
                gridStoreLines << row.value(0);
        EXPECT_EQ(gridStoreLines, QStringList{wanted});

        QStringList lines;
        for (const DisplayItem& item : preview.vsp.page(1).items)
            if (const auto* text = std::get_if<TextItem>(&item);
                text && text->lines.value(0).startsWith(QStringLiteral("店別:")))
                lines = text->lines;
        ASSERT_GT(lines.size(), 1) << "the line is long enough to wrap";
        // Joining the wrapped lines with nothing between them must give back the full line, so
        // wrapping neither drops characters nor adds any.
        EXPECT_EQ(lines.join(QString()), wanted); // nothing lost, no mark left
        QStringList pieces;
        for (const QString& line : lines) {
            // Each line but the last ends at a comma, so breaks fall only between stores.
            EXPECT_TRUE(line.endsWith(u',') || &line == &lines.last()) << line.toStdString();
            pieces << line.split(u',', Qt::SkipEmptyParts);
        }
        // Removes the three characters of the 店別: prefix from the first piece, leaving only stores
        // in every piece.
        pieces.first().remove(0, 3); // "店別:"
        EXPECT_EQ(pieces.join(u','), namedStores(plainIds, screen));
        for (const QString& piece : pieces)
            EXPECT_TRUE(screen.fgStore.contains(piece.section(u' ', 0, 0))) << piece.toStdString();
    }
}

class RankingAdditions : public test::HeadOfficeWithFixture {
protected:
    RankingAdditions()
        : HeadOfficeWithFixture("ranking_family.sql") {}
    test::RecordingUi ui;
};

// Names change the store line and nothing else: not a statement, not another line;
// names known but not asked for change nothing at all.
TEST_P(RankingAdditions, StoreNamesChangeOnlyTheStoreLine) {
    // Three runs are compared: without names, with names known but not shown, and with names
    // shown. The second name contains quotes to check that it never reaches a statement.
    ReportRequest plain = baseRequest();
    ReportRequest namesKnown = plain;
    namesKnown.storeNames = {{QStringLiteral("S01"), QStringLiteral("台北店")},
                             {QStringLiteral("S'02"), QStringLiteral("台中 '老店'")}};
    ReportRequest namesShown = namesKnown;
    namesShown.chkStoreName = true;
    for (const auto& report : kRankings) {
        const RankingOutput before = runReport(report.run, plain);
        const RankingOutput known = runReport(report.run, namesKnown);
        const RankingOutput shown = runReport(report.run, namesShown);
        EXPECT_EQ(known.lines, before.lines) << report.name;
        EXPECT_EQ(shown.statements, before.statements) << report.name;
        ASSERT_EQ(shown.lines.size(), before.lines.size()) << report.name;
        int storeLines = 0;
        for (qsizetype i = 0; i < before.lines.size(); ++i) {
            const QString& was = before.lines[i];
            // Every line other than a store line must match the plain run at the same position.
            if (!was.startsWith(QStringLiteral("店別:"))) {
                EXPECT_EQ(shown.lines[i], was) << report.name;
                continue;
            }
            ++storeLines;
            // The chain's store line names both stores; the by-store report's lines each name one
            // store.
            const QString expected = was == u"店別:S01,S02"
                                         ? QStringLiteral("店別:S01 台北店,S'02 台中 '老店'")
                                     : was == u"店別:S01" ? QStringLiteral("店別:S01 台北店")
                                                          : QStringLiteral("店別:S'02 台中 '老店'");
            EXPECT_EQ(shown.lines[i], expected) << report.name << ": " << was.toStdString();
        }
        EXPECT_GE(storeLines, 1) << report.name;
    }
}

// Each ranking records its ranked rows and only those, in the order printed: the rows a
// preview can open an item from. Statistics codes are no items: nothing to open.
TEST_P(RankingAdditions, RankedRowsAreRecordedForOpeningTheirItems) {
    for (const auto& report : kRankings) {
        const RankingOutput run = runReport(report.run, baseRequest());
        QStringList ranked;
        for (const QString& line : run.lines) {
            const QStringList cells = line.split(u'|');
            bool isRank = false;
            // A line is a ranked row when its first cell reads as an integer. Total rows have an
            // empty first cell and are left out.
            if (cells.size() > 1 && (cells[0].toInt(&isRank), isRank))
                ranked << cells[1];
        }
        QStringList recorded;
        for (const ItemRow& row : run.itemRows)
            recorded << row.itemName;
        EXPECT_FALSE(ranked.isEmpty()) << report.name;
        // Recorded item rows must match the printed ranked rows in name and order.
        EXPECT_EQ(recorded, ranked) << report.name;
    }
    // Setting mCustApp to HZ makes the two category rankings list statistics codes, which record
    // no item rows.
    ReportRequest codes = baseRequest();
    codes.mCustApp = QStringLiteral("HZ");
    for (ReportFn report : {categoryRanking, categoryByStoreRanking})
        EXPECT_TRUE(runReport(report, codes).itemRows.empty());
}

// Gives the TEST_P cases above their parameters, so each case runs on both database kinds the
// macro covers.
ZPX_ON_BOTH_DATABASE_KINDS(RankingAdditions);

// The page (1-based) whose texts hold `text`, and where among them; 0 when none does.
std::pair<int, qsizetype> findText(const RecordingPreview& preview, const QString& text,
                                   int fromPage = 1) {
    // The search begins at fromPage and returns the first page, in page order, whose texts contain
    // the text.
    for (int page = fromPage; page <= preview.vsp.PageCount(); ++page)
        if (const qsizetype at = preview.pageTexts(page).indexOf(text); at >= 0)
            return {page, at};
    return {0, -1};
}

// Wherever a table starts down a page, its caption, its titles and its first rows share
// one page, and its chart, where the chart starts a page of its own, is headed by the
// caption: a heading never ends a page without what it heads.
TEST(TableHeading, StaysWithItsFirstRowsAndItsChart) {
    const QString caption = QStringLiteral("類別：飯類 編號：2");
    ColumnList table;
    table.add(QStringLiteral("排行"), QStringLiteral(">600"))
        .add(QStringLiteral("品項"), QStringLiteral("<2000"))
        .add(QStringLiteral("數量"), QStringLiteral(">800"));
    BarChart chart;
    for (const char* item : {"甲", "乙", "丙", "丁"})
        chart.rows.push_back({.label = QString::fromUtf8(item) + QStringLiteral("飯"),
                              .value = 3,
                              .valueText = QStringLiteral("3"),
                              .compared = std::nullopt,
                              .comparedText = QString()});
    int chartsMoved = 0;
    // Each pass starts the table 97 units further down page 1, until that filler reaches the
    // bottom margin. This tries a whole range of positions where the page could break.
    for (double filled = 0;; filled += 97) {
        RecordingPreview preview(PreviewKind::Print, test::fixedMeasurer());
        ReportDocument doc(preview);
        doc.begin(3, QStringLiteral("類別排行表"), QString());
        doc.space(filled);
        if (doc.surface().CurrentY >= doc.surface().PageHeight() - doc.surface().MarginBottom)
            break;
        // The caption line, then the column titles; the 2 is passed on to tableHeading unchanged.
        doc.tableHeading(caption, table, 2);
        doc.row(table, textRow({"1", "甲飯", "3"}));
        doc.row(table, textRow({"2", "乙飯", "3"}));
        doc.row(table, textRow({"", "合計", "6"}, RowKind::Total));
        doc.chart(chart);
        doc.finish();

        const auto [page, at] = findText(preview, caption);
        ASSERT_GT(page, 0) << filled;
        const QStringList texts = preview.pageTexts(page);
        for (const char* below : {"排行", "甲飯", "乙飯"})
            EXPECT_GT(texts.indexOf(QString::fromUtf8(below), at), at)
                << "after " << filled << " twips: " << below << " is not on the caption's page";
        // Each page the chart goes on to, apart from its table, starts with the caption.
        const auto [rowsPage, rowsAt] = findText(preview, QStringLiteral("合計"));
        // Pages after the one holding the total carry only the chart, and each must open with the
        // repeated caption.
        for (int p = rowsPage + 1; p <= preview.vsp.PageCount(); ++p) {
            ++chartsMoved;
            EXPECT_EQ(preview.pageTexts(p).value(0), caption) << filled;
        }
    }
    // At least one starting position must have pushed the chart onto a new page; otherwise the
    // repeated caption was never tested.
    EXPECT_GT(chartsMoved, 0) << "some start of the table leaves the chart no room";
}

} // namespace
} // namespace zpx
