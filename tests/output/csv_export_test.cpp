/*
 * Tests CSV export. csvText turns a grid into comma-separated rows ended by CR LF and quotes only
 * the cells that need it. exportCsv writes CP950, or falls back to UTF-8 with a byte-order mark.
 * The preview window's save button offers a dialog and writes the grid. A failed write keeps the
 * old file, shows one message box and logs the error.
 */
#include "base/program_paths.h"
#include "base/text_encoding.h"
#include "output/csv_export.h"
#include "output/ui/preview_window.h"
#include "output_fixtures.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <unistd.h>

namespace zpx {
namespace {

using test::gridOf;
using test::readFile;

// A cell is quoted when it holds a comma, a double quote (doubled inside the quotes), CR LF or a
// lone LF; spaces, apostrophes and an empty cell are written as they are.
TEST(CsvText, QuotesOnlyCellsThatNeedItAndEndsEveryRowWithCrLf) {
    const struct {
        QString cell;
        QString field;
    } cases[] = {
        {"牛肉麵", "牛肉麵"},
        {"1,234", "\"1,234\""},
        {"12\" pizza", "\"12\"\" pizza\""},
        {"two\r\nlines", "\"two\r\nlines\""},
        {"lf\nonly", "\"lf\nonly\""},
        {" O'Brien ", " O'Brien "},
        {"", ""},
    };
    for (const auto& c : cases) {
        // A two-column grid: each line splits at the bar into the case's cell and x, so the
        // expected text is the field, a comma, x and CR LF.
        LineGrid grid = gridOf(2, {});
        grid.addItem(c.cell + QStringLiteral("|x"));
        EXPECT_EQ(csvText(grid), c.field + QStringLiteral(",x\r\n")) << c.cell.toStdString();
    }
    // every grid column is written, also for short lines
    EXPECT_EQ(csvText(gridOf(3, {"排名", "1|牛肉麵|120"})),
              QStringLiteral("排名,,\r\n1,牛肉麵,120\r\n"));
}

class CsvFiles : public ::testing::Test {
protected:
    test::TempInstall install;
    test::RecordingUi ui;
    QString target = install.datDir() + QStringLiteral("/ranking.csv");
};

TEST_F(CsvFiles, WritesCp950AndFallsBackToUtf8WithMarkForTextCp950CannotHold) {
    const LineGrid chinese = gridOf(2, {"品名|數量", "滷肉飯|8"});
    CsvExportResult result = exportCsv(chinese, target, FileEncoding::CP950);
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_FALSE(result.fellBackToUtf8);
    EXPECT_EQ(readFile(target), *toCp950(QStringLiteral("品名,數量\r\n滷肉飯,8\r\n")));

    // The emoji has no CP950 code, so the whole file is written as UTF-8 behind the byte-order
    // mark, and the trace log names UTF-8.
    const LineGrid emoji = gridOf(1, {"拉麵🍜"});
    result = exportCsv(emoji, target, FileEncoding::CP950);
    ASSERT_TRUE(result.ok);
    EXPECT_TRUE(result.fellBackToUtf8);
    EXPECT_EQ(readFile(target), QByteArray("\xEF\xBB\xBF") + QStringLiteral("拉麵🍜\r\n").toUtf8());
    EXPECT_TRUE(install.readTraceLog().contains("UTF-8"));
}

// The window's "存檔CSV": the dialog gets the filter and the default name, a cancelled
// dialog writes nothing, and the item preview returns to the program folder.
TEST_F(CsvFiles, SaveButtonOffersDefaultNameAndWritesTheGrid) {
    const QString startFolder = QDir::currentPath();
    // The test changes the current folder; the guard restores it when the test ends, so later
    // tests start from the folder they expect.
    const auto restoreFolder = qScopeGuard([&] { QDir::setCurrent(startFolder); });
    for (const PreviewKind kind : {PreviewKind::Print, PreviewKind::VSPBlank}) {
        PreviewWindow preview(kind);
        preview.ResetPage(3);
        // With "#;" the line splits at # into three cells, and the trailing row separator is
        // dropped.
        preview.vsp.TableSep = QStringLiteral("#;");
        preview.AddFGLine(QStringLiteral("1#牛肉麵#120;"));
        QStringList offered;
        QString answer; // cancelled first
        preview.setSaveDialog([&](QWidget*, const QString& filter, const QString& name) {
            offered << filter << name;
            return answer;
        });
        preview.cmdSaveDoc_Click();
        // With fvHeader empty the offered name is ZPX0417報表輸出, and the empty answer writes
        // nothing.
        EXPECT_EQ(offered, (QStringList{PreviewWindow::csvFilter(), "ZPX0417報表輸出"}));
        EXPECT_FALSE(QFile::exists(target));

        preview.fvHeader = QStringLiteral("銷售排行表");
        answer = target;
        // Starting from the data folder, only the item preview (VSPBlank) leaves the current
        // folder at the program folder after saving.
        QDir::setCurrent(install.datDir());
        preview.cmdSaveDoc_Click();
        EXPECT_EQ(offered.last(), QStringLiteral("銷售排行表"));
        EXPECT_EQ(readFile(target), *toCp950(QStringLiteral("1,牛肉麵,120\r\n")));
        EXPECT_EQ(QDir::current().absolutePath() == QDir(programFolder()).absolutePath(),
                  kind == PreviewKind::VSPBlank);
        EXPECT_TRUE(ui.boxes.empty());
        QFile::remove(target);
    }
}

// SetUp leaves an old ranking.csv. Each test makes the export fail, then checks the old content,
// one message box naming the file, the error log entry, and that no other file (hidden ones
// included) is left in the folder.
class FailedExport : public CsvFiles {
protected:
    void SetUp() override {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old report\r\n");
    }
    void exportAndExpectOldFileKept() {
        PreviewWindow preview(PreviewKind::Print);
        preview.ResetPage(2);
        // Two thousand long rows make a file far larger than the 4096-byte limit the half-way test
        // sets.
        for (int i = 0; i < 2000; ++i)
            preview.AddFGLine(QStringLiteral("%1#很長的品名很長的品名很長的品名;").arg(i));
        preview.setSaveDialog([&](QWidget*, const QString&, const QString&) { return target; });
        preview.cmdSaveDoc_Click();
        EXPECT_EQ(readFile(target), QByteArray("old report\r\n"));
        ASSERT_EQ(ui.boxes.size(), 1u);
        EXPECT_TRUE(ui.boxes.front().text.contains(target));
        EXPECT_TRUE(
            fromCp950(install.readErrLog()).contains(QStringLiteral("frmPrint_cmdSaveDoc_Click")));
        const QStringList leftovers = QDir(install.datDir()).entryList(QDir::Files | QDir::Hidden);
        EXPECT_EQ(leftovers, QStringList{QStringLiteral("ranking.csv")});
    }
};

TEST_F(FailedExport, ReadOnlyFolderKeepsTheOldFileAndShowsTheError) {
    // Folder permissions do not stop root, so the export would succeed and the checks would fail.
    if (geteuid() == 0)
        GTEST_SKIP() << "folder permissions do not stop root; the next test covers the fault";
    // Only read and search are left for the owner, so no file can be created in the folder; the
    // guard gives write permission back so the fixture can remove it.
    QFile::setPermissions(install.datDir(), QFile::ReadOwner | QFile::ExeOwner);
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(install.datDir(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    exportAndExpectOldFileKept();
}

// A disk that refuses to grow the file (file-size limit) fails the write half-way.
TEST_F(FailedExport, WriteFailingHalfWayKeepsTheOldFileAndShowsTheError) {
    const test::ScopedFileSizeLimit limit(4096);
    ASSERT_TRUE(limit.active());
    exportAndExpectOldFileKept();
}

} // namespace
} // namespace zpx
