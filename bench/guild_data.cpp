// The guild cache of one server group read at server selection: "Info.dat"
// with 512 guild records and 512 mark bitmaps made into textures (null
// drawing device). Target: BM_LoadGuildData under 100 ms.
#include "app/D3DApplication.h"
#include "platform/DiskPath.h"
#include "platform/NullDevice.h"
#include "ui/windows/GuildManager.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Puts a complete guild cache in a fresh temporary folder and makes a null device current, so that
// the timed call only has to read files and make textures.
struct Fixture {
    std::string dir;
    std::unique_ptr<plat::NullDevice> device;

    Fixture() {
        // mkdtemp writes the final name over the X's, so the template must be a writable array,
        // not a string literal.
        char tmpl[] = "/tmp/verholt-bench-guild-XXXXXX";
        dir = ::mkdtemp(tmpl);
        plat::SetGameFolder(dir);
        std::filesystem::create_directories(dir + "/NGuild/0");
        std::vector<GuildRecord> table(CGuildManager::kMaxGuilds);
        for (int i = 0; i < CGuildManager::kMaxGuilds; ++i) {
            table[static_cast<size_t>(i)].nGuildId = 1000 + i;
            table[static_cast<size_t>(i)].nMarkVersion = 1;
            MarkPlanes planes;
            // Byte p of guild i is (31p + i) mod 256: guild 2 starts 2, 33, 64. Neighbouring
            // guilds therefore get different bitmaps.
            for (size_t p = 0; p < planes.size(); ++p)
                planes[p] = static_cast<uint8_t>(p * 31 + static_cast<size_t>(i));
            WriteMarkBitmap("NGuild\\0\\" + std::to_string(1000 + i) + ".bmp", planes);
        }
        // The temporary stream closes at the end of the statement, so Info.dat is complete on disk
        // before the benchmark reads it.
        std::ofstream(dir + "/NGuild/0/Info.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(table.data()),
                   static_cast<std::streamsize>(CGuildManager::kInfoFileSize));
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{800, 600});
        g_pDevice = device.get();
    }
    // The body runs before the members are destroyed, so the marks go while their device still
    // lives. The error_code overload keeps remove_all from throwing.
    ~Fixture() {
        g_GuildManager.ReleaseMarks();
        g_pDevice = nullptr;
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

void BM_LoadGuildData(benchmark::State& state) {
    Fixture fixture;
    g_GuildManager.m_nServerGroup = 0;
    g_GuildManager.SetServerLine(0);
    int nLoaded = 0;
    for (auto _ : state) {
        g_GuildManager.LoadGuildData();
        nLoaded = 0;
        for (const GuildMarkSlot& mark : g_GuildManager.m_Marks)
            nLoaded += mark.bLoaded;
    }
    // nLoaded restarts in each pass, so this checks the last one.
    if (nLoaded != CGuildManager::kMaxGuilds)
        state.SkipWithError("not every mark loaded");
    state.counters["marks"] = nLoaded;
}
BENCHMARK(BM_LoadGuildData)->Unit(benchmark::kMillisecond);

} // namespace
