// Time from CNetClient::Send on the calling thread until the message has
// arrived at a loopback peer: the queue, the wake-up of the network thread,
// the send and the peer's receive.
#include "net/MsgHeader.h"
#include "net/NetClient.h"
#include "platform/MessageQueue.h"

#include <arpa/inet.h>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Raised by the message handler while PumpUntil dispatches. Every message other than
// kNetMsgConnected counts as a close notice.
std::atomic<int> g_nConnectNotices{0};
std::atomic<int> g_nCloseNotices{0};

// Dispatches until the counter leaves zero, and gives up with false after five seconds. Handlers
// run only inside DispatchMessages, so waiting without dispatching would never see the count
// change.
bool PumpUntil(const std::atomic<int>& count) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    plat::DispatchMessages();
    while (count.load() == 0) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        plat::WaitForMessages(2);
        plat::DispatchMessages();
    }
    return true;
}

void BM_SendLeaves(benchmark::State& state) {
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof(addr);
    // The port is left at 0, so the system picks a free one; getsockname writes it back into addr
    // for the Connect call below.
    if (::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        state.SkipWithError("no loopback listener");
        return;
    }
    // The benchmark function can be run several times, so counts and queue start afresh before the
    // client can post anything.
    g_nConnectNotices = 0;
    g_nCloseNotices = 0;
    plat::ResetMessageQueue();
    plat::SetMessageHandler([](const plat::Message& m) -> intptr_t {
        ++(m.msg == kNetMsgConnected ? g_nConnectNotices : g_nCloseNotices);
        return 0;
    });
    auto client = std::make_unique<CNetClient>();
    int window = 0;
    client->Init(&window, 0);
    client->Connect("127.0.0.1", ntohs(addr.sin_port));
    pollfd pending{listener, POLLIN, 0};
    // The poll limits the wait to five seconds; a bare accept would block for good if the client
    // never came.
    int peer = ::poll(&pending, 1, 5000) == 1 ? ::accept(listener, nullptr, nullptr) : -1;
    if (peer < 0 || !PumpUntil(g_nConnectNotices)) {
        state.SkipWithError("no connection");
    } else {
        uint8_t msg[20] = {};
        uint8_t got[20];
        for (auto _ : state) {
            MsgHeader h{257, 0, 0};
            std::memcpy(msg, &h, sizeof(h));
            client->Send(msg, sizeof(msg));
            size_t have = 0;
            // TCP keeps no message boundaries, so the 20 bytes may come in parts. The iteration
            // ends when the last has arrived, or when recv reports a closed or failed connection.
            while (have < sizeof(got)) {
                ssize_t n = ::recv(peer, got + have, sizeof(got) - have, 0);
                if (n <= 0)
                    break;
                have += static_cast<size_t>(n);
            }
        }
    }
    // Also reached when connecting failed. The close notice travels through the queue, so it is
    // awaited before the queue is shut down, and the network thread is joined after that.
    client->RequestClose();
    PumpUntil(g_nCloseNotices);
    plat::ShutdownMessageQueue();
    client->JoinNetThread();
    plat::ResetMessageQueue();
    if (peer >= 0)
        ::close(peer);
    ::close(listener);
}
BENCHMARK(BM_SendLeaves)->Unit(benchmark::kMicrosecond);

} // namespace
