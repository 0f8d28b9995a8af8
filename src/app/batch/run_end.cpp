/*
 * Keeps a process-wide claim that only the first caller since a reset wins, a wait that never
 * returns, and a process end that reports its reason first.
 */
#include "run_end.h"

#include "base/atomic_file.h"
#include "base/failure.h"
#include "base/logs.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace zpx {

namespace {
std::atomic<bool> endClaimed{false};
} // namespace

bool claimRunEnd() {
    // exchange returns the old value, so only the first caller after a reset sees false and gets
    // true.
    return !endClaimed.exchange(true);
}

void resetRunEnd() {
    endClaimed = false;
}

void awaitProcessEnd() {
    for (;;)
        ::pause();
}

void endProcess(int status, const QString& logName, long errorNumber, const QString& reason) {
    std::fprintf(stderr, "%s\n", reason.toLocal8Bit().constData());
    std::fflush(stderr);
    LogErrMsg(logName, FailureInfo{errorNumber, reason});
    exitRemovingTemporaries(status);
}

} // namespace zpx
