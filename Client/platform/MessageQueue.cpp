#include "platform/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <linux/futex.h>
#include <memory>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace plat {
namespace {

struct Pending {
    Message message;
    bool bSync = false;
    bool bDone = false;
    std::thread::id sender; // the waiting sender of a sent message
    intptr_t result = 0;
};

struct Queue {
    std::mutex mutex;
    std::condition_variable handled;
    std::deque<std::shared_ptr<Pending>> items;
    MessageHandler handler;
    std::thread::id mainThread;
    bool bShutdown = false;
    bool bWake = false;
    // Bumped after each change the main thread waits for (a message, a
    // wake, the shutdown); the main thread sleeps on this word.
    std::atomic<uint32_t> signal{0};
    std::atomic<int> sleepers{0};
};

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) &&
              std::atomic<uint32_t>::is_always_lock_free);

Queue& TheQueue() {
    static Queue queue;
    return queue;
}

uint32_t* SignalWord(Queue& q) {
    return reinterpret_cast<uint32_t*>(&q.signal);
}

// Tells a sleeping main thread that something changed; called after the
// change, without the lock.
void Signal(Queue& q) {
    q.signal.fetch_add(1);
    if (q.sleepers.load() > 0)
        ::syscall(SYS_futex, SignalWord(q), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

// Whether a message, a wake or the shutdown is there for the main thread;
// a wake is used up.
bool TakeWakeReason(Queue& q) {
    std::lock_guard lock(q.mutex);
    const bool bReason = !q.items.empty() || q.bWake || q.bShutdown;
    q.bWake = false;
    return bReason;
}

// Sleeps until something arrives or the steady clock reaches until. A wait
// on a condition variable makes two system calls a wake (its mutex is taken
// back as contended, so unlocking it calls the kernel); this makes one.
void WaitUntil(Queue& q, std::chrono::steady_clock::time_point until) {
    // The steady clock is the monotonic clock the futex's absolute timeout
    // is measured on.
    const int64_t ns = std::max<int64_t>(
        0, std::chrono::duration_cast<std::chrono::nanoseconds>(until.time_since_epoch()).count());
    const timespec deadline{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    while (true) {
        const uint32_t seen = q.signal.load();
        if (TakeWakeReason(q))
            return;
        q.sleepers.fetch_add(1);
        // Returns at once when the word moved on since it was read.
        const long result = ::syscall(SYS_futex, SignalWord(q), FUTEX_WAIT_BITSET_PRIVATE, seen, &deadline,
                                      nullptr, FUTEX_BITSET_MATCH_ANY);
        const int error = result == 0 ? 0 : errno;
        q.sleepers.fetch_sub(1);
        if (error == ETIMEDOUT) {
            TakeWakeReason(q);
            return;
        }
        // Woken, the word moved on, or a signal handler ran: look again.
    }
}

// The sent messages whose handlers the calling thread runs, innermost first.
struct HandlingFrame {
    std::thread::id sender;
    const HandlingFrame* pOuter = nullptr;
};
thread_local const HandlingFrame* t_pHandling = nullptr;

class HandlingScope {
public:
    explicit HandlingScope(std::thread::id sender) : m_Frame{sender, t_pHandling} { t_pHandling = &m_Frame; }
    ~HandlingScope() { t_pHandling = m_Frame.pOuter; }
    HandlingScope(const HandlingScope&) = delete;
    HandlingScope& operator=(const HandlingScope&) = delete;

private:
    HandlingFrame m_Frame;
};

} // namespace

void SetMessageHandler(MessageHandler handler) {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.handler = std::move(handler);
    q.mainThread = std::this_thread::get_id();
}

bool PostMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    Queue& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        if (q.bShutdown)
            return false;
        auto item = std::make_shared<Pending>();
        item->message = {msg, wParam, lParam};
        q.items.push_back(std::move(item));
    }
    Signal(q);
    return true;
}

intptr_t SendMessage(uint32_t msg, uintptr_t wParam, intptr_t lParam) {
    Queue& q = TheQueue();
    std::unique_lock lock(q.mutex);
    if (q.bShutdown)
        return 0;
    if (std::this_thread::get_id() == q.mainThread) {
        MessageHandler handler = q.handler;
        lock.unlock();
        return handler ? handler(Message{msg, wParam, lParam}) : 0;
    }
    auto item = std::make_shared<Pending>();
    item->message = {msg, wParam, lParam};
    item->bSync = true;
    item->sender = std::this_thread::get_id();
    q.items.push_back(item);
    lock.unlock();
    Signal(q);
    lock.lock();
    q.handled.wait(lock, [&] { return item->bDone || q.bShutdown; });
    return item->bDone ? item->result : 0;
}

int DispatchMessages() {
    Queue& q = TheQueue();
    int count = 0;
    std::unique_lock lock(q.mutex);
    while (!q.items.empty()) {
        std::shared_ptr<Pending> item = std::move(q.items.front());
        q.items.pop_front();
        MessageHandler handler = q.handler;
        lock.unlock();
        // Until the handler returns, the sender of a sent message waits for
        // this thread.
        intptr_t result = 0;
        {
            HandlingScope scope(item->bSync ? item->sender : std::thread::id{});
            result = handler ? handler(item->message) : 0;
        }
        lock.lock();
        ++count;
        if (item->bSync) {
            item->result = result;
            item->bDone = true;
            q.handled.notify_all();
        }
    }
    return count;
}

bool IsHandlingSentMessageFrom(std::thread::id sender) {
    if (sender == std::thread::id{})
        return false;
    for (const HandlingFrame* f = t_pHandling; f != nullptr; f = f->pOuter)
        if (f->sender == sender)
            return true;
    return false;
}

void WaitForMessages(int timeoutMs) {
    WaitForMessagesUntilTime(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
}

void WaitForMessagesUntilTime(std::chrono::steady_clock::time_point until) {
    WaitUntil(TheQueue(), until);
}

bool HasPendingMessages() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    return !q.items.empty();
}

void WakeMessageWait() {
    Queue& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        q.bWake = true;
    }
    Signal(q);
}

void ShutdownMessageQueue() {
    Queue& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        q.bShutdown = true;
        // Senders still waiting are released with 0.
        q.items.clear();
    }
    Signal(q);
    q.handled.notify_all();
}

void ResetMessageQueue() {
    Queue& q = TheQueue();
    std::lock_guard lock(q.mutex);
    q.items.clear();
    q.bShutdown = false;
    q.bWake = false;
}

} // namespace plat
