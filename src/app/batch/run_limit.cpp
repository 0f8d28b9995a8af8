#include "run_limit.h"

#include "base/failure.h"
#include "base/logs.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace zpx {

RunLimit::RunLimit(double seconds, double graceSeconds) {
    if (seconds > 0)
        m_watcher = std::thread([this, seconds, graceSeconds] { watch(seconds, graceSeconds); });
}

RunLimit::~RunLimit() {
    {
        const std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_finished.notify_all();
    if (m_watcher.joinable())
        m_watcher.join();
}

void RunLimit::watch(double seconds, double graceSeconds) {
    std::unique_lock lock(m_mutex);
    const auto limit = std::chrono::duration<double>(seconds + graceSeconds);
    if (m_finished.wait_for(lock, limit, [this] { return m_done; }))
        return;
    const QString reason =
        QStringLiteral("the run took longer than --timeout %1 seconds and was ended").arg(seconds);
    std::fprintf(stderr, "%s\n", reason.toLocal8Bit().constData());
    std::fflush(stderr);
    LogErrMsg(QStringLiteral("ZPX0417_Timeout"), FailureInfo{ErrNo::Internal, reason});
    // The main thread may be blocked in the database client: end without unwinding it.
    std::_Exit(2);
}

} // namespace zpx
