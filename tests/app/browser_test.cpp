// Every report's HTML page opened in a real browser (headless Chromium, driven over
// its DevTools pipe by browser_check.py with the network turned off): printed, it
// holds every cell of the report's CSV lines in order; on a phone (390 px) and a
// desktop (1280 px) the page is never wider than the window and no cell text breaks
// over lines (a wide table scrolls in its box); a hostile item name is
// shown as text and runs nothing; nothing outside the file is asked for.
#include "base/globals.h"
#include "batch_command.h"
#include "data/connection.h"
#include "demo/demo_builder.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace zpx {
namespace {

const QString kHostile = QStringLiteral("<img src=x onerror=alert(1)>");

// Chromium, Poppler's pdftotext and Python: what the checks need besides the program.
QString tool(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name));
}

// The cells of CSV text (RFC 4180), row after row.
QStringList csvCells(const QString& text) {
    QStringList cells;
    QString cell;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                cell += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                cell += c;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',' || c == u'\n') {
            cells << cell;
            cell.clear();
        } else if (c != u'\r') {
            cell += c;
        }
    }
    return cells;
}

// Printing lays out text in lines of its own, so blanks are not compared.
QString withoutBlanks(const QString& text) {
    QString out;
    for (const QChar c : text)
        if (!c.isSpace())
            out += c;
    return out;
}

// The first cell of `cells` not found in `printed` after the cells before it, or
// nothing when all are there in order.
std::optional<QString> missingInOrder(const QStringList& cells, const QString& printed) {
    const QString page = withoutBlanks(printed);
    qsizetype at = 0;
    for (const QString& cell : cells) {
        const QString wanted = withoutBlanks(cell);
        if (wanted.isEmpty())
            continue;
        const qsizetype found = page.indexOf(wanted, at);
        if (found < 0)
            return cell;
        at = found + wanted.size();
    }
    return std::nullopt;
}

struct Case {
    const char* label;
    const char* report;
    const char* data; // "demo" or "fixture"
    QStringList extra;
};

// The case by its label in test names and messages (the same in every build).
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}

class ReportPage : public ::testing::TestWithParam<Case> {
protected:
    static void SetUpTestSuite() {
        install = std::make_unique<test::TempInstall>();
        demo = QStringLiteral("Provider=SQLite;Data Source=") + install->datDir() +
               QStringLiteral("/HQ.db");
        demo::DemoOptions options;
        options.connect = demo;
        options.stores = 3;
        options.days = 7;
        options.items = 20;
        options.seed = 3;
        options.end = QDate(2024, 3, 31);
        demo::buildDemo(options);
        // The best-selling item of the last day gets a name that is markup.
        ASSERT_TRUE(test::openHeadOffice(demo));
        for (const char* sql :
             {"create temp table h as select * from ordersum where OpDate = "
              "(select max(OpDate) from ordersum) limit 1",
              "update h set ItemName = '<img src=x onerror=alert(1)>', Qty = 99999, Amt = 9999900",
              "insert into ordersum select * from h",
              "create temp table m as select * from MenuItem where TypeNo = (select TypeNo from h) "
              "limit 1",
              "update m set ItemName = '<img src=x onerror=alert(1)>'",
              "insert into MenuItem select * from m"})
            gCNT->execute(QString::fromUtf8(sql));
        gCNT.reset();

        fixture = test::createSqliteDatabase(install->datDir() + QStringLiteral("/fixture.db"));
        ASSERT_TRUE(test::openHeadOffice(fixture));
        test::loadSqlFixture(QStringLiteral("ranking_family.sql"));
        test::createStoreList({QStringLiteral("S01"), QStringLiteral("S'02")});
        gCNT.reset();
        gDBType.clear();
    }
    static void TearDownTestSuite() { install.reset(); }

    void SetUp() override {
        for (const char* name : {"chromium", "pdftotext", "python3"}) {
            if (!tool(name).isEmpty())
                continue;
            if (test::ciRequiresServers())
                FAIL() << name << " is missing; CI=true needs the browser tests to run";
            GTEST_SKIP() << name << " is not installed (scripts/install-deps installs it)";
        }
    }

    QStringList reportArgs(const Case& c) const {
        const bool isDemo = QString::fromLatin1(c.data) == u"demo";
        return QStringList{QStringLiteral("report"), QString::fromLatin1(c.report),
                           QStringLiteral("--connect"), isDemo ? demo : fixture}
               << (isDemo ? QStringList{"--from", "2024/03/25", "--to", "2024/03/31", "--stores",
                                        "S001,S002,S003"}
                          : QStringList{"--from", "2024/03/01", "--to", "2024/03/02", "--stores",
                                        "S01,S'02"})
               << c.extra;
    }

    static std::unique_ptr<test::TempInstall> install;
    static QString demo;
    static QString fixture;
};

std::unique_ptr<test::TempInstall> ReportPage::install;
QString ReportPage::demo;
QString ReportPage::fixture;

TEST_P(ReportPage, PrintsEveryCellStaysInsideTheWindowAndLoadsNothing) {
    const Case& c = GetParam();
    const QString base = install->root() + u'/' + QString::fromLatin1(c.label);
    const QString html = base + QStringLiteral(".html");
    const QString csv = base + QStringLiteral(".csv");
    QString out;
    QString err;
    QTextStream o(&out);
    QTextStream e(&err);
    const int status = runBatchCommand(
        reportArgs(c) << QStringLiteral("--encoding") << QStringLiteral("UTF-8")
                      << QStringLiteral("--html") << html << QStringLiteral("--csv") << csv,
        o, e);
    gCNT.reset();
    ASSERT_EQ(status, kExitOk) << err.toStdString();

    QProcess browser;
    browser.start(tool("python3"),
                  {QStringLiteral(ZPX_BROWSER_CHECK), tool("chromium"), html, base});
    ASSERT_TRUE(browser.waitForFinished(180000));
    ASSERT_EQ(browser.exitCode(), 0) << browser.readAllStandardError().toStdString();
    const QJsonObject seen = QJsonDocument::fromJson(browser.readAllStandardOutput()).object();

    QProcess text;
    text.start(tool("pdftotext"),
               {QStringLiteral("-raw"), base + QStringLiteral(".pdf"), QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(test::kPatienceMs));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());

    QString lines = QString::fromUtf8(test::readFile(csv));
    if (lines.startsWith(QChar(0xFEFF)))
        lines.remove(0, 1);
    // The two-column statistics' grid has two lines of its own: a title line before the
    // note (the page prints its titles with each category) and a last line worded
    // unlike the two it prints, whose printed part "[銷售金額合計:n]" must be there.
    const bool twoColumn = QString::fromLatin1(c.report) == u"two-column";
    if (twoColumn)
        lines.remove(QRegularExpression(QStringLiteral("^品  項,原價,數量,金額,*\r\n"),
                                        QRegularExpression::MultilineOption));
    QStringList cells = csvCells(lines);
    for (QString& cell : cells)
        if (twoColumn && cell.contains(QStringLiteral("銷售金額合計")))
            cell = cell.section(u']', 0, 0) + u']';
    const std::optional<QString> missing = missingInOrder(cells, printed);
    EXPECT_FALSE(missing) << "printed page lacks \"" << missing.value_or(QString()).toStdString()
                          << "\" (or has it out of order)";

    // The hostile name is the demo's best seller of its last day: the sales ranking
    // lists it, so a page that ran it or lost it cannot pass.
    const bool hostileListed = cells.contains(kHostile);
    if (QString::fromLatin1(c.report) == u"sales-ranking") {
        EXPECT_TRUE(hostileListed);
    }
    const QJsonArray views = seen.value(QStringLiteral("views")).toArray();
    ASSERT_EQ(views.size(), 2);
    for (const QJsonValue& value : views) {
        const QJsonObject view = value.toObject();
        const int width = view.value(QStringLiteral("width")).toInt();
        EXPECT_EQ(view.value(QStringLiteral("viewport")).toInt(), width);
        EXPECT_LE(view.value(QStringLiteral("pageWidth")).toInt(), width)
            << "the page scrolls sideways at " << width << " px";
        // An item name keeps its line (the table scrolls in its box), and so do a store
        // of the store line and a period of the date line.
        const QJsonArray wrapped = view.value(QStringLiteral("wrapped")).toArray();
        EXPECT_TRUE(wrapped.isEmpty()) << "texts broken over lines at " << width
                                       << " px: " << QJsonDocument(wrapped).toJson().toStdString();
        for (const char* element : {"images", "scripts", "embedded"})
            EXPECT_EQ(view.value(QString::fromLatin1(element)).toInt(), 0) << element;
        if (hostileListed) {
            EXPECT_TRUE(view.value(QStringLiteral("text")).toString().contains(kHostile));
        }
    }
    EXPECT_EQ(seen.value(QStringLiteral("requests")).toArray(), QJsonArray());
    EXPECT_EQ(seen.value(QStringLiteral("dialogs")).toArray(), QJsonArray());
}

INSTANTIATE_TEST_SUITE_P(
    EveryReport, ReportPage,
    ::testing::Values(
        Case{"sales_ranking", "sales-ranking", "demo", {"--all-categories", "--revenue-share"}},
        Case{"sales_ranking_compared_and_charted",
             "sales-ranking",
             "demo",
             {"--all-categories", "--compare", "previous", "--chart"}},
        Case{"kitchen_type", "kitchen-type", "demo", {"--all-categories"}},
        Case{"category", "category", "demo", {"--all-categories"}},
        Case{"category_by_store", "category-by-store", "demo", {"--all-categories"}},
        Case{"store_summary", "store-summary", "demo", {"--all-categories"}},
        Case{"item_query", "item-query", "demo", {"--search", "麵"}},
        Case{"category_item_query", "category-item-query", "demo", {"--all-categories"}},
        Case{"item_statistics", "item-statistics", "demo", {"--all-categories"}},
        Case{"two_column", "two-column", "demo", {"--all-categories"}},
        Case{"category_codes", "category", "fixture", {"--all-categories", "--cust-app", "HZ"}},
        Case{"category_by_store_codes",
             "category-by-store",
             "fixture",
             {"--all-categories", "--cust-app", "HZ"}}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace zpx
