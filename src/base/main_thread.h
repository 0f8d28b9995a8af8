#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace zpx {

// True on the thread of the application object: the one that owns the windows.
inline bool onMainThreadNow() {
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// Runs `work` on the main thread and gives back its result; the calling thread waits
// until then. On the main thread it runs at once. What `work` throws is thrown here,
// on the caller's thread, so a failure never unwinds through the main thread's event
// loop. The main thread must never wait for the caller, or both would wait forever.
template <typename Work> auto onMainThread(Work&& work) -> std::invoke_result_t<Work&> {
    using Result = std::invoke_result_t<Work&>;
    if (onMainThreadNow())
        return work();
    std::exception_ptr failure;
    if constexpr (std::is_void_v<Result>) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                try {
                    work();
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure)
            std::rethrow_exception(failure);
    } else {
        std::optional<Result> result;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                try {
                    result.emplace(work());
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure)
            std::rethrow_exception(failure);
        return std::move(*result);
    }
}

// Runs `work` on the main thread later, without waiting for it; in the order posted.
template <typename Work> void postToMainThread(Work&& work) {
    if (onMainThreadNow()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Work>(work),
                              Qt::QueuedConnection);
}

} // namespace zpx
