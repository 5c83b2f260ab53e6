#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <thread>

namespace nettest {

constexpr int kWaitMs = 5000;

// Polls a condition every millisecond until it holds or timeoutMs passed.
bool WaitUntil(const std::function<bool()>& condition, int timeoutMs = kWaitMs);

// The server side of one accepted TCP connection.
class PeerConnection {
public:
    PeerConnection() = default;
    explicit PeerConnection(int fd) : m_fd(fd) {}
    ~PeerConnection() { Close(); }
    PeerConnection(PeerConnection&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    PeerConnection& operator=(PeerConnection&& other) noexcept;

    bool IsOpen() const { return m_fd >= 0; }
    bool SendAll(const void* data, size_t size);
    // Reads exactly size bytes; false on end of stream, error or time-out.
    bool ReceiveExact(void* data, size_t size, int timeoutMs = kWaitMs);
    // True once the client closed its end (end of stream).
    bool WaitClosed(int timeoutMs = kWaitMs);
    // True when no byte arrives within timeoutMs.
    bool NothingArrives(int timeoutMs);
    void Close();

private:
    int m_fd = -1;
};

// A TCP listener on 127.0.0.1 with a free port.
class LoopbackServer {
public:
    // receiveBuffer > 0: the accepted connections' receive buffer (bytes),
    // so that a peer that does not read soon stops the client's sends.
    explicit LoopbackServer(int backlog = 8, int receiveBuffer = 0);
    ~LoopbackServer();

    uint16_t Port() const { return m_port; }
    PeerConnection Accept(int timeoutMs = kWaitMs);

private:
    int m_fd = -1;
    uint16_t m_port = 0;
};

// A port on 127.0.0.1 where nothing listens.
uint16_t ClosedPort();

// A plain client connection (fills the backlog of a listener).
class PlainClient {
public:
    explicit PlainClient(uint16_t port);
    ~PlainClient();

private:
    int m_fd = -1;
};

} // namespace nettest
