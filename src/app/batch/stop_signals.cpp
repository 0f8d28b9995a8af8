#include "stop_signals.h"

#include "base/failure.h"
#include "batch_command.h"
#include "run_end.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>

namespace zpx {

namespace {

constexpr std::array kStopSignals{SIGINT, SIGTERM};
constexpr char kWakeForSignal = 's';
constexpr char kWakeToEnd = 'e';

// What the handler may touch: lock-free atomics and a pipe's write end.
std::atomic<int> caughtSignal{0};
std::atomic<CancelToken*> commandToken{nullptr}; // of the whole command
std::atomic<CancelToken*> stopToken{nullptr};    // of the report run, while attached
std::array<int, 2> wakePipe{-1, -1};
std::array<struct sigaction, kStopSignals.size()> previousActions{};

void onStopSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    caughtSignal.compare_exchange_strong(none, signal);
    for (const auto* token : {&commandToken, &stopToken})
        if (CancelToken* requested = token->load())
            requested->request();
    const char wake = kWakeForSignal;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &wake, 1);
    errno = savedErrno;
}

sigset_t stopSignalSet() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals)
        sigaddset(&set, signal);
    return set;
}

} // namespace

void holdStopSignals() {
    const sigset_t set = stopSignalSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

QString stopReason(int signal) {
    return QStringLiteral("the run was stopped by %1 and wrote nothing")
        .arg(signal == SIGTERM ? QStringLiteral("SIGTERM") : QStringLiteral("SIGINT"));
}

StopSignals::StopSignals(double graceSeconds)
    : m_graceSeconds(graceSeconds) {
    caughtSignal = 0;
    commandToken = &m_stop;
    // Without its pipe the watcher could not be woken: signals then only set the flags.
    if (::pipe2(wakePipe.data(), O_CLOEXEC) == 0)
        m_watcher = std::thread([this] { watch(); });
    else
        wakePipe = {-1, -1};
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &action, &previousActions[i]);
    // A signal held back until now is handled here.
    const sigset_t set = stopSignalSet();
    pthread_sigmask(SIG_UNBLOCK, &set, &m_previousMask);
}

StopSignals::~StopSignals() {
    // Held back again first (where they were), so none comes between the two steps.
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &previousActions[i], nullptr);
    commandToken = nullptr;
    if (m_watcher.joinable()) {
        const char wake = kWakeToEnd;
        [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &wake, 1);
        m_watcher.join();
    }
    for (int& end : wakePipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

int StopSignals::caught() const {
    return caughtSignal.load();
}

StopSignals::RunAttachment::RunAttachment(StopSignals& stops, CancelToken& token,
                                          std::function<void()> interruptStatement)
    : m_signals(stops) {
    {
        const std::lock_guard lock(m_signals.m_mutex);
        m_signals.m_interruptStatement = std::move(interruptStatement);
    }
    stopToken = &token;
    if (caughtSignal.load() != 0)
        token.request();
}

StopSignals::RunAttachment::~RunAttachment() {
    stopToken = nullptr;
    const std::lock_guard lock(m_signals.m_mutex);
    m_signals.m_interruptStatement = nullptr;
}

void StopSignals::interruptStatement() {
    const std::lock_guard lock(m_mutex);
    if (m_interruptStatement)
        m_interruptStatement();
}

// Runs on its own thread, so the database client is called outside the handler.
void StopSignals::watch() {
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> endBy; // set by the first signal
    for (;;) {
        int timeout = -1;
        if (endBy)
            timeout = static_cast<int>(std::max<long long>(
                0, std::chrono::ceil<std::chrono::milliseconds>(*endBy - Clock::now()).count()));
        pollfd wake{wakePipe[0], POLLIN, 0};
        const int ready = ::poll(&wake, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            return;
        if (ready == 0) {
            // The run did not stop in time; unless it is ending by itself, end it here.
            if (claimRunEnd())
                endProcess(kExitSignalBase + caught(), QStringLiteral("ZPX0417_Interrupted"),
                           ErrNo::UserInterrupt, stopReason(caught()));
            endBy.reset();
            continue;
        }
        char what = 0;
        const ssize_t got = ::read(wakePipe[0], &what, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || what == kWakeToEnd)
            return;
        interruptStatement();
        if (!endBy)
            endBy = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(m_graceSeconds));
    }
}

} // namespace zpx
