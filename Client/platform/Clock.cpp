/*
 * Routes time requests through one replaceable clock: the shorthands ask CurrentClock, which falls
 * back to the real one when none is set. The real clock reads the steady clock; the manual one
 * holds a microsecond count under a mutex and moves it forward instead of blocking. The CPU and
 * memory figures bypass both and come straight from the system.
 */
#include "platform/Clock.h"

#include "platform/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace plat {
namespace {

using Steady = std::chrono::steady_clock;

class RealClock : public Clock {
public:
    // Cutting to 32 bits makes the count wrap, so intervals must be taken as unsigned differences.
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
        // The deadline is a Counter value, nanoseconds since the steady clock's epoch, so it
        // converts directly into a time point.
        Steady::time_point until{std::chrono::nanoseconds(deadline)};
        WaitForMessagesUntilTime(until);
    }
};

// Not owned: a clock set here must live until it is replaced and no thread uses it any more.
std::atomic<Clock*> g_clock{nullptr};

} // namespace

Clock& SystemClock() {
    static RealClock clock;
    return clock;
}

Clock& CurrentClock() {
    // Pairs with the release store in SetClock, so a thread that sees the new pointer also sees
    // the clock fully built.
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
    // Whole milliseconds only: 1999 microseconds read as 1.
    return static_cast<uint32_t>(Now() / 1000);
}

uint64_t ManualClock::Counter() {
    return Now();
}

// Returns at once; the jump counts as waited time, unlike one made by Advance.
void ManualClock::Sleep(uint32_t ms) {
    std::lock_guard lock(m_mutex);
    m_now += uint64_t{ms} * 1000;
    m_waited += uint64_t{ms} * 1000;
}

void ManualClock::WaitForMessagesUntil(uint64_t deadline) {
    // A pending message ends the wait before it begins: no time passes and no wait is counted.
    if (HasPendingMessages())
        return;
    std::lock_guard lock(m_mutex);
    ++m_waits;
    // A deadline already reached still counts as a wait but never moves the clock back.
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

std::string ThreadCpuByName() {
    DIR* dir = ::opendir("/proc/self/task");
    if (dir == nullptr)
        return {};
    const long hz = ::sysconf(_SC_CLK_TCK);
    std::vector<std::pair<std::string, uint64_t>> sums;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.')
            continue;
        // A thread may end between the listing and this read; the text is then empty, no
        // parenthesis is found and the entry is skipped.
        std::ifstream in(std::string("/proc/self/task/") + entry->d_name + "/stat");
        std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // "tid (name) state ..." : the name may hold spaces and parentheses.
        const size_t open = stat.find('('), close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        std::string name = stat.substr(open + 1, close - open - 1);
        // Digits go first, then separators, so "worker:12" and "worker:3" add up under "worker".
        while (!name.empty() && (name.back() >= '0' && name.back() <= '9'))
            name.pop_back();
        while (!name.empty() && (name.back() == '-' || name.back() == ':' || name.back() == ' '))
            name.pop_back();
        // Blanks, commas and equals signs would break the "name=ms,name=ms" list.
        for (char& c : name)
            if (c == ' ' || c == ',' || c == '=')
                c = '_';
        std::istringstream rest(stat.substr(close + 1));
        std::string field;
        uint64_t utime = 0, stime = 0;
        // Fields after the name: state is the 3rd; utime the 14th, stime the 15th.
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14)
                utime = std::strtoull(field.c_str(), nullptr, 10);
            else if (i == 15)
                stime = std::strtoull(field.c_str(), nullptr, 10);
        }
        // Clock ticks to milliseconds: at 100 ticks per second, 250 ticks are 2500 ms.
        const uint64_t ms = hz > 0 ? (utime + stime) * 1000u / static_cast<uint64_t>(hz) : 0;
        auto it = std::find_if(sums.begin(), sums.end(), [&](const auto& s) { return s.first == name; });
        if (it == sums.end())
            sums.emplace_back(name, ms);
        else
            it->second += ms;
    }
    ::closedir(dir);
    std::string out;
    // A name made of digits alone has been stripped to nothing and appears as "_".
    for (const auto& [name, ms] : sums)
        out += (out.empty() ? "" : ",") + (name.empty() ? std::string("_") : name) + "=" + std::to_string(ms);
    return out;
}

uint64_t ResidentKilobytes() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtoull(line.c_str() + 6, nullptr, 10);
    return 0;
}

} // namespace plat
