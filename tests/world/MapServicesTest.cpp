// The map's smaller services: the per-frame culling of the objects'
// instances, the light steps and the light stepper, the terrain exports.
#include "MapFixture.h"

#include "app/ClientApp.h"
#include "platform/MathOps.h"
#include "world/Camera.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using mapfixture::AddMap;
using mapfixture::MapTest;

// The tests here change the application's mode, the map's light and terrain material and the
// camera planes, all of them globals that outlive a test. The fixture copies them after the base
// fixture is up and puts them back before the base fixture goes down, so no test starts from what
// another one left. A test that changes a further global needs it saved and restored here too.
class MapServicesTest : public MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        savedMode = g_App.m_nGameMode;
        savedLight = g_Map.m_Light;
        savedMaterial = g_Map.m_TerrainMaterial;
        std::memcpy(savedPlanes, g_Camera.m_Planes, sizeof(savedPlanes));
    }
    void TearDown() override {
        g_App.m_nGameMode = savedMode;
        g_Map.m_Light = savedLight;
        g_Map.m_TerrainMaterial = savedMaterial;
        // These two choices are reset, not saved. The stepper test ends with the light's choice on
        // its specular colour, and it expects to begin at the diffuse, so a leftover choice would
        // break a repeated run.
        g_Map.m_nSteppedLightColour = g_Map.m_nSteppedMaterialColour = 0;
        std::memcpy(g_Camera.m_Planes, savedPlanes, sizeof(savedPlanes));
        MapTest::TearDown();
    }
    int savedMode = 0;
    plat::GfxLight savedLight;
    plat::GfxMaterial savedMaterial;
    float savedPlanes[6][4] = {};
};

// Instances of object 0 with a model box of 200 x 1 x 200 from the origin.
TEST_F(MapServicesTest, FrameMoveTestsTheWholeTurnedBoxInTheWorldModeOnly) {
    const float pi = std::numbers::pi_v<float>;
    // Each placement catches a shortcut in the box test. The last one turns z 0..200 into -200..0
    // and then shifts it by 50, which stays short of 100. A test that used the shift but not the
    // turn would put the box at 50..250 and call it visible.
    const struct {
        const char* pszCase;
        plat::Matrix4 placement;
        uint8_t bVisible;
    } cases[] = {
        {"at the origin: z up to 200", plat::Matrix4::Identity(), 1},
        {"below the plane", plat::Translation(0, 0, -150), 0},
        // Only the turned corners (200, 0) and (0, 200) reach z = 141.
        {"turned by 45 degrees", plat::RotationY(pi / 4), 1},
        // Turned round, the box runs from z = -150 to 50.
        {"turned round", plat::Multiply(plat::RotationY(pi), plat::Translation(0, 0, 50)), 0},
    };
    CMapObject& object = g_Map.m_Objects[0];
    object.m_nPartCount = static_cast<int32_t>(std::size(cases));
    object.m_pParts = std::make_unique<CMapObjectPart[]>(std::size(cases));
    const float box[6] = {200, 1, 200, 0, 0, 0}; // corners in either order
    std::copy(box, box + 6, object.m_fBox);
    // Objects that are not loaded are passed over by the frame step, so without this the marks
    // would stay 7 in both passes.
    object.m_bLoaded = 1;
    for (size_t i = 0; i < std::size(cases); ++i) {
        object.m_pParts[i].SetMatrix(cases[i].placement);
        // 7 is neither of the two results, so a part that was not tested can be told from one
        // found hidden or visible.
        object.m_pParts[i].m_bVisible = 7;
    }
    // Everything is inside but for z below 100.
    for (float(&plane)[4] : g_Camera.m_Planes) {
        // A zero normal with distance 1 gives 1 for every point, so such a plane shuts nothing
        // out.
        plane[0] = plane[1] = plane[2] = 0.0f;
        plane[3] = 1.0f;
    }
    // This plane gives z - 100: a corner at z = 141 yields 41 and is inside, one at z = 50 yields
    // -50 and is outside.
    g_Camera.m_Planes[0][2] = 1.0f;
    g_Camera.m_Planes[0][3] = -100.0f;

    // This pass has to come before the one in the world mode, because it expects the marks still
    // untouched.
    g_App.m_nGameMode = CClientApp::kModeWorldLoaded;
    g_Map.FrameMove();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(object.m_pParts[i].m_bVisible, 7) << cases[i].pszCase;
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Map.FrameMove();
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(object.m_pParts[i].m_bVisible, cases[i].bVisible) << cases[i].pszCase;
}

TEST_F(MapServicesTest, LightStepsMoveDiffuseAndAmbientWithinTheirBounds) {
    struct Colours {
        float diffuse[3];
        float ambient[3];
    };
    // Brighten and darken decide for each channel on its own, by its value before the step, so a
    // result may pass the bound: 1.4 + 0.2 gives 1.6, while 1.6 drops to 1.5; 0.1 - 0.2 gives
    // -0.1, while 0.09 becomes 0. Fade and glow look only at the two reds and then scale all
    // channels of both colours, by 0.99 (0.5 to 0.495) or 1.01 (1.3 to 1.313).
    const struct {
        const char* pszCase;
        void (*step)(CMap&);
        Colours before, after;
        bool bMoved; // range 1000 and the direction moved
    } cases[] = {
        {"brighten: below 1.5 adds, else 1.5",
         [](CMap& m) { m.BrightenLight(0.2f); },
         {{1.4f, 1.5f, 1.6f}, {0.7f, 0.0f, 1.49f}},
         {{1.6f, 1.5f, 1.5f}, {0.9f, 0.2f, 1.69f}},
         true},
        {"darken: from 0.1 subtracts, else 0",
         [](CMap& m) { m.DarkenLight(0.2f); },
         {{0.1f, 0.09f, 1.0f}, {0.15f, 0.0f, 0.5f}},
         {{-0.1f, 0.0f, 0.8f}, {-0.05f, 0.0f, 0.3f}},
         true},
        {"fade while the diffuse red is at least 0.5",
         [](CMap& m) { m.FadeLight(); },
         {{0.5f, 1.0f, 0.2f}, {0.1f, 1.0f, 2.0f}},
         {{0.495f, 0.99f, 0.198f}, {0.099f, 0.99f, 1.98f}},
         false},
        {"fade while the ambient red is at least 0.5",
         [](CMap& m) { m.FadeLight(); },
         {{0.1f, 1.0f, 1.0f}, {0.5f, 1.0f, 1.0f}},
         {{0.099f, 0.99f, 0.99f}, {0.495f, 0.99f, 0.99f}},
         false},
        {"no fade with both reds below 0.5",
         [](CMap& m) { m.FadeLight(); },
         {{0.49f, 1.0f, 1.0f}, {0.3f, 1.0f, 1.0f}},
         {{0.49f, 1.0f, 1.0f}, {0.3f, 1.0f, 1.0f}},
         false},
        {"glow while a red is at most 1.3",
         [](CMap& m) { m.GlowLight(); },
         {{1.4f, 1.0f, 0.0f}, {1.3f, 2.0f, 0.5f}},
         {{1.414f, 1.01f, 0.0f}, {1.313f, 2.02f, 0.505f}},
         false},
        {"no glow with both reds above 1.3",
         [](CMap& m) { m.GlowLight(); },
         {{1.31f, 1.0f, 1.0f}, {1.4f, 1.0f, 1.0f}},
         {{1.31f, 1.0f, 1.0f}, {1.4f, 1.0f, 1.0f}},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        plat::GfxLight& light = g_Map.m_Light;
        // The steps change the map's light in place, so every field that is checked is set anew
        // for each case. The alphas differ from each other and from the colours, which shows up a
        // step that scales or overwrites them.
        light.diffuse = {c.before.diffuse[0], c.before.diffuse[1], c.before.diffuse[2], 0.25f};
        light.ambient = {c.before.ambient[0], c.before.ambient[1], c.before.ambient[2], 0.5f};
        light.specular = {0.3f, 0.3f, 0.3f, 1.0f};
        light.range = 500.0f;
        // A moved direction ends 100 away from the start in each component: 0 to 100, 20 to -80
        // and 60 to 160.
        light.direction[0] = 0.0f;
        light.direction[1] = 20.0f;
        light.direction[2] = 60.0f;
        c.step(g_Map);
        const float diffuse[3] = {light.diffuse.r, light.diffuse.g, light.diffuse.b};
        const float ambient[3] = {light.ambient.r, light.ambient.g, light.ambient.b};
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(diffuse[k], c.after.diffuse[k], 1e-5f) << "diffuse " << k;
            EXPECT_NEAR(ambient[k], c.after.ambient[k], 1e-5f) << "ambient " << k;
        }
        EXPECT_FLOAT_EQ(light.diffuse.a, 0.25f);
        EXPECT_FLOAT_EQ(light.ambient.a, 0.5f);
        EXPECT_FLOAT_EQ(light.specular.r, 0.3f);
        EXPECT_FLOAT_EQ(light.range, c.bMoved ? 1000.0f : 500.0f);
        EXPECT_FLOAT_EQ(light.direction[0], c.bMoved ? 100.0f : 0.0f);
        EXPECT_FLOAT_EQ(light.direction[1], c.bMoved ? -80.0f : 20.0f);
        EXPECT_FLOAT_EQ(light.direction[2], c.bMoved ? 160.0f : 60.0f);
    }
}

// Up and down step the light's chosen colour by 0.1, right and left the material's, and space
// moves both choices on together. The light has three colours and the material four, so after
// three spaces the light is back at its diffuse while the material is at its emissive, and the
// fourth brings the material round.
TEST_F(MapServicesTest, TheLightStepperChoosesAColourAndStepsIt) {
    Start({});
    // The expected values count from zero, so both are cleared once Start is done, whatever it
    // left in them.
    g_Map.m_Light = plat::GfxLight{};
    g_Map.m_TerrainMaterial = plat::GfxMaterial{};
    enum : int { kSpace = 0x39, kUp = 0xC8, kDown = 0xD0, kLeft = 0xCB, kRight = 0xCD };
    // The light's diffuse, specular, ambient red and the material's diffuse,
    // ambient, specular, emissive red after each key.
    const struct {
        int nKey;
        bool bTaken;
        float light[3];
        float material[4];
    } steps[] = {
        {kUp, true, {0.1f, 0, 0}, {0, 0, 0, 0}},
        {kRight, true, {0.1f, 0, 0}, {0.1f, 0, 0, 0}},
        {kSpace, true, {0.1f, 0, 0}, {0.1f, 0, 0, 0}},
        {kDown, true, {0.1f, -0.1f, 0}, {0.1f, 0, 0, 0}},
        {kLeft, true, {0.1f, -0.1f, 0}, {0.1f, -0.1f, 0, 0}},
        {kSpace, true, {0.1f, -0.1f, 0}, {0.1f, -0.1f, 0, 0}},
        {kUp, true, {0.1f, -0.1f, 0.1f}, {0.1f, -0.1f, 0, 0}},
        {kSpace, true, {0.1f, -0.1f, 0.1f}, {0.1f, -0.1f, 0, 0}},
        {kUp, true, {0.2f, -0.1f, 0.1f}, {0.1f, -0.1f, 0, 0}}, // back at the diffuse
        {kRight, true, {0.2f, -0.1f, 0.1f}, {0.1f, -0.1f, 0, 0.1f}},
        {kSpace, true, {0.2f, -0.1f, 0.1f}, {0.1f, -0.1f, 0, 0.1f}},
        {kRight, true, {0.2f, -0.1f, 0.1f}, {0.2f, -0.1f, 0, 0.1f}}, // back at the diffuse
        {0x1E, false, {0.2f, -0.1f, 0.1f}, {0.2f, -0.1f, 0, 0.1f}},
    };
    // The rows build on each other: each expects the sum of all keys so far, so a row can't be
    // moved or dropped alone.
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(g_Map.StepLightKey(steps[i].nKey), steps[i].bTaken);
        const plat::GfxLight& l = g_Map.m_Light;
        const plat::GfxMaterial& m = g_Map.m_TerrainMaterial;
        EXPECT_NEAR(l.diffuse.r, steps[i].light[0], 1e-5f);
        EXPECT_NEAR(l.specular.r, steps[i].light[1], 1e-5f);
        EXPECT_NEAR(l.ambient.r, steps[i].light[2], 1e-5f);
        EXPECT_NEAR(l.diffuse.b, steps[i].light[0], 1e-5f) << "all three channels";
        EXPECT_FLOAT_EQ(l.diffuse.a, 0.0f);
        EXPECT_NEAR(m.diffuse.r, steps[i].material[0], 1e-5f);
        EXPECT_NEAR(m.ambient.r, steps[i].material[1], 1e-5f);
        // The material's specular stays 0 because no left or right key comes while it is chosen;
        // the up key in that stretch goes to the light's ambient.
        EXPECT_NEAR(m.specular.r, steps[i].material[2], 1e-5f);
        EXPECT_NEAR(m.emissive.g, steps[i].material[3], 1e-5f);
    }
    // The light stepped by the arrows is on the device.
    plat::GfxLight onDevice;
    // Two up keys on the diffuse make 0.2 and one on the ambient makes 0.1. Reading them from the
    // device shows that the stepper passes the light on and doesn't just change the map's copy.
    ASSERT_TRUE(plat::Succeeded(device->GetLight(0, onDevice)));
    EXPECT_NEAR(onDevice.diffuse.r, 0.2f, 1e-5f);
    EXPECT_NEAR(onDevice.ambient.g, 0.1f, 1e-5f);
}

TEST_F(MapServicesTest, TerrainExportsReadTheLoadedMapBack) {
    // Two blocks a side make 4 x 4 cells but 3 x 3 corners, so the corner export has 9 entries and
    // the cell exports 16.
    constexpr int n = 2, side = 2 * n, row = n + 1;
    MapFileData file = BlankMapFile(n);
    // The heights run from -30 to 50, so the sign has to survive the widening to 32 bits.
    for (int i = 0; i < row * row; ++i)
        file.vertexHeights[static_cast<size_t>(i)] = static_cast<int16_t>(10 * i - 30);
    // Cell (x, 0) of kind x, cell (x, 1) of kind x + 4; height 7 z + x.
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            HeightCell& cell = file.cells[static_cast<size_t>(z * side + x)];
            // The rows hold kinds 0 to 3, 4 to 7, 11 to 14 and then 0, which takes in both ends of
            // the gate kinds and the first kind past them.
            cell.kind = static_cast<int8_t>(z == 0 ? x : z == 1 ? x + 4 : z == 2 ? 11 + x : 0);
            cell.height = static_cast<int16_t>(7 * z + x);
        }
    for (int g = 0; g < kMapGateCount; ++g) {
        file.gates[g][0] = 100 + g;
        file.gates[g][1] = 200 + g;
    }
    fixtures::PackMembers members;
    AddMap(members, 2, WriteMapFile(file, 0, 0));

    // Nothing is written before a map is there.
    std::vector<int32_t> heights(row * row, -1);
    std::vector<CellHeightRecord> cells(side * side, CellHeightRecord{-1, -1, -1.0f});
    std::vector<CellGateRecord> gates(side * side);
    // These calls must stay ahead of LoadMap, since they count on no map being loaded yet.
    EXPECT_FALSE(g_Map.ExportCornerHeights(heights));
    EXPECT_FALSE(g_Map.ExportCellHeights(cells));
    EXPECT_FALSE(g_Map.ExportCellGates(gates));

    Start(members);
    ASSERT_TRUE(g_Map.LoadMap(2));
    EXPECT_EQ(g_Map.ExportCellSide(), side);

    // Short buffers take nothing.
    std::vector<int32_t> shortHeights(row * row - 1, -1);
    // One entry too few is enough to be refused, 15 cells for 16. The -1 still in the first entry
    // shows that the size is checked before anything is written.
    std::vector<CellHeightRecord> shortCells(side * side - 1, CellHeightRecord{-1, -1, -1.0f});
    EXPECT_FALSE(g_Map.ExportCornerHeights(shortHeights));
    EXPECT_FALSE(g_Map.ExportCellHeights(shortCells));
    EXPECT_EQ(shortHeights[0], -1);
    EXPECT_EQ(shortCells[0].kind, -1);

    ASSERT_TRUE(g_Map.ExportCornerHeights(heights));
    for (int i = 0; i < row * row; ++i)
        EXPECT_EQ(heights[static_cast<size_t>(i)], 10 * i - 30) << "corner " << i;

    ASSERT_TRUE(g_Map.ExportCellHeights(cells));
    // Cell (3, 1) has kind 3 + 4 = 7 and height 7 + 3 = 10; cell (2, 3) below has height 21 + 2 =
    // 23.
    EXPECT_EQ(cells[1 * side + 3].kind, 7);
    EXPECT_EQ(cells[1 * side + 3].zero, 0);
    EXPECT_FLOAT_EQ(cells[1 * side + 3].height, 10.0f);
    EXPECT_FLOAT_EQ(cells[3 * side + 2].height, 23.0f);

    ASSERT_TRUE(g_Map.ExportCellGates(gates));
    // Kind 1 blocks. Kind 2 is gate 0, and the later gate kinds tried here have index kind - 3: 4
    // gives 1, 7 gives 4 and 11 gives 8. Kinds 3 and 12 are no gates.
    const struct {
        int x, z;
        uint8_t blocked, gate;
        int index;
    } expect[] = {
        {0, 0, 0, 0, 0}, {1, 0, 1, 0, 0}, {2, 0, 0, 1, 0}, {3, 0, 0, 0, 0}, // kinds 0..3
        {0, 1, 0, 1, 1}, {3, 1, 0, 1, 4}, {0, 2, 0, 1, 8},                  // 4, 7, 11
        {1, 2, 0, 0, 0},                                                    // 12
    };
    for (const auto& e : expect) {
        SCOPED_TRACE(testing::Message() << "cell " << e.x << ", " << e.z);
        const CellGateRecord& r = gates[static_cast<size_t>(e.z * side + e.x)];
        EXPECT_EQ(r.blocked, e.blocked);
        EXPECT_EQ(r.gate, e.gate);
        EXPECT_EQ(r.gateIndex, e.index);
        // Index 0 stands both for the first gate and for no gate, so the gate flag decides whether
        // a pair is expected: kind 2 gets 100 and 200, kind 3 gets zeros.
        EXPECT_EQ(r.gatePair[0], e.gate ? 100 + e.index : 0);
        EXPECT_EQ(r.gatePair[1], e.gate ? 200 + e.index : 0);
        for (uint8_t b : r.reserved16)
            EXPECT_EQ(b, 0);
    }

    int32_t table[kMapGateCount][2] = {};
    g_Map.ExportGateTable(table);
    EXPECT_EQ(table[0][0], 100);
    EXPECT_EQ(table[8][1], 208);
    // Cells count along x first, so 2 is cell (2, 0), the one of kind 2; the open and the blocked
    // cell before it are passed over.
    EXPECT_EQ(g_Map.FindFirstGateCell(), 2);
}

} // namespace
