#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace plat {

// A critical section (the owning thread may take it again) whose waiter can
// give up: EnterUnlessStopped sleeps until the section is free, the stop
// token is asked or the give-up test holds after a wake.
class StoppableSection {
public:
    void Enter();
    bool TryEnter();
    void Leave();
    // True when the section was taken; false, owning nothing, when it is
    // held by another thread and the stop is asked, or bGiveUp() holds when
    // the waiter wakes.
    bool EnterUnlessStopped(std::stop_token stop, const std::function<bool()>& bGiveUp = {});
    // True while the calling thread holds the section.
    bool HeldByCurrentThread();

    // For std::lock_guard and std::unique_lock.
    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    void Wake();
    bool TakeLocked(std::thread::id self);

    std::mutex m_mutex;
    std::condition_variable m_released;
    std::thread::id m_owner;
    uint32_t m_nDepth = 0;
    uint32_t m_nWakes = 0;
};

} // namespace plat
