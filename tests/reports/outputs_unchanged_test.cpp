#include "base/globals.h"
#include "params/report_request.h"
#include "ranking_family_request.h"
#include "recording_host.h"
#include "reports/category_by_store_ranking.h"
#include "reports/category_ranking.h"
#include "reports/kitchen_type_ranking.h"
#include "reports/sales_ranking.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

// Every ranking report's whole output with the added options off, held against files
// written by the reports as they were before those options existed: the statements,
// the line grid the CSV and workbooks are made of, and every page as laid out (paper,
// each text with its place and font, the fills and the table lines); the statements
// are held by what they return on the fixture. Run with
// ZPX_UPDATE_GOLDEN=1 to write the files anew after a change meant to alter output.
namespace zpx {
namespace {

using test::RecordingHost;
using ReportFn = void (*)(const ReportRequest&, ReportHost&);

QString number(double value) {
    return QString::number(value, 'f', 2);
}

// The print time and the width it takes change from run to run; its top and font do not.
bool isPrintTime(const TextItem& text) {
    return text.lines.value(0).startsWith(QStringLiteral("列印時間:"));
}

// The pages as text: one line per page and per item, in drawing order.
QStringList pageLines(const PageSurface& vsp) {
    QStringList out;
    for (int p = 1; p <= vsp.PageCount(); ++p) {
        const Page& page = vsp.page(p);
        out << QStringLiteral("page %1 %2x%3 lines %4")
                   .arg(p)
                   .arg(number(page.paper.width()), number(page.paper.height()))
                   .arg(page.tableLines.size());
        for (const DisplayItem& item : page.items) {
            const auto* t = std::get_if<TextItem>(&item);
            if (t && isPrintTime(*t))
                out << QStringLiteral("print time at %1 %2 %3")
                           .arg(number(t->rect.top()), t->font.name, number(t->font.size));
            else if (t)
                out << QStringLiteral("text %1,%2 %3x%4 %5 %6%7 a%8 |%9")
                           .arg(number(t->rect.left()), number(t->rect.top()),
                                number(t->rect.width()), number(t->rect.height()), t->font.name,
                                number(t->font.size), t->font.bold ? QStringLiteral(" bold") : "")
                           .arg(static_cast<int>(t->align))
                           .arg(t->lines.join(QStringLiteral("\\n")));
            else if (const auto* f = std::get_if<FillItem>(&item))
                out << QStringLiteral("fill %1,%2 %3x%4 %5")
                           .arg(number(f->rect.left()), number(f->rect.top()),
                                number(f->rect.width()), number(f->rect.height()), f->color.name());
            else
                out << QStringLiteral("picture");
        }
    }
    return out;
}

// Each statement by what it returns on the fixture, not by its spelling.
QStringList statementResults(const RecordingHost& host) {
    QStringList out;
    for (qsizetype i = 0; i < host.statements.size(); ++i) {
        out << QStringLiteral("statement %1").arg(i + 1);
        out << test::resultRows(host.statements[i]);
    }
    return out;
}

QString wholeOutput(const RecordingHost& host) {
    QStringList out;
    out << QStringLiteral("# statements") << statementResults(host);
    out << QStringLiteral("# grid") << host.gridLines();
    out << QStringLiteral("# pages") << pageLines(host.preview.vsp);
    return out.join(u'\n') + u'\n';
}

struct Case {
    const char* name;
    ReportFn report;
    std::function<void(ReportRequest&)> setUp;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all{
        {"sales-ranking", salesRanking, [](ReportRequest&) {}},
        {"sales-ranking-amount-shares", salesRanking,
         [](ReportRequest& r) {
             r.optRankQty = false;
             r.chkSalesAmtRate = true;
             r.chkPrintODRate = true;
             r.chkPrice = true;
         }},
        {"sales-ranking-order-rate", salesRanking,
         [](ReportRequest& r) { r.chkPrintCustRate = true; }},
        {"kitchen-type", kitchenTypeRanking, [](ReportRequest&) {}},
        {"kitchen-type-amount-rank-2", kitchenTypeRanking,
         [](ReportRequest& r) {
             r.optRankQty = false;
             r.txtRankCount = QStringLiteral("2");
             r.chkSalesAmtRate = true;
             r.chkPrintODRate = true;
         }},
        {"category", categoryRanking, [](ReportRequest&) {}},
        {"category-codes", categoryRanking,
         [](ReportRequest& r) {
             r.mCustApp = QStringLiteral("HZ");
             r.chkPrintODRate = true;
         }},
        {"category-by-store", categoryByStoreRanking,
         [](ReportRequest& r) { r.chkSalesAmtRate = true; }},
        {"category-by-store-codes", categoryByStoreRanking,
         [](ReportRequest& r) { r.mCustApp = QStringLiteral("HZ"); }},
    };
    return all;
}

class OutputsUnchanged : public test::HeadOfficeWithFixture {
protected:
    OutputsUnchanged()
        : HeadOfficeWithFixture("ranking_family.sql") {}
    void SetUp() override {
        HeadOfficeWithFixture::SetUp();
        if (!IsSkipped())
            test::loadSqlFixture(QStringLiteral("customer_counts.sql"));
    }
    test::RecordingUi ui;
};

TEST_P(OutputsUnchanged, EveryRankingReportWritesWhatItWroteBefore) {
    const bool update = qEnvironmentVariableIntValue("ZPX_UPDATE_GOLDEN") == 1;
    const QString folder = test::fixturePath(QStringLiteral("golden"));
    for (const Case& c : cases()) {
        ReportRequest request = test::rankingFamilyRequest();
        c.setUp(request);
        RecordingHost host;
        c.report(request, host);
        const QString got = wholeOutput(host);
        const QString path = folder + u'/' + QString::fromUtf8(c.name) + QStringLiteral(".txt");
        if (update) {
            QDir().mkpath(folder);
            test::writeFile(path, got.toUtf8());
            continue;
        }
        const QString expected = QString::fromUtf8(test::readFile(path));
        ASSERT_FALSE(expected.isEmpty()) << path.toStdString();
        EXPECT_EQ(got.split(u'\n'), expected.split(u'\n')) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputsUnchanged, ::testing::Values("sqlite"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
} // namespace zpx
