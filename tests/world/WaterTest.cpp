// The water of the map: the water texture table and the environment counters,
// the effect texture list, the map-effect mesh, the water-wave rings and
// triples, the map's water pass and the ripple water, on the null device.
#include "MapFixture.h"

#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/OpenFrustum.h"
#include "world/EnvTextureCount.h"
#include "world/MapEffectMesh.h"
#include "world/RippleWater.h"
#include "world/WaterTextures.h"
#include "world/WaterWave.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using mapfixture::AddMap;
using mapfixture::MapTest;
using mapfixture::NumberedMap;

// Copies a buffer's raw bytes into typed elements, so T must be trivially copyable and laid out as
// the buffer is. The division drops an incomplete last element: 156 bytes read as uint16_t give 78
// values.
template <typename T> std::vector<T> ReadWaterBuffer(const plat::GfxBuffer& b) {
    const std::vector<uint8_t> bytes = b.ReadBytes();
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

std::string WaterPicture() {
    return imagefiles::Tga(imagefiles::Pixels4x4Alpha(), 4, 4, 2, 32, true, 0);
}

// The number is padded to four digits, so 2 gives env\water0002.tga. Even the longest int needs
// only 25 of the 32 bytes, terminator included.
std::string WaterName(int n) {
    char sz[32];
    std::snprintf(sz, sizeof(sz), "env\\water%04d.tga", n);
    return sz;
}

// Adds to the map fixture what the water code takes from globals: g_pDevice and the frame clock.
// Both are put back after each test, as is the global water state, so no test depends on the one
// before.
class WaterTest : public MapTest {
protected:
    // Being a member, it exists from before SetUp until after TearDown of each test.
    OpenFrustum frustum;
    void SetUp() override {
        MapTest::SetUp();
        // Must follow the base SetUp, since the device comes from the base fixture.
        g_pDevice = device.get();
        savedTime = g_dwFrameTime;
    }
    // Textures and rings go first, while the device still exists; the base TearDown comes last.
    // The ring calls also run for tests that made no rings or have already released them, so both
    // must bear being repeated.
    void TearDown() override {
        g_WaterTextureTable.Release();
        g_Map.StopWaterWaves();
        g_Map.ReleaseWaterWaves();
        g_pDevice = nullptr;
        StoreFrameTime(savedTime);
        MapTest::TearDown();
    }
    uint32_t savedTime = 0;
};

// Each case packs its own set of members, then compares the counters with what the table loads.
// The count follows the file names, not the pictures: with an unreadable member 1 the load fails
// and entries 1 and 2 stay null, though member 2 is good, yet the count remains 3.
TEST_F(WaterTest, TheWaterTableCountsConsecutiveMembersAndStopsAtABadOne) {
    const std::string good = WaterPicture(), bad = "not an image";
    const struct {
        const char* pszCase;
        std::vector<std::string> files; // member 0, 1, ...; "" leaves the number out
        bool bLoaded;
        int nCount;
        std::vector<bool> loaded;
    } cases[] = {
        {"no member 0", {"", good}, true, 0, {}},
        {"three members", {good, good, good}, true, 3, {true, true, true}},
        {"a gap ends the family", {good, "", good}, true, 1, {true}},
        {"entry 1 cannot be read", {good, bad, good}, false, 3, {true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        fixtures::PackMembers members;
        // The position in the list gives the file number, so an empty text leaves a real gap:
        // {good, "", good} packs numbers 0 and 2, and counting ends at 1.
        for (size_t i = 0; i < c.files.size(); ++i)
            if (!c.files[i].empty())
                members.emplace_back(WaterName(static_cast<int>(i)), c.files[i]);
        // Two sky pictures go into every pack to show that each family is counted by itself,
        // whatever the water members are.
        members.emplace_back("env\\sky0000.tga", good);
        members.emplace_back("env\\sky0001.tga", good);
        OpenPack(members);
        EXPECT_EQ(CountWaterTextures(), c.nCount);
        EXPECT_EQ(CountSkyTextures(), 2);
        EXPECT_EQ(CountCloudTextures(), 0);
        EXPECT_EQ(CountEnvTextures("sky"), 2);
        // No members at all still counts as a successful load; only a member that is there but
        // unreadable makes it fail.
        EXPECT_EQ(g_WaterTextureTable.Load(device.get()), c.bLoaded);
        EXPECT_EQ(g_WaterTextureTable.GetCount(), c.nCount);
        for (int i = 0; i < c.nCount; ++i)
            EXPECT_EQ(g_WaterTextureTable.Get(i) != nullptr, c.loaded[static_cast<size_t>(i)]) << i;
        // Both ends of the range give null instead of reading outside. In the case without member
        // 0, index 0 is already past the end.
        EXPECT_EQ(g_WaterTextureTable.Get(-1), nullptr);
        EXPECT_EQ(g_WaterTextureTable.Get(c.nCount), nullptr);
        g_FileManager.CloseAll();
    }
    // The table still counts three entries from the last case, so the zero below shows that a
    // failed load without a device does not keep the old count.
    EXPECT_FALSE(g_WaterTextureTable.Load(nullptr));
    EXPECT_EQ(g_WaterTextureTable.GetCount(), 0);
}

// Create raises the count from 0 to 1, but that entry brings no picture: the lookups give null for
// the negative kind, the small ones and the largest int16_t alike, and so does the shared texture.
TEST_F(WaterTest, NoEffectKindHasATexture) {
    CWaterTextures list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_TRUE(list.Create(device.get()));
    EXPECT_EQ(list.GetCount(), 1);
    for (int kind : {-1, 0, 1, 7, 1023, 32767}) {
        EXPECT_EQ(list.GetFirst(kind), nullptr) << kind;
        EXPECT_EQ(list.GetSecond(kind), nullptr) << kind;
    }
    EXPECT_EQ(list.GetSharedTexture(), nullptr);
}

// Keeps the texts ReportError receives.
class RecordingEffect : public CMapEffectMesh {
public:
    // Stores a copy of the text, then hands the call on, so the mesh gets the same result as
    // without the recording.
    plat::HResult ReportError(const char* pszWhat) override {
        errors.emplace_back(pszWhat);
        return CMapEffectMesh::ReportError(pszWhat);
    }
    std::vector<std::string> errors;
};

// The sheet has five rows of four vertices, and four more vertices form the ground square. Its 4 x
// 3 cells take 6 indices each, which makes 72, and the square adds 6. m_nVertices and m_nIndices
// count the sheet alone, while the buffers hold both parts.
TEST_F(WaterTest, AMapEffectMeshIsACurvedSheetOverAGroundSquare) {
    RecordingEffect mesh;
    EXPECT_EQ(mesh.m_bAnimating, 0);
    EXPECT_EQ(mesh.m_pFirstTexture, nullptr);
    auto texture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    // A leftover value, set so that the check after Create can show the world matrix being reset.
    mesh.m_matWorld.m[3][0] = 9.0f;
    const int16_t kind = 5;
    ASSERT_EQ(mesh.Create(device.get(), texture.get(), nullptr, kind), plat::kOk);
    EXPECT_TRUE(mesh.errors.empty());
    EXPECT_EQ(mesh.m_nKind, 5);
    EXPECT_EQ(mesh.m_pFirstTexture, texture.get());
    EXPECT_EQ(mesh.m_bAnimating, 1);
    EXPECT_EQ(mesh.m_dwFvf, 0x142u);
    EXPECT_EQ(mesh.m_matWorld.m[3][0], 0.0f);
    EXPECT_EQ(mesh.m_nVertices, 20);
    EXPECT_EQ(mesh.m_nIndices, 72);
    ASSERT_NE(mesh.m_pVB, nullptr);
    ASSERT_NE(mesh.m_pIB, nullptr);
    // 24 vertices of 24 bytes each: five floats and a 32-bit colour.
    EXPECT_EQ(mesh.m_pVB->Length(), 24u * 24u);
    EXPECT_EQ(mesh.m_pVB->Usage(), plat::kUsageDynamic);
    EXPECT_EQ(mesh.m_pVB->Pool(), plat::GfxPool::SystemMem);
    EXPECT_EQ(mesh.m_pIB->Length(), 78u * 2u);

    const auto v = ReadWaterBuffer<CMapEffectMesh::Vertex>(*mesh.m_pVB);
    ASSERT_EQ(v.size(), 24u);
    // Vertex n of the sheet is 4 * row + column, so 13 is row 3, column 1. From row to row y falls
    // through 100, 90, 70, 40 and 0 while v rises by a quarter. Numbers from 20 on belong to the
    // ground square.
    const struct {
        int n;
        float x, y, z, u, v;
    } want[] = {
        {0, -15, 100, 25, 0.1f, 0.0f}, {1, -5, 100, 25, 0.4f, 0.0f}, {5, -5, 90, 15, 0.4f, 0.25f},
        {7, 15, 90, 20, 0.9f, 0.25f},  {10, 5, 70, 10, 0.6f, 0.5f},  {12, -15, 40, 10, 0.1f, 0.75f},
        {13, -5, 40, 5, 0.4f, 0.75f},  {18, 5, 0, 5, 0.6f, 1.0f},    {19, 15, 0, 10, 0.9f, 1.0f},
        {20, -35, 0, -35, 0.0f, 0.0f}, {22, 35, 0, 35, 1.0f, 1.0f},  {23, 35, 0, -35, 1.0f, 0.0f},
    };
    for (const auto& w : want) {
        const CMapEffectMesh::Vertex& got = v[static_cast<size_t>(w.n)];
        EXPECT_FLOAT_EQ(got.x, w.x) << w.n;
        EXPECT_FLOAT_EQ(got.y, w.y) << w.n;
        EXPECT_FLOAT_EQ(got.z, w.z) << w.n;
        EXPECT_FLOAT_EQ(got.u, w.u) << w.n;
        EXPECT_FLOAT_EQ(got.v, w.v) << w.n;
    }
    for (const auto& vertex : v)
        EXPECT_EQ(vertex.colour, 0xC8FFFFFFu);
    const auto idx = ReadWaterBuffer<uint16_t>(*mesh.m_pIB);
    ASSERT_EQ(idx.size(), 78u);
    // With h as the cell's first vertex, a cell is h+4, h, h+1 and h+1, h+5, h+4. Cells run along
    // the row first, so row 3, column 2 starts at index (3 * 3 + 2) * 6 = 66.
    EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6), (std::vector<uint16_t>{4, 0, 1, 1, 5, 4}));
    // Row 3, column 2: h = 14.
    EXPECT_EQ(std::vector<uint16_t>(idx.begin() + 66, idx.begin() + 72),
              (std::vector<uint16_t>{18, 14, 15, 15, 19, 18}));
    EXPECT_EQ(std::vector<uint16_t>(idx.begin() + 72, idx.end()),
              (std::vector<uint16_t>{20, 21, 22, 22, 23, 20}));

    mesh.Release();
    EXPECT_EQ(mesh.m_bAnimating, 0);
    EXPECT_EQ(mesh.m_pVB, nullptr);
    EXPECT_EQ(mesh.m_pIB, nullptr);
    EXPECT_EQ(mesh.m_pDevice, nullptr);

    // Without a device the build reports and leaves no buffers; the slot is
    // still taken.
    ASSERT_EQ(mesh.Create(nullptr, nullptr, nullptr, kind), plat::kOk);
    // The list was empty until here, so a single text means that the build ends at the index
    // buffer and does not go on to report the vertex buffer. Create still returns kOk, so its
    // result does not reveal the failure.
    EXPECT_EQ(mesh.errors, std::vector<std::string>{"Create IB"});
    EXPECT_EQ(mesh.m_pVB, nullptr);
    EXPECT_EQ(mesh.m_bAnimating, 1);
}

TEST_F(WaterTest, AMapEffectAnimatedEvery20MsAdvancesEveryThirdCall) {
    CMapEffectMesh mesh;
    const int16_t kind = 0;
    mesh.Create(device.get(), nullptr, nullptr, kind);
    std::vector<int> frames;
    // A frame lasts until more than 50 ms have passed since the last change, which at 20 ms a call
    // means every third call. After frame 7 comes frame 0 again, at 480 ms.
    for (int call = 1; call <= 24; ++call) {
        StoreFrameTime(static_cast<uint32_t>(20 * call));
        mesh.Animate();
        frames.push_back(mesh.m_byFrame);
    }
    // 60 ms is the first time more than 50 ms have passed since 0.
    const std::vector<int> want = {0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 4, 4, 4, 5, 5, 5, 6, 6, 6, 7, 7, 7, 0};
    EXPECT_EQ(frames, want);
    // The scroll comes from the clock itself, one unit per 1500 ms, and is not summed up from call
    // to call: 3000 gives -2, and setting the clock back to 750 gives -0.5.
    StoreFrameTime(3000);
    mesh.Animate();
    EXPECT_FLOAT_EQ(mesh.GetScroll(), -2.0f);
    EXPECT_FLOAT_EQ(mesh.m_matTexture.m[2][1], -2.0f);
    StoreFrameTime(750);
    mesh.Animate();
    EXPECT_FLOAT_EQ(mesh.GetScroll(), -0.5f);
    EXPECT_EQ(mesh.Tick(), 0);

    mesh.Release();
    // Were the mesh still animating, 6000 ms would move the scroll away from -0.5.
    StoreFrameTime(6000);
    mesh.Animate();
    EXPECT_FLOAT_EQ(mesh.GetScroll(), -0.5f) << "a released mesh does not animate";
}

// Each step adds 0.25 to the scale and takes 0.025 from the alpha. From scale 1 it takes 36 steps
// to reach 10, where the alpha is 1 - 36 * 0.025 = 0.1.
TEST_F(WaterTest, ARingSteppedEvery30MsGrowsToScale10ThenStops) {
    CWaterWave ring;
    ASSERT_EQ(ring.InitDeviceObjects(device.get()), plat::kOk);
    ASSERT_EQ(ring.RestoreDeviceObjects(), plat::kOk);
    EXPECT_EQ(ring.m_nVertices, 4);
    EXPECT_EQ(ring.m_nIndices, 6);
    EXPECT_EQ(ring.m_pVB->Fvf(), 0x102u);
    const auto v = ReadWaterBuffer<CWaterWave::Vertex>(*ring.m_pVB);
    ASSERT_EQ(v.size(), 4u);
    // Columns are x, z, u and v; y is 0 at all four corners because the ring lies flat.
    const float corners[4][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(v[i].x, corners[i][0]);
        EXPECT_EQ(v[i].y, 0.0f);
        EXPECT_EQ(v[i].z, corners[i][1]);
        EXPECT_EQ(v[i].u, corners[i][2]);
        EXPECT_EQ(v[i].v, corners[i][3]);
    }
    EXPECT_EQ(ring.m_Material.diffuse.a, 1.0f);

    EXPECT_EQ(ring.Update(), plat::kFail) << "not active";
    ring.m_bActive = 1;
    ring.m_vPos = {100.0f, 4.0f, 50.0f};
    StoreFrameTime(1000);
    // Sets the last step to the present clock, so that the first update sees exactly 30 ms.
    ring.m_dwLastStep = 1000;
    for (int step = 1; step <= 36; ++step) {
        StoreFrameTime(1000 + 30 * static_cast<uint32_t>(step));
        ASSERT_EQ(ring.Update(), plat::kOk) << step;
        ASSERT_EQ(ring.m_bActive, 1) << step;
    }
    EXPECT_FLOAT_EQ(ring.m_fScale, 10.0f);
    EXPECT_NEAR(ring.m_Material.diffuse.a, 0.1f, 1e-4f);
    // Only x and z grow; a scaled y would show in the middle element.
    EXPECT_FLOAT_EQ(ring.m_matWorld.m[0][0], 10.0f);
    EXPECT_FLOAT_EQ(ring.m_matWorld.m[1][1], 1.0f);
    EXPECT_FLOAT_EQ(ring.m_matWorld.m[2][2], 10.0f);
    EXPECT_FLOAT_EQ(ring.m_matWorld.m[3][0], 100.0f);
    EXPECT_FLOAT_EQ(ring.m_matWorld.m[3][2], 50.0f);
    // At full scale the next step clears the active flag but still returns kOk. A caller that
    // looks only at the result learns of the end one call later.
    StoreFrameTime(1000 + 30 * 37);
    EXPECT_EQ(ring.Update(), plat::kOk) << "the step that stops still runs";
    EXPECT_EQ(ring.m_bActive, 0);
    EXPECT_EQ(ring.Update(), plat::kFail);

    // Within 20 ms nothing grows; the alpha stays at 0 once there.
    ring.m_bActive = 1;
    ring.m_fScale = 2.0f;
    ring.m_Material.diffuse.a = 0.0f;
    const uint32_t last = ring.m_dwLastStep;
    StoreFrameTime(last + 20);
    ring.Update();
    EXPECT_EQ(ring.m_fScale, 2.0f);
    // The limit is strict: 20 ms do nothing, 21 ms step once. The alpha is held at 0 and does not
    // turn negative.
    StoreFrameTime(last + 21);
    ring.Update();
    EXPECT_EQ(ring.m_fScale, 2.25f);
    EXPECT_EQ(ring.m_Material.diffuse.a, 0.0f);
}

// Stages 0, 1 and 2 last 10, 300 and 350 ms, each counted from the start of that stage: 5000,
// 5010, 5310, 5660. Stage n steps the first n rings.
TEST_F(WaterTest, ATripleStartsItsRingsStageByStage) {
    CWaterWaveTriple triple;
    StoreFrameTime(5000);
    triple.SetPosition(1.0f, 2.0f, 3.0f);
    triple.Start();
    for (const CWaterWave& ring : triple.m_Rings) {
        EXPECT_EQ(ring.m_bActive, 1);
        EXPECT_EQ(ring.m_fScale, 1.0f);
        EXPECT_EQ(ring.m_vPos.z, 3.0f);
    }
    EXPECT_TRUE(triple.IsBusy());
    // Time of each step, the stage after it and the three scales after it.
    const struct {
        uint32_t dwTime;
        int nStage;
        float scales[3];
    } steps[] = {
        {5009, 0, {1.0f, 1.0f, 1.0f}},                                   // stage 0 steps no ring; 9 < 10 ms
        {5010, 1, {1.0f, 1.0f, 1.0f}},                                   // delay 10 reached
        {5050, 1, {1.25f, 1.0f, 1.0f}},                                  // ring 0 only
        {5309, 1, {1.5f, 1.0f, 1.0f}},                                   // 299 < 300
        {5310, 2, {1.5f, 1.0f, 1.0f}},                                   // 21 ms < nothing: 5310 - 5309 = 1
        {5340, 2, {1.75f, 1.25f, 1.0f}},                                 // rings 0 and 1
        {5660, 3, {2.0f, 1.5f, 1.0f}},                                   // 350 reached
        {5700, 3, {2.25f, 1.75f, 1.25f}}, {6100, 3, {2.5f, 2.0f, 1.5f}}, // stage 3 stays
    };
    // Rings step before the stage changes: at 5660 rings 0 and 1 grow under stage 2, and ring 2
    // waits for the next call. A long gap still gives one step, as from 5700 to 6100.
    for (const auto& s : steps) {
        StoreFrameTime(s.dwTime);
        triple.Step();
        EXPECT_EQ(triple.m_byStage, s.nStage) << s.dwTime;
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(triple.m_Rings[i].m_fScale, s.scales[i]) << s.dwTime << " ring " << i;
    }
    // Stop also restores scale and alpha, so a triple taken again starts with small, opaque rings.
    triple.Stop();
    EXPECT_FALSE(triple.IsBusy());
    EXPECT_EQ(triple.m_byStage, 0);
    for (const CWaterWave& ring : triple.m_Rings) {
        EXPECT_EQ(ring.m_bActive, 0);
        EXPECT_EQ(ring.m_fScale, 1.0f);
        EXPECT_EQ(ring.m_Material.diffuse.a, 1.0f);
    }
}

TEST_F(WaterTest, TheMapStartsTheFirstFreeTripleUntilAllAreBusy) {
    g_Map.InitWaterWaves(device.get());
    for (const CWaterWaveTriple& triple : g_Map.m_WaterWaves)
        for (const CWaterWave& ring : triple.m_Rings) {
            ASSERT_NE(ring.m_pVB, nullptr);
            ASSERT_EQ(ring.m_bActive, 0);
        }
    StoreFrameTime(100);
    ASSERT_EQ(g_Map.StartWaterWaveAt(8.0f, 4.0f, 16.0f), plat::kOk);
    EXPECT_EQ(g_Map.m_WaterWaves[0].m_Rings[2].m_vPos.x, 8.0f);
    // Starts at 1 because the call above has already taken triple 0.
    for (int i = 1; i < CMap::kWaterWaveTriples; ++i)
        ASSERT_EQ(g_Map.StartWaterWave(), plat::kOk) << i;
    EXPECT_EQ(g_Map.StartWaterWave(), plat::kFail);
    EXPECT_EQ(g_Map.StartWaterWaveAt(0.0f, 0.0f, 0.0f), plat::kFail);

    // Only busy triples step: a free one keeps its stage.
    g_Map.m_WaterWaves[5].Stop();
    // 100 ms after the start is past the 10 ms of stage 0 and short of the 300 ms of stage 1, so a
    // busy triple is at stage 1 exactly.
    StoreFrameTime(200);
    g_Map.StepWaterWaves();
    EXPECT_EQ(g_Map.m_WaterWaves[0].m_byStage, 1);
    EXPECT_EQ(g_Map.m_WaterWaves[5].m_byStage, 0);
    // Triple 5 is the only free one, so the start has to find it again.
    ASSERT_EQ(g_Map.StartWaterWave(), plat::kOk);
    EXPECT_TRUE(g_Map.m_WaterWaves[5].IsBusy());

    g_Map.StopWaterWaves();
    for (const CWaterWaveTriple& triple : g_Map.m_WaterWaves)
        EXPECT_FALSE(triple.IsBusy());
    g_Map.ReleaseWaterWaves();
    EXPECT_EQ(g_Map.m_WaterWaves[127].m_Rings[2].m_pVB, nullptr);
    EXPECT_EQ(g_Map.m_WaterWaves[127].m_Rings[2].m_pDevice, nullptr);
}

TEST_F(WaterTest, TheRefractionTableBendsBySlope) {
    EXPECT_EQ(CRippleWater::RefractionOffset(0), 0);
    // The table covers slopes -64 to 63. The loop ends at 62 because it also looks at d + 1, and
    // 64 would already give 0 and break the rising order.
    for (int d = -64; d < 63; ++d)
        EXPECT_LE(CRippleWater::RefractionOffset(d), CRippleWater::RefractionOffset(d + 1)) << d;
    EXPECT_GT(CRippleWater::RefractionOffset(63), 0);
    EXPECT_EQ(CRippleWater::RefractionOffset(-20), -CRippleWater::RefractionOffset(20));
    EXPECT_EQ(CRippleWater::RefractionOffset(64), 0) << "outside the table";
    EXPECT_EQ(CRippleWater::RefractionOffset(-65), 0);
    EXPECT_EQ(CRippleWater::RefractionOffset(100000), 0);
}

TEST_F(WaterTest, ARippleSpreadsFadesAndBendsTheTexture) {
    CRippleWater cell;
    EXPECT_EQ(cell.Step(), plat::kFail) << "no source texture";
    ASSERT_EQ(cell.InitDeviceObjects(device.get()), plat::kOk);
    ASSERT_EQ(cell.RestoreDeviceObjects(), plat::kOk);
    ASSERT_NE(cell.m_pDest, nullptr);
    auto source = device->CreateTexture(64, 64, plat::GfxFormat::A8R8G8B8);
    std::vector<uint32_t> px(64 * 64);
    // Every texel gets its own value, so a picture shifted by even one texel differs from the
    // source.
    for (int i = 0; i < 64 * 64; ++i)
        px[static_cast<size_t>(i)] = 0xFF000000u | static_cast<uint32_t>(i);
    source->Update(px.data(), 64);
    cell.m_pSource = source.get();

    // Flat water copies the source as it is.
    ASSERT_EQ(cell.Step(), plat::kOk);
    EXPECT_EQ(cell.m_pDest->ReadPixels(0), px);

    // Inside the radius the height is distance times strength: 1 * 10 beside the centre, 2 * 10 at
    // the rim.
    cell.Disturb(32, 32, 2, 10);
    EXPECT_EQ(cell.Height(32, 32), 0) << "the centre is at distance 0";
    EXPECT_EQ(cell.Height(33, 32), 10);
    EXPECT_EQ(cell.Height(34, 32), 20);
    EXPECT_EQ(cell.Height(35, 32), 0) << "outside the radius";
    ASSERT_EQ(cell.Step(), plat::kOk);
    // The new centre: (10 + 10 + 10 + 10) / 2 - 0, damped by 20/21.
    EXPECT_EQ(cell.Height(32, 32), 19);
    EXPECT_EQ(cell.Height(31, 32), cell.Height(33, 32)) << "symmetric";
    EXPECT_NE(cell.m_pDest->ReadPixels(0), px) << "the slopes bend the picture";

    // The border repeats its edge heights instead of reading outside.
    cell.Disturb(0, 0, 3, 50);
    EXPECT_EQ(cell.Step(), plat::kOk);

    cell.InvalidateDeviceObjects();
    EXPECT_EQ(cell.m_pDest, nullptr);
    // The source is still set here, so a step needs the destination texture as well.
    EXPECT_EQ(cell.Step(), plat::kFail);
}

// A cell covers 8 blocks and is 128 units wide: 32 blocks make 4 cells a side, 7 blocks make none,
// and the side is capped at 32. Update steps the cell under the point and its neighbours, and
// returns how many it stepped.
TEST_F(WaterTest, TheWaterGridStepsTheCellsAroundAPointEvery40Ms) {
    CWaterGrid grid;
    EXPECT_FALSE(grid.Create(7)) << "under one cell";
    ASSERT_TRUE(grid.Create(32));
    EXPECT_EQ(grid.Side(), 4);
    EXPECT_EQ(grid.Create(100000), true);
    EXPECT_EQ(grid.Side(), 32) << "at most a 256-block map";
    ASSERT_TRUE(grid.Create(32));
    // Cell i at x = 128 (i / N), z = 128 (i mod N).
    EXPECT_EQ(grid.m_Cells[6]->m_matWorld.m[3][0], 128.0f);
    EXPECT_EQ(grid.m_Cells[6]->m_matWorld.m[3][2], 256.0f);
    grid.SetDevice(device.get());
    EXPECT_EQ(grid.m_Cells[6]->m_matWorld.m[3][2], 256.0f) << "the device keeps the place";
    auto source = device->CreateTexture(8, 8, plat::GfxFormat::A8R8G8B8);
    grid.SetTexture(source.get());
    grid.SetFlag(3);
    EXPECT_EQ(grid.Cell(3, 3)->m_pSource, source.get());
    EXPECT_EQ(grid.Cell(3, 3)->m_byFlag, 3);
    EXPECT_EQ(grid.Cell(4, 0), nullptr);

    StoreFrameTime(1000);
    EXPECT_EQ(grid.Update(10.0f, 10.0f), 4) << "a corner cell has three neighbours";
    StoreFrameTime(1039);
    // 39 ms is too early, and the refused call does not restart the wait, since 1040 is accepted
    // next. Here exactly 40 ms is enough.
    EXPECT_EQ(grid.Update(200.0f, 200.0f), 0) << "within 40 ms";
    StoreFrameTime(1040);
    // 200 / 128 puts the point in cell (1, 1), which has all eight neighbours.
    EXPECT_EQ(grid.Update(200.0f, 200.0f), 9);
    StoreFrameTime(1080);
    EXPECT_EQ(grid.Update(-1000.0f, 5000.0f), 0) << "outside the grid";
    // Moves one frustum plane so far that no cell lies inside. The time and the point would
    // otherwise give nine cells again.
    g_Camera.m_Planes[0][3] = -1.0e6f;
    StoreFrameTime(1120);
    EXPECT_EQ(grid.Update(200.0f, 200.0f), 0) << "cells outside the camera's frustum stay still";
}

} // namespace
