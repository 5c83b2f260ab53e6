// The client in a crowded world on the null backend (no window, no video):
// the script walks the login road, starts the first character on sample map
// 1 and waits until 256 other players and 256 NPCs of a generated zone walk
// round it, then lets a number of updates pass and closes. Its marks give
// the updates and the CPU time they took, printed as the figures of one run.
// VERHOLT_CROWD_GFX (gl, null), VERHOLT_CROWD_FRAMES and VERHOLT_CROWD_SIZE
// change the backend, the number of updates measured and the NPCs and
// players round the own character (256 each; 0: the map alone)
// (scripts/measure-world);
// VERHOLT_CROWD_SHOT names a file that gets the client's screenshot of the
// crowd after the measured updates.
#include "SampleRoad.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace crowdedworlde2etest {

using e2e::ReadText;
using e2e::WaitForText;

// nCount (at most 256) passive NPCs and as many walking bots on a grid round
// the start cell 20,24 of map 1 (all within the 30 cells in which they are
// announced).
std::string CrowdedZone(int nCount) {
    static constexpr int kKinds[] = {0, 1, 3, 4, 7, 8, 9, 12, 13};
    std::ostringstream zone;
    zone << "map 1 64\npatrol 1500\n";
    for (int i = 0; i < nCount; ++i) {
        const int x = 6 + (i % 16) * 2, z = 10 + (i / 16) * 2;
        zone << "npc " << 30000 + i << ' ' << kKinds[i % 9] << ' ' << x << ',' << z << " 100 passive patrol "
             << x << ',' << z + 1 << '\n';
    }
    for (int i = 0; i < nCount; ++i) {
        const int x = 7 + (i % 16) * 2, z = 11 + (i / 16) * 2;
        zone << "bot " << 20000 + i << " Crowd" << i << ' ' << (i % 2) * 30 << ' ' << (i / 2) % 2 << ' '
             << 10 + i % 40 << ' ' << x << ',' << z << " items 1000,1100,1200,1300,1400,1500 route " << x
             << ',' << z - 1 << '\n';
    }
    return zone.str();
}

int EnvInt(const char* name, int fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0' ? std::atoi(value) : fallback;
}

struct Mark {
    long ms = 0, updates = 0, mainCpu = 0, allCpu = 0, rssKb = 0;
    std::map<std::string, long> threads; // CPU ms by thread name
};

bool FindMark(const std::string& log, const std::string& name, Mark& mark) {
    std::smatch m;
    if (!std::regex_search(
            log, m,
            std::regex("script: mark " + name +
                       " ([0-9]+) updates ([0-9]+) cpu ([0-9]+) ([0-9]+) rss ([0-9]+) threads (\\S*)")))
        return false;
    mark = {std::stol(m[1]), std::stol(m[2]), std::stol(m[3]), std::stol(m[4]), std::stol(m[5]), {}};
    std::istringstream list(m[6].str());
    std::string item;
    while (std::getline(list, item, ','))
        if (const size_t eq = item.find('='); eq != std::string::npos)
            mark.threads[item.substr(0, eq)] += std::atol(item.c_str() + eq + 1);
    return true;
}

TEST(CrowdedWorldE2eTest, TheScriptDrivesTheNullBackendIntoACrowdedWorld) {
    const char* gfx = std::getenv("VERHOLT_CROWD_GFX");
    const std::string backend = gfx != nullptr && gfx[0] != '\0' ? gfx : "null";
    const int nFrames = EnvInt("VERHOLT_CROWD_FRAMES", 100);
    const int nCrowd = std::clamp(EnvInt("VERHOLT_CROWD_SIZE", 256), 0, 256);
    const char* shotEnv = std::getenv("VERHOLT_CROWD_SHOT");
    const std::string shot = shotEnv != nullptr ? shotEnv : "";
    e2e::SampleRoad road{"verholt-e2e-crowded"};
    std::ofstream(road.dir.path / "zone.txt") << CrowdedZone(nCrowd);
    ASSERT_TRUE(road.StartServer({"--zone", (road.dir.path / "zone.txt").string()}, {"screen=2"}));
    // The measured updates in steps of kStep, each ended by a mark of its
    // own (the resident set as it goes).
    constexpr int kStep = 1000;
    std::string steps;
    int nMarked = 0;
    for (int step = 1; nMarked + kStep < nFrames; ++step) {
        steps += "frames " + std::to_string(kStep) + "\nmark step" + std::to_string(step) + "\n";
        nMarked += kStep;
    }
    const std::string script = std::string(e2e::kToCharacterSelect) + "frames 5\nclick 2 0\nclick 2 9\n" +
                               "wait mode 2\nwait crowd " + std::to_string(nCrowd) + ' ' +
                               std::to_string(nCrowd) + "\nframes 100\nmark crowded\n" + steps + "frames " +
                               std::to_string(nFrames - nMarked) + "\nmark measured\n" +
                               (shot.empty() ? "" : "shot\n") + "close\n";
    std::vector<std::string> env{"VERHOLT_GFX=" + backend, "VERHOLT_DRAW_COUNTS=1", "VERHOLT_DRAW_EVERY=1"};
    // The GL backend's development switches reach the client as they are.
    for (const char* name : {"VERHOLT_GL_PROGRAMS", "VERHOLT_GL_SETUPS"})
        if (const char* value = std::getenv(name); value != nullptr)
            env.push_back(std::string(name) + "=" + value);
    ASSERT_TRUE(road.StartClient(script, "none", env));
    auto& client = road.client;
    const auto& log = road.clientLog;
    ASSERT_TRUE(client.WaitForExit(3 * e2e::kStartTimeoutMs)) << "the client did not end\n" << ReadText(log);
    const std::string err = ReadText(log);
    EXPECT_EQ(client.ExitCode(), 0) << err;
    ASSERT_NE(err.find("script: done"), std::string::npos) << err;
    if (backend == "null") {
        EXPECT_NE(err.find("gfx backend: null"), std::string::npos) << err;
    }

    Mark from, to;
    ASSERT_TRUE(FindMark(err, "crowded", from)) << err;
    ASSERT_TRUE(FindMark(err, "measured", to)) << err;
    // The marks count the updates the script let pass between them.
    EXPECT_EQ(to.updates - from.updates, nFrames) << err;
    EXPECT_GE(to.mainCpu, from.mainCpu);
    EXPECT_GE(to.allCpu, to.mainCpu);

    // Every player shown is value-checked (SM_423) and the client echoes the
    // check (CM_424): bot 20000 of level 10, bot 20255 of level 25.
    const std::string served = ReadText(road.serverOut);
    for (const char* answer :
         {"value check answer for 20000: [0-9]+ 10\n", "value check answer for 20255: [0-9]+ 25\n"})
        if (nCrowd == 256) {
            EXPECT_TRUE(std::regex_search(served, std::regex(answer))) << answer << "\n"
                                                                       << served.substr(0, 4000);
        }

    std::string lastCounts = "none";
    const std::regex countsLine(
        "Frame : [0-9]+ draws, [0-9]+ state changes(, [0-9]+ bytes uploaded)?(, [0-9]+ state hits)?");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), countsLine); it != std::sregex_iterator();
         ++it)
        lastCounts = it->str();
    std::string lastPasses = "none";
    const std::regex passesLine("Passes : [^\n]*");
    for (auto it = std::sregex_iterator(err.begin(), err.end(), passesLine); it != std::sregex_iterator();
         ++it)
        lastPasses = it->str();
    lastPasses = lastPasses.substr(0, lastPasses.find("script:")); // the console's next line follows
    const double updates = static_cast<double>(to.updates - from.updates);
    const double seconds = static_cast<double>(to.ms - from.ms) / 1000.0;
    // The threads by name, their CPU an update between the marks (the main
    // thread is named after the program; Mesa's rasteriser threads llvmpipe).
    std::string byThread;
    for (const auto& [name, ms] : to.threads) {
        const auto it = from.threads.find(name);
        const long spent = ms - (it != from.threads.end() ? it->second : 0);
        if (spent > 0)
            byThread += (byThread.empty() ? "" : ", ") + name + " " +
                        std::to_string(static_cast<double>(spent) / updates).substr(0, 5) + " ms";
    }
    // The resident set at the crowd, after each step and at the end; its
    // growth over the run and after the first step (the warm-up: textures,
    // programs and stores made as the crowd first comes into view).
    std::vector<long> residentKb = {from.rssKb};
    for (int step = 1; step * kStep <= nMarked; ++step) {
        Mark at;
        ASSERT_TRUE(FindMark(err, "step" + std::to_string(step), at)) << err;
        residentKb.push_back(at.rssKb);
    }
    residentKb.push_back(to.rssKb);
    const auto growthMb = [](long fromKb, long toKb) { return static_cast<double>(toKb - fromKb) / 1024.0; };
    std::string warm;
    if (residentKb.size() > 2) {
        char after[80];
        std::snprintf(after, sizeof after, ", %+.1f MB after the first %d updates (MB every %d: ",
                      growthMb(residentKb[1], to.rssKb), kStep, kStep);
        warm = after;
        for (size_t i = 0; i < residentKb.size(); ++i)
            warm += (i == 0 ? "" : ", ") + std::to_string(residentKb[i] / 1024);
        warm += ')';
    }
    std::printf(
        "crowded world (%s, %d + %d round): %.0f updates in %.2f s = %.1f updates/s; main thread %.2f ms, "
        "process %.2f ms of CPU an update; last counts: %s\n%s\nthreads, CPU an update: %s\n"
        "resident: %ld MB at the crowd, %ld MB at the end, growth %+.1f MB%s\n",
        backend.c_str(), nCrowd, nCrowd, updates, seconds, seconds > 0 ? updates / seconds : 0.0,
        static_cast<double>(to.mainCpu - from.mainCpu) / updates,
        static_cast<double>(to.allCpu - from.allCpu) / updates, lastCounts.c_str(), lastPasses.c_str(),
        byThread.c_str(), from.rssKb / 1024, to.rssKb / 1024, growthMb(from.rssKb, to.rssKb), warm.c_str());
    // What the GL backend holds in the driver as the crowd came, after the
    // first step and at the end (the last counts printed before each mark):
    // flat after the warm-up when nothing the client makes grows.
    if (backend != "null") {
        const auto objectsBefore = [&err](const std::string& name) {
            static constexpr std::string_view kHead = "Driver objects : ";
            const size_t mark = err.find("script: mark " + name + ' ');
            const size_t line = mark == std::string::npos ? mark : err.rfind(kHead, mark);
            if (line == std::string::npos)
                return std::string("none");
            const std::string text =
                err.substr(line + kHead.size(), err.find('\n', line) - line - kHead.size());
            return text.substr(0, text.find("script:"));
        };
        const std::string warmObjects =
            nMarked > 0 ? "; after " + std::to_string(kStep) + " updates " + objectsBefore("step1") : "";
        std::printf("driver objects: at the crowd %s%s; at the end %s\n", objectsBefore("crowded").c_str(),
                    warmObjects.c_str(), objectsBefore("measured").c_str());
    }
    if (!shot.empty()) {
        std::error_code ec;
        bool bCopied = false;
        for (const auto& entry : std::filesystem::directory_iterator(road.game / "Capture", ec))
            bCopied = std::filesystem::copy_file(entry.path(), shot,
                                                 std::filesystem::copy_options::overwrite_existing, ec);
        EXPECT_TRUE(bCopied) << "no screenshot for " << shot;
    }
    road.server.Stop(SIGTERM, e2e::kStopTimeoutMs);
}

} // namespace crowdedworlde2etest
