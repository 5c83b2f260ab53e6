#pragma once

#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>

// Threads and critical sections. A thread is never killed: its routine
// polls its stop token and returns; Stop() asks, Join() waits.
namespace plat {

enum class ThreadPriority { BelowNormal, Normal, AboveNormal };

class Thread {
public:
    using Routine = std::function<void(std::stop_token)>;

    Thread() = default;
    ~Thread(); // stops and joins
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Starts the routine; a thread still running is stopped and joined first.
    // False when the system cannot start a thread.
    bool Start(Routine routine, std::string name = {}, ThreadPriority priority = ThreadPriority::Normal);
    void RequestStop();
    void Join();
    bool IsRunning() const; // started and not yet joined
    const std::string& Name() const { return m_name; }

private:
    std::jthread m_thread;
    std::string m_name;
};

// The Windows critical section: a lock the owning thread may take again.
class CriticalSection {
public:
    void Enter() { m_mutex.lock(); }
    bool TryEnter() { return m_mutex.try_lock(); }
    void Leave() { m_mutex.unlock(); }

    // For std::lock_guard and std::unique_lock.
    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex m_mutex;
};

} // namespace plat
