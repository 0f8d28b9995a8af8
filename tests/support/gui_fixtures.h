#pragma once

// Helpers for tests that drive widgets (GUI tests only: it needs Qt Widgets).

#include "test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <QtAlgorithms>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace zpx::test {

// Owns the waits of the running test (see whenModal); the end of each test stops
// those still waiting, so no wait acts on a later test's window.
inline QObject& pendingWaits() {
    static QObject owner;
    return owner;
}
inline void stopPendingWaits() {
    qDeleteAll(pendingWaits().findChildren<QTimer*>(Qt::FindDirectChildrenOnly));
}

// A timer that calls `poll` every 10 ms while the event loop runs, until `poll` says
// it is done, the wait's deadline (kPatienceMs) passes or the test ends. The timer
// stands still while `poll` runs, so a window that `poll` opens in turn (its own event
// loop) does not call it again.
inline void pollUntilDone(std::function<bool(bool lastTry)> poll) {
    auto* timer = new QTimer(&pendingWaits());
    timer->setSingleShot(true);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, poll, started] {
        if (poll(started->elapsed() >= kPatienceMs))
            timer->deleteLater();
        else
            timer->start();
    });
    timer->start(10);
}

// Runs `act` on the next modal window as soon as it is shown (the caller then starts
// what opens it). A dialog that never opens leaves `act` unrun and the test's checks
// report it.
inline void whenModal(std::function<void(QWidget&)> act) {
    pollUntilDone([act](bool lastTry) {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal)
            act(*modal);
        return modal || lastTry;
    });
}

// The child control of `parent` with this object name; throws when there is none.
template <typename T> T& child(QWidget& parent, const char* name) {
    T* w = parent.findChild<T*>(QString::fromLatin1(name));
    if (!w)
        throw std::runtime_error(std::string("no control ") + name);
    return *w;
}

} // namespace zpx::test
