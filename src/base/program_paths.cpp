#include "program_paths.h"

#include <QCoreApplication>
#include <QFileInfo>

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

void setProgramLocation(const QString& folder, const QString& name) {
    g_folder = folder;
    g_name = name;
}

} // namespace zpx
