#pragma once

#include <QLocalServer>
#include <QLockFile>
#include <QString>
#include <functional>
#include <memory>

namespace zpx {

// Holds a lock named after the program for as long as it lives; a second holder of
// the same name in another process is refused. The first holder also listens on a
// local socket of the same name, so a refused second start can ask it to come to
// the front instead of leaving the user with nothing on the screen.
class SingleInstance {
public:
    explicit SingleInstance(const QString& programName);
    bool isFirst() const { return m_first; }
    static QString lockPath(const QString& programName);

    // First holder: what to do when a later start asks for the window.
    void setActivationHandler(std::function<void()> handler);
    // Later start: asks the first holder to show itself; false when nobody answers.
    bool activateFirst() const;

private:
    static QString serverName(const QString& programName);

    QString m_programName;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_onActivation;
    bool m_first = false;
};

// Removes the main menu's hand-over (application id, connection strings, scrambled
// password, group and user) from the settings store: a start that ends at once must
// not leave it for a later start by hand to pick up.
void clearHandOver();

} // namespace zpx
