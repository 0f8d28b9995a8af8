#include "program_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <unistd.h>

namespace zpx {

namespace {
QString g_folder;
QString g_name;

void ensureLocation() {
    if (!g_folder.isEmpty())
        return;
    if (QCoreApplication::instance()) {
        const QFileInfo exe(QCoreApplication::applicationFilePath());
        g_folder = exe.absolutePath();
        g_name = exe.completeBaseName();
    } else {
        g_folder = QStringLiteral(".");
        g_name = QStringLiteral("ZPX0417");
    }
}
} // namespace

QString programFolder() {
    ensureLocation();
    return g_folder;
}

QString programName() {
    ensureLocation();
    return g_name;
}

QString dataFolder() {
    return programFolder() + QStringLiteral("/../DAT/");
}

QString logFolder() {
    return programFolder() + QStringLiteral("/../LOG/");
}

namespace {

// A folder this process may create files in; made first when it is missing.
bool usableFolder(const QString& folder) {
    // mkpath holds only for a folder that exists afterwards.
    return QDir().mkpath(folder) &&
           ::access(QFile::encodeName(QDir::cleanPath(folder)).constData(), W_OK | X_OK) == 0;
}

QString userStateFolder() {
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || QDir::isRelativePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/zpx/LOG/");
}

} // namespace

LogLocation writableLogLocation() {
    const QString beside = logFolder();
    if (usableFolder(beside))
        return {beside, true};
    const QString fallback = userStateFolder();
    QDir().mkpath(fallback); // a failure shows later as an unwritable log, as before
    return {fallback, false};
}

void setProgramLocation(const QString& folder, const QString& name) {
    g_folder = folder;
    g_name = name;
}

} // namespace zpx
