#include "platform/MessageQueue.h"

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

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
    std::condition_variable arrived;
    std::condition_variable handled;
    std::deque<std::shared_ptr<Pending>> items;
    MessageHandler handler;
    std::thread::id mainThread;
    bool bShutdown = false;
    bool bWake = false;
};

Queue& TheQueue() {
    static Queue queue;
    return queue;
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
    q.arrived.notify_all();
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
    q.arrived.notify_all();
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
    Queue& q = TheQueue();
    std::unique_lock lock(q.mutex);
    q.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                       [&] { return !q.items.empty() || q.bWake || q.bShutdown; });
    q.bWake = false;
}

void WaitForMessagesUntilTime(std::chrono::steady_clock::time_point until) {
    Queue& q = TheQueue();
    std::unique_lock lock(q.mutex);
    q.arrived.wait_until(lock, until, [&] { return !q.items.empty() || q.bWake || q.bShutdown; });
    q.bWake = false;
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
    q.arrived.notify_all();
}

void ShutdownMessageQueue() {
    Queue& q = TheQueue();
    {
        std::lock_guard lock(q.mutex);
        q.bShutdown = true;
        // Senders still waiting are released with 0.
        q.items.clear();
    }
    q.arrived.notify_all();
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
