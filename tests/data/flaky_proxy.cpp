/*
 * Implements FlakyProxy. The constructor binds a loopback listener to port 0 so the system picks a
 * free port, reads that port back and starts the acceptor thread. acceptLoop counts each accepted
 * connection and closes the first m_refusals of them. It opens a connection to the target for each
 * later one and hands both sockets to a pipeBoth thread, which owns and closes them. The
 * destructor stops and closes the listener, joins the acceptor and only then joins the pipe
 * threads, because the acceptor alone appends to m_pipes.
 */
#include "flaky_proxy.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zpx::test {

namespace {

// Port and address are stored in network byte order. Port 0 asks bind for any free port.
sockaddr_in loopback(int port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Copies bytes both ways until either side closes.
void pipeBoth(int a, int b) {
    // The 30-second poll time-out ends a pipe that stays idle, so a destructor waiting on it
    // cannot hang for ever.
    pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
    char buf[16384];
    for (;;) {
        if (poll(fds, 2, 30000) <= 0)
            break;
        bool done = false;
        for (int i = 0; i < 2 && !done; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            // A closed peer (read returns 0), a read error or a short write ends the pipe in both
            // directions.
            done = n <= 0 || write(fds[1 - i].fd, buf, static_cast<size_t>(n)) != n;
        }
        if (done)
            break;
    }
    close(a);
    close(b);
}

} // namespace

FlakyProxy::FlakyProxy(int targetPort, int refusals)
    : m_targetPort(targetPort)
    , m_refusals(refusals) {
    m_listenFd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr = loopback(0);
    bind(m_listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    listen(m_listenFd, 8);
    socklen_t len = sizeof addr;
    // After binding to port 0, getsockname gives the port actually assigned, which port() reports.
    getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&addr), &len);
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

FlakyProxy::~FlakyProxy() {
    // Shutting down and closing the listener makes the acceptor's poll and accept fail. The 100 ms
    // poll then lets it see m_stop and leave.
    m_stop = true;
    shutdown(m_listenFd, SHUT_RDWR);
    close(m_listenFd);
    m_acceptor.join();
    for (std::thread& t : m_pipes)
        t.join();
}

void FlakyProxy::acceptLoop() {
    while (!m_stop) {
        pollfd p{m_listenFd, POLLIN, 0};
        // The 100 ms wait keeps the loop checking m_stop between connections.
        if (poll(&p, 1, 100) <= 0)
            continue;
        const int client = accept(m_listenFd, nullptr, nullptr);
        if (client < 0)
            continue;
        // Every accepted connection is counted, refused ones included. With refusals 2 the third
        // gives m_seen 3 > 2 and is forwarded, matching connectionsSeen() == 3.
        if (++m_seen <= m_refusals) {
            close(client); // hang up at once: this attempt fails
            continue;
        }
        const int server = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in target = loopback(m_targetPort);
        // If the target cannot be reached, the client is dropped too, but it has already been
        // counted.
        if (connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
            close(client);
            close(server);
            continue;
        }
        m_pipes.emplace_back(pipeBoth, client, server);
    }
}

} // namespace zpx::test
