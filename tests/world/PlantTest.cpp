// The swaying plants: the ".fng" definitions and their sway, the grass
// textures, the scattering over decoration areas, their visibility and
// their draw with the distance fade, on the null device.
#include "MapFixture.h"

#include "app/D3DApplication.h"
#include "fixtures/OpenFrustum.h"
#include "fixtures/SampleFolder.h"
#include "platform/GfxTexture.h"
#include "platform/Random.h"
#include "world/DecorationList.h"
#include "world/Environment.h"
#include "world/GrassInstance.h"
#include "world/GrassTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

using mapfixture::MapTest;

// Mirrors the buffer layout byte for byte: five floats make 20 bytes without padding, so a
// 160-byte vertex buffer holds eight of these. Changing a field breaks the memcpy in
// PlantVertices.
struct PlantTestVertex {
    float x, y, z, u, v;
};

// Builds the six-byte ".fng" image, with the texture index at offset 0 and the height at offset 2.
// The copies go through memcpy because the float sits unaligned and a plain struct would be padded
// to eight bytes.
std::vector<uint8_t> FngBytes(int16_t nTexture, float fHeight) {
    std::vector<uint8_t> bytes(6);
    std::memcpy(bytes.data(), &nTexture, 2);
    std::memcpy(bytes.data() + 2, &fHeight, 4);
    return bytes;
}

// Pack members carry their content as strings. The iterator pair keeps zero bytes, which a
// C-string conversion would cut off: texture 0 starts with two of them.
std::string FngMember(int16_t nTexture, float fHeight) {
    const std::vector<uint8_t> bytes = FngBytes(nTexture, fHeight);
    return std::string(bytes.begin(), bytes.end());
}

// Reads back what the definition last wrote to its vertex buffer, so a test must call it again
// after Update to see the new shape. The definition must be loaded, since m_pVB is dereferenced
// unchecked.
std::vector<PlantTestVertex> PlantVertices(const PlantDefinition& definition) {
    const std::vector<uint8_t> bytes = definition.m_pVB->ReadBytes();
    std::vector<PlantTestVertex> out(bytes.size() / sizeof(PlantTestVertex));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(PlantTestVertex));
    return out;
}

std::string PlantGrassPicture() {
    return imagefiles::Tga(imagefiles::Pixels4x4Alpha(), 4, 4, 2, 32, true, 0);
}

// Pads the index to four digits: 5 gives "Env\grs0005.tga", which fits easily in the 32
// characters.
std::string PlantGrassName(int n) {
    char sz[32];
    std::snprintf(sz, sizeof(sz), "Env\\grs%04d.tga", n);
    return sz;
}

// Counts the log entries that start with the prefix; rfind with position 0 tests the start alone.
// A bare call name therefore matches whatever the arguments, while a name with arguments pins
// those too. The tests clear the log first, so that earlier calls don't count.
size_t PlantCountCalls(const plat::NullDevice& device, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(device.CallLog().begin(), device.CallLog().end(),
                                             [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }));
}

// Runs the plant code on the process-wide environment, grass textures and map, so whatever a test
// loads there has to be released before the fixture's device goes away.
class PlantTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        g_pDevice = device.get();
        // The sway preset of a definition follows from how many were loaded before it. Without
        // this reset the start angles and times would depend on which tests ran earlier.
        ResetLoadedPlantDefinitions();
    }
    // The globals are released while the device still exists, then the borrowed device pointer is
    // dropped, and the base fixture is taken down last.
    void TearDown() override {
        g_Environment.Release();
        g_GrassTextures.Release();
        g_pDevice = nullptr;
        MapTest::TearDown();
    }
    // Definitions 0..23 loaded from bytes with grass texture 0 loaded.
    void LoadPlants(int16_t nTexture = 0) {
        // Each of the 24 definitions gets the same texture index and a height of 10. All 19 grass
        // pictures are present whatever nTexture is, so an index such as 19 or -1 is wrong in the
        // definition alone.
        fixtures::PackMembers members;
        for (int i = 0; i < CGrassTextures::kCount; ++i)
            members.emplace_back(PlantGrassName(i), PlantGrassPicture());
        for (int i = 0; i < CEnvironment::kDefinitionCount; ++i)
            members.emplace_back("Env\\" + std::to_string(i) + ".fng", FngMember(nTexture, 10.0f));
        OpenPack(members);
        // A failed ASSERT leaves this helper but not the calling test, which would then go on with
        // nothing loaded.
        ASSERT_TRUE(g_GrassTextures.Load(device.get()));
        ASSERT_EQ(g_Environment.Load(device.get()), plat::kOk);
    }
    // One area of the map at cell (10, 10).
    void OneArea(uint8_t side, uint8_t density, uint8_t kind) {
        // The list is replaced by this one area, so its index is 0 in the tests. With cells 8
        // units wide, cell (10, 10) puts its centre at world (80, 80).
        MapDecorationArea area{};
        area.cellX = 10;
        area.cellZ = 10;
        area.side = side;
        area.density = density;
        area.plantKind = kind;
        area.active = 1;
        g_Map.m_DecorationList.SetAreas({area});
    }
};

TEST(SwayOscillatorTest, PresetsStepsAndBounds) {
    SwayOscillator sway;
    sway.Start(0);
    // Overwrites the preset's own start angle and time so that exactly 450 ms pass: 450 * 40 /
    // 4500 = 4 degrees.
    sway.fAngle = 0.0f;
    sway.nLastStep = 1000;
    sway.Step(1450);
    EXPECT_FLOAT_EQ(sway.fAngle, 4.0f); // 40 degrees over 4500 ms
    EXPECT_EQ(sway.nLastStep, 1450);

    // The first step from the small preset time overshoots, the next clamps.
    const struct {
        int nPreset;
        float fBound;
        bool bRisingAfter;
    } cases[] = {{0, 20.0f, false}, {1, -20.0f, true}, {2, -16.0f, true}, {3, 18.0f, false}};
    // The bound that is reached shows the direction a preset starts in: 0 and 3 rise to their
    // upper bound and turn down, 1 and 2 fall to their lower bound and turn up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nPreset);
        sway.Start(c.nPreset);
        sway.Step(100000);
        // The time is the same as in the step before, so nothing is added to the angle. This step
        // only pulls the overshoot, some 890 degrees for preset 0, back to the bound.
        sway.Step(100000);
        EXPECT_FLOAT_EQ(sway.fAngle, c.fBound);
        EXPECT_EQ(sway.byRising != 0, c.bRisingAfter);
    }
}

// Loads five definitions over four presets so that the fifth shows the wrap-around, then checks
// the first one's buffers at rest and after an update. Failed loads come last, because they must
// not move the counter.
TEST_F(PlantTest, DefinitionsTakeTheirShapeAndCycleThePresets) {
    PlantDefinition definitions[5];
    for (auto& definition : definitions)
        ASSERT_TRUE(definition.LoadFromBytes(device.get(), FngBytes(3, 12.0f)));
    EXPECT_EQ(LoadedPlantDefinitions(), 5);
    // Entry 4 repeats entry 0 in both tables: after four loads the presets begin again.
    const float starts[5] = {10.0f, 10.0f, 3.0f, 17.0f, 10.0f};
    const int lasts[5] = {80, 90, 85, 120, 80};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(definitions[i].m_Sway[1].fAngle, starts[i]);
        EXPECT_EQ(definitions[i].m_Sway[0].nLastStep, lasts[i]);
        EXPECT_EQ(definitions[i].m_Sway[2].fMax, 0.0f); // never started
    }
    EXPECT_EQ(definitions[4].m_Sway[0].byRising, 1);

    PlantDefinition& d = definitions[0];
    EXPECT_EQ(d.m_nTexture, 3);
    // Eight vertices of 20 bytes and twelve 16-bit indices. Format 0x102 is a position plus one
    // set of texture coordinates, matching the five floats of PlantTestVertex.
    EXPECT_EQ(d.m_pVB->Length(), 160u);
    EXPECT_EQ(d.m_pVB->Fvf(), 0x102u);
    EXPECT_EQ(d.m_pIB->Length(), 24u);
    std::vector<PlantTestVertex> v = PlantVertices(d);
    // Still the shape made on loading, before any Update: the top takes its height from the file's
    // 12.
    EXPECT_FLOAT_EQ(v[7].y, 12.0f);
    EXPECT_FLOAT_EQ(v[7].z, 8.0f);
    EXPECT_FLOAT_EQ(v[1].u, 0.9f);

    // Upright at angle 0: the first quad's top is 10 units long.
    for (SwayOscillator& sway : d.m_Sway) {
        sway.fAngle = 0.0f;
        sway.nLastStep = 5000;
    }
    d.Update(5000);
    v = PlantVertices(d);
    // Two crossed quads: vertices 0 to 3 stand in the plane z = 4, vertices 4 to 7 run along z
    // from 0 to 8. The bottom corners keep their places. At angle 0 the second quad's top lies at
    // x = 3, one unit off its base at 4.
    const float expected[8][3] = {{0, 0, 4}, {8, 0, 4}, {0, 12, 4}, {10, 12, 4},
                                  {4, 0, 0}, {4, 0, 8}, {3, 12, 0}, {3, 12, 8}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(v[i].x, expected[i][0], 1e-4f);
        EXPECT_NEAR(v[i].y, expected[i][1], 1e-4f);
        EXPECT_NEAR(v[i].z, expected[i][2], 1e-4f);
    }
    uint16_t indices[12];
    std::memcpy(indices, d.m_pIB->ReadBytes().data(), sizeof(indices));
    // Two triangles for each quad, four in all, which is the primitive count the render tests look
    // for in the draw call.
    const uint16_t expectedIndices[12] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
    EXPECT_TRUE(std::equal(indices, indices + 12, expectedIndices));

    PlantDefinition shortOne;
    // Five bytes are one short of the record, and a null device is refused even with good bytes.
    // Neither attempt counts as loaded, so the next good definition still gets the preset that was
    // due.
    EXPECT_FALSE(shortOne.LoadFromBytes(device.get(), std::vector<uint8_t>(5)));
    EXPECT_FALSE(shortOne.LoadFromBytes(nullptr, FngBytes(0, 1.0f)));
    EXPECT_EQ(LoadedPlantDefinitions(), 5);
}

TEST_F(PlantTest, EnvironmentLoadsNamesAndSurvivesMissingFiles) {
    EXPECT_EQ(g_Environment.Load(nullptr), plat::kFail);
    // Only two of the 24 files exist and one of those is too short. Load still succeeds, since a
    // missing or bad file just leaves its own slot unloaded; the count and the names cover all 24
    // slots.
    OpenPack({{"Env\\2.fng", FngMember(0, 6.0f)}, {"Env\\3.fng", "abc"}});
    EXPECT_EQ(g_Environment.Load(device.get()), plat::kOk);
    EXPECT_EQ(g_Environment.GetCount(), 24);
    EXPECT_STREQ(g_Environment.m_szNames[23], "Env\\23.fng");
    EXPECT_EQ(g_Environment.FindByName("Env\\23.fng"), 23);
    // An unknown name falls back to index 0, not to a negative value, so 0 also stands for the
    // first definition.
    EXPECT_EQ(g_Environment.FindByName("Env\\99.fng"), 0);
    EXPECT_FALSE(g_Environment.Get(0)->IsLoaded());
    EXPECT_TRUE(g_Environment.Get(2)->IsLoaded());
    EXPECT_FALSE(g_Environment.Get(3)->IsLoaded()); // short file
    EXPECT_EQ(g_Environment.Get(24), nullptr);
    EXPECT_EQ(g_Environment.Get(2)->m_Sway[0].fAngle, 10.0f); // the first loaded gets preset 0
    g_Environment.Update(90000);                              // also over the definitions without buffers

    // This looks at files on disk, not in the pack: the open pack holds two ".fng" members and the
    // count is still 0. Below, the extension is matched without regard to case and the text file
    // is left out.
    EXPECT_EQ(CEnvironment::CountDefinitionFiles(), 0);
    std::filesystem::create_directories(dir / "Env");
    for (const char* name : {"a.fng", "B.FNG", "c.txt"})
        plat::WriteDiskFile((dir / "Env" / name).string(), std::vector<uint8_t>{1});
    EXPECT_EQ(CEnvironment::CountDefinitionFiles(), 2);
}

// Picture 5 is left out of the pack while 6 to 18 are there. Loading stops at the gap, so slots 0
// to 4 stay usable and the later ones are null, although GetCount keeps reporting the full 19.
TEST_F(PlantTest, GrassTexturesStopAtTheFirstMissingPicture) {
    EXPECT_FALSE(g_GrassTextures.Load(nullptr));
    fixtures::PackMembers members;
    for (int i = 0; i < CGrassTextures::kCount; ++i)
        if (i != 5)
            members.emplace_back(PlantGrassName(i), PlantGrassPicture());
    OpenPack(members);
    EXPECT_FALSE(g_GrassTextures.Load(device.get()));
    EXPECT_EQ(g_GrassTextures.GetCount(), 19);
    for (int i = 0; i < CGrassTextures::kCount; ++i)
        EXPECT_EQ(g_GrassTextures.Get(i) != nullptr, i < 5) << i;
    EXPECT_EQ(g_GrassTextures.Get(-1), nullptr);
    EXPECT_EQ(g_GrassTextures.Get(19), nullptr);
}

TEST_F(PlantTest, ScatterSamplesTheAreaByDensity) {
    LoadPlants();
    const struct {
        const char* pszCase;
        uint8_t side, density, kind;
    } cases[] = {
        {"density 0", 30, 0, 1},  {"density 1", 30, 1, 1}, {"density 10", 30, 10, 2},
        {"side 100", 100, 10, 0}, {"kind 24", 30, 10, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        OneArea(c.side, c.density, c.kind);
        g_Map.ScatterPlants(0, 1234);
        // The same draws replayed: a test per point, two more per plant.
        std::vector<std::pair<int, int>> expected;
        // ScatterPlants seeds the shared generator with its second argument, so the same seed
        // gives the same numbers here. The draws must come in the same order, test then x then z,
        // or each later plant would shift.
        plat::CrtSrand(1234);
        for (int r = 0; r < c.side && c.kind < 24; r += 10)
            for (int col = 0; col < c.side; col += 10)
                if (c.density * 0.6f > static_cast<float>(plat::CrtRand() % 10)) {
                    // Each plant is shifted 0 to 9 units inside its 10-unit square, counted from
                    // the area's low corner. For side 30 that corner is 80 - 15 = 65, so column 20
                    // gives x from 85 to 94.
                    const int x = plat::CrtRand() % 10 + 80 + col - c.side / 2;
                    const int z = plat::CrtRand() % 10 + 80 + r - c.side / 2;
                    expected.emplace_back(x, z);
                }
        const auto& plants = g_Map.m_DecorationList.m_Plants[0];
        // Equal sizes are required before the loop, which indexes expected by the plant's index.
        ASSERT_EQ(plants.size(), expected.size());
        for (size_t i = 0; i < plants.size(); ++i) {
            EXPECT_FLOAT_EQ(plants[i].matWorld.m[3][0], static_cast<float>(expected[i].first));
            EXPECT_FLOAT_EQ(plants[i].matWorld.m[3][2], static_cast<float>(expected[i].second));
            EXPECT_EQ(plants[i].nKind, c.kind);
            EXPECT_EQ(plants[i].pDefinition, g_Environment.Get(c.kind));
        }
        if (c.density == 0) {
            EXPECT_TRUE(plants.empty());
        }
        // Side 100 has 10 * 10 points and about 60 plants are likely, so more than 30 leaves a
        // wide margin.
        if (c.density == 10 && c.side == 100) {
            EXPECT_GT(plants.size(), 30u);
        }
    }
    // Nine points on side 30: the generator moved by nine tests and two per plant.
    OneArea(30, 0, 1);
    g_Map.ScatterPlants(0, 77);
    plat::CrtSrand(77);
    for (int i = 0; i < 9; ++i)
        plat::CrtRand();
    // The tenth number after the seed. Scattering with density 0 draws once for each of the nine
    // points and nothing more, so the next draw after it must be this one.
    const int nNext = plat::CrtRand();
    OneArea(30, 0, 1);
    g_Map.ScatterPlants(0, 77);
    EXPECT_EQ(plat::CrtRand(), nNext);
}

TEST_F(PlantTest, RenderFadesByDistanceAndHidesFarAreas) {
    LoadPlants();
    g_Map.m_pDevice = device.get();
    OneArea(30, 10, 1);
    g_Map.ScatterPlants(0, 5);
    const size_t nPlants = g_Map.m_DecorationList.m_Plants[0].size();
    ASSERT_GT(nPlants, 0u);
    {
        // The open frustum lives only for this visibility pass; the cases below set the visible
        // flag and the distance by hand.
        OpenFrustum frustum;
        g_Map.UpdateDecorationVisibility();
    }
    EXPECT_EQ(g_Map.m_nVisibleDecorations, 1);
    EXPECT_EQ(g_Map.m_DecorationList.m_Visible[0], 1);

    // The values fit 0.7 * (450 - distance) / 200, held at 0.7 when near: 300 gives 0.7 * 150 /
    // 200 = 0.525 and 449 gives 0.7 / 200 = 0.0035. At 450 the area is dropped instead of being
    // drawn with alpha 0.
    const struct {
        float fDistance;
        float fAlpha; // < 0: not drawn
    } cases[] = {{100.0f, 0.7f}, {300.0f, 0.525f}, {449.0f, 0.0035f}, {450.0f, -1.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fDistance);
        g_Map.m_DecorationList.m_Visible[0] = 1;
        g_Map.m_DecorationList.m_Distances[0] = c.fDistance;
        device->ClearCallLog();
        device->BeginScene();
        g_Map.RenderEnvironment();
        if (c.fAlpha < 0.0f) {
            EXPECT_EQ(PlantCountCalls(*device, "DrawIndexedPrimitive"), 0u);
            // Rendering itself clears the flag of an area that is too far away, which is why the
            // second call draws nothing either.
            EXPECT_EQ(g_Map.m_DecorationList.m_Visible[0], 0);
            device->ClearCallLog();
            g_Map.RenderEnvironment(); // stays hidden until the next refresh
            EXPECT_EQ(PlantCountCalls(*device, "DrawIndexedPrimitive"), 0u);
        } else {
            EXPECT_EQ(PlantCountCalls(*device, "DrawIndexedPrimitive 4 0 8 0 4"), nPlants);
            EXPECT_NEAR(device->GetMaterial().diffuse.a, c.fAlpha, 1e-5f);
            EXPECT_FLOAT_EQ(device->GetMaterial().diffuse.r, 1.0f);
        }
        device->EndScene();
        // Alpha testing and culling are back at these values after every case, including the one
        // that draws nothing.
        EXPECT_EQ(device->GetRenderState(plat::rs::kAlphaTestEnable), 0u);
        EXPECT_EQ(device->GetRenderState(plat::rs::kCullMode), plat::kCullCcw);
    }
}

TEST_F(PlantTest, BadTextureIndexOrMissingDefinitionDrawsNothing) {
    g_Map.m_pDevice = device.get();
    const struct {
        const char* pszCase;
        int16_t nTexture;
        bool bUnload;
    } cases[] = {{"texture 19", 19, false}, {"texture -1", -1, false}, {"missing .fng", 0, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        // LoadPlants runs once per case, so the preset counter starts again each time.
        ResetLoadedPlantDefinitions();
        LoadPlants(c.nTexture);
        // Releasing definition 1, the kind the area uses, leaves it in the same unloaded state as
        // a missing file.
        if (c.bUnload)
            g_Environment.Get(1)->Release();
        OneArea(30, 10, 1);
        g_Map.ScatterPlants(0, 5);
        g_Map.m_DecorationList.m_Visible[0] = 1;
        device->ClearCallLog();
        device->BeginScene();
        g_Map.RenderEnvironment();
        device->EndScene();
        EXPECT_EQ(PlantCountCalls(*device, "DrawIndexedPrimitive"), 0u);
        // Without this check the test would also pass if the area were skipped before its plants
        // were looked at.
        EXPECT_EQ(PlantCountCalls(*device, "SetMaterial"), 1u); // the area was reached
        g_FileManager.CloseAll();
    }
}

} // namespace

namespace {

TEST_F(PlantTest, TheSamplePlantsAndGrassLoad) {
    ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
    ASSERT_TRUE(g_GrassTextures.Load(device.get()));
    for (int i = 0; i < CGrassTextures::kCount; ++i)
        EXPECT_NE(g_GrassTextures.Get(i), nullptr) << i;
    // The key colour is cut out; the blades stay opaque.
    const std::vector<uint32_t> texels = g_GrassTextures.Get(0)->ReadPixels();
    // Guards the fixed indexes below. Alpha is the top byte of a texel; index 31 * 32 + 3 is
    // column 3 of the last row.
    ASSERT_EQ(texels.size(), 32u * 32u);
    EXPECT_EQ(texels[0] >> 24, 0u);
    EXPECT_EQ(texels[31 * 32 + 3] >> 24, 0xFFu);
    ASSERT_EQ(g_Environment.Load(device.get()), plat::kOk);
    for (int i = 0; i < CEnvironment::kDefinitionCount; ++i) {
        SCOPED_TRACE(i);
        const PlantDefinition& d = *g_Environment.Get(i);
        EXPECT_TRUE(d.IsLoaded());
        // The heights in the sample files lie between 6 and 20; a misread float would almost
        // surely fall outside.
        EXPECT_GE(d.m_fHeight, 6.0f);
        EXPECT_LE(d.m_fHeight, 20.0f);
        EXPECT_NE(g_GrassTextures.Get(d.m_nTexture), nullptr);
    }
}

} // namespace

namespace {

// The grass of its own: buffers, bounds from the generator, sway, fade.
TEST_F(PlantTest, GrassInstanceSwaysAndFadesWithDistance) {
    LoadPlants();
    CGrassInstance grass;
    EXPECT_FLOAT_EQ(grass.m_fHeight, 10.0f);
    EXPECT_EQ(grass.m_nTexture, 1);
    EXPECT_FALSE(grass.Draw()) << "nothing before it is made";
    EXPECT_FALSE(grass.Create(nullptr, 0));

    // Create takes its two swing bounds from the shared generator. The test draws them first and
    // seeds again, so Create gets the same pair; each bound lies between 20 and 29.
    plat::CrtSrand(9);
    const int nBound0 = 20 + plat::CrtRand() % 10, nBound1 = 20 + plat::CrtRand() % 10;
    plat::CrtSrand(9);
    ASSERT_TRUE(grass.Create(device.get(), 1000));
    EXPECT_FLOAT_EQ(grass.m_Sway[0].fMax, static_cast<float>(nBound0));
    EXPECT_FLOAT_EQ(grass.m_Sway[1].fMin, -static_cast<float>(nBound1));
    EXPECT_EQ(grass.m_pVB->Length(), 160u);
    std::vector<PlantTestVertex> v(8);
    std::memcpy(v.data(), grass.m_pVB->ReadBytes().data(), 160);
    EXPECT_FLOAT_EQ(v[3].x, 8.0f); // the rest shape
    EXPECT_FLOAT_EQ(v[3].y, 10.0f);

    // 450 ms: a tenth of the swing between -B and +B, upward from 0.
    grass.Update(1450);
    // Created at 1000, so 450 ms have passed, a tenth of 4500. With a bound of 25 the swing is 50
    // degrees wide and the angle becomes 5.
    EXPECT_NEAR(grass.m_Sway[0].fAngle, 0.2f * nBound0, 1e-4f);
    std::memcpy(v.data(), grass.m_pVB->ReadBytes().data(), 160);
    // The sway is measured from the vertical, hence 90 minus the angle. At 5 degrees the top's
    // left corner moves to 10 * cos(85°), about 0.87, and the right corner follows 10 units
    // further on, while the bottom stays on the ground.
    const float a0 = (90.0f - grass.m_Sway[0].fAngle) * 3.14159265f / 180.0f;
    EXPECT_NEAR(v[2].x, 10.0f * std::cos(a0), 1e-4f);
    EXPECT_NEAR(v[3].x, 10.0f * std::cos(a0) + 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(v[0].y, 0.0f);

    const struct {
        float fDistance, fAlpha;
    } fades[] = {{0.0f, 1.0f}, {192.0f, 1.0f}, {288.0f, 0.5f}, {383.0f, 1.0f / 192.0f}, {384.0f, 0.0f}};
    for (const auto& f : fades)
        EXPECT_NEAR(grass.SetDistance(f.fDistance), f.fAlpha, 1e-5f) << f.fDistance;

    grass.SetPosition(5.0f, 6.0f, 7.0f);
    device->BeginScene();
    device->ClearCallLog();
    grass.SetDistance(400.0f);
    EXPECT_FALSE(grass.Draw()) << "faded out";
    grass.SetDistance(288.0f);
    EXPECT_TRUE(grass.Draw());
    EXPECT_EQ(PlantCountCalls(*device, "DrawIndexedPrimitive 4 0 8 0 4"), 1u);
    EXPECT_FLOAT_EQ(device->GetMaterial().diffuse.a, 0.5f);
    // Draw leaves its world matrix on the device, so the z from SetPosition can be read back in
    // the translation row.
    plat::Matrix4 world;
    device->GetTransform(plat::kTransformWorld, world);
    EXPECT_FLOAT_EQ(world.m[3][2], 7.0f);
    grass.m_nTexture = 19;
    EXPECT_FALSE(grass.Draw()) << "no grass picture";
    device->EndScene();

    grass.Release();
    EXPECT_FALSE(grass.IsCreated());
    grass.Update(5000); // nothing without buffers
    // The map's own grass is built with it and never made.
    EXPECT_FALSE(g_Map.m_GrassInstances[0].IsCreated());
    EXPECT_FLOAT_EQ(g_Map.m_GrassInstance.m_fHeight, 10.0f);
}

// The base map's decoration table and its brush.
class DecorationTableTest : public PlantTest {
protected:
    // The definitions must be loaded before a kind can be chosen, as SetDecorationKind rejects a
    // kind without one. The table is cleared as well because the map is shared between tests.
    void SetUp() override {
        PlantTest::SetUp();
        LoadPlants();
        g_Map.ClearDecorations();
        g_Map.ResetDecorationBrush();
    }
    // The records and the brush point at definitions of g_Environment, so they are cleared before
    // the base TearDown releases those. The visible count is reset by hand.
    void TearDown() override {
        g_Map.ClearDecorations();
        g_Map.ResetDecorationBrush();
        g_Map.m_nSelectedDecoration = -1;
        g_Map.m_nVisibleDecorations = 0;
        PlantTest::TearDown();
    }
    // Moves the brush in x and z and leaves its height alone.
    static void BrushAt(float fX, float fZ) {
        g_Map.m_DecorationBrush.matWorld.m[3][0] = fX;
        g_Map.m_DecorationBrush.matWorld.m[3][2] = fZ;
    }
};

TEST_F(DecorationTableTest, AddRemoveAndTakeBackKeepTheLowestFreeRecord) {
    EXPECT_FALSE(g_Map.AddDecoration()) << "no kind";
    EXPECT_EQ(g_Map.m_nDecorationCount, 0);
    EXPECT_EQ(g_Map.m_Decorations[0].pDefinition, nullptr);
    g_Map.SetDecorationKind(24);
    EXPECT_EQ(g_Map.m_nDecorationKind, -1) << "a kind without definition";
    EXPECT_FALSE(g_Map.AddDecoration());

    g_Map.SetDecorationKind(3);
    EXPECT_EQ(g_Map.m_DecorationBrush.pDefinition, g_Environment.Get(3));
    for (int i = 0; i < 3; ++i) {
        // AddDecoration copies the brush into the record, so moving the brush afterwards doesn't
        // move what was placed.
        BrushAt(10.0f * i, 1.0f);
        ASSERT_TRUE(g_Map.AddDecoration());
    }
    EXPECT_EQ(g_Map.m_nDecorationCount, 3);
    EXPECT_EQ(g_Map.m_Decorations[2].nKind, 3);
    EXPECT_EQ(g_Map.m_Decorations[2].byVisible, 1);
    EXPECT_FLOAT_EQ(g_Map.m_Decorations[2].matWorld.m[3][0], 20.0f);

    // Removing record 1 frees it for the next add; removing it again or
    // nothing selected changes nothing.
    g_Map.m_nSelectedDecoration = 1;
    g_Map.RemoveSelectedDecoration();
    // The selection still names record 1, which is now empty; the count must drop from 3 to 2 once
    // only.
    g_Map.RemoveSelectedDecoration();
    EXPECT_EQ(g_Map.m_nDecorationCount, 2);
    EXPECT_EQ(g_Map.m_Decorations[1].pDefinition, nullptr);
    g_Map.m_nSelectedDecoration = -1;
    g_Map.RemoveSelectedDecoration();
    EXPECT_EQ(g_Map.m_nDecorationCount, 2);
    g_Map.SetDecorationKind(5);
    BrushAt(99.0f, 1.0f);
    ASSERT_TRUE(g_Map.AddDecoration());
    // The new decoration lands in the hole at index 1, not behind record 2.
    EXPECT_EQ(g_Map.m_Decorations[1].nKind, 5);
    EXPECT_FLOAT_EQ(g_Map.m_Decorations[1].matWorld.m[3][0], 99.0f);

    // Taking record 2 back: the brush gets its kind and place, the record goes.
    g_Map.m_nSelectedDecoration = 2;
    g_Map.TakeBackSelectedDecoration();
    EXPECT_EQ(g_Map.m_nDecorationKind, 3);
    EXPECT_EQ(g_Map.m_DecorationBrush.pDefinition, g_Environment.Get(3));
    EXPECT_FLOAT_EQ(g_Map.m_DecorationBrush.matWorld.m[3][0], 20.0f);
    EXPECT_EQ(g_Map.m_Decorations[2].pDefinition, nullptr);
    EXPECT_EQ(g_Map.m_nDecorationCount, 2);

    // Placing on the picked cell.
    g_Map.m_nPickedCellX = 3;
    g_Map.m_nPickedCellZ = 4;
    g_Map.PlaceDecorationBrush();
    // The brush goes to the cell's low corner, not its middle: 3 * 8 = 24 and 4 * 8 = 32, at that
    // cell's height.
    EXPECT_FLOAT_EQ(g_Map.m_DecorationBrush.matWorld.m[3][0], 24.0f);
    EXPECT_FLOAT_EQ(g_Map.m_DecorationBrush.matWorld.m[3][1], g_Map.GetCellHeight(3, 4));
    EXPECT_FLOAT_EQ(g_Map.m_DecorationBrush.matWorld.m[3][2], 32.0f);

    // A full table refuses.
    for (DecorationRecord& record : g_Map.m_Decorations)
        record.pDefinition = g_Environment.Get(0);
    // The records were filled directly and the count is still 2, so the refusal comes from finding
    // no free record, not from the count.
    EXPECT_FALSE(g_Map.AddDecoration());

    g_Map.m_nSelectedDecoration = 7;
    g_Map.ClearDecorations();
    EXPECT_EQ(g_Map.m_nDecorationCount, 0);
    EXPECT_EQ(g_Map.m_nDecorationKind, -1);
    EXPECT_EQ(g_Map.m_nSelectedDecoration, 7) << "the selection stays";
    EXPECT_EQ(g_Map.m_DecorationBrush.pDefinition, nullptr);
    EXPECT_TRUE(std::all_of(std::begin(g_Map.m_Decorations), std::end(g_Map.m_Decorations),
                            [](const DecorationRecord& r) { return r.pDefinition == nullptr; }));
    // Unlike ClearDecorations, resetting the brush also drops the selection.
    EXPECT_EQ(g_Map.ResetDecorationBrush(), -1);
    EXPECT_EQ(g_Map.m_nSelectedDecoration, -1);
}

TEST_F(DecorationTableTest, CullExaminesTheRecordsBelowTheCount) {
    g_Map.SetDecorationKind(0);
    for (int i = 0; i < 4; ++i) {
        BrushAt(100.0f * i, 0.0f);
        ASSERT_TRUE(g_Map.AddDecoration());
    }
    g_Map.m_nSelectedDecoration = 1; // a hole below the count
    g_Map.RemoveSelectedDecoration();
    // The pass takes the count as an upper index: with 2 it examines records 0 and 1 only.
    g_Map.m_nDecorationCount = 2; // record 3 lies above the count
    for (DecorationRecord& record : g_Map.m_Decorations)
        record.byVisible = 7;
    {
        OpenFrustum open;
        EXPECT_TRUE(g_Map.CullDecorations());
    }
    EXPECT_EQ(g_Map.m_nVisibleDecorations, 1);
    EXPECT_EQ(g_Map.m_Decorations[0].byVisible, 1);
    EXPECT_EQ(g_Map.m_Decorations[1].byVisible, 7) << "the hole is skipped";
    EXPECT_EQ(g_Map.m_Decorations[2].byVisible, 7) << "index 2 is not below the count";

    // A closed frustum hides what it examines.
    float saved[6][4];
    std::memcpy(saved, g_Camera.m_Planes, sizeof(saved));
    // With a zero normal and -1 as its distance, a plane evaluates to -1 at any point, so
    // everything counts as outside. The camera is global, so its planes are saved first and put
    // back after the pass.
    for (float(&plane)[4] : g_Camera.m_Planes) {
        plane[0] = plane[1] = plane[2] = 0.0f;
        plane[3] = -1.0f;
    }
    g_Map.m_nDecorationCount = 4;
    g_Map.CullDecorations();
    std::memcpy(g_Camera.m_Planes, saved, sizeof(saved));
    EXPECT_EQ(g_Map.m_nVisibleDecorations, 0);
    EXPECT_EQ(g_Map.m_Decorations[3].byVisible, 0);
}

TEST_F(DecorationTableTest, BaseRenderSetsAndRestoresItsStates) {
    g_Map.m_pDevice = device.get();
    device->ClearCallLog();
    // The qualified name calls the base class's version, whatever g_Map's own class provides.
    EXPECT_EQ(g_Map.CMapBase::RenderEnvironment(), plat::kFail);
    EXPECT_TRUE(device->CallLog().empty()) << "no state without decorations";

    // The count is raised without filling a record, so the log holds the state changes alone, with
    // no draws between them.
    g_Map.m_nDecorationCount = 1;
    EXPECT_EQ(g_Map.CMapBase::RenderEnvironment(), plat::kOk);
    const auto state = [](uint32_t s, uint32_t v) {
        return "SetRenderState " + std::to_string(s) + " " + std::to_string(v);
    };
    namespace rs = plat::rs;
    const std::vector<std::string> expected = {
        state(rs::kZWriteEnable, 0),
        "SetMaterial",
        state(rs::kAlphaBlendEnable, 1),
        state(rs::kSrcBlend, plat::kBlendSrcAlpha),
        state(rs::kDestBlend, plat::kBlendInvSrcAlpha),
        state(rs::kCullMode, plat::kCullNone),
        state(rs::kAlphaTestEnable, 1),
        state(rs::kAlphaRef, 175),
        state(rs::kAlphaFunc, plat::kCmpGreaterEqual),
        state(rs::kAlphaRef, 0),
        state(rs::kAlphaTestEnable, 0),
        state(rs::kCullMode, plat::kCullCcw),
        state(rs::kZWriteEnable, 1),
    };
    // The whole log is compared, so an extra, missing or reordered call fails. Depth writing,
    // culling, the alpha test and its reference are put back at the end; blending stays switched
    // on.
    EXPECT_EQ(device->CallLog(), expected);
}

// The area operations of the decoration list and its clearing by the map.
TEST_F(PlantTest, DecorationListAreasAndTheirClearing) {
    CDecorationList& list = g_Map.m_DecorationList;
    OneArea(30, 10, 1);
    // Null both for an area that has no plants yet and for an index past the last area.
    EXPECT_EQ(list.FindLastPlant(0), nullptr);
    EXPECT_EQ(list.FindLastPlant(1), nullptr);
    LoadPlants();
    g_Map.ScatterPlants(0, 5);
    ASSERT_NE(list.FindLastPlant(0), nullptr);
    EXPECT_EQ(list.FindLastPlant(0), &list.m_Plants[0].back());

    // Returns the index of the new area and makes it the current one; the distance and visibility
    // arrays grow along with it.
    EXPECT_EQ(list.AddArea(4, 5, 2, 40, 3, 1), 1);
    EXPECT_EQ(list.m_nCurrent, 1);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.m_Areas[1].cellZ, 5);
    EXPECT_EQ(list.m_Areas[1].side, 40);
    EXPECT_EQ(list.m_Distances.size(), 2u);
    EXPECT_EQ(list.m_Visible.size(), 2u);

    list.m_nCurrent = 0; // the scattered area goes, area 1 moves down
    EXPECT_TRUE(list.RemoveCurrentArea());
    EXPECT_EQ(list.m_nCurrent, -1);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(list.m_Areas[0].cellX, 4);
    // The plants move with their areas: the scattered ones went with area 0, and the area that
    // took its place never had any.
    EXPECT_TRUE(list.m_Plants[0].empty());
    // The removal left no current area, so a second call has nothing to remove.
    EXPECT_FALSE(list.RemoveCurrentArea());

    while (list.GetCount() < kMapMaxDecorations)
        list.AddArea(0, 0, 0, 10, 1, 1);
    EXPECT_EQ(list.AddArea(0, 0, 0, 10, 1, 1), -1) << "the table is full";

    // Freeing the map and deleting the device objects clear the list.
    for (const auto& clear : {+[] { g_Map.FreeMap(); }, +[] { g_Map.DeleteDeviceObjects(); }}) {
        OneArea(30, 10, 1);
        g_Map.ScatterPlants(0, 5);
        // Set to a real index first, so that the -1 expected below must come from the clearing.
        list.m_nCurrent = 0;
        clear();
        EXPECT_EQ(list.GetCount(), 0);
        EXPECT_TRUE(list.m_Plants.empty());
        EXPECT_TRUE(list.m_Distances.empty());
        EXPECT_EQ(list.m_nCurrent, -1);
    }
}

} // namespace
