#pragma once

#include <atomic>
#include <thread>
#include <vector>

namespace zpx::test {

// A TCP forwarder on 127.0.0.1 that hangs up on the first `refusals` connections and
// forwards the later ones to 127.0.0.1:targetPort: a server that accepts only a
// later attempt.
class FlakyProxy {
public:
    FlakyProxy(int targetPort, int refusals);
    ~FlakyProxy();
    int port() const { return m_port; }
    int connectionsSeen() const { return m_seen.load(); }

private:
    void acceptLoop();

    int m_targetPort;
    int m_refusals;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<int> m_seen{0};
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    std::vector<std::thread> m_pipes;
};

} // namespace zpx::test
