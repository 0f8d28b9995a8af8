#include "run_limit.h"

#include "base/failure.h"
#include "run_end.h"

#include <chrono>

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
    // The run is ending by itself (a signal, its own end) when the claim fails.
    if (!claimRunEnd())
        return;
    // The main thread may be blocked in the database client: end without unwinding it.
    endProcess(
        2, QStringLiteral("ZPX0417_Timeout"), ErrNo::Internal,
        QStringLiteral("the run took longer than --timeout %1 seconds and was ended").arg(seconds));
}

} // namespace zpx
