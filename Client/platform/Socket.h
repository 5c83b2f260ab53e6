#pragma once

#include <cstddef>
#include <cstdint>

// TCP client sockets (IPv4) for the network client. Every call reports a
// failure by its result and, where it has one, an error number (errno or a
// name-lookup code) that the caller logs.
namespace plat {

using SocketHandle = int;
constexpr SocketHandle kInvalidSocket = -1;

class SocketWake;

// Nothing to set up on this platform; kept for the start-up step. Always true.
bool StartSockets();

// Dotted IPv4 text ("a.b.c.d") to an address in network byte order.
bool ParseDottedIPv4(const char* pszText, uint32_t* pAddress);

// Host-name lookup; the first IPv4 address of the answer, in network byte
// order. Returns 0, or the lookup's error code.
int LookupHostIPv4(const char* pszHost, uint32_t* pAddress);

// A TCP stream socket, or kInvalidSocket with *pError set.
SocketHandle OpenTcpSocket(int* pError);

// Starts a connect on a non-blocking socket (the socket is made non-blocking).
// Returns 1 when the connection stands at once, 0 when it is in progress
// (wait for writability, then FinishConnect), -1 on failure with *pError set.
int StartConnect(SocketHandle s, uint32_t address, uint16_t port, int* pError);

// After the socket became writable: 0 when the connection stands, else the
// error number of the failed connect.
int FinishConnect(SocketHandle s);

// Results of WaitForSocket, or-ed together; 0 means the time ran out.
enum : int {
    kSocketReadable = 1, // data, end of stream or an error to be read
    kSocketWritable = 2,
    kSocketWoken = 4, // the wake signal was raised
    kSocketFailed = 8 // the wait itself failed
};

// Waits up to timeoutMs for the socket to become readable (or writable when
// bWrite) or for the wake signal (when not null and valid).
int WaitForSocket(SocketHandle s, bool bWrite, const SocketWake* pWake, int timeoutMs);

// Waits up to timeoutMs for the wake signal alone (kSocketWoken, or 0 when
// the time ran out; an invalid signal only times out).
int WaitForWake(const SocketWake* pWake, int timeoutMs);

// Reads at most size bytes. Returns the count (> 0), 0 when the peer closed,
// -1 on an error (*pError set) and -2 when nothing is waiting.
long ReceiveSome(SocketHandle s, void* pBuffer, size_t size, int* pError);

// Writes at most size bytes without raising a signal for a closed peer.
// Returns the count written, -1 on an error (*pError set) and -2 when the
// socket cannot take more now.
long SendSome(SocketHandle s, const void* pData, size_t size, int* pError);

// A non-blocking TCP listener on the address (network byte order) and port;
// port 0 takes a free one. *pBoundPort gets the port it listens on.
// kInvalidSocket with *pError set on failure. (The local test server.)
SocketHandle ListenTcp(uint32_t address, uint16_t port, uint16_t* pBoundPort, int* pError);

// The next waiting connection of a listener, non-blocking; kInvalidSocket
// when none waits (*pError 0) or on an error (*pError set).
SocketHandle AcceptTcp(SocketHandle listener, int* pError);

// Closes the socket; 0 on success, -1 on failure (also for kInvalidSocket).
int CloseSocket(SocketHandle s);

} // namespace plat
