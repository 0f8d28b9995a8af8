/*
 * Runs each report as a child process of the server's own program and waits for it to end, with a
 * fixed number of run slots and a bounded count of waiting requests. tryRun takes a slot under the
 * mutex, or waits on the condition variable, polling the client and the deadline, and gives the
 * slot back after runProcess returns. runProcess builds the command line and environment, spawns
 * the child with its output and standard error sent to a temporary folder, and polls until the
 * child is reaped, sending SIGTERM and then SIGKILL when the deadline passes or the client leaves.
 * connectionSocket and peerHasGone let the caller build the clientGone check from a request's
 * addresses.
 */
#include "report_workers.h"

#include "output/export_formats.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The server's own environment, copied into each run's environment.
extern char** environ;

namespace zpx::serve {

namespace {

using namespace std::chrono_literals;

// How long a stopped run may take to end on its own (it cancels its statement and
// cleans up) before it is killed.
constexpr auto kStopGrace = 5s;
// How often a waiting request and a running report check the deadline and clientGone; also the
// longest wait on the pidfd in each round.
constexpr auto kPollInterval = 100ms;

// The environment of a run: the server's, with the head-office connection string.
std::vector<QByteArray> runEnvironment(const QString& connection) {
    std::vector<QByteArray> entries;
    // Any inherited ZPX_CONNECT is dropped, so the appended entry is the only one the run sees.
    for (char** e = environ; *e; ++e)
        if (qstrncmp(*e, "ZPX_CONNECT=", 12) != 0)
            entries.emplace_back(*e);
    entries.push_back(QByteArrayLiteral("ZPX_CONNECT=") + connection.toUtf8());
    return entries;
}

// The pointers borrow each text's buffer, so `texts` must outlive the list and stay unchanged
// until the spawn; the trailing null ends argv or envp.
std::vector<char*> pointers(std::vector<QByteArray>& texts) {
    std::vector<char*> list;
    for (QByteArray& text : texts)
        list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

// Blank lines are skipped, so "first\nlast\n\n" gives "last"; empty or all-blank text gives an
// empty string.
QString lastLine(const QByteArray& text) {
    const QStringList lines = QString::fromUtf8(text).split(u'\n', Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

// A run ended by a signal, including the SIGKILL after the grace period, does not count as exited
// and is Failed; exit codes not listed here, such as 2, are Failed too.
RunResult::End endOfExit(int status) {
    if (!WIFEXITED(status))
        return RunResult::End::Failed;
    switch (WEXITSTATUS(status)) {
    case 0:
        return RunResult::End::Done;
    case 1:
        return RunResult::End::Stopped;
    case 64:
        return RunResult::End::Refused;
    default:
        return RunResult::End::Failed;
    }
}

// Compares the peer's address in the text form inet_ntop writes. For any other family the text
// stays empty, so it matches only an empty address.
bool sameAddress(const sockaddr_storage& a, const QString& address) {
    char text[INET6_ADDRSTRLEN] = {};
    if (a.ss_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in&>(a).sin_addr, text, sizeof text);
    else if (a.ss_family == AF_INET6)
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6&>(a).sin6_addr, text, sizeof text);
    return address == QLatin1String(text);
}

// -1 for other families, so such a socket never matches a real port.
int portOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET)
        return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return -1;
}

} // namespace

int connectionSocket(const QString& remoteAddress, int remotePort, int localPort) {
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return -1;
    int found = -1;
    while (const dirent* entry = ::readdir(fds)) {
        // atoi turns "." and ".." into 0, so they are skipped together with standard input, output
        // and error.
        const int fd = std::atoi(entry->d_name);
        if (fd <= 2)
            continue;
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
            continue;
        sockaddr_storage local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
            continue;
        // Only the local port is compared, not the local address; the first matching socket wins.
        if (portOf(local) == localPort && portOf(peer) == remotePort &&
            sameAddress(peer, remoteAddress)) {
            found = fd;
            break;
        }
    }
    ::closedir(fds);
    return found;
}

bool peerHasGone(int fd) {
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    // A zero timeout, so this never blocks; nothing ready means the connection is still open.
    if (::poll(&p, 1, 0) <= 0)
        return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR))
        return true;
    char byte = 0;
    // Pending data leaves the peer counted as present. A zero-length peek is an orderly close, and
    // any error other than would-block or an interrupt counts as gone.
    const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

ReportWorkers::ReportWorkers(QString program, QString connection, int workers, int queueLength,
                             std::chrono::seconds timeout)
    : m_program(std::move(program))
    , m_connection(std::move(connection))
    , m_workers(workers)
    , m_queueLength(queueLength)
    , m_timeout(timeout) {}

bool ReportWorkers::tryRun(const QStringList& arguments, const QString& extension,
                           const std::function<bool()>& clientGone, RunResult& result) {
    // Set before any wait, so time spent in the queue counts against the report's time limit.
    const auto deadline = std::chrono::steady_clock::now() + m_timeout;
    {
        std::unique_lock lock(m_mutex);
        // The queue limit applies only when every worker is busy. With 2 workers and a queue of 8,
        // a request arriving while 2 run and 8 wait gets false.
        if (m_running >= m_workers && m_waiting >= m_queueLength)
            return false;
        ++m_waiting;
        std::optional<RunResult::End> gaveUp;
        while (m_running >= m_workers && !gaveUp) {
            // The wait is bounded so the client and the deadline are checked even when no run
            // ends.
            m_freed.wait_for(lock, kPollInterval);
            if (m_running < m_workers)
                break;
            // The lock is released around clientGone, so a slow check does not hold up other
            // requests' bookkeeping.
            lock.unlock();
            const bool gone = clientGone();
            lock.lock();
            if (gone)
                gaveUp = RunResult::End::ClientGone;
            else if (std::chrono::steady_clock::now() >= deadline)
                gaveUp = RunResult::End::TimedOut;
        }
        --m_waiting;
        // A request that gave up while waiting returns true with only `end` set; no process is
        // started.
        if (gaveUp) {
            result.end = *gaveUp;
            return true;
        }
        // The slot is counted before the lock is released, so no other waiter can take it.
        ++m_running;
    }
    result = runProcess(arguments, extension, deadline, clientGone);
    {
        const std::lock_guard lock(m_mutex);
        --m_running;
    }
    // Wakes one waiter after the slot is freed; any others notice on their next poll interval.
    m_freed.notify_one();
    return true;
}

RunResult ReportWorkers::runProcess(const QStringList& arguments, const QString& extension,
                                    std::chrono::steady_clock::time_point deadline,
                                    const std::function<bool()>& clientGone) {
    RunResult result;
    // The folder and the files the run writes there are removed when `folder` goes out of scope on
    // return.
    const QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/zpx-serve-XXXXXX"));
    if (!folder.isValid()) {
        result.message = QStringLiteral("no room for the report's files");
        return result;
    }
    const QString output = folder.filePath(QStringLiteral("report.") + extension);
    const QString errors = folder.filePath(QStringLiteral("stderr.txt"));
    // The time left is truncated to whole seconds and raised to at least 1. For example, 0.4 s
    // left gives --timeout=1.
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(
        deadline - std::chrono::steady_clock::now());
    // The batch option of the file: an .xlsx is a workbook (--xls) by its name.
    const ExportFormat* format =
        exportFormatNamed(extension == u"xlsx" ? QStringLiteral("xls") : extension);
    if (!format) {
        result.message = QStringLiteral("no such file format");
        return result;
    }
    QStringList all = arguments;
    all << format->option() + u'=' + output
        << QStringLiteral("--timeout=%1").arg(std::max<qint64>(1, left.count()));

    std::vector<QByteArray> argTexts{QFile::encodeName(m_program)};
    for (const QString& a : all)
        argTexts.push_back(a.toUtf8());
    std::vector<QByteArray> envTexts = runEnvironment(m_connection);
    auto argv = pointers(argTexts);
    auto envp = pointers(envTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input and output are /dev/null; the report reaches the server only through the
    // option's file, and standard error through a file only its owner can read (0600).
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const QByteArray errorsPath = QFile::encodeName(errors);
    posix_spawn_file_actions_addopen(&actions, 2, errorsPath.constData(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The run holds none of the server's sockets: a client's connection ends when the
    // server ends it.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // The server holds its stop signals for the thread that waits for them; a run
    // starts with none held and their default handling.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, stops;
    sigemptyset(&none);
    sigemptyset(&stops);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGPIPE);
    // No blocked signals, and SIGTERM, SIGINT and SIGPIPE back to their default actions in the
    // child.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    // posix_spawn does not search PATH, so `m_program` must be a path to the executable; it is
    // also the child's argv[0].
    const int spawned =
        ::posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // A failed spawn leaves `end` at its default, Failed.
    if (spawned != 0) {
        result.message = QStringLiteral("the report program cannot be started");
        return result;
    }

    // Woken by the run's end at once (a pidfd is readable then), else every poll.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    int status = 0;
    std::optional<RunResult::End> stoppedAs;
    std::chrono::steady_clock::time_point killAt{};
    for (;;) {
        // WNOHANG only looks; `status` holds the exit status only after the child is reaped here.
        if (::waitpid(pid, &status, WNOHANG) == pid)
            break;
        const auto now = std::chrono::steady_clock::now();
        // The deadline is checked before the client, so a run past its deadline whose client has
        // also left reports TimedOut.
        if (!stoppedAs) {
            if (now >= deadline)
                stoppedAs = RunResult::End::TimedOut;
            else if (clientGone())
                stoppedAs = RunResult::End::ClientGone;
            if (stoppedAs) {
                // The batch command ends its statement on the server and writes nothing.
                ::kill(pid, SIGTERM);
                killAt = now + kStopGrace;
            }
        } else if (now >= killAt) {
            ::kill(pid, SIGKILL);
        }
        if (ended >= 0) {
            pollfd p{ended, POLLIN, 0};
            ::poll(&p, 1, static_cast<int>(kPollInterval.count()));
        } else {
            std::this_thread::sleep_for(kPollInterval);
        }
    }
    if (ended >= 0)
        ::close(ended);
    // Standard error is read even for a stopped run, so `message` can hold its last line.
    QFile errorFile(errors);
    result.message =
        errorFile.open(QIODevice::ReadOnly) ? lastLine(errorFile.readAll()) : QString();
    // A stopped run keeps the reason it was stopped, whatever its exit status, and its file is not
    // read.
    if (stoppedAs) {
        result.end = *stoppedAs;
        return result;
    }
    result.end = endOfExit(status);
    // Only a clean exit reads the file; a run that exits 0 without writing it becomes Failed.
    if (result.end == RunResult::End::Done) {
        QFile file(output);
        if (!file.open(QIODevice::ReadOnly)) {
            result.end = RunResult::End::Failed;
            result.message = QStringLiteral("the report's file cannot be read");
        } else {
            result.file = file.readAll();
        }
    }
    return result;
}

} // namespace zpx::serve
