/*
 * Builds small mesh and animation files in memory and gives a resource test its own temporary game
 * folder, error log and null device. The builders' bytes can be damaged with SetInt32, then handed
 * to a loader directly or packed with UseArchive. SetUp replaces the globals the loaders use;
 * TearDown restores or clears them and removes the folder. UseArchive and ErrorLines work in that
 * folder, so they need SetUp first.
 */
#include "ResFixture.h"
#include "fixtures/TestPack.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "pack/FileManager.h"
#include "pack/PackArchive.h"
#include "platform/DiskPath.h"

#include <cstring>
#include <fstream>
#include <sstream>

namespace restest {
namespace {

void Put(std::string& s, const void* p, size_t n) {
    s.append(static_cast<const char*>(p), n);
}

void PutI32(std::string& s, int32_t v) {
    Put(s, &v, 4);
}

void PutF(std::string& s, float v) {
    Put(s, &v, 4);
}

} // namespace

std::string Msh(int32_t V, int32_t F, int32_t keyType, int32_t K) {
    std::string s;
    for (int32_t v : {V, F, 7, 8, 9, K})
        PutI32(s, v);
    for (int32_t i = 0; i < V; ++i)
        for (float f : {float(i), float(2 * i), float(3 * i), 0.0f, 1.0f, 0.0f, 0.25f * float(i), 0.5f})
            PutF(s, f);
    for (int32_t i = 0; i < V; ++i)
        PutI32(s, i % 3);
    for (int32_t f = 0; f < F; ++f)
        for (int32_t c = 0; c < 3; ++c) {
            // Indices wrap around the vertices, so they stay valid for small meshes; without
            // vertices 0 is written, as the remainder would divide by zero.
            const uint16_t index = static_cast<uint16_t>(V > 0 ? (f + c) % V : 0);
            Put(s, &index, 2);
        }
    PutI32(s, keyType);
    // Only types 1 and 3 write key data, so with another type K is a count without bytes behind
    // it.
    const int floats = keyType == 3 ? 10 : keyType == 1 ? 7 : 0;
    for (int32_t k = 0; k < K; ++k)
        for (int i = 0; i < floats; ++i)
            PutF(s, float(k) + 0.5f);
    return s;
}

std::string Ani(int32_t N, int32_t B) {
    std::string s;
    PutI32(s, N);
    PutI32(s, B);
    for (int32_t b = 0; b < B; ++b) {
        PutI32(s, 10 + b);
        // Entries 0, 5, 10 and 15 are the diagonal, so bone 0 gets the identity matrix.
        for (int i = 0; i < 16; ++i)
            PutF(s, i % 5 == 0 ? 1.0f : float(b));
        for (int32_t n = 0; n < N; ++n)
            for (int i = 0; i < 7; ++i)
                PutF(s, float(b * 100 + n) + 0.125f * float(i));
    }
    return s;
}

void SetInt32(std::string& file, size_t offset, int32_t value) {
    std::memcpy(file.data() + offset, &value, 4);
}

void ResFixture::SetUp() {
    char tmpl[] = "/tmp/verholt-res-XXXXXX";
    dir = ::mkdtemp(tmpl);
    m_savedFolder = plat::GameFolder();
    plat::SetGameFolder(dir.string());
    ASSERT_EQ(OpenErrorLogs(), 1);
    device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
    g_pDevice = device.get();
    m_nSavedMode = g_App.m_nGameMode;
    StoreFrameTime(1000000);
}

void ResFixture::TearDown() {
    // The player textures are global and must be reset before the device goes.
    for (CResTexture& texture : g_Player_Manager.m_Textures)
        texture.Init();
    g_FileManager.CloseAll();
    CloseErrorLogs();
    g_pDevice = nullptr;
    g_App.m_nGameMode = m_nSavedMode;
    g_App.m_bQuitting = 0;
    plat::SetGameFolder(m_savedFolder);
    std::error_code ec;
    // The error code version does not throw, so a failed removal cannot break the teardown.
    std::filesystem::remove_all(dir, ec);
}

void ResFixture::UseArchive(const Members& members) {
    fixtures::OpenPackArchive((dir / "main.cvf").string(), members);
}

std::vector<std::string> ResFixture::ErrorLines() {
    std::ifstream in(dir / "error.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

} // namespace restest
