// Random numbers, clocks, threads, text encoding, shared memory, processes
// and starting programs.
#include "e2e/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/Launch.h"
#include "platform/ProcessList.h"
#include "platform/Random.h"
#include "platform/SharedMemory.h"
#include "platform/TextEncoding.h"
#include "platform/Thread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <latch>
#include <mutex>
#include <pthread.h>
#include <sstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

TEST(CrtRandom, FollowsTheRunTimeSequenceAndIsPerThread) {
    plat::CrtSrand(1);
    const int want[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
    for (int w : want)
        EXPECT_EQ(plat::CrtRand(), w);
    plat::CrtSrand(1);
    EXPECT_EQ(plat::CrtRand(), 41);
    plat::CrtSrand(12345);
    int seeded = plat::CrtRand();
    int other = -1;
    std::thread([&] { other = plat::CrtRand(); }).join(); // a new thread starts at seed 1
    EXPECT_EQ(other, 41);
    EXPECT_NE(seeded, 41);
    plat::CrtSrand(7);
    for (int i = 0; i < 1000; ++i) {
        int r = plat::CrtRand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, plat::kCrtRandMax);
    }
}

TEST(Clock, ManualClockMovesOnlyWhenToldOrWaitedOn) {
    plat::ManualClock clock(5000);
    plat::SetClock(&clock);
    EXPECT_EQ(plat::TickCount(), 5u);
    plat::SleepMs(10);
    EXPECT_EQ(plat::TickCount(), 15u);
    clock.WaitForMessagesUntil(plat::PerfCounter() + 2500);
    EXPECT_EQ(plat::PerfCounter(), 17500u);
    EXPECT_EQ(clock.WaitedMicroseconds(), 12500u);
    clock.Advance(1000);
    EXPECT_EQ(plat::TickCount(), 18u);
    plat::SetClock(nullptr);
    EXPECT_EQ(&plat::CurrentClock(), &plat::SystemClock());
}

// A worker's wait for its stop request.
void WaitForStop(std::stop_token stop) {
    std::mutex m;
    std::condition_variable_any cv;
    std::unique_lock lock(m);
    cv.wait(lock, stop, [] { return false; });
}

TEST(Clock, ThreadCpuByNameSumsNumberedThreadsUnderOneName) {
    // Two threads "burner-1" and "burner-2" each use 50 ms of CPU and stay
    // until the figures are read.
    std::latch busy(2), done(1);
    const auto burn = [&](const char* name) {
        ::pthread_setname_np(::pthread_self(), name);
        volatile uint64_t n = 0;
        while (plat::ThreadCpuMicroseconds() < 50000)
            n = n + 1;
        busy.count_down();
        done.wait();
    };
    std::thread a(burn, "burner-1"), b(burn, "burner-2");
    busy.wait();
    const std::string byName = plat::ThreadCpuByName();
    done.count_down();
    a.join();
    b.join();
    // "name=ms,name=ms": the burners under one name, with both threads' time
    // (the system counts in ticks of 10 ms at most).
    long burnt = -1;
    std::istringstream list(byName);
    for (std::string item; std::getline(list, item, ',');) {
        EXPECT_EQ(item.find("burner-"), std::string::npos) << byName;
        if (item.rfind("burner=", 0) == 0)
            burnt = std::atol(item.c_str() + 7);
    }
    EXPECT_GE(burnt, 80) << byName;
    EXPECT_GT(plat::ResidentKilobytes(), 0u);
}

TEST(Thread, StopsCooperativelyAndJoins) {
    std::atomic<int> loops{0};
    std::atomic<bool> ended{false};
    {
        plat::Thread t;
        ASSERT_TRUE(t.Start(
            [&](std::stop_token stop) {
                loops = 1;
                loops.notify_all();
                WaitForStop(stop);
                ended = true;
            },
            "test-worker", plat::ThreadPriority::BelowNormal));
        loops.wait(0);
        EXPECT_TRUE(t.IsRunning());
        t.RequestStop();
        t.Join();
        EXPECT_TRUE(ended.load());
        EXPECT_FALSE(t.IsRunning());
        // Starting again after a join works; the destructor stops this one.
        ended = false;
        ASSERT_TRUE(t.Start([&](std::stop_token stop) {
            WaitForStop(stop);
            ended = true;
        }));
    }
    EXPECT_TRUE(ended.load());
}

TEST(Thread, CriticalSectionMayBeEnteredAgainByItsOwner) {
    plat::CriticalSection cs;
    cs.Enter();
    EXPECT_TRUE(cs.TryEnter());
    cs.Leave();
    bool otherGot = true;
    std::thread([&] { otherGot = cs.TryEnter(); }).join();
    EXPECT_FALSE(otherGot);
    cs.Leave();
}

TEST(TextEncoding, ConvertsBetweenUtf8AndCodePage949) {
    EXPECT_EQ(plat::Cp949FromUtf8("종료"), "\xC1\xBE\xB7\xE1");
    EXPECT_EQ(plat::Utf8FromCp949("\xC1\xBE\xB7\xE1"), "종료");
    EXPECT_EQ(plat::Cp949FromUtf8("Verholt"), "Verholt");
    // A lead byte without its trail byte does not stop the conversion.
    EXPECT_EQ(plat::Utf8FromCp949("a\xC1"), "a?");
    EXPECT_EQ(plat::Utf8FromCp949("\xFF"
                                  "b"),
              "?b");
    // An unassigned pair the converter steps over ends the text, nothing read past it.
    EXPECT_EQ(plat::Utf8FromCp949(std::string_view("\xA2\xE8\xFF\xFF", 2)), "?");
}

TEST(SharedMemory, TwoViewsOfOneNameShareTheirBytes) {
    std::string name = "VERHOLT_TEST_" + std::to_string(::getpid());
    plat::SharedMemory a, b;
    ASSERT_TRUE(a.Create(name, 128));
    ASSERT_TRUE(b.Create(name, 128));
    a.Data()[5] = 0x5A;
    EXPECT_EQ(b.Data()[5], 0x5A);
    b.Close();
    a.Close();
    EXPECT_FALSE(a.IsOpen());
    plat::SharedMemory c;
    ASSERT_TRUE(c.Create(name, 128)); // a fresh block after the creator closed it
    EXPECT_EQ(c.Data()[5], 0);
}

// The real list: this program as its own executable and of its user; a
// child running another program of the same user is not this executable.
TEST(ProcessList, TheRealListTellsThisProgramAndItsUser) {
    const std::string self = plat::OwnExecutableName();
    EXPECT_EQ(self, "test_platform");
    // posix_spawn returns once the child runs cat.
    e2e::Child cat;
    ASSERT_TRUE(cat.Start({"/bin/cat"}, {}, "/dev/null", "/dev/null", true));
    std::vector<plat::ProcessEntry> entries;
    ASSERT_TRUE(plat::SystemProcessList().Snapshot(entries));
    int own = 0, cats = 0;
    for (const plat::ProcessEntry& e : entries) {
        if (e.bOwnExecutable) {
            ++own;
            EXPECT_EQ(e.name, self);
            EXPECT_EQ(e.uid, plat::OwnUserId());
        }
        if (e.name == "cat" && e.uid == plat::OwnUserId())
            ++cats;
    }
    EXPECT_GE(own, 1);
    EXPECT_GE(cats, 1);
    EXPECT_TRUE(cat.Stop(SIGTERM, e2e::kStopTimeoutMs));
}

TEST(Launch, OnlyWebAddressesGoToTheBrowser) {
    struct Case {
        const char* url;
        bool ok;
    } cases[] = {
        {"http://example.com/", true},
        {"HTTPS://example.com/a?b=c&d=e", true},
        {"https://", false},
        {"http:///etc/passwd", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"ftp://example.com", false},
        {"http://exa mple.com", false},
        {"http://example.com/\n--x", false},
        {"-http://example.com", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::IsWebAddress(c.url), c.ok) << c.url;
    EXPECT_FALSE(plat::OpenWebPage("file:///etc/passwd"));
}

TEST(Launch, StartsAProgramWithArgumentsAndNoShell) {
    char tmpl[] = "/tmp/verholt-launch-XXXXXX";
    fs::path dir = ::mkdtemp(tmpl);
    fs::path script = dir / "Prog.sh";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$(dirname \"$0\")/out\"\n";
    fs::permissions(script, fs::perms::owner_all);
    ASSERT_TRUE(plat::StartProgram(script.string(), {"a b", "; touch pwned", "$(id)"}));
    const fs::path out = dir / "out";
    const std::string expected = "a b|; touch pwned|$(id)|";
    EXPECT_TRUE(e2e::WaitInFolder(
        dir, [&] { return e2e::ReadText(out) == expected; }, e2e::kStartTimeoutMs))
        << e2e::ReadText(out);
    EXPECT_FALSE(fs::exists(dir / "pwned"));
    EXPECT_FALSE(plat::StartProgram((dir / "missing").string()));
    fs::remove_all(dir);
}

// The system's opener starts but finds no browser (xdg-open with none
// installed ends with a failure): the page is reported as not opened.
TEST(Launch, APageTheOpenerCouldNotOpenIsReported) {
    char tmpl[] = "/tmp/verholt-opener-XXXXXX";
    const fs::path dir = ::mkdtemp(tmpl);
    std::ofstream(dir / "xdg-open") << "#!/bin/sh\n: > \"$(dirname \"$0\")/ran\"\nexit 3\n";
    fs::permissions(dir / "xdg-open", fs::perms::owner_all);
    const std::string savedPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
    ::setenv("PATH", (dir.string() + ":/usr/bin:/bin").c_str(), 1);
    EXPECT_EQ(plat::TakeFailedPageOpens(), 0);
    const bool bStarted = plat::OpenWebPage("https://mall.example/billing");
    ::setenv("PATH", savedPath.c_str(), 1);
    ASSERT_TRUE(bStarted);
    ASSERT_TRUE(e2e::WaitInFolder(
        dir, [&] { return fs::exists(dir / "ran"); }, e2e::kStartTimeoutMs));
    // It ends right after: its failure is taken once.
    int failed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::kStartTimeoutMs);
    while (failed == 0 && std::chrono::steady_clock::now() < end) {
        failed += plat::TakeFailedPageOpens();
        std::this_thread::yield();
    }
    EXPECT_EQ(failed, 1);
    EXPECT_EQ(plat::TakeFailedPageOpens(), 0);
    fs::remove_all(dir);
}

} // namespace
