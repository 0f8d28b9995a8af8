#pragma once

#include <atomic>

namespace zpx {

// A request to stop a report run: set by the desktop's 取消 button or a batch run's
// signal handler, checked by the report host before each statement. Lock-free, so a
// signal handler may set it.
class CancelToken {
public:
    void request() noexcept { m_requested.store(true, std::memory_order_relaxed); }
    bool requested() const noexcept { return m_requested.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_requested{false};
    static_assert(std::atomic<bool>::is_always_lock_free);
};

// Thrown by the report host once the run was asked to stop. It is no failure: the run
// unwinds through its scopes (busy state, transactions, work table, temporary files)
// and ends without output or error message.
struct RunCancelled {};

} // namespace zpx
