#pragma once

#include "base/run_cancel.h"

#include <functional>
#include <thread>

namespace zpx {

// SIGINT and SIGTERM during a batch run: the handler only records the signal, sets the
// run's cancel token and wakes a watcher thread, which asks the database to end the
// statement now running. The run then stops at that statement or the next one and
// unwinds in order (no partial file, no work table), and the command ends with
// 128 + the signal's number. The previous handlers come back when this goes.
class StopSignals {
public:
    StopSignals(CancelToken& token, std::function<void()> interruptStatement);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that stopped the run; 0 when none came.
    int caught() const;

private:
    void watch();

    std::function<void()> m_interruptStatement;
    std::thread m_watcher;
};

} // namespace zpx
