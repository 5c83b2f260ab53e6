#pragma once

#include "net/MsgHeader.h"
#include "net/NetSlot.h"
#include "platform/MessageQueue.h"
#include "platform/Socket.h"
#include "platform/SocketWake.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class CMessageFramer;

// Window messages that the network client sends to the main window.
constexpr uint32_t kNetMsgConnected = plat::kMsgUser + 1; // wParam: connection id
// wParam: connection id; lParam 1 when the attempt failed before a connection
// stood, 0 when an established connection ended.
constexpr uint32_t kNetMsgClosed = plat::kMsgUser + 2;

// Set to 1 by the application's shutdown: the network thread ends.
extern std::atomic<uint8_t> g_bNetQuit;

bool StartWinsock();

// The TCP client of the game. One thread per connection attempt connects,
// tells the main window (kNetMsgConnected, sent and waited for), then goes on
// as the network thread: it receives, frames, deciphers and sends until the
// connection ends, and tells the main window (kNetMsgClosed, sent and waited
// for; exactly once per attempt). The main thread takes the received
// messages with PopReceived; any thread queues messages with Send.
//
// Received messages that were not taken yet survive the close (they arrived
// before it); Connect empties both rings and restarts both counters.
//
// A handler of the close notice may Connect again: the new thread first
// waits for the old one to end, so two connection threads never run at once.
//
// Nothing is lost to a full ring. While the receive ring is full the network
// thread stops reading the socket (the peer's sends then wait in TCP) and
// reads again once PopReceived has made room. While the send ring is full,
// Send waits for the network thread to free a slot. That wait depends only on
// the network thread, which never waits for the main thread while its loop
// runs (the receive side pauses instead of waiting, and the send drain goes
// on). The one time the connection thread waits for the main thread with its
// loop not running is the connect notice: in its handler, and whenever no
// loop runs or on the network thread itself, a full send ring refuses the
// message instead. Once the handler has returned, a send waits again (the
// loop starts next). A close releases every waiting sender with 0.
class CNetClient {
public:
    static constexpr int kRecvSlots = 512;
    static constexpr int kSendSlots = 128;

    CNetClient();
    // Stops and joins the connection thread (see JoinNetThread).
    ~CNetClient();
    CNetClient(const CNetClient&) = delete;
    CNetClient& operator=(const CNetClient&) = delete;

    // Keeps the notice window (opaque; the notices go to the main window's
    // queue) and the connection id. 0 when the window is null.
    int Init(void* hNotifyWnd, int nConnId);

    // Starts a connection attempt; 1 when its thread runs. 0 when the thread
    // could not be started (the connect-failed notice follows) or while
    // another attempt or connection is still active.
    int Connect(const char* pszHost, int nPort);

    // Stamps the send counter and reserved 0 into the header, enciphers the
    // buffer in place and queues it: 1 queued. A full send ring makes the
    // caller wait for a free slot while the network loop runs (see above).
    // 0 when the length is not that of a message (8..4096), when the ring is
    // full and no loop can empty it, or when the connection closed during
    // the wait; the buffer is then left as it was.
    int Send(void* pMessage, int nLength);

    // The oldest received message, deciphered, or null. The slot stays valid
    // until the next call. Main thread. Room made in a full ring lets the
    // network thread read again.
    NetSlot* PopReceived();

    // Asks the connection thread to end; the close notice follows. Messages
    // still queued are dropped.
    int RequestClose();
    // Asks the connection thread to end once every message queued so far
    // has been sent (a logout's last message); the close notice follows.
    int RequestCloseAfterSends();
    // Sets the stop flag while a connection thread runs; always 1. A stop
    // during the connect ends the attempt with the connect-failed notice.
    int StopNetThread();
    // Waits for the connection threads to end (the application's shutdown,
    // after StopNetThread). Call once the close notice was handled, with the
    // main window's queue shut down, or from a thread that does not handle
    // its messages: an ending thread may be waiting in its notice.
    void JoinNetThread();

    // Replays and tests without a connection: takes the oldest queued send
    // (enciphered, as the network thread would send it; 0 when none), and
    // puts a deciphered message into the receive ring (0 when it does not
    // fit a slot or the ring is full).
    int TakeQueuedSend(NetSlot& out) { return PopSend(out); }
    int InjectReceived(const uint8_t* pMessage, int nLength);

    bool IsConnected() const { return m_bConnected.load(std::memory_order_acquire) != 0; }
    // Messages received on this connection (delivered or dropped).
    int GetRecvSeq() const;
    // Received bytes of an unfinished message.
    int GetPendingBytes() const { return m_nPendingBytes.load(std::memory_order_acquire); }

private:
    int QueueSend(void* pMessage, int nLength);
    int PopSend(NetSlot& out);
    bool HasSendWaiters();
    int PushReceived(const uint8_t* pMessage, int nLength);
    // Network thread: true when the receive ring has a free slot; else marks
    // the thread as waiting for one (PopReceived then wakes it).
    bool HasReceiveRoom();
    bool SplitReceived(CMessageFramer& framer, int nReceived);
    // Any stop (a close after the sends included); a stop that drops the sends.
    bool StopRequested();
    bool StopNowRequested();
    static constexpr int kStopAfterSends = 2;
    void ConnectThreadProc();
    int OpenSocket();
    bool WaitConnected(int* pError);
    void RunNetLoop();
    bool SendSlot(const NetSlot& slot);
    void Close(int nReason);
    void Notify(uint32_t msg, intptr_t lParam);

    std::atomic<int> m_bConnected{0};
    void* m_hNotifyWnd = nullptr;
    plat::SocketHandle m_Socket = plat::kInvalidSocket; // only the connection thread uses it
    int m_nRecvSeq = 0;                                 // under m_csRecv
    uint32_t m_nSendSeq = 0;                            // under m_csSend
    char m_szHost[128] = {};
    int m_nPort = 0;
    int m_nConnId = 0;
    int m_nConnectTimeoutMs = 0;

    mutable std::mutex m_csRecv;
    std::mutex m_csStop;
    int m_bStopThread = 0; // under m_csStop; 1 stop, kStopAfterSends after the sends
    NetRing<kRecvSlots> m_RecvRing;
    bool m_bRecvWaiting = false;    // under m_csRecv: the network thread waits for room
    bool m_bRecvFullLogged = false; // under m_csRecv; once per connection
    std::mutex m_csSend;
    NetRing<kSendSlots> m_SendRing;
    // Under m_csSend: the connection thread drains the ring (senders may wait
    // for room), on this thread; senders waiting; the first wait logged.
    bool m_bDraining = false;
    std::thread::id m_DrainThread;
    int m_nSendWaiters = 0;
    uint32_t m_nSendClosures = 0; // counts the closes that release the waiters
    bool m_bSendWaitLogged = false;
    bool m_bSendRefuseLogged = false;
    std::condition_variable m_cvSendRoom;

    // The message handed out by PopReceived (main thread).
    NetSlot m_Current;
    // The first mismatch of a received sequence is logged once per connection.
    bool m_bSeqMismatchLogged = false; // under m_csRecv
    std::atomic<int> m_nPendingBytes{0};

    // Wakes the connection thread for a queued send or a stop request.
    plat::SocketWake m_Wake;

    // The connection thread (connect, then the network loop) and the one it
    // replaced, which the new thread joins first.
    std::mutex m_csThread;
    std::thread m_Thread;
    std::thread m_Retired;
    std::atomic<bool> m_bThreadActive{false};
};
