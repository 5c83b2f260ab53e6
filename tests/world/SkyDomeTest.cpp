// The sky on the null device: the dome's grid, the sky of each map, its turn
// and draw; the sky box and the lens flare that nothing makes.
#include "MapFixture.h"

#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/SampleFolder.h"
#include "fixtures/TempFolder.h"
#include "platform/MathOps.h"
#include "world/EnvTextureCount.h"
#include "world/LensFlare.h"
#include "world/SkyBox.h"
#include "world/SkyDome.h"
#include "world/WaterTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using mapfixture::MapTest;

// Copies a buffer's bytes into typed elements, which avoids reading them through a misaligned
// pointer. T must have the layout that was written; the element count is the byte length divided
// by its size.
template <typename T> std::vector<T> ReadSkyBuffer(const plat::GfxBuffer& b) {
    const std::vector<uint8_t> bytes = b.ReadBytes();
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

// The three skies of different sizes, so that a test can tell them apart.
std::string SkyPicture(int nSide) {
    return imagefiles::Tga(std::vector<uint32_t>(static_cast<size_t>(nSide * nSide), 0xFF4080C0u), nSide,
                           nSide, 2, 24, true, 0);
}

// Adds a dome of its own to the map fixture and saves the frame time, the sky angle and the time
// of the last draw, which are globals and would otherwise carry the turn of one test into the
// next.
class SkyDomeTest : public MapTest {
protected:
    void SetUp() override {
        // The base class must come first: the device published on the next line is taken from it.
        MapTest::SetUp();
        g_pDevice = device.get();
        savedTime = g_dwFrameTime;
        savedAngle = g_fSkyAngle;
        savedLast = g_fSkyLastDraw;
    }
    void TearDown() override {
        // The texture is given back before the base class takes down its part; the rest of the
        // teardown also runs in reverse of SetUp.
        dome.ReleaseTexture();
        g_pDevice = nullptr;
        StoreFrameTime(savedTime);
        g_fSkyAngle = savedAngle;
        g_fSkyLastDraw = savedLast;
        MapTest::TearDown();
    }
    void OpenSkies() {
        // The second name is spelled in a different case on purpose. The map test below still
        // finds it as sky1000, so the lookup must ignore case.
        OpenPack({{"Env\\sky0000.tga", SkyPicture(8)},
                  {"env\\SKY1000.tga", SkyPicture(4)},
                  {"Env\\sky2000.tga", SkyPicture(2)}});
    }
    // Matches the start of the line only, so draws count whatever their arguments are.
    int Draws() const {
        return static_cast<int>(
            std::count_if(device->CallLog().begin(), device->CallLog().end(),
                          [](const std::string& s) { return s.rfind("DrawIndexedPrimitive", 0) == 0; }));
    }
    CSkyDome dome;
    uint32_t savedTime = 0;
    float savedAngle = 0.0f, savedLast = 0.0f;
};

// Init builds 48 by 48 cells, hence 49 * 49 = 2401 vertices and 2 * 48 * 48 = 4608 triangles. The
// vertices are stored row by row, columns along x and rows along z, so vertex (row, column) is at
// row * 49 + column.
TEST_F(SkyDomeTest, TheDomeIsACurvedGridMirroredAboutItsCentreLines) {
    dome.Init();
    EXPECT_EQ(dome.m_pDevice, device.get());
    EXPECT_EQ(dome.m_nDivisions, 48);
    EXPECT_EQ(dome.m_nVertices, 49 * 49);
    EXPECT_EQ(dome.m_nIndices, 6 * 48 * 48);
    EXPECT_EQ(dome.m_nTriangles, 2 * 48 * 48);
    EXPECT_EQ(g_fSkyInnerRadius, 600.0f);
    const auto& v = dome.m_Vertices;
    ASSERT_EQ(v.size(), 2401u);
    const float side = v[48].x - v[0].x;
    // The figures fit radii of 600 and 2000: 2 * sqrt(2000² - 600²) is 3815.8, and divided by 48
    // cells this gives the spacing of 79.5 checked next.
    EXPECT_NEAR(side, 3815.8f, 0.1f);
    EXPECT_NEAR(v[1].x - v[0].x, 79.5f, 0.05f);
    EXPECT_NEAR(v[49].z - v[0].z, 79.5f, 0.05f) << "rows step along z";
    // Row 24, column 24 is the middle of the 49 by 49 grid and the highest point, at height 0; the
    // rest of the dome hangs below it.
    const CSkyDome::Vertex& top = v[24 * 49 + 24];
    EXPECT_NEAR(top.x, 0.0f, 1e-3f);
    EXPECT_NEAR(top.y, 0.0f, 1e-3f);
    // A corner lies 1907.9 from the centre along both axes; (1907.9² + 1907.9²) / 2000 is 3640, so
    // the drop grows with the square of the distance.
    EXPECT_NEAR(v[0].y, -3640.0f, 0.5f) << "the rim's corner";
    // u runs 0 .. 1 to the middle column and back; v 1 .. 0 to the middle row and back.
    EXPECT_FLOAT_EQ(v[0].u, 0.0f);
    EXPECT_FLOAT_EQ(v[0].v, 1.0f);
    EXPECT_FLOAT_EQ(top.u, 1.0f);
    EXPECT_FLOAT_EQ(top.v, 0.0f);
    // Column 12 is half way to the middle, 12 / 24 = 0.5, and column 36 half way back. The
    // mirrored coordinates let the picture's edges meet without a visible seam.
    EXPECT_NEAR(v[12].u, 0.5f, 1e-6f);
    EXPECT_NEAR(v[36].u, 0.5f, 1e-6f);
    EXPECT_NEAR(v[48 * 49].v, 1.0f, 1e-5f);
    EXPECT_NEAR(v[36 * 49].v, v[12 * 49].v, 1e-6f);

    ASSERT_NE(dome.m_pVB, nullptr);
    ASSERT_NE(dome.m_pIB, nullptr);
    EXPECT_EQ(dome.m_pVB->Length(), 2401u * 20u);
    EXPECT_EQ(dome.m_pVB->Fvf(), 0x102u);
    EXPECT_EQ(dome.m_pVB->Pool(), plat::GfxPool::Managed);
    EXPECT_EQ(dome.m_pIB->Usage(), plat::kUsageWriteOnly);
    const auto vb = ReadSkyBuffer<CSkyDome::Vertex>(*dome.m_pVB);
    // The buffer must hold the array byte for byte, so a change to one without the other fails
    // here.
    EXPECT_EQ(std::memcmp(vb.data(), v.data(), v.size() * sizeof(CSkyDome::Vertex)), 0);
    const auto idx = ReadSkyBuffer<uint16_t>(*dome.m_pIB);
    ASSERT_EQ(idx.size(), 6u * 48u * 48u);
    // The first cell: vertices 0 and 1 of the first row, 49 and 50 of the second, split along the
    // diagonal from 1 to 49.
    EXPECT_EQ(std::vector<uint16_t>(idx.begin(), idx.begin() + 6),
              (std::vector<uint16_t>{0, 1, 49, 1, 50, 49}));
    // The last vertex, which shows that the indices span the whole grid and do not run past it.
    EXPECT_EQ(*std::max_element(idx.begin(), idx.end()), 2400);
}

TEST_F(SkyDomeTest, DivisionsAreClampedSoThatIndicesFit16Bits) {
    // With 255 divisions there are 256 * 256 = 65536 vertices and the highest index is 65535, the
    // largest that 16 bits hold; 256 divisions would need 66049 vertices. Zero and negative
    // requests become 1, the smallest grid with a cell.
    const struct {
        int nAsked, nBuilt;
    } cases[] = {{0, 1}, {-7, 1}, {1, 1}, {255, 255}, {256, 255}, {300, 255}};
    for (const auto& c : cases) {
        dome.m_pDevice = device.get();
        EXPECT_EQ(dome.Build(c.nAsked, 600.0f, 2000.0f, 1.0f, 1.0f), 0);
        EXPECT_EQ(dome.m_nDivisions, c.nBuilt) << c.nAsked;
        EXPECT_EQ(dome.m_nVertices, (c.nBuilt + 1) * (c.nBuilt + 1)) << c.nAsked;
        EXPECT_EQ(dome.m_nTriangles, 2 * c.nBuilt * c.nBuilt) << c.nAsked;
        EXPECT_NE(dome.m_pIB, nullptr) << c.nAsked;
    }
    // Without a device the arrays are built but there is nothing to draw.
    dome.m_pDevice = nullptr;
    // The loop above left buffers in the dome, so the null pointer checked below means that Build
    // drops the old ones even when it cannot make new ones.
    dome.Build(4, 600.0f, 2000.0f, 1.0f, 1.0f);
    EXPECT_EQ(dome.m_Vertices.size(), 25u);
    EXPECT_EQ(dome.m_pVB, nullptr);
    device->BeginScene();
    device->ClearCallLog();
    // Map 1 has a sky, so the silence comes from the missing buffers and not from the choice of
    // map.
    dome.Render(1, {0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(device->CallLog().empty());
}

// Follows a map number through the three places that must agree: HasSky, SkyForMap and what
// LoadForMap and Render then do. A map without sky has no texture and draws nothing, although the
// dome's buffers exist.
TEST_F(SkyDomeTest, EachMapGetsItsSkyAndMood) {
    OpenSkies();
    dome.Init();
    const struct {
        int nMap;
        bool bSky;
        const char* pszImage;
        int nMood;
        int nSide; // of the picture loaded, 0 none
    } maps[] = {
        {19, false, nullptr, 0, 0}, {21, false, nullptr, 0, 0},  {43, false, nullptr, 0, 0},
        {29, false, nullptr, 0, 0}, // indoor
        {35, false, nullptr, 0, 0}, // indoor
        {3, true, "sky1000", 5, 4}, {24, true, "sky1000", 5, 4}, {7, true, "sky0000", 1, 8},
        {1, true, "sky0000", 1, 8}, {4, true, "sky2000", 3, 2},  {53, true, "sky2000", 3, 2},
    };
    for (const auto& m : maps) {
        SCOPED_TRACE(m.nMap);
        EXPECT_EQ(CSkyDome::HasSky(m.nMap), m.bSky);
        if (m.bSky) {
            const CSkyDome::SkyChoice sky = CSkyDome::SkyForMap(m.nMap);
            EXPECT_STREQ(sky.pszImage, m.pszImage);
            EXPECT_EQ(sky.nMood, m.nMood);
        }
        dome.LoadForMap(m.nMap);
        if (m.nSide == 0) {
            EXPECT_EQ(dome.m_pTexture, nullptr);
        } else {
            // An assertion, as the next line reads through the pointer. The width tells which of
            // the three pictures was loaded.
            ASSERT_NE(dome.m_pTexture, nullptr);
            EXPECT_EQ(dome.m_pTexture->Width(), m.nSide);
        }
        device->BeginScene();
        device->ClearCallLog();
        dome.Render(m.nMap, {0.0f, 0.0f, 0.0f});
        // The whole dome goes out in a single draw call.
        EXPECT_EQ(Draws(), m.bSky ? 1 : 0);
        device->EndScene();
    }
}

TEST_F(SkyDomeTest, TheDomeTurnsWithTimeAroundThePointAboveTheCamera) {
    dome.Init();
    StoreFrameTime(50000);
    // One second before the frame time, so the turn below is that of 1000 ms.
    g_fSkyLastDraw = 49000.0f;
    g_fSkyAngle = 0.0f;
    device->BeginScene();
    device->ClearCallLog();
    dome.Render(1, {100.0f, 20.0f, -300.0f});
    // Pi / 1000 radians for one second, so a full turn takes 2000 s.
    EXPECT_NEAR(g_fSkyAngle, 0.00314159f, 1e-7f);
    EXPECT_EQ(g_fSkyLastDraw, 50000.0f);
    // The turn comes first and the move second, so the dome spins about its own axis; the other
    // order would swing it around the world's origin. The height is the camera's 20 plus 1600.
    const plat::Matrix4 want =
        plat::Multiply(plat::RotationY(g_fSkyAngle), plat::Translation(100.0f, 1620.0f, -300.0f));
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(dome.m_matWorld.m[r][c], want.m[r][c], 1e-4f) << r << "," << c;
    plat::Matrix4 world;
    device->GetTransform(plat::kTransformWorld, world);
    EXPECT_EQ(std::memcmp(&world, &dome.m_matWorld, sizeof(world)), 0);
    // A missing picture draws the dome untextured.
    const std::vector<std::string> want_calls = {"SetTransform 256",  "SetVertexShader 258",
                                                 "SetTexture 0 null", "SetStreamSource 0 20",
                                                 "SetIndices 0",      "DrawIndexedPrimitive 4 0 2401 0 4608"};
    // The full list is compared, so Render sets no render state itself and relies on what the
    // caller has set. Init loads no picture, which is why the texture is null here.
    EXPECT_EQ(device->CallLog(), want_calls);

    // The same frame again does not turn it further; the angle keeps
    // running across maps.
    dome.Render(7, {0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(g_fSkyAngle, 0.00314159f, 1e-7f);
    dome.Render(19, {0.0f, 0.0f, 0.0f});
    StoreFrameTime(51000);
    // A second has passed since the last drawn sky, yet the angle stays where it was.
    dome.Render(19, {0.0f, 0.0f, 0.0f});
    EXPECT_NEAR(g_fSkyAngle, 0.00314159f, 1e-7f) << "a map without sky does not turn it";
}

// Create succeeds only with both the buffers and the picture. When the picture is missing it fails
// and the texture from the earlier call is gone too, so a failed Create does not leave the old sky
// in place.
TEST_F(SkyDomeTest, CreateNeedsTheBuffersAndThePicture) {
    OpenSkies();
    EXPECT_EQ(dome.Create(device.get(), "Env\\sky2000.tga", 8, 100.0f, 200.0f, 1.0f, 1.0f), plat::kOk);
    EXPECT_EQ(dome.m_nDivisions, 8);
    EXPECT_EQ(dome.m_fOuter, 200.0f);
    ASSERT_NE(dome.m_pTexture, nullptr);
    EXPECT_EQ(dome.Create(device.get(), "Env\\sky9999.tga", 8, 100.0f, 200.0f, 1.0f, 1.0f), plat::kFail);
    EXPECT_EQ(dome.m_pTexture, nullptr);
    EXPECT_EQ(dome.Create(nullptr, "Env\\sky0000.tga", 8, 100.0f, 200.0f, 1.0f, 1.0f), plat::kFail);
    // LoadTexture works with the dome's own device pointer, so it is set again after the Create
    // without a device.
    dome.m_pDevice = device.get();
    EXPECT_EQ(dome.LoadTexture("Env\\sky0000.tga"), plat::kOk);
    dome.ReleaseTexture();
    EXPECT_EQ(dome.m_pTexture, nullptr);
}

// Runs the real path from LoadMap to the global dome. Both maps hold the same data, so the
// difference between a sky and none comes from the map number alone.
TEST_F(SkyDomeTest, TheMapLoaderSetsTheSkyOfTheMap) {
    fixtures::PackMembers members = {{"Env\\sky1000.tga", SkyPicture(4)}};
    MapFileData file = mapfixture::NumberedMap(2);
    mapfixture::AddMap(members, 3, WriteMapFile(file, 0, 0));
    mapfixture::AddMap(members, 19, WriteMapFile(file, 0, 0));
    Start(members);
    // The dome takes its device here, which it needs before LoadMap can load a picture for it.
    g_SkyDome.Init();
    ASSERT_TRUE(g_Map.LoadMap(3));
    ASSERT_NE(g_SkyDome.m_pTexture, nullptr);
    EXPECT_EQ(g_SkyDome.m_pTexture->Width(), 4);
    ASSERT_TRUE(g_Map.LoadMap(19));
    EXPECT_EQ(g_SkyDome.m_pTexture, nullptr);
    // The global dome outlives this test's device. It is shrunk to one cell, and its device
    // pointer and buffers are dropped while the device still exists.
    g_SkyDome.Build(1, 600.0f, 2000.0f, 1.0f, 1.0f);
    g_SkyDome.m_pDevice = nullptr;
    g_SkyDome.m_pVB.reset();
    g_SkyDome.m_pIB.reset();
}

// The box has five faces of four vertices and no floor. Each face shows its own fifth of one wide
// texture; face 3, for example, spans u from 0.6 to 0.8. Render fails until InitDeviceObjects and
// RestoreDeviceObjects have run, in that order.
TEST_F(SkyDomeTest, TheSkyBoxShowsAFifthOfTheTextureOnEachFace) {
    CSkyBox box;
    EXPECT_EQ(box.Render({0, 0, 0}, nullptr), plat::kFail);
    ASSERT_EQ(box.InitDeviceObjects(device.get()), plat::kOk);
    ASSERT_EQ(box.RestoreDeviceObjects(), plat::kOk);
    const auto v = ReadSkyBuffer<CSkyBox::Vertex>(*box.m_pVB);
    ASSERT_EQ(v.size(), 20u);
    for (int f = 0; f < 5; ++f) {
        float uMin = 1.0f, uMax = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const CSkyBox::Vertex& c = v[static_cast<size_t>(f * 4 + k)];
            uMin = std::min(uMin, c.u);
            uMax = std::max(uMax, c.u);
            EXPECT_EQ(c.colour, 0xFFFFFFFFu);
            // The largest coordinate is 2000 for each vertex, so the vertices lie on the surface
            // of a cube of that half size.
            EXPECT_EQ(std::max({std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)}), 2000.0f);
        }
        EXPECT_NEAR(uMin, 0.2f * f, 1e-6f) << f;
        EXPECT_NEAR(uMax, 0.2f * (f + 1), 1e-6f) << f;
    }
    for (int f = 0; f < 5; ++f) {
        // Counts the corners at the bottom height. A side wall has some there; a face with all
        // four would be a floor.
        int nLow = 0;
        for (int k = 0; k < 4; ++k)
            nLow += v[static_cast<size_t>(f * 4 + k)].y == -2000.0f;
        EXPECT_LT(nLow, 4) << "face " << f << " is a floor";
    }
    // Five faces of two triangles, three indices each.
    EXPECT_EQ(ReadSkyBuffer<uint16_t>(*box.m_pIB).size(), 30u);
    device->BeginScene();
    device->ClearCallLog();
    StoreFrameTime(777);
    EXPECT_EQ(box.Render({10.0f, 0.0f, 5.0f}, nullptr), plat::kOk);
    // The camera is at height 0, so the box is lifted by 1000 above it.
    EXPECT_EQ(box.m_matWorld.m[3][1], 1000.0f);
    EXPECT_EQ(box.m_dwLastDraw, 777u);
    EXPECT_EQ(device->CallLog().back(), "DrawIndexedPrimitive 4 0 20 0 10");
}

// The view looks along negative z, where the sun stands, so the sun falls on the middle of an 800
// by 600 screen. Turned the other way, SunOnScreen reports false and Render draws no element.
TEST_F(SkyDomeTest, TheLensFlareLinesUpThroughTheScreenCentre) {
    const plat::Vec3 eye = {0.0f, 0.0f, 0.0f};
    const plat::Matrix4 view = plat::LookAtLH(eye, {0.0f, 0.0f, -1.0f}, {0.0f, 1.0f, 0.0f});
    const plat::Matrix4 proj = plat::PerspectiveFovLH(0.8f, 1.0f, 1.0f, 10000.0f);
    float x = 0.0f, y = 0.0f;
    ASSERT_TRUE(CLensFlare::SunOnScreen(eye, plat::Multiply(view, proj), 800.0f, 600.0f, x, y));
    EXPECT_NEAR(x, 400.0f, 0.01f);
    EXPECT_NEAR(y, 300.0f, 0.01f);
    const plat::Matrix4 away = plat::LookAtLH(eye, {0.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 0.0f});
    EXPECT_FALSE(CLensFlare::SunOnScreen(eye, plat::Multiply(away, proj), 800.0f, 600.0f, x, y)) << "behind";
    // Elements lie on the line from the sun through the centre: with the sun at (100, 100) and the
    // centre at (400, 300), factor 2 gives 100 + 2 * 300 = 700 and 100 + 2 * 200 = 500, the point
    // opposite the sun.
    CLensFlare::ElementCentre(100.0f, 100.0f, 800.0f, 600.0f, 2.0f, x, y);
    EXPECT_EQ(x, 700.0f);
    EXPECT_EQ(y, 500.0f);

    CLensFlare flare;
    flare.AddElement({nullptr, 0.0f, 64.0f, 0xFFFFFFFFu});
    flare.AddElement({nullptr, 1.5f, 16.0f, 0x80FFC080u});
    device->BeginScene();
    device->ClearCallLog();
    // Returns the number of elements drawn; those without a texture count as well.
    EXPECT_EQ(flare.Render(*device, eye, plat::Multiply(view, proj)), 2);
    // Two triangles for each element, with vertices of 28 bytes handed over directly instead of
    // from a buffer.
    EXPECT_EQ(device->CallLog().back(), "DrawPrimitiveUP 4 2 28");
    EXPECT_EQ(flare.Render(*device, eye, plat::Multiply(away, proj)), 0);
}

} // namespace

namespace {

// Checks a generated sample folder through the same loaders the maps use. It has no fixture, so it
// makes its own device and has to undo its use of the global texture table and file manager
// itself.
TEST(SampleEnvironmentTest, TheSampleFolderHasThreeWaterTexturesAndThreeDistinctSkies) {
    const std::filesystem::path dir = fixtures::MakeTempFolder("verholt-sample-env");
    ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
    plat::NullDevice device(plat::GfxCreateParams{64, 64});
    EXPECT_EQ(CountWaterTextures(), 3);
    EXPECT_TRUE(g_WaterTextureTable.Load(&device));
    ASSERT_EQ(g_WaterTextureTable.GetCount(), 3);
    const std::vector<uint32_t> water = g_WaterTextureTable.Get(0)->ReadPixels(0);
    // The alpha is the top byte of a pixel; one pixel below 255 is enough.
    EXPECT_TRUE(std::any_of(water.begin(), water.end(), [](uint32_t p) { return (p >> 24) < 0xFF; }))
        << "the water has alpha";
    EXPECT_NE(water, g_WaterTextureTable.Get(2)->ReadPixels(0));
    // The table is global and the device is local, so the textures are released before the device
    // goes out of scope.
    g_WaterTextureTable.Release();

    CSkyDome dome;
    dome.m_pDevice = &device;
    std::vector<std::vector<uint32_t>> skies;
    // One map for each picture: 1 takes sky0000, 3 takes sky1000 and 4 takes sky2000.
    for (int nMap : {1, 3, 4}) {
        dome.LoadForMap(nMap);
        ASSERT_NE(dome.m_pTexture, nullptr) << nMap;
        skies.push_back(dome.m_pTexture->ReadPixels(0));
    }
    // All three pairs are compared, since two unequal neighbours could still hide an equal first
    // and last.
    EXPECT_NE(skies[0], skies[1]);
    EXPECT_NE(skies[1], skies[2]);
    EXPECT_NE(skies[0], skies[2]);
    dome.ReleaseTexture();
    // The files opened from the folder are closed before the folder is deleted.
    g_FileManager.CloseAll();
    std::error_code ec;
    // This form reports an error through ec instead of throwing, so a failed clean-up does not
    // fail the test.
    std::filesystem::remove_all(dir, ec);
}

} // namespace
