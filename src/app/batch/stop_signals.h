#pragma once

#include "base/run_cancel.h"

#include <QString>
#include <csignal>
#include <functional>
#include <mutex>
#include <thread>

namespace zpx {

// SIGINT and SIGTERM during a batch command, from before it connects until it ends:
// the handler only records the signal, sets the cancel token of a report run (when one
// is attached) and wakes a watcher thread, which asks the database to end the
// statement now running. The run then stops at that statement or the next one and
// unwinds in order (no partial file, no work table), and the command ends with
// 128 + the signal's number. A run that has not ended `graceSeconds` after the signal
// (connecting to a stalled server, a client without a cancel call) is ended by the
// watcher: the stop recorded, the temporary files removed, the same status. The
// previous handlers come back when this goes.
class StopSignals {
public:
    explicit StopSignals(double graceSeconds);
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal that stopped the run; 0 when none came.
    int caught() const;
    // Requested by the first signal: for steps outside a report run (the files'
    // renames) that must not happen after it.
    const CancelToken& stopRequested() const { return m_stop; }

    // While it lives, a signal also stops a report run: `token` is set (at once when a
    // signal came before) and `interruptStatement` is called on the watcher thread.
    class RunAttachment {
    public:
        RunAttachment(StopSignals& stops, CancelToken& token,
                      std::function<void()> interruptStatement);
        ~RunAttachment();
        RunAttachment(const RunAttachment&) = delete;
        RunAttachment& operator=(const RunAttachment&) = delete;

    private:
        StopSignals& m_signals;
    };

private:
    void watch();
    void interruptStatement();

    CancelToken m_stop;
    double m_graceSeconds;
    sigset_t m_previousMask{};
    std::mutex m_mutex; // guards m_interruptStatement
    std::function<void()> m_interruptStatement;
    std::thread m_watcher;
};

// Holds SIGINT and SIGTERM back in the calling thread and the threads it starts later,
// until a StopSignals is in place and again after it: a process that runs one batch
// command calls it first, before it starts any thread, so that a signal at start-up or
// while the process ends after the run waits instead of killing it half-way.
void holdStopSignals();

// What a stopped run says on standard error and records: "the run was stopped by
// SIGTERM and wrote nothing".
QString stopReason(int signal);

} // namespace zpx
