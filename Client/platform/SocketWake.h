#pragma once

// A signal that wakes a thread waiting on a socket (plat::WaitForSocket):
// any thread raises it, the waiting thread clears it after waking.
namespace plat {

class SocketWake {
public:
    SocketWake();
    ~SocketWake();
    SocketWake(const SocketWake&) = delete;
    SocketWake& operator=(const SocketWake&) = delete;

    // False when the signal could not be created; waits then only time out.
    bool IsValid() const { return m_nFd >= 0; }
    void Raise() const;
    void Clear() const;
    int Descriptor() const { return m_nFd; }

private:
    int m_nFd;
};

} // namespace plat
