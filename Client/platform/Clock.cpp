#include "platform/Clock.h"

#include "platform/MessageQueue.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <time.h>

namespace plat {
namespace {

using Steady = std::chrono::steady_clock;

class RealClock : public Clock {
public:
    uint32_t Milliseconds() override {
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now().time_since_epoch());
        return static_cast<uint32_t>(ms.count());
    }
    uint64_t Counter() override {
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(Steady::now().time_since_epoch());
        return static_cast<uint64_t>(ns.count());
    }
    uint64_t Frequency() override { return 1000000000ull; }
    void Sleep(uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
    void WaitForMessagesUntil(uint64_t deadline) override {
        Steady::time_point until{std::chrono::nanoseconds(deadline)};
        WaitForMessagesUntilTime(until);
    }
};

std::atomic<Clock*> g_clock{nullptr};

} // namespace

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

Clock& CurrentClock() {
    Clock* clock = g_clock.load(std::memory_order_acquire);
    return clock != nullptr ? *clock : SystemClock();
}

void SetClock(Clock* clock) {
    g_clock.store(clock, std::memory_order_release);
}

namespace {

uint64_t CpuMicroseconds(clockid_t id) {
    timespec ts{};
    if (::clock_gettime(id, &ts) != 0)
        return 0;
    return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

} // namespace

uint64_t ThreadCpuMicroseconds() {
    return CpuMicroseconds(CLOCK_THREAD_CPUTIME_ID);
}

uint64_t ProcessCpuMicroseconds() {
    return CpuMicroseconds(CLOCK_PROCESS_CPUTIME_ID);
}

uint32_t TickCount() {
    return CurrentClock().Milliseconds();
}
uint64_t PerfCounter() {
    return CurrentClock().Counter();
}
uint64_t PerfFrequency() {
    return CurrentClock().Frequency();
}
void SleepMs(uint32_t ms) {
    CurrentClock().Sleep(ms);
}

uint64_t ManualClock::Now() const {
    std::lock_guard lock(m_mutex);
    return m_now;
}

uint32_t ManualClock::Milliseconds() {
    return static_cast<uint32_t>(Now() / 1000);
}

uint64_t ManualClock::Counter() {
    return Now();
}

void ManualClock::Sleep(uint32_t ms) {
    std::lock_guard lock(m_mutex);
    m_now += uint64_t{ms} * 1000;
    m_waited += uint64_t{ms} * 1000;
}

void ManualClock::WaitForMessagesUntil(uint64_t deadline) {
    if (HasPendingMessages())
        return;
    std::lock_guard lock(m_mutex);
    ++m_waits;
    if (deadline > m_now) {
        m_waited += deadline - m_now;
        m_now = deadline;
    }
}

void ManualClock::Advance(uint64_t microseconds) {
    std::lock_guard lock(m_mutex);
    m_now += microseconds;
}

uint64_t ManualClock::WaitedMicroseconds() const {
    std::lock_guard lock(m_mutex);
    return m_waited;
}

uint64_t ManualClock::Waits() const {
    std::lock_guard lock(m_mutex);
    return m_waits;
}

} // namespace plat
