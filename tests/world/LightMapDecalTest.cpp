// The light-map decal on the null device over sample map 1: its buffers and
// picture, the blocks it copies round a character, and a draw that leaves
// stage 1 as it found it.
#include "MapFixture.h"

#include "app/D3DApplication.h"
#include "fixtures/SampleFolder.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxStates.h"
#include "platform/MathOps.h"
#include "world/Camera.h"
#include "world/LightMapDecal.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Vertex = CLightMapDecal::Vertex;

// Runs the decal against map 1 of the sample folder and reads its results back from the null
// device: the buffers' bytes for what Update copied, the call log for what Render drew. SetUp
// points the game folder's map and the global device at this test's own, and a test then calls
// Init, Update and Render in that order. TearDown releases the decal before the base class
// destroys the device its buffers came from.
class LightMapDecalTest : public mapfixture::MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        ASSERT_TRUE(g_Map.InitDeviceObjects(device.get()));
        ASSERT_TRUE(g_Map.LoadMap(1));
        // The tables below rely on this size: 32 blocks of 16 units make the map 512 units wide,
        // with block 31 the last.
        ASSERT_EQ(g_Map.m_nTerrainSize, 32);
        g_pDevice = device.get();
    }
    void TearDown() override {
        decal.Release();
        // Cleared before MapTest::TearDown destroys the device, so the global does not keep a dead
        // pointer.
        g_pDevice = nullptr;
        g_Camera = CCamera();
        MapTest::TearDown();
    }
    // The buffer has a fixed size, so only the first 4 * BlockCount() vertices belong to the last
    // Update; what follows may be old. Needs a successful Init, since the buffer is null without
    // one. With no blocks the copy is skipped.
    std::vector<Vertex> Vertices() const {
        const std::vector<uint8_t> bytes = decal.VertexBuffer()->ReadBytes();
        std::vector<Vertex> out(static_cast<size_t>(4 * decal.BlockCount()));
        if (!out.empty())
            std::memcpy(out.data(), bytes.data(), out.size() * sizeof(Vertex));
        return out;
    }
    // Six 16-bit indices a block, two triangles, cut to the blocks of the last Update in the same
    // way as Vertices.
    std::vector<uint16_t> Indices() const {
        const std::vector<uint8_t> bytes = decal.IndexBuffer()->ReadBytes();
        std::vector<uint16_t> out(static_cast<size_t>(6 * decal.BlockCount()));
        if (!out.empty())
            std::memcpy(out.data(), bytes.data(), out.size() * sizeof(uint16_t));
        return out;
    }
    // A point inside block (bx, bz) but off its middle, standing on the terrain. Block (10, 12)
    // gives x 165 and z 203, whose height is taken from cell (20, 25).
    static plat::Vec3 OnBlock(int bx, int bz) {
        const float x = 16.0f * bx + 5.0f, z = 16.0f * bz + 11.0f;
        return {x, g_Map.GetTerrainHeight(static_cast<int>(x / 8.0f), static_cast<int>(z / 8.0f)), z};
    }

    CLightMapDecal decal;
};

TEST_F(LightMapDecalTest, InitMakesItsBuffersAndPictureOrNothing) {
    EXPECT_EQ(decal.Init(nullptr), plat::kFail);
    EXPECT_EQ(decal.VertexBuffer(), nullptr);

    ASSERT_EQ(decal.Init(device.get()), plat::kOk);
    ASSERT_NE(decal.VertexBuffer(), nullptr);
    // A vertex is 32 bytes: 12 of position, 4 of colour and two texture coordinate pairs of 8
    // each. The buffer therefore holds 1024, while nine blocks use 36.
    EXPECT_EQ(decal.VertexBuffer()->Length(), 32768u);
    EXPECT_EQ(decal.VertexBuffer()->Fvf(),
              plat::kFvfXyz | plat::kFvfDiffuse | (2u << plat::kFvfTexCountShift));
    ASSERT_NE(decal.IndexBuffer(), nullptr);
    EXPECT_EQ(decal.IndexBuffer()->Length(), 3200u);
    EXPECT_EQ(decal.IndexBuffer()->Format(), plat::GfxFormat::Index16);
    ASSERT_NE(decal.Texture(), nullptr);
    EXPECT_EQ(decal.Texture()->Width(), 64);
    EXPECT_EQ(ErrorLog().find("light-map decal"), std::string::npos) << ErrorLog();

    // Without the picture in the pack: a failure that keeps nothing, logged.
    g_FileManager.CloseAll();
    // The decal still holds everything from the first Init, so this also shows that a failing Init
    // drops what an earlier one made.
    EXPECT_EQ(decal.Init(device.get()), plat::kFail);
    EXPECT_EQ(decal.VertexBuffer(), nullptr);
    EXPECT_EQ(decal.IndexBuffer(), nullptr);
    EXPECT_EQ(decal.Texture(), nullptr);
    // Update without buffers reports failure and does not write.
    EXPECT_EQ(decal.Update(OnBlock(10, 10)), plat::kFail);
    EXPECT_NE(ErrorLog().find("lightmap0.bmp"), std::string::npos) << ErrorLog();
}

TEST_F(LightMapDecalTest, UpdateCopiesTheBlocksRoundTheCharacter) {
    ASSERT_EQ(decal.Init(device.get()), plat::kOk);
    struct Row {
        const char* name;
        plat::Vec3 at;
        // The first block is included and the end is not. From block (10, 12) the range is 9 to 11
        // by 11 to 13, nine blocks; at corner (0, 0) the map's edge cuts it down to two by two.
        int firstX, firstZ, endX, endZ; // the blocks copied, row by row
    } rows[] = {
        {"inside the map", OnBlock(10, 12), 9, 11, 12, 14},
        {"the first corner", OnBlock(0, 0), 0, 0, 2, 2},
        {"the last corner", OnBlock(31, 31), 30, 30, 32, 32},
        {"the first column", OnBlock(0, 15), 0, 14, 2, 17},
        {"off the map", {-5.0f, 0.0f, 40.0f}, 0, 0, 0, 0},
        {"past the far edge", {512.0f, 0.0f, 40.0f}, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_EQ(decal.Update(r.at), plat::kOk);
        // The two rows outside the map expect no blocks at all. The case x = -5 is a trap: -5 / 16
        // cut to an integer is 0, which looks like the first column. At x = 512 the block is 32,
        // one past the last.
        ASSERT_EQ(decal.BlockCount(), (r.endX - r.firstX) * (r.endZ - r.firstZ));
        const std::vector<Vertex> v = Vertices();
        const std::vector<uint16_t> idx = Indices();
        const int bx = static_cast<int>(r.at.x / 16.0f), bz = static_cast<int>(r.at.z / 16.0f);
        // Counts the copied blocks in buffer order, z outside and x inside, so block n owns
        // vertices 4n to 4n + 3 and indices 6n to 6n + 5.
        int n = 0;
        for (int z = r.firstZ; z < r.endZ; ++z)
            for (int x = r.firstX; x < r.endX; ++x, ++n) {
                const TerrainBlock& block = g_Map.m_TerrainBlocks[z][x];
                // The corners go round the block: (0, 0), (0, 1), (1, 1), (1, 0) as x and z steps.
                // These offsets must stay in the order of block.corners.
                const int dx[4] = {0, 0, 1, 1}, dz[4] = {0, 1, 1, 0};
                for (int k = 0; k < 4; ++k) {
                    const Vertex& got = v[static_cast<size_t>(4 * n + k)];
                    const TerrainVertex& c = block.corners[k];
                    EXPECT_EQ(got.x, c.x);
                    EXPECT_EQ(got.y, c.y);
                    EXPECT_EQ(got.z, c.z);
                    // The terrain's colour is kept but its alpha is forced to full.
                    EXPECT_EQ(got.colour, c.colour | 0xFF000000u);
                    EXPECT_EQ(got.u1, c.u);
                    EXPECT_EQ(got.v1, c.v);
                    // 0.33 a block across the 3 x 3 blocks round the character's.
                    EXPECT_FLOAT_EQ(got.u2, 0.33f * static_cast<float>(x - bx + 1 + dx[k])) << x << "," << z;
                    // The second pair is counted from the character's block and not from the first
                    // block copied. For bx = 10, block 9 spans 0 to 0.33 and block 11 spans 0.66
                    // to 0.99. At the map's edge, with bx = 0, the first copied block starts at
                    // 0.33, so the picture stays centred on the character.
                    EXPECT_FLOAT_EQ(got.v2, 0.33f * static_cast<float>(z - bz + 1 + dz[k])) << x << "," << z;
                }
                // Indices count from the start of the buffer. The second block's triangles are 4,
                // 5, 6 and 6, 7, 4, which share the diagonal from corner 0 to corner 2.
                const uint16_t f = static_cast<uint16_t>(4 * n);
                const std::vector<uint16_t> quad(idx.begin() + 6 * n, idx.begin() + 6 * n + 6);
                EXPECT_EQ(quad, (std::vector<uint16_t>{
                                    f, static_cast<uint16_t>(f + 1), static_cast<uint16_t>(f + 2),
                                    static_cast<uint16_t>(f + 2), static_cast<uint16_t>(f + 3), f}));
            }
    }

    // The projector 20 above the character: the character's point is the
    // picture's middle, 10 units east of it three quarters across.
    const plat::Vec3 at = OnBlock(10, 12);
    ASSERT_EQ(decal.Update(at), plat::kOk);
    // The matrix takes a world position to homogeneous picture coordinates, so x and y mean
    // nothing before the division by w.
    const auto uv = [&](const plat::Vec3& p) {
        const plat::Vec4 t = plat::Transform(p, decal.ProjectorMatrix());
        return std::pair{t.x / t.w, t.y / t.w};
    };
    EXPECT_NEAR(uv(at).first, 0.5f, 1e-3f);
    EXPECT_NEAR(uv(at).second, 0.5f, 3e-2f); // the projector leans by 1 unit
    // Ten units move the picture coordinate by 0.25, so at the character's height the picture
    // spans 40 units, 20 to either side.
    EXPECT_NEAR(uv({at.x + 10.0f, at.y, at.z}).first, 0.75f, 1e-3f);

    // No terrain: nothing to draw.
    g_Map.FreeMap();
    // The Update before left blocks in the buffers. A missing map is no error, but the count has
    // to fall back to 0 or Render would draw the old ones.
    ASSERT_EQ(decal.Update(at), plat::kOk);
    EXPECT_EQ(decal.BlockCount(), 0);
}

TEST_F(LightMapDecalTest, TheDrawAddsThePictureOnStageOneAndPutsTheStageBack) {
    ASSERT_EQ(decal.Init(device.get()), plat::kOk);
    // The draw takes its stage 1 coordinates from camera-space positions, so it depends on the
    // view. This one looks at x 165, z 203, the spot passed to Update below.
    g_Camera.m_matView = plat::LookAtLH({160.0f, 90.0f, 140.0f}, {165.0f, 20.0f, 203.0f}, {0.0f, 1.0f, 0.0f});
    // Stage 1 as a caller left it.
    using namespace plat;
    const uint32_t states[] = {tss::kColorOp,
                               tss::kColorArg1,
                               tss::kColorArg2,
                               tss::kTexCoordIndex,
                               tss::kAddressU,
                               tss::kAddressV,
                               tss::kTextureTransformFlags};
    // Apart from the second colour argument, each value differs from the one the draw is checked
    // to set below, so a state that is not put back shows. The U and V modes also differ from each
    // other, which catches a swapped restore.
    const uint32_t before[] = {kTopDisable, kTaDiffuse, kTaCurrent, 1, kAddressWrap, kAddressMirror, 0};
    for (size_t i = 0; i < std::size(states); ++i)
        device->SetTextureStageState(1, states[i], before[i]);
    // A matrix that is easy to recognise: its 3 in row 3, column 2 is looked for after the draw.
    const Matrix4 savedTexture = Translation(1.0f, 2.0f, 3.0f);
    device->SetTransform(kTransformTexture0 + 1, savedTexture);

    ASSERT_EQ(decal.Update(OnBlock(10, 12)), plat::kOk);
    // Cleared after Update, so that the log holds only the scene calls and what Render itself
    // does.
    device->ClearCallLog();
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    decal.Render();
    device->EndScene();
    const std::vector<std::string>& log = device->CallLog();
    // Looks for a whole line anywhere in the log, so these checks say nothing about the order of
    // the calls.
    const auto has = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) != log.end();
    };
    const auto stage1 = [](uint32_t type, uint32_t value) {
        return "SetTextureStageState 1 " + std::to_string(type) + " " + std::to_string(value);
    };
    EXPECT_TRUE(has("SetTexture 1 64x64"));
    EXPECT_TRUE(has(stage1(tss::kColorOp, kTopAdd)));
    EXPECT_TRUE(has(stage1(tss::kColorArg1, kTaTexture)));
    EXPECT_TRUE(has(stage1(tss::kAddressU, kAddressClamp)));
    EXPECT_TRUE(has(stage1(tss::kAddressV, kAddressClamp)));
    EXPECT_TRUE(has(stage1(tss::kTexCoordIndex, kTciCameraSpacePosition)));
    // Four coordinates are passed on and divided by the last, the same division by w that the
    // projector matrix needs.
    EXPECT_TRUE(has(stage1(tss::kTextureTransformFlags, 4 | kTtfProjected)));
    // Each block is its own draw call of two triangles, starting at vertex 4b and index 6b; the
    // last, b = 8, reads "4 32 4 48 2". Every expected line is counted at most once, so nine means
    // that all nine blocks were drawn.
    int draws = 0;
    for (int b = 0; b < 9; ++b)
        draws +=
            has("DrawIndexedPrimitive 4 " + std::to_string(4 * b) + " 4 " + std::to_string(6 * b) + " 2");
    EXPECT_EQ(draws, 9);

    for (size_t i = 0; i < std::size(states); ++i)
        EXPECT_EQ(device->GetTextureStageState(1, states[i]), before[i]) << states[i];
    // The decal's picture must not stay bound once the draw is over.
    EXPECT_EQ(device->GetTexture(1), nullptr);
    Matrix4 texture;
    ASSERT_EQ(device->GetTransform(kTransformTexture0 + 1, texture), plat::kOk);
    EXPECT_EQ(texture.m[3][2], 3.0f);

    // Nothing drawn before an update found blocks.
    decal.Release();
    device->ClearCallLog();
    decal.Render();
    // An empty log means that Render returns before it touches any device state, not merely before
    // it draws.
    EXPECT_TRUE(device->CallLog().empty());
}

} // namespace
