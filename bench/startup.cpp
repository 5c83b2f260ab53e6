// Time from the client's creation to the login screen (game mode 3, the end
// of the start-up loader), null drawing device and no sound device:
//   BM_StartToLogin/0  the sample game folder written by tools/sampledata;
//   BM_StartToLogin/1  the same folder with a full-size pack: 12,000 more
//                      members (4 to 64 KB) spread over the eighteen folders
//                      the folder archives serve, so every folder archive
//                      and the main directory are as large as a full game's.
// Target: under 1.5 s to mode 3.
#include "app/ClientApp.h"
#include "app/ThreadTable.h"
#include "pack/PackArchive.h"
#include "platform/DiskPath.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Dealt out in turn over 18 folders: 12000 = 18 x 666 + 12, so the first twelve folders get 667
// members and the others 666.
constexpr int kFillerMembers = 12000;

// Runs build/sampledata into dir; false when it failed.
bool WriteSampleFolder(const fs::path& dir) {
    // The tool is looked for one level above the benchmark's own folder, so moving either program
    // in the build tree breaks this path.
    const std::string tool = (fs::path(plat::ProgramFolder()).parent_path() / "sampledata").string();
    const pid_t pid = ::fork();
    // In the child, execl returns only when it fails. _exit then ends the copy at once, without
    // running the parent's exit handlers or flushing its buffered output a second time.
    if (pid == 0) {
        ::execl(tool.c_str(), tool.c_str(), dir.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    // False when fork failed (pid is -1), when the wait failed, when the tool was ended by a
    // signal and when it returned a non-zero code, including the child's 127.
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Adds the filler members to an archive that must already exist. It stops with false at the first
// member that cannot be added, leaving those before it in place.
bool AddFillers(const fs::path& archivePath) {
    static const char* const kFolders[] = {"interface\\tex",
                                           "interface",
                                           "interface\\item",
                                           "chr\\data",
                                           "chr",
                                           "chr\\ani",
                                           "effect",
                                           "effect\\data",
                                           "effect\\tex",
                                           "effect\\tex\\ani",
                                           "obj",
                                           "obj\\data",
                                           "npc",
                                           "npc\\data",
                                           "npc\\ani",
                                           "map",
                                           "env",
                                           "sound"};
    CPackArchive archive;
    if (archive.Open(archivePath.c_str()) != 1)
        return false;
    std::string data;
    uint32_t seed = 12345;
    for (int i = 0; i < kFillerMembers; ++i) {
        const char* folder = kFolders[i % 18];
        // Every member's folder path is walked from the root, since the previous pass left the
        // archive inside another folder.
        archive.ChangeDir("/");
        std::string part, path = folder;
        // Takes one part per pass: "effect\tex\ani" gives effect, tex and ani, and the loop ends
        // after the part with no separator behind it.
        for (size_t start = 0;;) {
            const size_t sep = path.find('\\', start);
            part = path.substr(start, sep == std::string::npos ? std::string::npos : sep - start);
            // The result is ignored on purpose of the walk: from the second round on, the folder
            // is already there and only the change into it matters.
            archive.MakeDir(part.c_str());
            archive.ChangeDir(part.c_str());
            if (sep == std::string::npos)
                break;
            start = sep + 1;
        }
        seed = seed * 1103515245u + 12345u;
        // The remainder is at most 61439, so sizes run from 4096 to 65535 bytes.
        data.assign(4096 + seed % 61440, ' ');
        // Every seventh byte becomes a letter. k / 7 grows by one per step, so the letters run
        // through the alphabet and repeat after 26 x 7 = 182 bytes, with the seed choosing the
        // first one.
        for (size_t k = 0; k < data.size(); k += 7)
            data[k] = static_cast<char>('a' + (k / 7 + seed) % 26); // compressible, not empty
        const std::string name = "filler" + std::to_string(i) + ".bin";
        if (archive.AddData(name.c_str(), data.data(), static_cast<int>(data.size())) != 1)
            return false;
    }
    return true;
}

// Owns the temporary directory with both game folders. They are written separately because the
// fillers change the second one's archive, and the small case must keep its original size.
struct Folders {
    fs::path base, sample, full;
    bool ok = false;
    Folders() {
        char tmpl[] = "/tmp/verholt-bench-start-XXXXXX";
        base = ::mkdtemp(tmpl);
        sample = base / "sample";
        full = base / "full";
        // The steps run in order and stop at the first failure, so fillers are added only to a
        // folder that was written completely.
        ok = WriteSampleFolder(sample) && WriteSampleFolder(full) && AddFillers(full / "main.cvf");
    }
    ~Folders() { fs::remove_all(base); }
};

Folders& TheFolders() {
    // Made once and used by both cases, so the slow writing happens before any timed loop. The
    // directory is removed when the process exits.
    static Folders folders;
    return folders;
}

void BM_StartToLogin(benchmark::State& state) {
    ::setenv("VERHOLT_GFX", "null", 1);
    ::setenv("VERHOLT_SOUND", "none", 1);
    Folders& folders = TheFolders();
    if (!folders.ok) {
        state.SkipWithError("the sample folders could not be written (build sampledata first)");
        return;
    }
    const fs::path& dir = state.range(0) == 0 ? folders.sample : folders.full;
    for (auto _ : state) {
        // A fresh client for each pass, created inside the timed part because the measurement
        // starts with its creation.
        CClientApp app(dir.string());
        if (app.Create() != plat::kOk) {
            state.SkipWithError("Create failed");
            break;
        }
        // Waits for the loader thread to end. Without it the mode would be read while loading is
        // still going on, and the time would cover only Create.
        g_ThreadTable[kThreadStartupLoader].thread.Join();
        if (app.m_nGameMode != CClientApp::kModeLogin) {
            state.SkipWithError("the start-up loading did not reach the login screen");
            // The break skips the normal shutdown below, so the client is shut down here first.
            app.Shutdown();
            break;
        }
        // Shutting down is not part of reaching the login screen, so it is kept out of the time.
        state.PauseTiming();
        app.Shutdown();
        state.ResumeTiming();
    }
}
// Real time is needed because the loading runs on another thread, whose work the main thread's CPU
// time would not show. The count is fixed at five starts per case.
BENCHMARK(BM_StartToLogin)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace
