/*
 * Checks the workbook export end to end. Grids go through exportWorkbook or the preview's save
 * button, and the files are read back by Python helper scripts, by the OLE fixture with
 * biff::readRecords, and by LibreOffice when it is installed. WorkbookFiles supplies a temporary
 * install, a recording UI and the default .xls target, and TemplateWorkbook and SaveXlsButton
 * build on it. A file at templatePath() makes the export append to that template, so tests that
 * make one expect the REPORT sheet and the rest of the template to be kept.
 */
#include "base/program_paths.h"
#include "base/text_encoding.h"
#include "ole_fixture.h"
#include "output/csv_export.h"
#include "output/ui/preview_window.h"
#include "output/workbooks/biff_records.h"
#include "output/workbooks/workbook_export.h"
#include "output/workbooks/xls_template.h"
#include "output/workbooks/xls_workbook.h"
#include "output_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace zpx {
namespace {

using Outcome = WorkbookExportResult::Outcome;

// Folder of read_workbook.py and make_template.py, set at build time.
const QString kScripts = QStringLiteral(ZPX_WORKBOOK_SCRIPTS);
const QString kPython = QStringLiteral("/usr/bin/python3");

using test::gridOf;
using test::readFile;
using test::writeFile;

// Returns the script's standard output. A script that exits non-zero or outlasts 120 seconds
// records a failure and yields an empty string, which readWorkbook turns into no sheets, so the
// size assertions that follow fail.
QString runPython(const QStringList& args) {
    QProcess process;
    process.start(kPython, args);
    if (!process.waitForFinished(120000) || process.exitCode() != 0) {
        ADD_FAILURE() << "python3 " << args.join(' ').toStdString() << ": "
                      << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

// One sheet as an independent reader sees it.
struct Sheet {
    QString name;
    QJsonArray rows; // of cells [value, kind, format, bold]
    QJsonArray merged;
    QJsonObject runs;

    // Gives each cell of the row as printed: numbers with up to 15 significant digits, so 2250
    // gives "2250" and 2.5 gives "2.5", and other kinds as their stored string.
    QStringList texts(int row) const {
        QStringList texts;
        for (const QJsonValue cell : rows[row].toArray()) {
            const QJsonArray c = cell.toArray();
            texts << (c[1] == QLatin1String("number") ? QString::number(c[0].toDouble(), 'g', 15)
                                                      : c[0].toString());
        }
        return texts;
    }
    // Returns the [value, kind, format, bold] array of one cell, counted from 0; in a new workbook
    // row 0 holds the column names.
    QJsonArray cell(int row, int col) const { return rows[row].toArray()[col].toArray(); }
};

// Each sheet object of the script's JSON becomes a Sheet, in the order of the JSON array; output
// that does not parse gives an empty vector.
std::vector<Sheet> readWorkbook(const QString& path) {
    const QString json = runPython({kScripts + QStringLiteral("/read_workbook.py"), path});
    std::vector<Sheet> sheets;
    for (const QJsonValue s : QJsonDocument::fromJson(json.toUtf8()).array()) {
        const QJsonObject o = s.toObject();
        sheets.push_back({o[QStringLiteral("name")].toString(), o[QStringLiteral("rows")].toArray(),
                          o[QStringLiteral("merged")].toArray(),
                          o[QStringLiteral("runs")].toObject()});
    }
    return sheets;
}

QStringList sheetNames(const std::vector<Sheet>& sheets) {
    QStringList names;
    for (const Sheet& s : sheets)
        names << s.name;
    return names;
}

// The rows the export must give for `grid`: cells trimmed of blanks as QuotStr trims.
std::vector<QStringList> trimmedRows(const LineGrid& grid) {
    std::vector<QStringList> rows;
    // Only spaces are stripped, and only from the ends: " a b " becomes "a b", while tabs, inner
    // spaces and line breaks stay.
    for (QStringList cells : grid.rows()) {
        for (QString& cell : cells) {
            while (cell.startsWith(u' '))
                cell.remove(0, 1);
            while (cell.endsWith(u' '))
                cell.chop(1);
        }
        rows.push_back(cells);
    }
    return rows;
}

// The grid of the content cases: CJK text, apostrophes, blanks around a name,
// commas, quotes, line breaks, short lines and empty cells.
LineGrid contentGrid() {
    // Cells are split at '|': "2,250", "007" and "-1,234.50" look like numbers yet must come back
    // as text, and one cell holds a CRLF inside.
    return gridOf(4, {
                         QStringLiteral("銷售排行表"),
                         QStringLiteral("排行|品名|金額|數量"),
                         QStringLiteral("1| O'Brien 牛肉麵 |2,250|15"),
                         QStringLiteral("2|\"大\" 碗,加麵||007"),
                         QStringLiteral("3|兩行\r\n文字|-1,234.50|12.5%"),
                         QStringLiteral("|合計|2,970|27"),
                     });
}

class WorkbookFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Every read-back goes through python3, so without it the fixture stops the test at once.
        ASSERT_TRUE(QFile::exists(kPython)) << "scripts/install-deps installs python3";
    }
    // The tests expect a workbook here to be taken as the template: the export appends to it
    // instead of writing a new file, and refuses one it cannot use.
    QString templatePath() const { return install.binDir() + QStringLiteral("/Report.xls"); }
    // variant picks the layout make_template.py builds: "titled" gives sheets Summary, REPORT and
    // Notes, and "no-report" leaves out REPORT.
    void makeTemplate(const QString& variant, const QString& path) {
        runPython({kScripts + QStringLiteral("/make_template.py"), path, variant});
        ASSERT_TRUE(QFile::exists(path));
    }
    // The message is printed on failure because it says why the export refused.
    void expectWritten(const LineGrid& grid, const QString& path) {
        const WorkbookExportResult result = exportWorkbook(grid, path);
        ASSERT_EQ(result.outcome, Outcome::Written) << result.message.toStdString();
    }

    test::TempInstall install;
    test::RecordingUi ui;
    // The default target in the data folder; tests that make a template write here too.
    QString target = install.datDir() + QStringLiteral("/ranking.xls");
};

// LibreOffice's CSV conversion of one sheet, read back as rows; nullopt when no
// LibreOffice is installed.
std::optional<Sheet> libreOfficeSheet(const QString& workbook, int sheetNumber,
                                      const QString& folder) {
    // LibreOffice is optional: with no soffice on the PATH, the cross-check is skipped.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return std::nullopt;
    QProcess process;
    // 44 comma, 34 quote, 76 UTF-8, then the sheet to convert.
    const QString filter =
        QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,"
                       "false,%1")
            .arg(sheetNumber);
    // A profile inside folder keeps LibreOffice away from the user's own profile and from any
    // instance running with it.
    process.start(soffice, {QStringLiteral("-env:UserInstallation=file://") + folder +
                                QStringLiteral("/lo-profile"),
                            QStringLiteral("--headless"), QStringLiteral("--convert-to"), filter,
                            QStringLiteral("--outdir"), folder, workbook});
    // The wait's result is not checked; a conversion that never ends shows up below as a missing
    // CSV.
    process.waitForFinished(180000);
    QDir dir(folder);
    // The CSV takes the workbook's base name, so a pattern finds it whatever suffix it gets.
    const QStringList csv = dir.entryList({QFileInfo(workbook).completeBaseName() + "*.csv"});
    if (csv.isEmpty()) {
        ADD_FAILURE() << "LibreOffice wrote no CSV: "
                      << process.readAllStandardError().toStdString();
        // An empty Sheet has no rows, so the caller's size assertion fails.
        return Sheet{};
    }
    std::vector<Sheet> sheets = readWorkbook(dir.filePath(csv.first()));
    // The CSV is removed so that the next conversion into the same folder finds only its own
    // output.
    QFile::remove(dir.filePath(csv.first()));
    return sheets.empty() ? Sheet{} : sheets.front();
}

TEST_F(WorkbookFiles, NewXlsHoldsSheetReportWithColumnNamesAndEveryCellAsText) {
    const LineGrid grid = contentGrid();
    expectWritten(grid, target);
    const std::vector<Sheet> sheets = readWorkbook(target);
    ASSERT_EQ(sheetNames(sheets), QStringList{QStringLiteral("REPORT")});
    const Sheet& sheet = sheets.front();
    // The sheet has one row more than the grid, because row 0 holds the column names.
    ASSERT_EQ(sheet.rows.size(), grid.Rows() + 1);
    EXPECT_EQ(sheet.texts(0), (QStringList{"F0", "F1", "F2", "F3"}));
    const std::vector<QStringList> expected = trimmedRows(grid);
    for (int r = 0; r < grid.Rows(); ++r) {
        EXPECT_EQ(sheet.texts(r + 1), expected[size_t(r)]) << "row " << r;
        // "2,250", "007" and "12.5%" must stay text in the .xls, so no cell of a grid row may come
        // back as a number.
        for (const QJsonValue cell : sheet.rows[r + 1].toArray())
            EXPECT_NE(cell.toArray()[1], QLatin1String("number")) << "row " << r;
    }

    // Sheet 1 is REPORT, the only sheet; the CSV route gives a second reader's view of the same
    // cells.
    if (const auto office = libreOfficeSheet(target, 1, install.root())) {
        ASSERT_EQ(office->rows.size(), grid.Rows() + 1);
        for (int r = 0; r < grid.Rows(); ++r) {
            QStringList cells = expected[size_t(r)];
            // The cell with a CRLF inside is compared with LF line breaks on both sides, so a
            // conversion that changes the line ending does not count as a difference.
            cells.replaceInStrings(QStringLiteral("\r\n"), QStringLiteral("\n"));
            QStringList seen = office->texts(r + 1);
            seen.replaceInStrings(QStringLiteral("\r\n"), QStringLiteral("\n"));
            EXPECT_EQ(seen, cells) << "LibreOffice, row " << r;
        }
    }
}

// What a report gave as a figure is a number with a format that shows it as printed:
// ranks and quantities as they are, amounts with their separators (and the decimals of
// the amount format), every share and growth rate as a per cent number, whatever its
// column is called. Texts stay text however much they look like numbers (an item code
// "007", a store "1001"), and so do "—", captions and titles.
TEST_F(WorkbookFiles, XlsxStoresTheFiguresOfTypedRowsAsNumbers) {
    // Rows as read back: 0 the column names, 1 the title line, 2 the Title row, 3 and 4 the body
    // rows, 5 the total and 6 the 8.87% row; the cases below index them this way.
    LineGrid grid = gridOf(6, {QStringLiteral("銷售排行表")});
    grid.addRow(textRow({"排行", "品項", "數量", "金額", "營收比", "成長率"}, RowKind::Title));
    grid.addRow(TableRow{RowKind::Body,
                         {Cell::integer(1), Cell::ofText(QStringLiteral("007")), Cell::number(2.5),
                          Cell::amount(-1234.5, QStringLiteral("#,##0.00")), Cell::share(1, 3),
                          Cell::growth(16, 13)}});
    grid.addRow(TableRow{RowKind::Body,
                         {Cell::integer(2), Cell::ofText(QStringLiteral("1001")), Cell::number(8),
                          Cell::amount(2250), Cell::share(1, 2), Cell::growth(8, 0)}});
    grid.addRow(TableRow{RowKind::Total,
                         {Cell::empty(), Cell::ofText(QStringLiteral("合計")), Cell::number(10.5),
                          Cell::amount(1015.5), Cell::share(5, 6), Cell::growth(24, 48)}});
    // 8.87% as a double is 8.8699…: the stored fraction is still 0.0887.
    grid.addRow(TableRow{RowKind::Body,
                         {Cell::integer(3), Cell::ofText(QStringLiteral("丙")), Cell::empty(),
                          Cell::empty(), Cell::share(887, 10000)}});
    const QString xlsx = install.datDir() + QStringLiteral("/ranking.xlsx");
    expectWritten(grid, xlsx);
    const std::vector<Sheet> sheets = readWorkbook(xlsx);
    ASSERT_EQ(sheetNames(sheets), QStringList{QStringLiteral("REPORT")});
    const Sheet& sheet = sheets.front();
    EXPECT_EQ(sheet.texts(0), (QStringList{"F0", "F1", "F2", "F3", "F4", "F5"}));
    // Worked values: share(1, 3) is 0.3333 shown as 0.00%, and growth(16, 13) is (16 − 13) / 13 ≈
    // 0.2308. growth(24, 48) is −0.5 and share(1, 2) is 0.5; both are whole per cents, which the
    // cases expect shown as 0%. growth(8, 0) has no base and stays the text "—", and amount(2250)
    // with no format given takes "#,##0".
    const struct {
        int row, col;
        const char* kind;
        const char* format;
        double value;
    } cases[] = {
        {1, 0, "text", "General", 0},      {2, 5, "text", "General", 0},
        {3, 0, "number", "General", 1},    {3, 1, "text", "General", 0},
        {3, 2, "number", "General", 2.5},  {3, 3, "number", "#,##0.00", -1234.5},
        {3, 4, "number", "0.00%", 0.3333}, {3, 5, "number", "0.00%", 0.2308},
        {4, 1, "text", "General", 0},      {4, 3, "number", "#,##0", 2250},
        {4, 4, "number", "0%", 0.5},       {4, 5, "text", "General", 0},
        {5, 1, "text", "General", 0},      {5, 2, "number", "General", 10.5},
        {5, 4, "number", "0.00%", 0.8333}, {5, 5, "number", "0%", -0.5},
    };
    for (const auto& c : cases) {
        const QJsonArray cell = sheet.cell(c.row, c.col);
        EXPECT_EQ(cell[1].toString(), QLatin1String(c.kind)) << c.row << "," << c.col;
        EXPECT_EQ(cell[2].toString(), QLatin1String(c.format)) << c.row << "," << c.col;
        if (QLatin1String(c.kind) == u"number") {
            // The comparison is exact because the stored values are the fractions already rounded
            // to four decimals, such as 0.3333 for one third.
            EXPECT_EQ(cell[0].toDouble(), c.value) << c.row << "," << c.col;
        }
    }
    EXPECT_EQ(sheet.cell(3, 1)[0].toString(), QStringLiteral("007"));
    EXPECT_EQ(sheet.cell(4, 1)[0].toString(), QStringLiteral("1001"));
    // Row 4, column 5 is growth(8, 0).
    EXPECT_EQ(sheet.cell(4, 5)[0].toString(), QStringLiteral("—"));
}

// More strings than one SST record holds, a cell longer than a record (CJK and
// characters outside the BMP, which must not be split between records) and a
// stream far over 4,096 bytes.
TEST_F(WorkbookFiles, LargeGridSpansContinueRecordsAndReadsBackWhole) {
    LineGrid grid = gridOf(3, {});
    // 3,000 short strings, more than one SST record holds.
    for (int i = 0; i < 3000; ++i)
        grid.addItem(QStringLiteral("%1|品項名稱%1|%2").arg(i).arg(i * 7));
    // 9,001 wide characters at two bytes each come to over 18,000 bytes for one string, so the
    // string must run on into CONTINUE records.
    grid.addItem(QStringLiteral("長|") + QString(9001, QChar(0x9EB5)) + QStringLiteral("|x"));
    QString noodles;
    // Each character outside the BMP takes two UTF-16 units, and a record boundary between them
    // would split it.
    for (int i = 0; i < 9000; ++i)
        noodles += QStringLiteral("🍜");
    grid.addItem(QStringLiteral("麵|") + noodles + QStringLiteral("|y"));
    // 20,000 one-byte characters: even stored compressed, the string exceeds one record.
    grid.addItem(QStringLiteral("a|") + QString(20000, u'a') + QStringLiteral("|z"));
    expectWritten(grid, target);

    // The raw Workbook stream is taken straight from the compound file so that its records can be
    // counted.
    const QByteArray stream = test::readOleFile(target)[QStringLiteral("Workbook")];
    const auto records = biff::readRecords(stream);
    ASSERT_TRUE(records);
    // More than ten CONTINUE records show that the long strings were split and not cut.
    EXPECT_GT(std::count_if(records->begin(), records->end(),
                            [](const biff::Record& r) { return r.type == biff::Rec::Continue; }),
              10);

    const std::vector<Sheet> sheets = readWorkbook(target);
    ASSERT_EQ(sheets.size(), 1u);
    ASSERT_EQ(sheets[0].rows.size(), grid.Rows() + 1);
    const std::vector<QStringList> expected = trimmedRows(grid);
    for (int r = 0; r < grid.Rows(); ++r)
        ASSERT_EQ(sheets[0].texts(r + 1), expected[size_t(r)]) << "row " << r;
}

// Every BIFF8 record holds at most 8,224 data bytes, however the strings split: long
// Latin-1 text, wide (CJK) text, characters outside the BMP, many short strings. The
// limit is written out here, not taken from the writer's constant.
TEST_F(WorkbookFiles, NoRecordHoldsMoreThan8224DataBytes) {
    constexpr qsizetype kRecordLimit = 8224;
    QString noodles;
    // 5,000 characters outside the BMP make 10,000 UTF-16 units, or 20,000 bytes.
    for (int i = 0; i < 5000; ++i)
        noodles += QStringLiteral("🍜");
    LineGrid manyShort = gridOf(2, {});
    for (int i = 0; i < 5000; ++i)
        manyShort.addItem(QStringLiteral("%1|品%1").arg(i));
    // Compressed, 30,000 Latin-1 characters need about four records; 30,000 wide ones at two bytes
    // each need about eight.
    const struct {
        const char* name;
        LineGrid grid;
    } cases[] = {
        {"long Latin-1", gridOf(2, {QStringLiteral("a|") + QString(30000, u'a')})},
        {"long CJK", gridOf(2, {QStringLiteral("a|") + QString(30000, QChar(0x9EB5))})},
        {"outside the BMP", gridOf(2, {QStringLiteral("a|") + noodles})},
        {"many short strings", manyShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case writes the same target, so each check reads only the workbook of its own
        // case.
        expectWritten(c.grid, target);
        const auto records =
            biff::readRecords(test::readOleFile(target)[QStringLiteral("Workbook")]);
        ASSERT_TRUE(records);
        // A record over the limit is reported with its type and its offset in the stream.
        for (const biff::Record& r : *records)
            ASSERT_LE(r.data.size(), kRecordLimit)
                << "record 0x" << std::hex << r.type << " at " << std::dec << r.offset;
    }
}

// A cell holds at most 32,767 characters in both formats: the longest is written
// whole, one more is refused with a message.
TEST_F(WorkbookFiles, CellOf32767CharactersIsWrittenAndOneMoreRefused) {
    for (const QString& name : {QStringLiteral("long.xls"), QStringLiteral("long.xlsx")}) {
        const QString path = install.datDir() + u'/' + name;
        // 32,767 is the largest length accepted; 32,768 must be refused.
        for (const int length : {32767, 32768}) {
            SCOPED_TRACE(name.toStdString() + " " + std::to_string(length));
            const LineGrid grid =
                gridOf(2, {QStringLiteral("a|") + QString(length, QChar(0x9EB5))});
            const WorkbookExportResult result = exportWorkbook(grid, path);
            if (length == 32768) {
                EXPECT_EQ(result.outcome, Outcome::Refused) << result.message.toStdString();
                EXPECT_TRUE(result.message.contains(QStringLiteral("32,767")))
                    << result.message.toStdString();
                // A refused export leaves no file behind.
                EXPECT_FALSE(QFile::exists(path));
                continue;
            }
            ASSERT_EQ(result.outcome, Outcome::Written) << result.message.toStdString();
            const std::vector<Sheet> sheets = readWorkbook(path);
            ASSERT_EQ(sheets.size(), 1u);
            // value(1) yields an empty string when the cell is missing, so the length check fails
            // instead of reading past the row.
            EXPECT_EQ(sheets[0].texts(1).value(1).size(), 32767);
            // The file is removed so that the refused length that follows starts without it, which
            // makes the existence check meaningful.
            QFile::remove(path);
        }
    }
}

class TemplateWorkbook : public WorkbookFiles {
protected:
    void SetUp() override {
        WorkbookFiles::SetUp();
        makeTemplate(QStringLiteral("titled"), templatePath());
        // Streams beside the workbook that the export must carry over.
        test::OleStreams streams = test::readOleFile(templatePath());
        // The template must already have its Workbook stream, which the rewrite keeps as it is.
        ASSERT_TRUE(streams.count(QStringLiteral("Workbook")));
        streams[QStringLiteral("\005SummaryInformation")] = QByteArray(600, '\x11');
        streams[QStringLiteral("Macros/Module1")] = QByteArray("Sub A()\r\nEnd Sub\r\n");
        ASSERT_TRUE(test::writeOleFile(templatePath(), streams));
        templateSheets = readWorkbook(templatePath());
        // Kept for comparison: Summary, REPORT and Notes as the template holds them.
        ASSERT_EQ(templateSheets.size(), 3u);
    }
    std::vector<Sheet> templateSheets;
};

TEST_F(TemplateWorkbook, RowsGoUnderTheLastUsedRowAndEverythingElseIsKept) {
    const LineGrid grid = contentGrid();
    expectWritten(grid, target);
    const std::vector<Sheet> sheets = readWorkbook(target);
    ASSERT_EQ(sheetNames(sheets), (QStringList{"Summary", "REPORT", "Notes"}));
    // The sheets around REPORT must come back cell for cell.
    EXPECT_EQ(sheets[0].rows, templateSheets[0].rows);
    EXPECT_EQ(sheets[2].rows, templateSheets[2].rows);

    const Sheet& report = sheets[1];
    const Sheet& before = templateSheets[1];
    // The merged range D4:E5 holds no cell but still counts: rows start at index 5.
    constexpr int firstRow = 5;
    // Template rows 0 to 4 stay and every grid row follows them, with no row of column names.
    ASSERT_EQ(report.rows.size(), firstRow + grid.Rows());
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(report.cell(r, c), before.cell(r, c)) << r << "," << c;
    EXPECT_TRUE(report.cell(0, 0)[3].toBool()); // bold title
    // A template cell keeps its amount format.
    EXPECT_EQ(report.cell(2, 1)[2].toString(), QStringLiteral("#,##0.00"));
    // REPORT's runs and merged ranges must come back unchanged.
    EXPECT_EQ(report.runs, before.runs);
    EXPECT_EQ(report.merged, before.merged);
    const std::vector<QStringList> expected = trimmedRows(grid);
    for (int r = 0; r < grid.Rows(); ++r)
        EXPECT_EQ(report.texts(firstRow + r).mid(0, grid.Cols()), expected[size_t(r)]) << r;

    const test::OleStreams streams = test::readOleFile(target);
    // The stream bytes are compared whole, including the stream inside the Macros storage.
    EXPECT_EQ(streams.at(QStringLiteral("\005SummaryInformation")), QByteArray(600, '\x11'));
    EXPECT_EQ(streams.at(QStringLiteral("Macros/Module1")), QByteArray("Sub A()\r\nEnd Sub\r\n"));

    // LibreOffice sheet 2 is REPORT; row firstRow + 2 holds the grid's third line, with an
    // apostrophe, a comma and trimmed blanks.
    if (const auto office = libreOfficeSheet(target, 2, install.root())) {
        ASSERT_EQ(office->rows.size(), firstRow + grid.Rows());
        EXPECT_EQ(office->texts(0).first(), QStringLiteral("銷售排行表"));
        EXPECT_EQ(office->texts(firstRow + 2).mid(0, 4), expected[2]);
    }
}

// A stray BOUNDSHEET record with no data inside a sheet holds no position to move:
// the appended stream keeps every record whole and takes more rows again.
TEST(TemplateStream, AStrayEmptySheetRecordIsCopiedAsItIs) {
    const LineGrid grid = gridOf(2, {QStringLiteral("a|b"), QStringLiteral("c|d")});
    // newWorkbookStream yields a bare Workbook stream, so this test works on bytes without a
    // compound file.
    QByteArray stream = newWorkbookStream(grid);
    const auto records = biff::readRecords(stream);
    ASSERT_TRUE(records);
    QByteArray stray;
    biff::appendRecord(stray, biff::Rec::BoundSheet, QByteArray());
    // records->back() is the last record, the sheet's EOF, so inserting at its offset puts the
    // empty BOUNDSHEET just before it.
    stream.insert(records->back().offset, stray); // before the sheet's EOF
    // The first append must step over the stray record, and the stream it gives must still parse.
    const TemplateAppend first = appendToTemplateStream(stream, grid);
    ASSERT_EQ(first.problem, TemplateAppend::Problem::None);
    ASSERT_TRUE(biff::readRecords(first.stream));
    const TemplateAppend second = appendToTemplateStream(first.stream, grid);
    EXPECT_EQ(second.problem, TemplateAppend::Problem::None);
    // The second append starts below the first one's rows, which shows they were kept and counted.
    EXPECT_EQ(second.firstRow, first.firstRow + grid.Rows());
}

// A template that cannot take the rows is refused with a message and the target
// keeps its old content.
TEST_F(WorkbookFiles, UnusableTemplatesAreRefusedAndTheTargetKept) {
    const QString source = install.root() + QStringLiteral("/source.xls");
    makeTemplate(QStringLiteral("titled"), source);
    // The titled template's Workbook stream is the base for the broken variants.
    const QByteArray workbook = test::readOleFile(source)[QStringLiteral("Workbook")];
    QByteArray encrypted = workbook;
    // FILEPASS (RC4) right after the globals' BOF, as an encrypted workbook has it.
    QByteArray filePass;
    biff::putU16(filePass, biff::Rec::FilePass);
    // The record length is 54: six bytes, then 48 filler bytes.
    biff::putU16(filePass, 54);
    filePass += QByteArray("\x01\x00\x01\x00\x01\x00", 6) + QByteArray(48, '\x5A');
    // 4 is the record header (type and length); adding the BOF length read at offset 2 lands just
    // past the BOF, for example at 20 for a BOF of 16 data bytes.
    encrypted.insert(4 + biff::u16(workbook, 2), filePass);

    // Each maker writes a compound file that holds only a Workbook stream. The inner lambda copies
    // stream because the std::function in cases outlives temporaries such as workbook.left(...).
    const auto oleWith = [&](const QByteArray& stream) {
        return [=](const QString& path) {
            ASSERT_TRUE(test::writeOleFile(path, {{QStringLiteral("Workbook"), stream}}));
        };
    };
    // Each case writes its template at templatePath() and names the reason text the message must
    // contain: a missing REPORT sheet, encryption, half a Workbook stream, bytes that are no
    // records, a compound file cut at 700 bytes, or a plain text file.
    const struct {
        const char* name;
        std::function<void(const QString&)> make;
        QString reason;
    } cases[] = {
        {"no sheet REPORT",
         [&](const QString& path) { makeTemplate(QStringLiteral("no-report"), path); },
         QStringLiteral("沒有工作表 REPORT")},
        {"encrypted", oleWith(encrypted), QStringLiteral("設有密碼")},
        {"records cut short", oleWith(workbook.left(workbook.size() / 2)),
         QStringLiteral("已損壞")},
        {"not a workbook stream", oleWith(QByteArray(5000, 'x')), QStringLiteral("已損壞")},
        {"file cut short",
         [&](const QString& path) { writeFile(path, readFile(source).left(700)); },
         QStringLiteral("已損壞")},
        {"not a compound file",
         [&](const QString& path) { writeFile(path, "ID;PWXL\r\nC;Y1;X1;K\"x\"\r\nE\r\n"); },
         QStringLiteral("已損壞")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(templatePath());
        // The target is reset each round, so the check after the export shows that nothing was
        // written over it.
        writeFile(target, "old workbook");
        const WorkbookExportResult result = exportWorkbook(contentGrid(), target);
        EXPECT_EQ(result.outcome, Outcome::Refused);
        // Every refusal starts with the same prefix and the target path, then gives its reason.
        EXPECT_TRUE(result.message.startsWith(QStringLiteral("無法開啟輸出檔:") + target))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(c.reason)) << result.message.toStdString();
        EXPECT_EQ(readFile(target), QByteArray("old workbook"));
    }
}

// A template that is no regular file is never read: a device would be read until
// memory runs out and a FIFO would wait for a writer for ever. Too large a file is
// refused as well. Each is refused as a damaged template, at once.
TEST_F(WorkbookFiles, TemplateThatIsNoRegularFileOrTooLargeIsRefusedUnread) {
    const QString fifo = install.root() + QStringLiteral("/report.fifo");
    // 0600 keeps the FIFO to this user; the export reaches it only through the link.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Should the export open the FIFO and wait, a writer that comes and goes lets it
    // go on, and the test fails instead of hanging.
    std::atomic<bool> done = false;
    std::atomic<bool> rescued = false;
    // Runs until done is set or test::kPatienceMs passes. Opening a FIFO for reading blocks until
    // a writer opens it, so opening and closing the write end lets a blocked export see end of
    // file and return; rescued records that this was needed.
    std::thread rescuer([&] {
        const auto deadline =
            std::chrono::steady_clock::now() + std::chrono::milliseconds(test::kPatienceMs);
        while (!done && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (done)
            return;
        rescued = true;
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    });
    // The guard joins the thread on every way out, including an ASSERT that returns early; a
    // joinable std::thread destroyed without a join calls std::terminate.
    const auto joinRescuer = qScopeGuard([&] {
        done = true;
        rescuer.join();
    });
    const QString large = install.root() + QStringLiteral("/large.xls");
    {
        // The file is one byte over 64 MiB, just past the size the export takes.
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(64 * 1024 * 1024 + 1)); // sparse: no disk space used
    }
    const struct {
        const char* name;
        QString file;
    } cases[] = {
        {"endless device", QStringLiteral("/dev/zero")},
        {"FIFO without a writer", fifo},
        {"file over 64 MiB", large},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // templatePath() becomes a symbolic link to each case's file, so the export meets the
        // special file under the usual template name.
        QFile::remove(templatePath());
        ASSERT_TRUE(QFile::link(c.file, templatePath()));
        // Should the device be read, the process runs out of address space long
        // before the machine runs out of memory.
        const test::ScopedMemoryLimit memory(512 * 1024 * 1024);
        const WorkbookExportResult result = exportWorkbook(contentGrid(), target);
        EXPECT_EQ(result.outcome, Outcome::Refused) << result.message.toStdString();
        EXPECT_TRUE(result.message.startsWith(QStringLiteral("無法開啟輸出檔:") + target))
            << result.message.toStdString();
        EXPECT_TRUE(result.message.contains(QStringLiteral("已損壞")))
            << result.message.toStdString();
        // No target existed before, and none may be made.
        EXPECT_FALSE(QFile::exists(target));
    }
    // A set flag means the export blocked on the FIFO until the rescuer opened it.
    EXPECT_FALSE(rescued) << "the export waited on the FIFO";
}

TEST_F(WorkbookFiles, XlsLimitsAreRefusedWithAHintAndXlsxTakesTheGrid) {
    // 65,536 grid rows plus the column-name row make 65,537, one over the 65,536 rows an .xls
    // sheet has.
    LineGrid tall = gridOf(1, {});
    for (int i = 0; i < 65536; ++i)
        tall.addItem(QStringLiteral("r"));
    // 257 columns is one more than the 256 of an .xls sheet.
    LineGrid wide = gridOf(257, {QStringLiteral("a|b")});
    const struct {
        const char* name;
        const LineGrid& grid;
    } cases[] = {{"65,536 rows", tall}, {"257 columns", wide}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The refusal names .xlsx as the way out, and no .xls is left.
        const WorkbookExportResult refused = exportWorkbook(c.grid, target);
        EXPECT_EQ(refused.outcome, Outcome::Refused);
        EXPECT_TRUE(refused.message.contains(QStringLiteral(".xlsx")))
            << refused.message.toStdString();
        EXPECT_FALSE(QFile::exists(target));
        // .xlsx takes the same grid.
        EXPECT_EQ(exportWorkbook(c.grid, install.datDir() + QStringLiteral("/big.xlsx")).outcome,
                  Outcome::Written);
    }
    // One row fewer fits: 65,535 grid rows under the row of column names.
    LineGrid fits = gridOf(1, {});
    for (int i = 0; i < 65535; ++i)
        fits.addItem(QStringLiteral("r"));
    // 65,535 rows plus the column-name row fill the sheet exactly.
    EXPECT_EQ(exportWorkbook(fits, target).outcome, Outcome::Written);

    // The template's own rows count too.
    makeTemplate(QStringLiteral("titled"), templatePath());
    const WorkbookExportResult full = exportWorkbook(fits, target);
    EXPECT_EQ(full.outcome, Outcome::Refused);
    EXPECT_TRUE(full.message.contains(QStringLiteral(".xlsx")));
}

// "存檔XLS" in both previews: the dialog, the suffix, the current folder, and a write
// that fails half-way.
class SaveXlsButton : public WorkbookFiles {
protected:
    // Fills the preview with rows lines, each with a long item name; the default of 2 serves the
    // read-back checks, and 2,000 serves the size-limit test.
    void fill(PreviewWindow& preview, int rows = 2) {
        preview.ResetPage(3);
        preview.vsp.TableSep = QStringLiteral("#;");
        for (int i = 0; i < rows; ++i)
            preview.AddFGLine(QStringLiteral("%1#很長的品名很長的品名很長的品名%1#120;").arg(i));
    }
    // The current folder is process-wide and tests change it, so it is put back after each test.
    void TearDown() override { QDir::setCurrent(startFolder); }
    QString startFolder = QDir::currentPath();
};

TEST_F(SaveXlsButton, OffersTheDefaultNameAddsTheSuffixAndWritesTheGrid) {
    for (const PreviewKind kind : {PreviewKind::Print, PreviewKind::VSPBlank}) {
        SCOPED_TRACE(int(kind));
        PreviewWindow preview(kind);
        fill(preview);
        QStringList offered;
        // An empty answer means the dialog was cancelled.
        QString answer; // cancelled first
        preview.setSaveDialog([&](QWidget*, const QString& filter, const QString& name) {
            offered << filter << name;
            return answer;
        });
        preview.cmdSaveXLS_Click();
        // Cancelling still showed the dialog with the .xls filter and the default name, and wrote
        // nothing.
        EXPECT_EQ(offered, (QStringList{PreviewWindow::xlsFilter(), "ZPX0417報表輸出"}));
        EXPECT_TRUE(QDir(install.datDir()).entryList(QDir::Files).isEmpty());

        // With a header set, the header is offered as the file name.
        preview.fvHeader = QStringLiteral("銷售排行表");
        // The answer has no suffix; the button must add .xls.
        answer = install.datDir() + QStringLiteral("/銷售排行表");
        // The current folder is moved to the data folder, so the check below shows the button
        // leaves the program folder current, not the folder the file went to.
        QDir::setCurrent(install.datDir());
        preview.cmdSaveXLS_Click();
        EXPECT_EQ(offered.last(), QStringLiteral("銷售排行表"));
        const QString written = answer + QStringLiteral(".xls");
        const std::vector<Sheet> sheets = readWorkbook(written);
        ASSERT_EQ(sheets.size(), 1u);
        EXPECT_EQ(sheets[0].texts(1), trimmedRows(preview.fgList)[0]);
        EXPECT_EQ(QDir::current().absolutePath(), QDir(programFolder()).absolutePath());
        EXPECT_TRUE(ui.boxes.empty());
        EXPECT_TRUE(ui.windows.empty());
        // The file is removed so that the next preview kind starts the cancel check with an empty
        // data folder.
        QFile::remove(written);
    }
}

TEST_F(SaveXlsButton, RefusedTemplateShowsTheMessageAndWritesNothing) {
    makeTemplate(QStringLiteral("no-report"), templatePath());
    PreviewWindow preview(PreviewKind::VSPBlank);
    fill(preview);
    preview.setSaveDialog([&](QWidget*, const QString&, const QString&) { return target; });
    preview.cmdSaveXLS_Click();
    // A refused template goes to the message window, not to the error box.
    ASSERT_EQ(ui.windows.size(), 1u);
    EXPECT_TRUE(ui.windows.front().text.startsWith(QStringLiteral("無法開啟輸出檔:") + target));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(QFile::exists(target));
}

// A disk that refuses to grow the file (file-size limit) fails the write half-way.
TEST_F(SaveXlsButton, WriteFailingHalfWayKeepsTheOldFileAndShowsTheError) {
    for (const QString& name : {QStringLiteral("ranking.xls"), QStringLiteral("ranking.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        const QString path = install.datDir() + u'/' + name;
        writeFile(path, "old workbook");
        PreviewWindow preview(PreviewKind::Print);
        // 2,000 rows write far more than the 2,048-byte limit allows, so the write fails part way.
        fill(preview, 2000);
        preview.setSaveDialog([&](QWidget*, const QString&, const QString&) { return path; });
        {
            // The limit holds only inside this block, so the checks after it run without it.
            const test::ScopedFileSizeLimit limit(2048);
            ASSERT_TRUE(limit.active());
            preview.cmdSaveXLS_Click();
        }
        // The old content survives the failed write.
        EXPECT_EQ(readFile(path), QByteArray("old workbook"));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_TRUE(ui.boxes.front().text.contains(path));
        // The failure is logged under the routine name; the log is read through fromCp950.
        EXPECT_TRUE(
            fromCp950(install.readErrLog()).contains(QStringLiteral("frmVSPBlank_Save2XLS")));
        // Only the target remains in the folder, hidden files included, so no partial output is
        // left.
        EXPECT_EQ(QDir(install.datDir()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        // The boxes are cleared so that the next file name again expects exactly one box.
        ui.boxes.clear();
        QFile::remove(path);
    }
}

// A target that cannot be opened (a missing folder, a folder by the name) is told in
// the message window, without an error record; a link another user planted in a
// shared folder is refused with the error box. Nothing is written either way.
TEST_F(SaveXlsButton, TargetThatCannotBeOpenedIsToldInTheMessageWindow) {
    // A folder named folder.xls, for the case of a target that is a folder.
    QDir(install.datDir()).mkpath(QStringLiteral("folder.xls"));
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"missing folder", install.datDir() + QStringLiteral("/missing/ranking.xls")},
        {"missing folder, .xlsx", install.datDir() + QStringLiteral("/missing/ranking.xlsx")},
        {"a folder", install.datDir() + QStringLiteral("/folder.xls")},
    };
    PreviewWindow preview(PreviewKind::VSPBlank);
    fill(preview);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda captures c by reference, and the dialog is called within this iteration.
        preview.setSaveDialog([&](QWidget*, const QString&, const QString&) { return c.path; });
        preview.cmdSaveXLS_Click();
        ASSERT_EQ(ui.windows.size(), 1u);
        // The whole message is the prefix and the path, with no reason after it.
        EXPECT_EQ(ui.windows.front().text, QStringLiteral("無法開啟輸出檔:") + c.path);
        EXPECT_TRUE(ui.boxes.empty());
        // These failures leave no error record.
        EXPECT_TRUE(install.readErrLog().isEmpty());
        ui.windows.clear();
    }
    // Nothing was written in any case.
    EXPECT_EQ(QDir(install.datDir()).entryList(QDir::Files | QDir::Hidden), QStringList{});

    if (::geteuid() != 0)
        return; // planting another user's link needs root
    const QString victim = install.root() + QStringLiteral("/victim");
    writeFile(victim, "root only");
    // The link points to victim, is owned by test::kOtherUid and sits in a world-writable folder
    // with the sticky bit set (01777).
    const QString planted = test::plantLink(install.root() + QStringLiteral("/tmp"), 01777,
                                            QStringLiteral("out.xls"), victim, test::kOtherUid);
    ASSERT_FALSE(planted.isEmpty());
    preview.setSaveDialog([&](QWidget*, const QString&, const QString&) { return planted; });
    preview.cmdSaveXLS_Click();
    // The file the link points to is unchanged.
    EXPECT_EQ(readFile(victim), QByteArray("root only"));
    EXPECT_TRUE(ui.windows.empty());
    // This refusal goes to the error box and the error log, not to the message window.
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(ui.boxes.front().text.contains(planted)) << ui.boxes.front().text.toStdString();
    EXPECT_TRUE(fromCp950(install.readErrLog()).contains(QStringLiteral("frmVSPBlank_Save2XLS")));
}

} // namespace
} // namespace zpx
