#include "stop_signals.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace zpx {

namespace {

constexpr std::array kStopSignals{SIGINT, SIGTERM};
constexpr char kWakeForSignal = 's';
constexpr char kWakeToEnd = 'e';

// What the handler may touch: lock-free atomics and a pipe's write end.
std::atomic<int> caughtSignal{0};
std::atomic<CancelToken*> stopToken{nullptr};
std::array<int, 2> wakePipe{-1, -1};
std::array<struct sigaction, kStopSignals.size()> previousActions{};

void onStopSignal(int signal) {
    const int savedErrno = errno;
    int none = 0;
    caughtSignal.compare_exchange_strong(none, signal);
    if (CancelToken* token = stopToken.load())
        token->request();
    const char wake = kWakeForSignal;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &wake, 1);
    errno = savedErrno;
}

} // namespace

StopSignals::StopSignals(CancelToken& token, std::function<void()> interruptStatement)
    : m_interruptStatement(std::move(interruptStatement)) {
    caughtSignal = 0;
    if (::pipe2(wakePipe.data(), O_CLOEXEC) != 0)
        wakePipe = {-1, -1};
    stopToken = &token;
    m_watcher = std::thread([this] { watch(); });
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &action, &previousActions[i]);
}

StopSignals::~StopSignals() {
    for (std::size_t i = 0; i < kStopSignals.size(); ++i)
        sigaction(kStopSignals[i], &previousActions[i], nullptr);
    stopToken = nullptr;
    const char wake = kWakeToEnd;
    [[maybe_unused]] const ssize_t written = ::write(wakePipe[1], &wake, 1);
    m_watcher.join();
    for (int& end : wakePipe) {
        if (end >= 0)
            ::close(end);
        end = -1;
    }
}

int StopSignals::caught() const {
    return caughtSignal.load();
}

// Runs on its own thread, so the database client is called outside the handler.
void StopSignals::watch() {
    for (;;) {
        char wake = 0;
        const ssize_t got = ::read(wakePipe[0], &wake, 1);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0 || wake == kWakeToEnd)
            return;
        if (m_interruptStatement)
            m_interruptStatement();
    }
}

} // namespace zpx
