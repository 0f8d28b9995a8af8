#include "single_instance.h"

#include <QDir>
#include <QStandardPaths>

namespace zpx {

QString SingleInstance::lockPath(const QString& programName) {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder + u'/' + programName + QStringLiteral(".lock");
}

SingleInstance::SingleInstance(const QString& programName)
    : m_lock(std::make_unique<QLockFile>(lockPath(programName))) {
    m_lock->setStaleLockTime(0); // a lock whose process died is taken over, never aged out
    m_first = m_lock->tryLock(0);
}

} // namespace zpx
