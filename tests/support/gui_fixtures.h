#pragma once

// Helpers for tests that drive widgets (GUI tests only: it needs Qt Widgets).

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace zpx::test {

// Runs `act` on the next modal window as soon as it is shown (the caller then
// starts what opens it). Fails the wait silently after five seconds, so a dialog
// that never opens leaves `act` unrun and the test's checks report it.
inline void whenModal(std::function<void(QWidget&)> act) {
    auto* timer = new QTimer;
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(timer, &QTimer::timeout, [timer, act, started] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal && started->elapsed() < 5000)
            return;
        timer->stop();
        timer->deleteLater();
        if (modal)
            act(*modal);
    });
    timer->start(10);
}

// The child control of `parent` with this object name; throws when there is none.
template <typename T> T& child(QWidget& parent, const char* name) {
    T* w = parent.findChild<T*>(QString::fromLatin1(name));
    if (!w)
        throw std::runtime_error(std::string("no control ") + name);
    return *w;
}

} // namespace zpx::test
