// Lays out a ranking table of 10,000 rows and writes it to PDF the way the reports do
// (one table per row, title row repeated on every page, page decoration), then does
// the same with an HTML table in a QTextDocument printed to PDF, and reports both
// times, their ratio and the peak memory of the process.
//
// Usage: output_bench [rows] [folder for the two PDF files]

#include "output/page/page_painter.h"
#include "output/recording_preview.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

namespace {

// One ranking row as both routes print it; share is already text with its percent sign, so neither
// route formats it.
struct RankRow {
    int rank;
    QString item;
    long qty;
    long amount;
    QString share;
};

// Quantities fall by 7 per rank and amounts are 85 times the quantity; names cycle through the six
// entries by i mod 6 with the rank appended. Example with count 10000 and i 5000: qty 65000,
// amount 5525000, share "5.00%".
std::vector<RankRow> makeRows(int count) {
    std::vector<RankRow> rows;
    rows.reserve(static_cast<size_t>(count));
    const QStringList names = {"牛肉麵", "滷肉飯", "雞腿便當", "珍珠奶茶", "蚵仔煎", "臭豆腐"};
    for (int i = 1; i <= count; ++i) {
        const long qty = 100000 - i * 7;
        rows.push_back({i, names[i % names.size()] + QString::number(i), qty, qty * 85,
                        QString::number((count - i) / 1000.0, 'f', 2) + '%'});
    }
    return rows;
}

// ru_maxrss is the process's high-water mark, so it never falls and a later reading includes every
// earlier route.
double peakRssMb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

// Returns the milliseconds from building the preview to the finished PDF, and passes the page
// count back through pages.
double surfaceRoute(const std::vector<RankRow>& rows, const QString& pdf, int* pages) {
    QElapsedTimer timer;
    timer.start();
    zpx::RecordingPreview preview(zpx::PreviewKind::Print);
    preview.ResetPage(5);
    preview.fvHeader = QStringLiteral("銷售排行表");
    preview.AddFGLine(preview.fvHeader);
    preview.fvProgID = QStringLiteral("ZPX0417(A)");
    auto& vsp = preview.vsp;
    vsp.Orientation = 0;
    vsp.StartDoc();
    // Columns split at '|' and rows end at ';', the form that format, titles and every row line
    // below use.
    vsp.TableSep = QStringLiteral("|;");
    vsp.Paragraph(QStringLiteral("營業日期: 2024/01/01 ~ 2024/01/31"));
    const QString format = QStringLiteral(">600|<3000|>1200|>1500|>1100;");
    const QString titles = QStringLiteral("排名|品名|數量|金額|佔比;");
    vsp.TextAlign = 7;
    vsp.AddTable(format, QString(), titles, std::nullopt, 65535);
    preview.AddFGLine(titles);
    // Each row is its own AddTable call with the titles passed along, and every line is also
    // recorded with AddFGLine.
    for (const RankRow& r : rows) {
        const QString line = QStringLiteral("%1|%2|%3|%4|%5;")
                                 .arg(r.rank)
                                 .arg(r.item)
                                 .arg(r.qty)
                                 .arg(QLocale(QLocale::English).toString(qlonglong(r.amount)))
                                 .arg(r.share);
        vsp.AddTable(format, titles, line, 65535, std::nullopt, true);
        preview.AddFGLine(line);
    }
    vsp.EndDoc();
    QString error;
    // A failed write is only reported, and the time and page count are still returned.
    if (!zpx::writePdf(vsp, pdf, &error))
        std::fprintf(stderr, "PDF failed: %s\n", qPrintable(error));
    *pages = vsp.PageCount();
    return timer.nsecsElapsed() / 1e6;
}

// Builds the same rows as one HTML table with the titles in thead and prints it through
// QTextDocument, timing the whole from the first string to the PDF.
double textDocumentRoute(const std::vector<RankRow>& rows, const QString& pdf) {
    QElapsedTimer timer;
    timer.start();
    QString html;
    // Reserves about 160 characters per row up front so the string is not regrown while it is
    // built.
    html.reserve(static_cast<qsizetype>(rows.size()) * 160);
    html += QStringLiteral("<h2 align=center>銷售排行表</h2><p>營業日期: 2024/01/01 ~ "
                           "2024/01/31</p><table border=1 cellspacing=0 cellpadding=2 "
                           "align=center><thead><tr bgcolor=yellow><th>排名</th><th>品名</"
                           "th><th>數量</th><th>金額</th><th>佔比</th></tr></thead>");
    for (const RankRow& r : rows) {
        html += QStringLiteral("<tr><td align=right>%1</td><td>%2</td><td align=right>%3</td>"
                               "<td align=right>%4</td><td align=right>%5</td></tr>")
                    .arg(r.rank)
                    .arg(r.item)
                    .arg(r.qty)
                    .arg(QLocale(QLocale::English).toString(qlonglong(r.amount)))
                    .arg(r.share);
    }
    html += QStringLiteral("</table>");
    QTextDocument document;
    document.setDefaultFont(zpx::surfaceFont({QStringLiteral("標楷體"), 10, false}));
    document.setHtml(html);
    QPdfWriter writer(pdf);
    // A4 portrait with margins given in millimetres.
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 21, 20, 17), QPageLayout::Millimeter));
    document.print(&writer);
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // Falls back to the offscreen platform only when the caller set none, so the bench runs
    // without a display.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // A missing row count defaults to 10,000, and a zero, negative or non-numeric one becomes 1.
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    QTemporaryDir temp;
    // Without a folder argument the PDFs go to a temporary folder that is removed when main
    // returns.
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path();
    const std::vector<RankRow> rows = makeRows(count);

    int ourPages = 0;
    const double ours = surfaceRoute(rows, folder + QStringLiteral("/surface.pdf"), &ourPages);
    // Read between the two routes, so this peak covers the rows and the surface route alone.
    const double oursPeak = peakRssMb();
    const double theirs = textDocumentRoute(rows, folder + QStringLiteral("/textdocument.pdf"));
    const double totalPeak = peakRssMb();

    std::printf("rows                         %d\n", count);
    std::printf("page surface -> PDF          %9.1f ms  (%d pages)\n", ours, ourPages);
    std::printf("QTextDocument HTML -> PDF    %9.1f ms\n", theirs);
    // Below 1 the surface route was faster.
    std::printf("ratio surface / QTextDocument %8.3f  (target <= 0.5)\n", ours / theirs);
    std::printf("peak RSS after surface route %9.1f MB  (target < 150)\n", oursPeak);
    std::printf("peak RSS after both routes   %9.1f MB\n", totalPeak);
    return 0;
}
