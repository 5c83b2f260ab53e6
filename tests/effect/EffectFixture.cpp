/*
 * Builds small effect files in memory as byte strings, packs them into an archive and surrounds
 * each test with a clean world. A test takes the base members, replaces or removes some by path,
 * opens the archive and then loads through the global managers. Set-up gives it a temporary
 * folder, a null device and fresh logs, and tear-down undoes these in an order that matters, since
 * managers, device pointer and game folder are globals shared by the tests.
 */
#include "EffectFixture.h"
#include "fixtures/ImageFiles.h"
#include "fixtures/TestPack.h"

#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "effect/AmbientCreatures.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/MMTManager.h"
#include "effect/ParticleManager.h"
#include "fixtures/ObservedCalls.h"
#include "pack/FileManager.h"
#include "platform/DiskPath.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"

#include <algorithm>
#include <cstring>
#include <fstream>

namespace effecttest {
namespace {

// Appends the value as it lies in memory, so T must be trivially copyable and its exact type
// decides the width written. Padding is copied too, which is one reason the builders below clear
// their structs first.
template <typename T> void PutRaw(std::string& s, const T& v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

} // namespace

// The file is the struct itself, byte for byte, so a change to ParticleAttr changes the file and
// the offsets the tests cut or overwrite at.
std::string Nb(int32_t nType, int32_t nRenderMode, const std::string& texture) {
    ParticleAttr attr;
    std::memset(&attr, 0, sizeof(attr));
    attr.m_iParticleType = nType;
    attr.m_iRenderMode = nRenderMode;
    attr.m_fLifeTime = 1.5f;
    // One byte less than the field: a longer name is cut, and the cleared last byte stays as its
    // terminator.
    std::strncpy(attr.m_szTexture, texture.c_str(), sizeof(attr.m_szTexture) - 1);
    std::string s;
    PutRaw(s, attr);
    return s;
}

std::string Eb(int32_t nNumber, int32_t nMeshType, const std::string& texture, int32_t nMMT) {
    BillboardAttr attr;
    std::memset(&attr, 0, sizeof(attr));
    attr.m_iNumber = nNumber;
    attr.m_iType = nMeshType;
    // A negative nMMT makes a kind with a plain texture; 0 and up makes an animated one that uses
    // the set of that number.
    attr.m_bAniTexture = nMMT >= 0 ? 1 : 0;
    attr.m_iMMTIndex = nMMT;
    attr.m_fCycleTime = 1.0f;
    attr.m_iCycleCount = 1;
    std::strncpy(attr.m_szTexture, texture.c_str(), sizeof(attr.m_szTexture) - 1);
    std::string s;
    PutRaw(s, attr);
    return s;
}

// Four integers, the attribute and the three counts, then the entries of P, B and O one after
// another. The counts come from the lists, so such a file agrees with itself.
std::string Eff(int32_t nAttr, const std::vector<EffectSetEntry>& P, const std::vector<EffectSetEntry>& B,
                const std::vector<EffectSetEntry>& O) {
    std::string s;
    for (int32_t v : {nAttr, int32_t(P.size()), int32_t(B.size()), int32_t(O.size())})
        PutRaw(s, v);
    for (const auto* list : {&P, &B, &O})
        for (const EffectSetEntry& e : *list)
            PutRaw(s, e);
    return s;
}

// Here the counts are written as given, apart from nEntries, so a file can claim more or fewer
// entries than it holds. Entry 2, for example, has number 102, time 1.0 and x 2.
std::string EffCounts(int32_t nAttr, int32_t P, int32_t B, int32_t O, int nEntries) {
    std::string s;
    for (int32_t v : {nAttr, P, B, O})
        PutRaw(s, v);
    for (int i = 0; i < nEntries; ++i)
        PutRaw(s, EffectSetEntry{100 + i, 0.5f * float(i), {float(i), 0.0f, 0.0f}});
    return s;
}

// The count is not taken from the names, so the two may disagree on purpose. Each name fills 256
// bytes, of which at most 255 are copied to keep a terminator; two names make a file of 8 + 512 =
// 520 bytes.
std::string Mmt(int32_t nCount, float fFrameTime, const std::vector<std::string>& names) {
    std::string s;
    PutRaw(s, nCount);
    PutRaw(s, fFrameTime);
    for (const std::string& name : names) {
        std::string field(256, '\0');
        std::memcpy(field.data(), name.data(), std::min<size_t>(name.size(), 255));
        s += field;
    }
    return s;
}

std::string Msh3() {
    std::string s;
    for (int32_t v : {3, 1, 0, 0, 0, 0})
        PutRaw(s, v);
    for (int i = 0; i < 3; ++i)
        for (float f : {float(i), 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f})
            PutRaw(s, f);
    for (int i = 0; i < 3; ++i)
        PutRaw(s, int32_t(0));
    // The type of the loop variable matters: the indices are 2 bytes each, while the integers
    // around them are 4.
    for (uint16_t i : {0, 1, 2})
        PutRaw(s, i);
    PutRaw(s, int32_t(0));
    return s;
}

std::string Picture(uint32_t argb) {
    // The 16 equal pixels fill the 4 by 4 picture, which is where the three mip levels of a full
    // chain come from.
    return imagefiles::Tga(std::vector<uint32_t>(16, argb), 4, 4, 2, 32, true, 8);
}

// Multiplies texture by current, for colour and alpha alike. In stage 0 current is the vertex's
// diffuse colour, so a white vertex shows the texture unchanged.
void ModulateTextureStage0(plat::GfxDevice& device) {
    device.SetTextureStageState(0, plat::tss::kColorOp, plat::kTopModulate);
    device.SetTextureStageState(0, plat::tss::kColorArg1, plat::kTaTexture);
    device.SetTextureStageState(0, plat::tss::kColorArg2, plat::kTaCurrent);
    device.SetTextureStageState(0, plat::tss::kAlphaOp, plat::kTopModulate);
    device.SetTextureStageState(0, plat::tss::kAlphaArg1, plat::kTaTexture);
    device.SetTextureStageState(0, plat::tss::kAlphaArg2, plat::kTaCurrent);
}

// Writes the sections in file order with nothing between them, each list led by its count. A
// reader that misjudges one section's length reads all that follow from the wrong place.
std::string FnxObj(const ObjSpec& spec) {
    std::string s;
    PutRaw(s, spec.nLastKey);
    PutRaw(s, spec.fSecondsPerKey);
    for (float f : {9.0f, 9.0f, 9.0f, 4.0f, 5.0f, 6.0f, -1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f})
        PutRaw(s, f);
    PutRaw(s, spec.nAnimation);
    PutRaw(s, int32_t(spec.meshes.size()));
    for (const ObjSpec::Mesh& mesh : spec.meshes) {
        PutRaw(s, mesh.nMesh);
        PutRaw(s, mesh.nKeyType);
        PutRaw(s, mesh.nSlot);
        // Seventeen floats a mesh: the first four take fDiffuse and the other thirteen are zero.
        for (int i = 0; i < 17; ++i)
            PutRaw(s, i < 4 ? mesh.fDiffuse : 0.0f);
        s.append(reinterpret_cast<const char*>(mesh.flags), 4);
    }
    // A negative nTableCount means the table's true length; otherwise the given number is written
    // even if it disagrees with the table.
    PutRaw(s, spec.nTableCount >= 0 ? spec.nTableCount : int32_t(spec.table.size()));
    for (int32_t t : spec.table)
        PutRaw(s, t);
    PutRaw(s, int32_t(spec.cycles.size()));
    for (const ObjectFileCycle& c : spec.cycles)
        PutRaw(s, c);
    PutRaw(s, spec.nSoundInterval);
    // The sound number is there only after an interval above 0; with 0 or less the particle count
    // follows at once.
    if (spec.nSoundInterval > 0)
        PutRaw(s, spec.nSound);
    PutRaw(s, int32_t(spec.particles.size()));
    for (const ObjectAttachment& a : spec.particles)
        PutRaw(s, a);
    for (float f : spec.vFirst)
        PutRaw(s, f);
    PutRaw(s, int32_t(spec.billboards.size()));
    for (const ObjectAttachment& a : spec.billboards)
        PutRaw(s, a);
    return s;
}

// A small set whose parts refer to each other: the definitions name pictures and a frame set that
// are present, and the effect sets use definitions 0 and 1. Tests change their own copy, so a new
// or removed member here affects the tests that rely on these counts.
Members BaseMembers() {
    Members m = {
        {"effect\\effect.ini", "// particles/billboards/sets of frames/effect sets\r\n2/2/1/3\r\n"},
        {"Effect\\0.nb", Nb(0, 3, "glow.tga")},
        {"Effect\\1.nb", Nb(1, 2, "")},
        {"Effect\\0.eb", Eb(0, 1, "ring.tga")},
        {"Effect\\1.eb", Eb(1, 7, "", 0)},
        {"Effect\\tex\\glow.tga", Picture(0xFFFFFF00u)},
        {"Effect\\tex\\ring.tga", Picture(0xFF00FFFFu)},
        {"Effect\\tex\\ani\\0.MMT", Mmt(2, 0.1f, {"a0.tga", "a1.tga"})},
        {"Effect\\tex\\ani\\a0.tga", Picture(0xFFFF0000u)},
        {"Effect\\tex\\ani\\a1.tga", Picture(0xFF0000FFu)},
        {"Effect\\0.eff", Eff(5, {{0, 0.0f, {0, 0, 0}}}, {{0, 0.25f, {0, 0, 0}}}, {})},
        {"Effect\\1.eff", Eff(6, {{1, 0.0f, {0, 1, 0}}}, {}, {})},
        {"Effect\\2.eff", Eff(7, {}, {{1, 0.0f, {0, 0, 0}}}, {})},
        {"NPC\\NPC_EFF.dat",
         "// code\tname\ta0\ta1\ta2\tfollow\tmissile\timpact\r\n0\twolf\t-1\t-1\t-1\t2\t-1\t0\r\n"},
    };
    return m;
}

void SetMember(Members& members, const std::string& path, const std::string& data) {
    // The path is compared exactly, letter case included; one spelt differently is appended as a
    // further member and does not replace the old one.
    for (auto& [p, d] : members)
        if (p == path) {
            d = data;
            return;
        }
    members.emplace_back(path, data);
}

void RemoveMember(Members& members, const std::string& path) {
    // Removes each member of that path; if there is none, the list stays as it is.
    members.erase(
        std::remove_if(members.begin(), members.end(), [&](const auto& m) { return m.first == path; }),
        members.end());
}

// The managers are globals and outlive a test, so without this the definitions and textures of one
// test would show up in the next.
void EffectFixture::ResetEffects() {
    g_ParticleManager.ReleaseData();
    g_BillboardManager.ReleaseData();
    g_MMTManager.Release();
    g_EffectManager.ReleaseData();
    g_AmbientCreatures.Release();
}

void EffectFixture::SetUp() {
    // An array and not a pointer to a literal, because mkdtemp writes the chosen name over the Xs.
    char tmpl[] = "/tmp/verholt-effect-XXXXXX";
    dir = ::mkdtemp(tmpl);
    m_savedFolder = plat::GameFolder();
    plat::SetGameFolder(dir.string());
    // Comes after the game folder is set, so that the log lands in the test's own folder, where
    // ErrorLines looks for it.
    ASSERT_EQ(OpenErrorLogs(), 1);
    device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
    g_pDevice = device.get();
    ResetEffects();
    TakeObservedCalls();
}

// Effects go first, while the device is still there for the textures and buffers they hold.
// Archive and logs are closed before their folder is deleted.
void EffectFixture::TearDown() {
    ResetEffects();
    g_FileManager.CloseAll();
    CloseErrorLogs();
    g_pDevice = nullptr;
    plat::SetGameFolder(m_savedFolder);
    std::error_code ec;
    // With the error code given, a folder that cannot be deleted does not throw out of tear-down.
    std::filesystem::remove_all(dir, ec);
}

// The path is the same at each call, and tests that call it twice count on the second archive
// taking the place of the first.
void EffectFixture::UseArchive(const Members& members) {
    fixtures::OpenPackArchive((dir / "main.cvf").string(), members);
}

// Reads the log from its start each time, so lines add up over a test. Empty lines are left out,
// and a log that cannot be opened gives an empty list.
std::vector<std::string> EffectFixture::ErrorLines() {
    std::ifstream in(dir / "error.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            lines.push_back(line);
    return lines;
}

} // namespace effecttest
