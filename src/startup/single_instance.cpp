/*
 * Keeps one running copy per program name. The constructor tries the lock file without waiting,
 * and only the copy that gets the lock opens a local server, named by the lock path plus .socket.
 * A later copy calls activateFirst to send an activate line, and the first copy runs its handler
 * when a connection's data contains that word. clearHandOver works on its own: it removes the main
 * menu's hand-over keys from the settings store.
 */
#include "single_instance.h"

#include "base/settings_store.h"

#include <QDir>
#include <QLocalSocket>

namespace zpx {

namespace {
constexpr int kActivationWaitMs = 2000;
const QByteArray kActivate = QByteArrayLiteral("activate\n");
} // namespace

QString SingleInstance::lockPath(const QString& programName) {
    // XDG_RUNTIME_DIR is used only when it is set and the folder exists; otherwise the lock goes
    // to the temporary folder.
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder + u'/' + programName + QStringLiteral(".lock");
}

// Beside the lock, so both follow the same runtime folder and user.
QString SingleInstance::serverName(const QString& programName) {
    return lockPath(programName) + QStringLiteral(".socket");
}

SingleInstance::SingleInstance(const QString& programName)
    : m_programName(programName)
    , m_lock(std::make_unique<QLockFile>(lockPath(programName))) {
    m_lock->setStaleLockTime(0); // a lock whose process died is taken over, never aged out
    // tryLock(0) does not wait, and a copy that is refused creates no server.
    m_first = m_lock->tryLock(0);
    if (!m_first)
        return;
    // Holding the lock, any socket left by a copy that died is ours to replace.
    QLocalServer::removeServer(serverName(programName));
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // When listening fails the server is dropped. The copy still counts as first, but a later
    // copy's activateFirst then gets no answer.
    if (!m_server->listen(serverName(programName))) {
        m_server.reset();
        return;
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
                // Each read is checked for activate without its newline; with no handler set, the
                // request is ignored.
                if (socket->readAll().contains(kActivate.trimmed()) && m_onActivation)
                    m_onActivation();
            });
        }
    });
}

void SingleInstance::setActivationHandler(std::function<void()> handler) {
    m_onActivation = std::move(handler);
}

bool SingleInstance::activateFirst() const {
    QLocalSocket socket;
    socket.connectToServer(serverName(m_programName));
    // Connecting and writing each wait up to two seconds, and a failure of either gives false.
    if (!socket.waitForConnected(kActivationWaitMs))
        return false;
    socket.write(kActivate);
    const bool sent = socket.waitForBytesWritten(kActivationWaitMs);
    socket.disconnectFromServer();
    return sent;
}

void clearHandOver() {
    const QString sys = QStringLiteral("SYS");
    const QString id = QStringLiteral("ID");
    const QString kit = QStringLiteral("ID_KIT");
    // The application id is read before it is deleted, because the ADOCntStr and DBPWD keys are
    // stored under it. Without an id, only the SYS/ID keys are removed.
    const QString apid = GetSetting(sys, id, QStringLiteral("APID"));
    if (!apid.isEmpty()) {
        DeleteSetting(kit, QStringLiteral("ADOCntStr"), apid);
        DeleteSetting(kit, QStringLiteral("DBPWD"), apid);
    }
    for (const char* key : {"APID", "IDMENUCNTSTR", "GrpID", "UserID"})
        DeleteSetting(sys, id, QString::fromLatin1(key));
}

} // namespace zpx
