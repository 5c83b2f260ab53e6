#pragma once

#include <cstdint>
#include <mutex>
#include <string>

// Time for the whole program: a millisecond tick count (wraps after 49.7
// days like the system's), a high-resolution counter, sleeping and waiting for
// the main window's messages. The clock is replaceable so that tests and
// replays run on a time of their own.
namespace plat {

class Clock {
public:
    virtual ~Clock() = default;

    // Milliseconds since an arbitrary start.
    virtual uint32_t Milliseconds() = 0;
    // High-resolution counter and its ticks per second.
    virtual uint64_t Counter() = 0;
    virtual uint64_t Frequency() = 0;
    // Blocks the calling thread for ms milliseconds.
    virtual void Sleep(uint32_t ms) = 0;
    // Main thread: waits until the counter reaches deadline or a message for
    // the main window arrives, whichever is first.
    virtual void WaitForMessagesUntil(uint64_t deadline) = 0;
};

// The real clock (steady clock, nanosecond counter).
Clock& SystemClock();

// The clock in use; SetClock(nullptr) goes back to the system clock.
Clock& CurrentClock();
void SetClock(Clock* clock);

// Shorthands on the current clock.
uint32_t TickCount();
uint64_t PerfCounter();
uint64_t PerfFrequency();
void SleepMs(uint32_t ms);

// CPU time used so far (the system's, whatever clock is current): by the
// calling thread, and by the whole process.
uint64_t ThreadCpuMicroseconds();
uint64_t ProcessCpuMicroseconds();

// CPU milliseconds of the process's threads summed by name, a name's trailing
// number and dash left out ("llvmpipe-3" counts as "llvmpipe"), as
// "name=ms,name=ms" in the order first met; empty where the system has no
// /proc. The resident set in kilobytes (0 where unknown).
std::string ThreadCpuByName();
uint64_t ResidentKilobytes();

// A clock that only moves when told to, or when someone sleeps or waits on it
// (the time then jumps to the end of the sleep). Counter ticks are microseconds.
class ManualClock : public Clock {
public:
    explicit ManualClock(uint64_t startMicroseconds = 0) : m_now(startMicroseconds) {}

    uint32_t Milliseconds() override;
    uint64_t Counter() override;
    uint64_t Frequency() override { return 1000000; }
    void Sleep(uint32_t ms) override;
    void WaitForMessagesUntil(uint64_t deadline) override;

    void Advance(uint64_t microseconds);
    // Total microseconds spent in Sleep and WaitForMessagesUntil.
    uint64_t WaitedMicroseconds() const;
    // Calls of WaitForMessagesUntil that did wait (no message was pending).
    uint64_t Waits() const;

private:
    uint64_t Now() const;

    mutable std::mutex m_mutex;
    uint64_t m_now;
    uint64_t m_waited = 0;
    uint64_t m_waits = 0;
};

} // namespace plat
