#pragma once

#include <condition_variable>
#include <mutex>
#include <thread>

namespace zpx {

// The wall-clock limit of a batch run (--timeout). A stalled server can hold a
// statement for ever, and not every connection kind has a statement time-out; when
// the limit passes, the reason goes to standard error and the error log and the
// process ends with exit status 2. Files are written through temporary files, which
// are removed then, and renamed over their targets together, so an ended run leaves
// every target as it was (or, ended just after the renames, every one new).
class RunLimit {
public:
    // seconds <= 0: no limit. The process ends `graceSeconds` after the limit, so that
    // a statement the server cancels at the limit can end the run in order first.
    RunLimit(double seconds, double graceSeconds);
    ~RunLimit();
    RunLimit(const RunLimit&) = delete;
    RunLimit& operator=(const RunLimit&) = delete;

private:
    void watch(double seconds, double graceSeconds);

    std::mutex m_mutex;
    std::condition_variable m_finished;
    bool m_done = false;
    std::thread m_watcher;
};

} // namespace zpx
