/*
 * Runs one TCP connection at a time on a thread of its own and passes messages to and from the
 * rest of the program through two fixed rings. Connect resets the rings and counters and starts
 * the thread, which opens the socket, sends the connect notice and then loops over receiving and
 * sending until Close ends the attempt. Send fills the send ring from any thread, and PopReceived
 * empties the receive ring. Each ring has its own mutex, the stop flag and the thread handles have
 * theirs, and m_Wake interrupts the thread's waits. Init has to come before Connect, or no notice
 * is delivered.
 */
#include "net/NetClient.h"

#include "app/DebugConsole.h"
#include "app/ServerSettings.h"
#include "net/MessageFramer.h"
#include "net/MessageSizeTable.h"
#include "net/StreamCipher.h"
#include "platform/CrashHandler.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

namespace {

// Used when the configured time-out is zero or negative.
constexpr int kDefaultConnectTimeoutMs = 10000;
// Longest wait of the connection thread before it looks at the quit byte again.
constexpr int kWaitSliceMs = 50;
// g_bNetQuit is set without a wake, so an idle loop may take up to this long to notice it.
constexpr int kIdleWaitMs = 1000;

} // namespace

bool StartWinsock() {
    return plat::StartSockets();
}

CNetClient::CNetClient() = default;

// The stop flag is set without looking at m_bThreadActive, unlike in StopNetThread. The wake then
// cuts short a wait in progress, and the join keeps the members alive until the thread has stopped
// using them.
CNetClient::~CNetClient() {
    {
        std::lock_guard lock(m_csStop);
        m_bStopThread = 1;
    }
    m_Wake.Raise();
    JoinNetThread();
}

// The id is cut to 16 bits, so 0x12345 is kept as 0x2345. A null window is stored too, and Notify
// then sends nothing.
int CNetClient::Init(void* hNotifyWnd, int nConnId) {
    m_hNotifyWnd = hNotifyWnd;
    m_nConnId = nConnId & 0xFFFF;
    m_nPort = 0;
    m_bConnected.store(0, std::memory_order_release);
    return hNotifyWnd != nullptr ? 1 : 0;
}

int CNetClient::Connect(const char* pszHost, int nPort) {
    std::unique_lock lock(m_csThread);
    // Once the flag is false, an older thread is past its work on the rings and counters and has
    // at most its close notice left, so they can be reset here.
    if (m_bThreadActive.load(std::memory_order_acquire))
        return 0;

    // The port keeps its low 16 bits: 65616 becomes 80.
    m_nPort = nPort & 0xFFFF;
    const char* host = pszHost != nullptr ? pszHost : "";
    // The name is cut to 127 characters to leave room for the terminator, and a null host becomes
    // an empty name.
    size_t len = std::min(std::strlen(host), sizeof(m_szHost) - 1);
    std::memcpy(m_szHost, host, len);
    m_szHost[len] = '\0';
    m_nConnectTimeoutMs = g_ServerSettings.nConnectTimeoutMs > 0 ? g_ServerSettings.nConnectTimeoutMs
                                                                 : kDefaultConnectTimeoutMs;
    {
        std::lock_guard recv(m_csRecv);
        m_nRecvSeq = 0;
        m_RecvRing.Clear();
        m_bSeqMismatchLogged = false;
        m_bRecvWaiting = false;
        m_bRecvFullLogged = false;
    }
    {
        std::lock_guard send(m_csSend);
        m_nSendSeq = 0;
        m_SendRing.Clear();
        m_bSendWaitLogged = false;
        m_bSendRefuseLogged = false;
    }
    {
        // A stop left over from the previous connection would otherwise cancel the new attempt in
        // WaitConnected.
        std::lock_guard stop(m_csStop);
        m_bStopThread = 0;
    }
    m_Wake.Clear();
    m_nPendingBytes.store(0, std::memory_order_release);

    // The thread of the previous attempt may still be finishing its close
    // notice (a reconnect from the notice handler): the new thread joins it.
    if (m_Thread.joinable())
        m_Retired = std::move(m_Thread);
    // Set before the thread starts. A quick failure makes that thread store false in Close, and a
    // later true from here would block further connects.
    m_bThreadActive.store(true, std::memory_order_release);
    try {
        m_Thread = std::thread(&CNetClient::ConnectThreadProc, this);
    } catch (const std::system_error&) {
        m_bThreadActive.store(false, std::memory_order_release);
        // Close sends the notice, and a handler that calls Connect again would lock this same
        // non-recursive mutex.
        lock.unlock();
        Close(0);
        return 0;
    }
    return 1;
}

int CNetClient::Send(void* pMessage, int nLength) {
    return QueueSend(pMessage, nLength);
}

// Numbering, enciphering and queueing happen under one lock, so messages enter the ring in the
// order of their sequence numbers even with several senders. The caller's buffer is enciphered
// afterwards and has to be filled anew before another send.
int CNetClient::QueueSend(void* pMessage, int nLength) {
    if (pMessage == nullptr || nLength < static_cast<int>(sizeof(MsgHeader)) || nLength > NetSlot::kCapacity)
        return 0;
    uint8_t* p = static_cast<uint8_t*>(pMessage);
    {
        std::unique_lock lock(m_csSend);
        if (m_SendRing.nCount >= kSendSlots) {
            // Only the connection thread empties the ring: it must not wait
            // itself, nor may the handler of its connect notice (it waits for
            // that handler before its loop runs). Any other sender waits.
            const bool bCanWait = m_bDraining && m_DrainThread != std::this_thread::get_id() &&
                                  !plat::IsHandlingSentMessageFrom(m_DrainThread);
            // Remembered before the lock is released for logging. If the connection closes in that
            // gap, the count differs and the wait below returns at once.
            const uint32_t connection = m_nSendClosures;
            bool& bLogged = bCanWait ? m_bSendWaitLogged : m_bSendRefuseLogged;
            if (!bLogged) {
                bLogged = true;
                lock.unlock();
                g_DebugConsole.Log(bCanWait ? "\n SendRing full : waiting for a free slot"
                                            : "\n SendRing full : no network loop, message refused");
                lock.lock();
            }
            if (!bCanWait)
                return 0;
            // The count tells PopSend that someone needs a signal, and it keeps a close after the
            // sends from ending the loop too early.
            ++m_nSendWaiters;
            m_cvSendRoom.wait(
                lock, [&] { return m_SendRing.nCount < kSendSlots || m_nSendClosures != connection; });
            --m_nSendWaiters;
            // Checked before the header is stamped, so a refused message uses no sequence number
            // and its buffer stays unchanged.
            if (m_nSendClosures != connection)
                return 0; // the connection closed meanwhile
        }
        MsgHeader header;
        std::memcpy(&header, p, sizeof(header));
        header.wReserved = 0;
        header.dwSeq = m_nSendSeq++;
        std::memcpy(p, &header, sizeof(header));
        g_StreamCipher.Encode(p, nLength);

        NetSlot& slot = m_SendRing.slots[m_SendRing.nWrite];
        slot.nLength = nLength;
        std::memcpy(slot.data, p, static_cast<size_t>(nLength));
        // The index wraps from 127 to 0. nCount tells a full ring from an empty one, since both
        // have equal read and write indexes.
        m_SendRing.nWrite = (m_SendRing.nWrite + 1) % kSendSlots;
        ++m_SendRing.nCount;
    }
    // Without the wake, an idle loop could leave the message queued until its wait runs out.
    m_Wake.Raise();
    return 1;
}

// The message is copied out, so its slot is free again while SendSlot may still be waiting on the
// socket without the lock.
int CNetClient::PopSend(NetSlot& out) {
    std::lock_guard lock(m_csSend);
    if (m_SendRing.nCount <= 0) {
        out.nLength = 0;
        return 0;
    }
    const NetSlot& slot = m_SendRing.slots[m_SendRing.nRead];
    out.nLength = slot.nLength;
    std::memcpy(out.data, slot.data, static_cast<size_t>(slot.nLength));
    m_SendRing.nRead = (m_SendRing.nRead + 1) % kSendSlots;
    --m_SendRing.nCount;
    // One slot became free, so one sender is woken. If another sender takes the slot first, the
    // woken one finds the ring full and waits on.
    if (m_nSendWaiters > 0)
        m_cvSendRoom.notify_one();
    return 1;
}

// A sender that was signalled but has not run yet still counts, because it lowers the count itself
// after its wait returns.
bool CNetClient::HasSendWaiters() {
    std::lock_guard lock(m_csSend);
    return m_nSendWaiters > 0;
}

NetSlot* CNetClient::PopReceived() {
    bool bWake = false;
    {
        std::lock_guard lock(m_csRecv);
        if (m_RecvRing.nCount <= 0)
            return nullptr;
        const NetSlot& slot = m_RecvRing.slots[m_RecvRing.nRead];
        m_Current.nLength = slot.nLength;
        std::memcpy(m_Current.data, slot.data, static_cast<size_t>(slot.nLength));
        m_RecvRing.nRead = (m_RecvRing.nRead + 1) % kRecvSlots;
        --m_RecvRing.nCount;
        // Taking the flag and clearing it under the lock gives one wake per pause, not one for
        // every message popped afterwards.
        bWake = m_bRecvWaiting;
        m_bRecvWaiting = false;
    }
    if (bWake)
        m_Wake.Raise();
    return &m_Current;
}

bool CNetClient::HasReceiveRoom() {
    bool bLog = false;
    {
        std::lock_guard lock(m_csRecv);
        if (m_RecvRing.nCount < kRecvSlots)
            return true;
        // Set under the same lock as the check for room. PopReceived therefore cannot free a slot
        // in between and miss that the thread is waiting.
        m_bRecvWaiting = true;
        bLog = !m_bRecvFullLogged;
        m_bRecvFullLogged = true;
    }
    if (bLog)
        g_DebugConsole.Log("\n RecvRing full : reading paused");
    return false;
}

// The message must be at least a header long and fit a slot, which InjectReceived checks for its
// callers. A wrong sequence number is logged but the message is still stored.
int CNetClient::PushReceived(const uint8_t* pMessage, int nLength) {
    uint32_t seq;
    std::memcpy(&seq, pMessage + offsetof(MsgHeader, dwSeq), sizeof(seq));
    int expected = 0;
    bool logMismatch = false;
    int result = 0;
    {
        std::lock_guard lock(m_csRecv);
        expected = m_nRecvSeq;
        if (seq != static_cast<uint32_t>(m_nRecvSeq) && !m_bSeqMismatchLogged) {
            m_bSeqMismatchLogged = true;
            logMismatch = true;
        }
        // Counts messages dropped for lack of room too, and does not adjust to the peer's numbers.
        // If 6 arrives where 5 was expected, the next pair is 7 and 6, so one gap makes the later
        // ones differ as well; hence the single log line.
        ++m_nRecvSeq;
        if (m_RecvRing.nCount < kRecvSlots) {
            NetSlot& slot = m_RecvRing.slots[m_RecvRing.nWrite];
            slot.nLength = nLength;
            std::memcpy(slot.data, pMessage, static_cast<size_t>(nLength));
            m_RecvRing.nWrite = (m_RecvRing.nWrite + 1) % kRecvSlots;
            ++m_RecvRing.nCount;
            result = 1;
        }
    }
    if (logMismatch)
        g_DebugConsole.Log("\n RecvSeq mismatch : %u (expected %d)", seq, expected);
    return result;
}

// The message shares the counter with real traffic, so injecting one moves the expected sequence
// number on.
int CNetClient::InjectReceived(const uint8_t* pMessage, int nLength) {
    if (pMessage == nullptr || nLength < static_cast<int>(sizeof(MsgHeader)) || nLength > NetSlot::kCapacity)
        return 0;
    return PushReceived(pMessage, nLength);
}

int CNetClient::GetRecvSeq() const {
    std::lock_guard lock(m_csRecv);
    return m_nRecvSeq;
}

// A call with 0 new bytes retries messages the framer already holds. False means an unknown type,
// after which the loop ends the connection.
bool CNetClient::SplitReceived(CMessageFramer& framer, int nReceived) {
    bool ok = framer.Append(
        nReceived, [this] { return HasReceiveRoom(); },
        [this](const uint8_t* p, int len) { PushReceived(p, len); });
    m_nPendingBytes.store(framer.Pending(), std::memory_order_release);
    if (!ok)
        g_DebugConsole.Log("\n RecvMsg : UNKNOWN TYPE(%d)", framer.BadType());
    return ok;
}

int CNetClient::RequestClose() {
    return StopNetThread();
}

int CNetClient::RequestCloseAfterSends() {
    if (m_bThreadActive.load(std::memory_order_acquire)) {
        std::lock_guard lock(m_csStop);
        // An immediate stop that is already set must not be weakened to one that waits for the
        // sends.
        if (m_bStopThread == 0)
            m_bStopThread = kStopAfterSends;
    }
    m_Wake.Raise();
    return 1;
}

// Also overrides a pending close after the sends, since it writes 1 whatever the flag held. With
// no active thread the flag stays as it is.
int CNetClient::StopNetThread() {
    if (m_bThreadActive.load(std::memory_order_acquire)) {
        std::lock_guard lock(m_csStop);
        m_bStopThread = 1;
    }
    m_Wake.Raise();
    return 1;
}

bool CNetClient::StopRequested() {
    std::lock_guard lock(m_csStop);
    return m_bStopThread != 0;
}

bool CNetClient::StopNowRequested() {
    std::lock_guard lock(m_csStop);
    return m_bStopThread == 1;
}

void CNetClient::JoinNetThread() {
    std::thread threads[2];
    {
        // The handles are moved out and joined without the lock, because a starting connection
        // thread needs this mutex to fetch the retired one. Joining while holding it could
        // deadlock.
        std::lock_guard lock(m_csThread);
        threads[0] = std::move(m_Thread);
        threads[1] = std::move(m_Retired);
    }
    for (std::thread& t : threads) {
        if (!t.joinable())
            continue;
        // A thread cannot join itself, and destroying a handle that is still joinable would
        // terminate the program, so the handle is put back into a free member.
        if (t.get_id() == std::this_thread::get_id()) {
            // Called from a notice handler on the connection thread itself:
            // the thread is joined later.
            std::lock_guard lock(m_csThread);
            (m_Thread.joinable() ? m_Retired : m_Thread) = std::move(t);
            continue;
        }
        t.join();
    }
}

void CNetClient::ConnectThreadProc() {
    plat::PrepareThreadCrashStack();
    {
        // The old thread is joined before the socket is opened, so two threads never work on
        // m_Socket together. The lock covers just the move, since the old thread's notice handler
        // may need it.
        std::thread previous;
        {
            std::lock_guard lock(m_csThread);
            previous = std::move(m_Retired);
        }
        if (previous.joinable())
            previous.join();
    }
    if (!OpenSocket()) {
        Close(0);
        return;
    }
    // Set before the notice, so its handler already sees IsConnected return true.
    m_bConnected.store(1, std::memory_order_release);
    {
        // From here this thread drains the send ring. The handler of the
        // connect notice below is refused instead of waiting for a slot: this
        // thread waits for it.
        std::lock_guard lock(m_csSend);
        m_bDraining = true;
        m_DrainThread = std::this_thread::get_id();
    }
    // The main thread runs its on-connect step now; what it sends is queued
    // before the loop starts.
    Notify(kNetMsgConnected, 0);
    g_DebugConsole.Log("\n SendMessage : BN_CONNECT");
    RunNetLoop();
}

// On failure a socket that was opened stays in m_Socket, and the caller's Close(0) closes it.
int CNetClient::OpenSocket() {
    uint32_t address = 0;
    bool bDotted = plat::ParseDottedIPv4(m_szHost, &address);
    int error = 0;
    m_Socket = plat::OpenTcpSocket(&error);
    if (m_Socket == plat::kInvalidSocket) {
        g_DebugConsole.Log("\n INVALID_SOCKET!!! ErrorCode : %d", error);
        return 0;
    }
    if (!bDotted) {
        error = plat::LookupHostIPv4(m_szHost, &address);
        if (error != 0) {
            g_DebugConsole.Log("\n SOCKET_ERROR!!! ErrorCode : %d", error);
            return 0;
        }
    }
    int rc = plat::StartConnect(m_Socket, address, static_cast<uint16_t>(m_nPort), &error);
    // A result of 0 means the connect is still in progress, and WaitConnected then decides. A
    // result of 1 needs no wait, and anything else is a failure.
    if (rc == 0 && WaitConnected(&error))
        rc = 1;
    if (rc != 1) {
        g_DebugConsole.Log("\n SOCKET_ERROR!!! ErrorCode : %d", error);
        return 0;
    }
    return 1;
}

// Waits in slices of at most 50 ms, so a quit is noticed soon although it raises no wake. With 30
// ms left the last slice is 30. The steady clock keeps the deadline independent of changes to the
// system time.
bool CNetClient::WaitConnected(int* pError) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_nConnectTimeoutMs);
    for (;;) {
        if (StopRequested() || g_bNetQuit.load(std::memory_order_acquire)) {
            *pError = ECANCELED;
            return false;
        }
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            *pError = ETIMEDOUT;
            return false;
        }
        int wait = plat::WaitForSocket(m_Socket, true, &m_Wake,
                                       static_cast<int>(std::min<long long>(left, kWaitSliceMs)));
        if (wait & plat::kSocketWoken)
            m_Wake.Clear();
        if (wait & plat::kSocketFailed) {
            *pError = EBADF;
            return false;
        }
        if (wait & plat::kSocketWritable) {
            *pError = plat::FinishConnect(m_Socket);
            return *pError == 0;
        }
    }
}

void CNetClient::RunNetLoop() {
    g_StreamCipher.SetHeaderSkip(static_cast<int>(sizeof(MsgHeader)));
    CMessageFramer framer(g_MessageSizeTable, g_StreamCipher);
    framer.Reset();
    NetSlot outgoing;
    // A send, a stop, a close and room in a full receive ring raise the wake
    // signal; the time-out only looks at the quit byte, which is set without
    // it. Without the signal a queued send waits for the next poll.
    const int waitMs = m_Wake.IsValid() ? kIdleWaitMs : 1;

    for (;;) {
        if (StopNowRequested())
            break;
        // Messages that wait for room in the receive ring keep the socket
        // unread: the peer's sends wait in TCP meanwhile.
        const bool bRead = !framer.Waiting();
        int wait = bRead ? plat::WaitForSocket(m_Socket, false, &m_Wake, waitMs)
                         : plat::WaitForWake(&m_Wake, waitMs);
        if (StopNowRequested() || (wait & plat::kSocketFailed))
            break;
        if (wait & plat::kSocketWoken)
            m_Wake.Clear();
        // Held messages go first to keep the order of arrival. bRead was taken before this retry,
        // so the socket is read again in the next pass at the earliest.
        if (framer.Waiting() && !SplitReceived(framer, 0))
            break;
        if (bRead && (wait & plat::kSocketReadable)) {
            int error = 0;
            long n = plat::ReceiveSome(m_Socket, framer.ReceiveSpace(),
                                       static_cast<size_t>(framer.ReceiveSpaceSize()), &error);
            // In TCP a result of 0 means the peer has closed its side. Negative results other than
            // -1 bring no data and leave the loop running.
            if (n == 0 || n == -1)
                break;
            if (n > 0 && !SplitReceived(framer, static_cast<int>(n)))
                break;
        }
        // Send drain: every queued message leaves in this pass.
        bool bGoOn = true;
        for (;;) {
            // Checked before every message, so a long queue cannot hold up a stop or a quit.
            if (StopNowRequested() || g_bNetQuit.load(std::memory_order_acquire)) {
                bGoOn = false;
                break;
            }
            if (!PopSend(outgoing)) {
                // A close after the sends: everything queued has left, and
                // no sender still waits to queue (it was given a slot).
                if (StopRequested() && !HasSendWaiters())
                    bGoOn = false;
                break;
            }
            if (!SendSlot(outgoing)) {
                bGoOn = false;
                break;
            }
        }
        if (!bGoOn)
            break;
    }
    Close(1);
}

// The socket may take part of a message: if 100 of 300 bytes go out, the next call starts at byte
// 100 with 200 left. Returning halfway with false is final, as the loop then closes the
// connection.
bool CNetClient::SendSlot(const NetSlot& slot) {
    const uint8_t* p = slot.data;
    size_t left = static_cast<size_t>(slot.nLength);
    while (left > 0) {
        int error = 0;
        long n = plat::SendSome(m_Socket, p, left, &error);
        if (n > 0) {
            p += n;
            left -= static_cast<size_t>(n);
            continue;
        }
        if (n != -2)
            return false;
        // The socket's buffer is full: wait for room, but not past a stop.
        if (StopNowRequested() || g_bNetQuit.load(std::memory_order_acquire))
            return false;
        int wait = plat::WaitForSocket(m_Socket, true, &m_Wake, kWaitSliceMs);
        // A wake for a queued send may be consumed here without harm, because the drain goes on
        // popping until the ring is empty.
        if (wait & plat::kSocketWoken)
            m_Wake.Clear();
        if (wait & plat::kSocketFailed)
            return false;
    }
    return true;
}

// The notice has to stay the last step. Its handler may start a new connection, and resetting the
// socket or the rings after that would damage the new one.
void CNetClient::Close(int nReason) {
    int rc = plat::CloseSocket(m_Socket);
    m_Socket = plat::kInvalidSocket;
    g_DebugConsole.Log("\n closesocket Return Value : %d", rc);
    m_bConnected.store(0, std::memory_order_release);
    {
        // Waiting senders give up: their messages could not be sent.
        std::lock_guard lock(m_csSend);
        m_SendRing.Clear();
        m_bDraining = false;
        m_DrainThread = {};
        // The new count satisfies the condition of the waiting senders. An empty ring alone would
        // look to them like room for their message.
        ++m_nSendClosures;
    }
    m_cvSendRoom.notify_all();
    {
        std::lock_guard lock(m_csRecv);
        m_bRecvWaiting = false;
    }
    m_nPendingBytes.store(0, std::memory_order_release);
    // From here a new Connect may start (for example from the notice handler).
    m_bThreadActive.store(false, std::memory_order_release);
    // Reason 1, the end of the loop, is reported as 0, and a failed attempt as 1.
    Notify(kNetMsgClosed, nReason == 1 ? 0 : 1);
}

void CNetClient::Notify(uint32_t msg, intptr_t lParam) {
    if (m_hNotifyWnd == nullptr)
        return;
    plat::SendMessage(msg, static_cast<uintptr_t>(m_nConnId), lParam);
}
