// Writes a ranking line grid of 10,000 rows as CSV, as an Excel 97 workbook (new and
// appended to a template) and as .xlsx, the way the exports do (through the
// temporary file renamed over the target), and reports the time of each and the
// memory it needed. Each format runs in its own child process, so its peak memory
// is its own. Target: .xls at most 3 × the CSV time.
//
// Usage: workbook_bench [rows] [runs]

#include "output/csv_export.h"
#include "output/workbooks/workbook_export.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

zpx::LineGrid rankingGrid(int count) {
    zpx::LineGrid grid;
    grid.setCols(5);
    grid.setSeparators(u'|', u';');
    grid.addItem(QStringLiteral("銷售排行表"));
    grid.addItem(QStringLiteral("排名|品名|數量|金額|佔比"));
    const QStringList names = {"牛肉麵", "滷肉飯", "雞腿便當", "珍珠奶茶", "蚵仔煎", "臭豆腐"};
    const QLocale english(QLocale::English);
    for (int i = 1; i <= count; ++i) {
        const long qty = 100000 - i * 7;
        grid.addItem(QStringLiteral("%1|%2|%3|%4|%5%;")
                         .arg(i)
                         .arg(names[i % names.size()] + QString::number(i))
                         .arg(qty)
                         .arg(english.toString(qlonglong(qty * 85)))
                         .arg(QString::number((count - i) / 1000.0, 'f', 2)));
    }
    return grid;
}

long peakRssKb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Best of `runs` writes, in milliseconds.
template <typename Write> double bestTime(int runs, Write write) {
    double best = 1e18;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer timer;
        timer.start();
        if (!write()) {
            std::fprintf(stderr, "write failed\n");
            return -1;
        }
        best = std::min(best, timer.nsecsElapsed() / 1e6);
    }
    return best;
}

struct Figures {
    double ms;
    long baseKb; // peak before the first write (the grid itself)
    long peakKb;
};

// Runs one format in a child process and hands its figures back through a pipe.
template <typename Write> Figures inChild(int runs, Write write) {
    int fds[2];
    if (pipe(fds) != 0)
        return {-1, 0, 0};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Figures f{0, peakRssKb(), 0};
        f.ms = bestTime(runs, write);
        f.peakKb = peakRssKb();
        [[maybe_unused]] const auto n = ::write(fds[1], &f, sizeof f);
        _exit(0);
    }
    close(fds[1]);
    Figures f{-1, 0, 0};
    [[maybe_unused]] const auto n = read(fds[0], &f, sizeof f);
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return f;
}

void print(const char* name, const Figures& f, double csvMs) {
    std::printf("%-26s %8.1f ms  %5.2f x CSV   peak RSS %6.1f MB (+%5.1f MB over the grid)\n", name,
                f.ms, f.ms / csvMs, f.peakKb / 1024.0, (f.peakKb - f.baseKb) / 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 10000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    QTemporaryDir temp;
    const QString folder = temp.path();
    const zpx::LineGrid grid = rankingGrid(count);
    const QString noTemplate = folder + QStringLiteral("/none/Report.xls");

    // A template: the new workbook of a few title lines, appended to.
    zpx::LineGrid titles;
    titles.setCols(5);
    titles.addItem(QStringLiteral("銷售排行表|範本"));
    const QString templatePath = folder + QStringLiteral("/Report.xls");
    zpx::exportWorkbook(titles, templatePath, noTemplate);

    const auto written = [](const zpx::WorkbookExportResult& r) {
        return r.outcome == zpx::WorkbookExportResult::Outcome::Written;
    };
    const Figures csv = inChild(runs, [&] {
        return zpx::exportCsv(grid, folder + QStringLiteral("/r.csv"), zpx::FileEncoding::CP950).ok;
    });
    const Figures xls = inChild(runs, [&] {
        return written(zpx::exportWorkbook(grid, folder + QStringLiteral("/r.xls"), noTemplate));
    });
    const Figures appended = inChild(runs, [&] {
        return written(zpx::exportWorkbook(grid, folder + QStringLiteral("/t.xls"), templatePath));
    });
    const Figures xlsx = inChild(runs, [&] {
        return written(zpx::exportWorkbook(grid, folder + QStringLiteral("/r.xlsx"), noTemplate));
    });

    std::printf("rows %d (+2 title lines), 5 columns, best of %d writes\n", count, runs);
    print("CSV (CP950)", csv, csv.ms);
    print(".xls new workbook", xls, csv.ms);
    print(".xls appended to template", appended, csv.ms);
    print(".xlsx", xlsx, csv.ms);
    std::printf("target: .xls <= 3 x CSV: %s\n", xls.ms <= 3 * csv.ms ? "met" : "NOT met");
    return 0;
}
