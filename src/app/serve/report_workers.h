#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

// Running reports for the server: a fixed number of workers, a bounded queue before
// them, and each report run by the batch command in a process of its own, with its
// own connections, memory and error handling: the same request object, report
// functions and host door as a scheduled run, so the answers are the batch output.
namespace zpx::serve {

struct RunResult {
    enum class End {
        Done,       // exit 0: the file is in `file`
        Stopped,    // exit 1: a validation message or no data, in `message`
        Refused,    // exit 64: the command line (an option the report cannot honour)
        Failed,     // exit 2 or a crash: recorded in the error log
        TimedOut,   // ran past the time limit: stopped, its statement cancelled
        ClientGone, // the client went away: stopped, its statement cancelled
    };
    End end = End::Failed;
    QByteArray file;
    QString message; // the batch command's last standard-error line
};

class ReportWorkers {
public:
    // `program`: the ZPX0417 executable; `connection`: the head office, handed to each
    // run in its environment (never on its command line).
    ReportWorkers(QString program, QString connection, int workers, int queueLength,
                  std::chrono::seconds timeout);

    // False when every worker is busy and the queue is full (the caller answers 503).
    // Otherwise runs `arguments` (with the output file of `extension` added) once a
    // worker is free, and returns when it has ended. `clientGone` is asked a few times a
    // second whether the request's client has gone away.
    bool tryRun(const QStringList& arguments, const QString& extension,
                const std::function<bool()>& clientGone, RunResult& result);

    std::chrono::seconds timeout() const { return m_timeout; }

private:
    RunResult runProcess(const QStringList& arguments, const QString& extension,
                         std::chrono::steady_clock::time_point deadline,
                         const std::function<bool()>& clientGone);

    QString m_program;
    QString m_connection;
    int m_workers;
    int m_queueLength;
    std::chrono::seconds m_timeout;
    std::mutex m_mutex;
    std::condition_variable m_freed;
    int m_running = 0;
    int m_waiting = 0;
};

// The socket of the connection with these addresses, found among the process's
// sockets (plain HTTP does not hand it to the request); -1 when there is none.
int connectionSocket(const QString& remoteAddress, int remotePort, int localPort);

// Whether the peer of `socket` has closed or reset the connection; false while it is
// open, and for a socket of -1.
bool peerHasGone(int socket);

} // namespace zpx::serve
