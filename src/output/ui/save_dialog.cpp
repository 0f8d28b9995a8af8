/*
 * Runs the export save dialog and keeps the folder of the last accepted export in the settings
 * store under the program's name, so the next dialog starts there. The start folder falls back
 * from that setting to the documents folder, then to the home folder. A name's suffix follows the
 * selected filter while the dialog is open and is checked once more on the returned path.
 */
#include "output/ui/save_dialog.h"

#include "base/program_paths.h"
#include "base/settings_store.h"
#include "output/ui/taiwan_file_dates.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace zpx {

namespace {

const QString kSettingsApp = QStringLiteral("ZPX");
const QString kFolderKey = QStringLiteral("ExportFolder");

// "csv" of "csv檔案(*.csv)"; "" for "(*)" or a filter without a pattern.
QString filterSuffix(const QString& nameFilter) {
    static const QRegularExpression pattern(QStringLiteral(R"(\*\.([A-Za-z0-9]+))"));
    // Only the first pattern counts: "xls檔案(*.xls *.xlsx)" gives "xls", and "(*)" gives "" because
    // a letter or digit must follow "*.".
    return pattern.match(nameFilter).captured(1);
}

} // namespace

QString withFilterSuffix(const QString& path, const QString& nameFilter) {
    const QString suffix = filterSuffix(nameFilter);
    // An empty path, a filter without a suffix or a name that already has one comes back
    // unchanged: "report" with the csv filter becomes "report.csv", while "report.txt" stays as it
    // is.
    if (path.isEmpty() || suffix.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    return path + u'.' + suffix;
}

QString exportStartFolder() {
    const QString last = GetSetting(kSettingsApp, programName(), kFolderKey);
    // A stored folder that has since been removed or renamed is ignored, not offered.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void rememberExportFolder(const QString& chosenFile) {
    SaveSetting(kSettingsApp, programName(), kFolderKey, QFileInfo(chosenFile).absolutePath());
}

QString askExportFileName(QWidget* parent, const QString& filter, const QString& defaultName) {
    QFileDialog dialog(parent, QString(), exportStartFolder(), filter);
    dialog.setObjectName(QStringLiteral("dlgSave"));
    // Qt's own dialog, not the desktop's: it speaks Chinese whatever the system locale.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setProxyModel(new TaiwanFileDates(&dialog));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(defaultName);
    // The dialog itself adds the suffix and asks before overwriting that name.
    const auto followFilter = [&dialog](const QString& nameFilter) {
        dialog.setDefaultSuffix(filterSuffix(nameFilter));
    };
    // Picking another filter resets the default suffix, so a bare name takes the suffix of the
    // filter chosen last.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog, followFilter);
    followFilter(dialog.selectedNameFilter());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString chosen =
        withFilterSuffix(dialog.selectedFiles().constFirst(), dialog.selectedNameFilter());
    // Only an accepted choice is stored; cancelling leaves the remembered folder as it was.
    rememberExportFolder(chosen);
    return chosen;
}

} // namespace zpx
