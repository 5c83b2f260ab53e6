/*
 * Builds a recursive lock from a mutex, an owner id and a depth; the mutex is held only for the
 * bookkeeping, not while the section is owned. Leave and Wake both notify the one condition
 * variable, and Wake also raises a counter so that sleepers in EnterUnlessStopped test their stop
 * conditions again.
 */
#include "platform/StoppableSection.h"

namespace plat {

bool StoppableSection::TakeLocked(std::thread::id self) {
    if (m_nDepth != 0 && m_owner != self)
        return false;
    m_owner = self;
    ++m_nDepth;
    return true;
}

void StoppableSection::Enter() {
    const std::thread::id self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    m_released.wait(lock, [&] { return TakeLocked(self); });
}

bool StoppableSection::TryEnter() {
    std::lock_guard lock(m_mutex);
    return TakeLocked(std::this_thread::get_id());
}

void StoppableSection::Leave() {
    {
        std::lock_guard lock(m_mutex);
        if (m_nDepth == 0 || m_owner != std::this_thread::get_id())
            return;
        if (--m_nDepth != 0)
            return;
        m_owner = {};
    }
    // Every waiter tests again: one that gives up must not swallow the wake.
    m_released.notify_all();
}

bool StoppableSection::EnterUnlessStopped(std::stop_token stop, const std::function<bool()>& bGiveUp) {
    const std::thread::id self = std::this_thread::get_id();
    // Registered before the lock is taken: a stop asked already runs it here.
    std::stop_callback onStop(stop, [this] { Wake(); });
    // Declared after onStop so that it unlocks first: the callback's destructor waits for a
    // running Wake, which needs this mutex.
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (TakeLocked(self))
            return true;
        // bGiveUp runs with m_mutex held, so it must not call back into this section.
        if (stop.stop_requested() || (bGiveUp && bGiveUp()))
            return false;
        const uint32_t nWakes = m_nWakes;
        m_released.wait(lock, [&] { return m_nDepth == 0 || m_nWakes != nWakes; });
    }
}

bool StoppableSection::HeldByCurrentThread() {
    std::lock_guard lock(m_mutex);
    return m_nDepth != 0 && m_owner == std::this_thread::get_id();
}

void StoppableSection::Wake() {
    {
        std::lock_guard lock(m_mutex);
        ++m_nWakes;
    }
    m_released.notify_all();
}

} // namespace plat
