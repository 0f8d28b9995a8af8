#pragma once

#include <QString>

class QWidget;

// The save dialog of the exports (存檔CSV, 存檔XLS).
namespace zpx {

// Asks where to save: starts in the folder of the user's last export (kept in the
// settings store), else in the documents folder, with `defaultName` offered. A name
// typed without a suffix gets the one of the chosen filter ("csv檔案(*.csv)" gives
// ".csv"), so the file opens by double click. "" when cancelled.
QString askExportFileName(QWidget* parent, const QString& filter, const QString& defaultName);

// `path` with the suffix of `nameFilter` appended when its file name has none; a
// filter that names every file ("*") adds nothing.
QString withFilterSuffix(const QString& path, const QString& nameFilter);

// Where the save dialog starts, and remembering the folder of a chosen file.
QString exportStartFolder();
void rememberExportFolder(const QString& chosenFile);

} // namespace zpx
