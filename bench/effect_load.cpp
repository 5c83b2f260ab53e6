// The effect manager's start-up load on a synthetic full-size folder: 500
// particle and 500 billboard definitions over 100 textures of 64 x 64, 64
// animated sets of 8 frames, 460 effect sets, the NPC effect table and 128
// effect meshes, textures and effect-object models.
//   BM_EffectLoadAll/0        LoadAll on the null device. Target: under 300 ms.
//   BM_EffectLoadResources/0  LoadResources on the null device. Target: under 300 ms.
//   .../1                     the same on the GL device (offscreen window).
#include "app/D3DApplication.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/MMTManager.h"
#include "effect/ParticleManager.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/GfxDevice.h"
#include "platform/NullDevice.h"
#include "platform/Window.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// Builds a pack archive of made-up effect files in a temporary folder, opens it through
// g_FileManager and times how long the effect managers take to load from it. Put appends a value's
// raw bytes in the machine's own order, so it suits plain data only, and the type passed decides
// how many bytes a file gets. Tga64, Mesh and Object make file contents with it or by hand, and
// Folder packs them. Each benchmark keeps its Folder and device alive around the loop, and empties
// the global managers untimed before every load.
template <typename T> void Put(std::string& s, const T& v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

std::string Tga64(int seed) {
    std::string out(18, '\0');
    // Type 2 is uncompressed true colour. Only the low bytes of width and height are set, 32 is
    // the bits per pixel, and 0x28 means 8 alpha bits with the top row first.
    out[2] = 2;
    out[12] = out[14] = 64;
    out[16] = 32;
    out[17] = 0x28;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Bytes go blue, green, red, alpha and wrap past 255. With seed 5, the pixel x = 10, y
            // = 3 is 45, 12, (10 ^ 3) + 5 = 14, 255.
            out += static_cast<char>(x * 4 + seed);
            out += static_cast<char>(y * 4);
            out += static_cast<char>((x ^ y) + seed);
            out += static_cast<char>(0xFF);
        }
    return out;
}

std::string Mesh() {
    std::string s;
    // The header starts with 4 vertices and 2 faces, which must match the data below.
    for (int32_t v : {4, 2, 0, 0, 0, 0})
        Put(s, v);
    // Each vertex is a position, a normal and a texture coordinate: an upright 2 x 2 square facing
    // -z.
    const float quad[4][8] = {{-1, 0, 0, 0, 0, -1, 0, 1},
                              {-1, 2, 0, 0, 0, -1, 0, 0},
                              {1, 2, 0, 0, 0, -1, 1, 0},
                              {1, 0, 0, 0, 0, -1, 1, 1}};
    s.append(reinterpret_cast<const char*>(quad), sizeof(quad));
    for (int i = 0; i < 4; ++i)
        Put(s, int32_t{0});
    // The loop variable's type makes Put write 2 bytes an index, 12 in all; the two triangles
    // share the edge 0-2.
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        Put(s, i);
    Put(s, int32_t{0});
    return s;
}

// Every value written is 4 bytes wide, 184 bytes in all; a double literal in place of a float
// would shift everything after it. The number n goes in at two places, and Folder passes the
// number in the file's name.
std::string Object(int n) {
    std::string s;
    Put(s, int32_t{0});
    Put(s, 0.1f);
    for (int i = 0; i < 12; ++i)
        Put(s, 0.0f);
    Put(s, int32_t{-1});
    Put(s, int32_t{1});
    for (int32_t v : {n, 0, 0})
        Put(s, v);
    for (int i = 0; i < 17; ++i)
        Put(s, 1.0f);
    Put(s, int32_t{0});
    Put(s, int32_t{1});
    Put(s, int32_t{n});
    for (int32_t v : {0, 0, 0})
        Put(s, v);
    for (int i = 0; i < 3; ++i)
        Put(s, 0.0f);
    Put(s, int32_t{0});
    return s;
}

// Owns the folder on disk and the open state of the global g_FileManager, so only one may live at
// a time. The archives are closed before the folder is deleted.
class Folder {
public:
    Folder() {
        char tmpl[] = "/tmp/verholt-bench-effect-XXXXXX";
        m_dir = ::mkdtemp(tmpl);
        const std::string path = m_dir + "/main.cvf";
        CPackArchive archive;
        archive.Create(path.c_str());
        archive.Open(path.c_str());
        // Walks from the root for each file, making and entering one folder at a time.
        // "Effect/tex/ani" is cut at 6 and 10; the last part finds no slash, substr clips the huge
        // length, and start becomes the size, which ends the loop. MakeDir is called again for
        // folders already made.
        auto add = [&](const std::string& folder, const std::string& name, const std::string& data) {
            archive.ChangeDir("/");
            size_t start = 0;
            while (start < folder.size()) {
                const size_t end = folder.find('/', start);
                const std::string part = folder.substr(start, end - start);
                archive.MakeDir(part.c_str());
                archive.ChangeDir(part.c_str());
                start = end == std::string::npos ? folder.size() : end + 1;
            }
            archive.AddData(name.c_str(), data.data(), static_cast<int>(data.size()));
        };
        // These counts must agree with the loops below: 500 particles, 500 billboards, 64 animated
        // sets and 460 effect sets.
        add("effect", "effect.ini", "500/500/64/460\r\n");
        for (int t = 0; t < 100; ++t) {
            add("Effect/tex", "t" + std::to_string(t) + ".tga", Tga64(t));
            add("Effect/tex/ani", "f" + std::to_string(t) + ".tga", Tga64(t + 1));
        }
        for (int n = 0; n < 500; ++n) {
            ParticleAttr p;
            // Clears the fields not set below, as the struct is written to the file just as it
            // lies in memory.
            std::memset(&p, 0, sizeof(p));
            p.m_iParticleType = n;
            p.m_iRenderMode = n % 10 == 9 ? kLineRender : kSpaceRender;
            // 500 definitions share 100 textures, so each texture is asked for five times.
            std::snprintf(p.m_szTexture, sizeof(p.m_szTexture), "t%d.tga", n % 100);
            std::string s;
            Put(s, p);
            add("Effect", std::to_string(n) + ".nb", s);
            BillboardAttr b;
            std::memset(&b, 0, sizeof(b));
            b.m_iNumber = n;
            b.m_iType = n % 10;
            // 7 and 100 have no common factor, so every hundred billboards still name all 100
            // textures, in another order: n = 15 takes t5.
            std::snprintf(b.m_szTexture, sizeof(b.m_szTexture), "t%d.tga", (n * 7) % 100);
            s.clear();
            Put(s, b);
            add("Effect", std::to_string(n) + ".eb", s);
        }
        for (int set = 0; set < 64; ++set) {
            std::string s;
            Put(s, int32_t{8});
            Put(s, 0.1f);
            for (int f = 0; f < 8; ++f) {
                // Zeroed for each frame because all 256 bytes are written, whatever the name's
                // length. Set 13 starts at 104 % 100, so it names f4 to f11.
                char name[256] = {};
                std::snprintf(name, sizeof(name), "f%d.tga", (set * 8 + f) % 100);
                s.append(name, sizeof(name));
            }
            add("Effect/tex/ani", std::to_string(set) + ".MMT", s);
        }
        for (int n = 0; n < 460; ++n) {
            std::string s;
            // The four numbers add up to the count of five-float rows that follow: set 10 has 0 +
            // 2 + 1 + 1 = 4 rows, set 11 has 3.
            for (int32_t v : {0, 2, 1, n % 10 == 0 ? 1 : 0})
                Put(s, v);
            for (int e = 0; e < (n % 10 == 0 ? 4 : 3); ++e)
                for (float f : {float(n % 500), 0.0f, 0.0f, 0.0f, 0.0f})
                    Put(s, f);
            add("Effect", std::to_string(n) + ".eff", s);
        }
        std::string npc;
        for (int r = 0; r < 650; ++r)
            npc += std::to_string(r) + "\tnpc\t1\t2\t3\t4\t5\t6\r\n";
        add("NPC", "NPC_EFF.dat", npc);
        const std::string mesh = Mesh();
        for (int n = 0; n < 128; ++n) {
            char name[32];
            std::snprintf(name, sizeof(name), "%04d.msh", n);
            add("Effect/Data", name, mesh);
            std::snprintf(name, sizeof(name), "%04d.fnx_tex", n);
            add("Effect/Data", name, Tga64(n));
            std::snprintf(name, sizeof(name), "%04d.fnx_obj", n);
            add("Effect", name, Object(n));
        }
        archive.ChangeDir("/");
        // Closed before the file manager opens the same file for reading.
        archive.Close();
        g_FileManager.OpenMainArchive(path.c_str());
        g_FileManager.OpenFolderArchives(path.c_str());
    }
    ~Folder() {
        g_FileManager.CloseAll();
        std::filesystem::remove_all(m_dir);
    }

private:
    std::string m_dir;
};

std::unique_ptr<plat::GfxDevice> MakeDevice(benchmark::State& state) {
    if (state.range(0) == 0)
        return std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    // Static, so one window serves all GL runs of the process, and a failure is remembered too.
    static const bool bWindow = [] {
        plat::WindowParams params;
        params.title = "effect load bench";
        params.width = 64;
        params.height = 64;
        return plat::CreateMainWindow(params);
    }();
    if (!bWindow)
        return nullptr;
    return plat::CreateGfxDevice(plat::GfxBackend::Gl, {64, 64});
}

// Empties all four managers, so that each timed load starts from nothing.
void ReleaseEffects() {
    g_ParticleManager.ReleaseData();
    g_BillboardManager.ReleaseData();
    g_MMTManager.Release();
    g_EffectManager.ReleaseData();
}

void BM_EffectLoadAll(benchmark::State& state) {
    Folder folder;
    auto device = MakeDevice(state);
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    g_pDevice = device.get();
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseEffects();
        state.ResumeTiming();
        // After SkipWithError the loop ends at its next check, so the release below still runs.
        if (plat::Failed(g_EffectManager.LoadAll("bench")))
            state.SkipWithError("LoadAll failed");
    }
    // What was loaded is released while the device still exists; the device itself goes at the end
    // of the function, before the folder.
    ReleaseEffects();
    g_pDevice = nullptr;
}
BENCHMARK(BM_EffectLoadAll)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_EffectLoadResources(benchmark::State& state) {
    Folder folder;
    auto device = MakeDevice(state);
    if (!device) {
        state.SkipWithError("no device");
        return;
    }
    g_pDevice = device.get();
    for (auto _ : state) {
        state.PauseTiming();
        ReleaseEffects();
        state.ResumeTiming();
        g_EffectManager.LoadResources("bench");
        // Must equal the number of models Folder writes; a load that stopped early would otherwise
        // pass as a fast one.
        if (g_EffectManager.m_nEffectObjectCount != 128)
            state.SkipWithError("not all objects loaded");
    }
    ReleaseEffects();
    g_pDevice = nullptr;
}
BENCHMARK(BM_EffectLoadResources)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
