#pragma once

#include <QString>

// How a batch run ends. Its own thread ends it by returning a status; a watcher ends
// the process at once when the run did not stop in time (the time limit, a signal).
// Only the first of them to claim the end may end it: the other leaves it to that one.
namespace zpx {

// True for the first caller since the last reset; a batch command resets it when it
// starts (the tests run several in one process).
bool claimRunEnd();
void resetRunEnd();

// For the run's own thread when a watcher claimed the end first: waits for the
// process to end.
[[noreturn]] void awaitProcessEnd();

// For a watcher that claimed the end: `reason` to standard error and as an error
// record under `logName`, the temporary files beside targets removed, and the process
// ended with `status` without unwinding (the run's thread may be blocked in a client).
[[noreturn]] void endProcess(int status, const QString& logName, long errorNumber,
                             const QString& reason);

} // namespace zpx
