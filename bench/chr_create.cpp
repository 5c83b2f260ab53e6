// Player_Manager::Create on a full-size pack: every player mesh (2,250),
// animation (600), item model file (6,000; every other one of a type that
// gets its own vertex buffer), model file (655) and table present, each
// small but valid. Reports the time per file in the pack, the records that
// loaded (meshes, animations, item models and model files) and the item
// models with their own vertex buffer.
// Target: the whole Create under 1.0 s.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/D3DApplication.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/NullDevice.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

// Writes a pack of tiny generated files to a temporary folder and times Player_Manager::Create
// reading it. The Put helpers append raw four-byte values, from which Mesh, Ani, ItemFile and
// ModelFile compose their files. Fixture stores these in one archive, opens it through
// g_FileManager and points g_pDevice at its null device; both must be in place before Create runs.
// BM_Create then loads a fresh manager per iteration and counts what arrived.
void PutI32(std::string& s, int32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

void PutF(std::string& s, float v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

// The leading 4 and 2 agree with the four vertices of eight floats and the two triangles of 16-bit
// indices that follow, so they must change together. The whole file is 184 bytes.
std::string Mesh() {
    std::string s;
    for (int32_t v : {4, 2, 0, 0, 0, 0})
        PutI32(s, v);
    for (int i = 0; i < 4; ++i)
        for (float f : {float(i), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f})
            PutF(s, f);
    for (int i = 0; i < 4; ++i)
        PutI32(s, 0);
    const uint16_t faces[6] = {0, 1, 2, 1, 2, 3};
    s.append(reinterpret_cast<const char*>(faces), sizeof(faces));
    PutI32(s, 0);
    return s;
}

// Two blocks, each an index, an identity matrix (i % 5 == 0 picks elements 0, 5, 10 and 15) and
// two keys of seven floats. The 1 at 3 and 10 is the fourth float of each key, which makes a
// rotation of nothing. In all 256 bytes.
std::string Ani() {
    std::string s;
    PutI32(s, 2);
    PutI32(s, 2);
    for (int b = 0; b < 2; ++b) {
        PutI32(s, b);
        for (int i = 0; i < 16; ++i)
            PutF(s, i % 5 == 0 ? 1.0f : 0.0f);
        for (int k = 0; k < 2 * 7; ++k)
            PutF(s, k == 3 || k == 10 ? 1.0f : 0.0f);
    }
    return s;
}

// The modulo keeps the mesh number among the meshes the pack holds: item 5999 refers to mesh 1499.
// It has to follow kNpcMeshBase if that changes.
std::string ItemFile(int i) {
    std::string s;
    PutI32(s, i % 2250);
    for (int f = 0; f < 17; ++f)
        PutF(s, 1.0f);
    PutI32(s, i % 1000);
    PutI32(s, 0);
    return s;
}

// Zeroes up to the three integers, whose offset depends on the kind: 1256 for a player, 416 for an
// NPC. BM_Create takes a part count of 2 as proof that the file was read.
std::string ModelFile(bool bPlayer) {
    std::string s(56 + (bPlayer ? 1200 : 360), '\0');
    PutI32(s, 2);
    PutI32(s, 1);
    PutI32(s, 2);
    if (!bPlayer)
        s.append(44, '\0');
    return s;
}

struct Fixture {
    std::string dir;
    plat::NullDevice device{plat::GfxCreateParams{16, 16}};
    int files = 0;

    Fixture() {
        // A writable array, because mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/verholt-bench-chr-XXXXXX";
        dir = ::mkdtemp(tmpl);
        const std::string path = dir + "/main.cvf";
        CPackArchive archive;
        archive.Create(path.c_str());
        archive.Open(path.c_str());
        char name[32];
        // Starts again from the root on each call and makes and enters one folder per part:
        // "chr\\data" gives chr, then data inside it.
        auto into = [&archive](const char* folder) {
            archive.ChangeDir("/");
            for (const char* p = folder; *p;) {
                const char* e = p;
                while (*e && *e != '\\')
                    ++e;
                const std::string part(p, e);
                archive.MakeDir(part.c_str());
                archive.ChangeDir(part.c_str());
                // Steps over the backslash, or stays on the terminator so that the loop ends.
                p = *e ? e + 1 : e;
            }
        };
        // Stores the data under whatever name holds at that moment, so each call needs its
        // snprintf first.
        auto add = [&](const std::string& data) {
            archive.AddData(name, data.data(), static_cast<int>(data.size()));
            ++files;
        };
        const std::string mesh = Mesh(), ani = Ani();
        into("chr\\data");
        for (int i = 0; i < Player_Manager::kNpcMeshBase; ++i) {
            std::snprintf(name, sizeof(name), "%04d.msh", i);
            add(mesh);
        }
        into("chr\\ani");
        for (int i = 0; i < Player_Manager::kNpcAniBase; ++i) {
            std::snprintf(name, sizeof(name), "%04d.ani", i);
            add(ani);
        }
        into("chr");
        for (int i = 0; i < Player_Manager::kNpcItemBase; ++i) {
            std::snprintf(name, sizeof(name), "%04d.fnx_itm", i);
            add(ItemFile(i));
        }
        for (int i = 0; i < Player_Manager::kPlayerModelCount; ++i) {
            std::snprintf(name, sizeof(name), "%04d.fnx_chr", i);
            add(ModelFile(true));
            std::snprintf(name, sizeof(name), "ANI_%d.dat", i);
            add("1\t2\t3\n4\t5\t6\t7\t8\n");
        }
        // One row per item; odd rows have 0 where even rows have 4, which splits the items into
        // two types.
        std::string itemAttr;
        for (int i = 0; i < Player_Manager::kNpcItemBase; ++i)
            itemAttr +=
                std::to_string(i) + (i % 2 ? " 1 2 0 3 0 5 6 7 8 0 100\n" : " 1 2 0 3 4 5 6 7 8 0 100\n");
        std::snprintf(name, sizeof(name), "ITEM_ATTR.dat");
        add(itemAttr);
        std::snprintf(name, sizeof(name), "ATTR.dat");
        add("m 1 2 3 1 2 3 4 5 6\n");
        std::snprintf(name, sizeof(name), "TexAttr.dat");
        add("1\t1\n//NPC\n1\t0\n");
        std::snprintf(name, sizeof(name), "balance.txt");
        add("1 2 3 4 5 6 7 8 9\n");
        into("Npc");
        for (int i = 0; i < Player_Manager::kNpcModelCount; ++i) {
            std::snprintf(name, sizeof(name), "%04d.fnx_chr", i);
            add(ModelFile(false));
        }
        std::snprintf(name, sizeof(name), "NPC_ATTR.dat");
        add("1\tWolf\t1\t0\t1\t0\t2\t3\t4\n");
        std::snprintf(name, sizeof(name), "NPC_SPEECH.dat");
        add("0\tHello\n");
        archive.ChangeDir("/");
        // The archive is closed before the file manager opens the same path.
        archive.Close();
        g_FileManager.OpenMainArchive(path.c_str());
        g_FileManager.OpenFolderArchives(path.c_str());
        g_pDevice = &device;
    }
    ~Fixture() {
        // The archives are closed before their folder is removed, and g_pDevice is cleared before
        // the device member goes, since members are destroyed after this body.
        g_FileManager.CloseAll();
        g_pDevice = nullptr;
        std::filesystem::remove_all(dir);
    }
};

void BM_Create(benchmark::State& state) {
    // Static, so the pack is written once, before the timed loop, and stays for later calls.
    static Fixture fixture;
    for (auto _ : state) {
        // Building and destroying the manager is left out of the time; a new one each pass makes
        // Create start from nothing.
        state.PauseTiming();
        auto pm = std::make_unique<Player_Manager>();
        state.ResumeTiming();
        pm->Create("");
        state.PauseTiming();
        // A full load adds up to 2,250 + 600 + 6,000 + 655 = 9,505; a lower counter means some
        // files were not accepted, and the time is then not for the whole pack.
        int loaded = 0;
        for (int i = 0; i < Player_Manager::kNpcMeshBase; ++i)
            loaded += pm->m_Meshes[i].m_bLoaded;
        for (int i = 0; i < Player_Manager::kNpcAniBase; ++i)
            loaded += pm->m_Anis[i].m_bLoaded;
        int buffers = 0;
        for (int i = 0; i < Player_Manager::kNpcItemBase; ++i) {
            loaded += pm->m_ItemModels[i].m_bLoaded;
            buffers += pm->m_ItemModels[i].m_pVB != nullptr;
        }
        state.counters["item_buffers"] = buffers;
        for (int i = 0; i < Player_Manager::kPlayerModelCount; ++i)
            loaded += pm->GetPlayerModelInfo(i)->m_nPartCount == 2;
        for (int i = 0; i < Player_Manager::kNpcModelCount; ++i)
            loaded += pm->GetNpcModelInfo(i)->m_nPartCount == 2;
        state.counters["loaded"] = loaded;
        pm.reset();
        // The timer must be running again here, as the next pass begins by pausing it.
        state.ResumeTiming();
    }
    state.counters["files"] = fixture.files;
    // The rate flag gives files per second over all iterations and kInvert turns it into seconds
    // per file: 0.5 s for 10,000 files would show as 50 microseconds.
    state.counters["time_per_file"] = benchmark::Counter(
        fixture.files, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Create)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
