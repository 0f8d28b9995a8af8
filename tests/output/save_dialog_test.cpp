/*
 * Tests saving exports. withFilterSuffix is checked as a pure function. The CSV button is run with
 * the real QFileDialog, which whenFileDialog drives by polling for it as the active modal widget.
 * The ExportFolder setting, saved under programName(), decides where the dialog starts, and
 * exportStartFolder() reports that folder.
 */
#include "base/program_paths.h"
#include "base/settings_store.h"
#include "gui_fixtures.h"
#include "output/ui/preview_window.h"
#include "output/ui/save_dialog.h"
#include "test_support.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>

namespace zpx {
namespace {

// The filter's suffix is added only when the name has none. A dot in a folder name, as in
// "/d.x/rank", doesn't count as a suffix. The all-files filter adds nothing, and an empty path
// stays empty.
TEST(SaveDialog, NameWithoutSuffixGetsTheOneOfTheChosenFilter) {
    const struct {
        const char* path;
        const char* filter;
        const char* saved;
    } cases[] = {
        {"/d/銷售排行表", "csv檔案(*.csv)", "/d/銷售排行表.csv"},
        {"/d/rank.csv", "csv檔案(*.csv)", "/d/rank.csv"},
        {"/d/rank.txt", "csv檔案(*.csv)", "/d/rank.txt"}, // a suffix the user typed stays
        {"/d.x/rank", "Excel檔案(*.xls)", "/d.x/rank.xls"},
        {"/d/rank", "所有檔案 (*)", "/d/rank"},
        {"", "csv檔案(*.csv)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withFilterSuffix(QString::fromUtf8(c.path), QString::fromUtf8(c.filter)),
                  QString::fromUtf8(c.saved))
            << c.path;
}

// Runs `act` on the file dialog once it is the active modal window.
void whenFileDialog(std::function<void(QFileDialog&)> act) {
    // While no file dialog is active, returning lastTry keeps polling until the final attempt.
    test::pollUntilDone([act](bool lastTry) {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return lastTry;
        act(*dialog);
        // If act left the dialog open, rejecting it ends its modal loop so that cmdSaveDoc_Click
        // returns.
        if (dialog->isVisible())
            dialog->reject();
        return true;
    });
}

// 存檔CSV with the real dialog: it starts in the folder of the last export (else the
// documents folder), the offered name gets ".csv", and the chosen folder is kept.
TEST(SaveDialog, CsvButtonStartsInTheLastExportFolderAndAddsTheSuffix) {
    test::TempInstall install;
    test::RecordingUi ui;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Before any export folder has been saved, the start folder is the documents folder, or the
    // home folder when that doesn't exist.
    EXPECT_EQ(exportStartFolder(), QDir(documents).exists() ? documents : QDir::homePath());

    const QString last = install.root() + QStringLiteral("/exports");
    const QString other = install.root() + QStringLiteral("/other");
    QDir().mkpath(last);
    QDir().mkpath(other);
    // Saving ExportFolder by hand stands in for an earlier export, so the next dialog should open
    // in last.
    SaveSetting(QStringLiteral("ZPX"), programName(), QStringLiteral("ExportFolder"), last);

    PreviewWindow preview(PreviewKind::Print);
    preview.ResetPage(2);
    preview.AddFGLine(QStringLiteral("1|牛肉麵;"));
    preview.fvHeader = QStringLiteral("銷售排行表");
    QString startedIn;
    whenFileDialog([&](QFileDialog& dialog) {
        startedIn = dialog.directory().absolutePath();
        // Accepting without typing keeps the offered name, the heading, and the CSV filter then
        // adds ".csv" to it.
        QMetaObject::invokeMethod(&dialog, "accept"); // the offered name, as typed
    });
    preview.cmdSaveDoc_Click();
    EXPECT_EQ(startedIn, last);
    EXPECT_TRUE(QFile::exists(last + QStringLiteral("/銷售排行表.csv")));

    whenFileDialog([&](QFileDialog& dialog) {
        // Types a path without a suffix into the dialog's file name field, so the CSV filter
        // should add ".csv".
        dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))
            ->setText(other + QStringLiteral("/rank"));
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    preview.cmdSaveDoc_Click();
    EXPECT_TRUE(QFile::exists(other + QStringLiteral("/rank.csv")));
    // The folder chosen in the second save becomes the start folder for the next export.
    EXPECT_EQ(exportStartFolder(), other);
    EXPECT_TRUE(ui.boxes.empty());
}

} // namespace
} // namespace zpx
