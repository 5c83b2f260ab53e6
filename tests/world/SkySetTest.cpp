// The sky texture set of the pack and the drifting quad, on the null device.
#include "MapFixture.h"

#include "platform/Random.h"
#include "world/DriftingQuad.h"
#include "world/SkyTextureSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using mapfixture::MapTest;

// Checks which sky and cloud textures a pack yields, then how a textured quad drifts and fades.
// The set tests reload one object from packs that differ in gaps and bad images, so each load has
// to replace the previous result. The quad tests seed the shared random generator before Create,
// which fixes start height, speed, direction and cycle, and then drive Update with chosen times.
// What the quad holds is read from its members, its vertex buffer and the device's call log.
class SkySetTest : public MapTest {
protected:
    CSkyTextureSet set;
};

TEST_F(SkySetTest, LoadsBothFamiliesByNameAndStopsAFamilyAtABadMember) {
    const std::string good = mapfixture::Picture(), bad = "not an image";
    const struct {
        const char* pszCase;
        fixtures::PackMembers members;
        bool bLoaded;
        std::vector<std::string> sky, cloud;
    } cases[] = {
        {"none", {}, true, {}, {}},
        {"two skies, one cloud, a gap",
         {{"env\\sky0000.tga", good},
          {"env\\sky0001.tga", good},
          {"env\\sky0003.tga", good},
          {"env\\cloud0000.tga", good}},
         true,
         {"sky0000", "sky0001"},
         {"cloud0000"}},
        {"a bad sky stops the skies only",
         {{"env\\sky0000.tga", good},
          {"env\\sky0001.tga", bad},
          {"env\\sky0002.tga", good},
          {"env\\cloud0000.tga", good},
          {"env\\cloud0001.tga", good}},
         false,
         {"sky0000"},
         {"cloud0000", "cloud0001"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        OpenPack(c.members);
        EXPECT_EQ(set.Load(device.get()), c.bLoaded);
        // Indexed by family number, so the skies must stay first and the clouds second.
        const std::vector<std::string>* families[2] = {&c.sky, &c.cloud};
        for (int f = 0; f < CSkyTextureSet::kFamilyCount; ++f) {
            const std::vector<std::string>& names = *families[f];
            // Fatal on a mismatch, because the loop below indexes names by the set's own count.
            ASSERT_EQ(set.GetCount(f), static_cast<int>(names.size())) << f;
            for (int i = 0; i < set.GetCount(f); ++i) {
                EXPECT_STREQ(set.GetName(f, i), names[static_cast<size_t>(i)].c_str());
                EXPECT_EQ(set.FindIndex(f, names[static_cast<size_t>(i)].c_str()), i);
                ASSERT_NE(set.Get(f, i), nullptr);
                EXPECT_EQ(set.Get(f, i)->Width(), 4u);
            }
            EXPECT_EQ(set.Get(f, set.GetCount(f)), nullptr);
            EXPECT_EQ(set.Get(f, -1), nullptr);
            EXPECT_EQ(set.GetName(f, -1), nullptr);
        }
        // Closes this case's pack before the next opens. The set keeps its entries: the lookups
        // after the loop still see the last case, one sky and two clouds.
        g_FileManager.CloseAll();
    }
    // Names are exact and belong to their family.
    EXPECT_EQ(set.FindIndex(CSkyTextureSet::kCloud, "sky0000"), -1);
    EXPECT_EQ(set.FindIndex(CSkyTextureSet::kSky, "SKY0000"), -1);
    EXPECT_EQ(set.FindIndex(CSkyTextureSet::kSky, "sky0000.tga"), -1);
    EXPECT_EQ(set.FindIndex(CSkyTextureSet::kSky, nullptr), -1);
    EXPECT_EQ(set.FindIndex(2, "sky0000"), -1);
    EXPECT_EQ(set.GetCount(-1), 0);
    EXPECT_NE(ErrorLog().find("env\\sky0001.tga"), std::string::npos);

    // A failed load without a device also empties the set: the two clouds of the last case are
    // gone.
    EXPECT_FALSE(set.Load(nullptr));
    EXPECT_EQ(set.GetCount(CSkyTextureSet::kCloud), 0);
}

// Mirrors the quad's vertex layout byte for byte: 12 bytes of position, 4 of colour and 8 of
// texture coordinates make the 24-byte stride expected in the call log.
struct DriftVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};

class DriftingQuadTest : public ::testing::Test {
protected:
    // The generator is global, so a fixed seed is put back for whatever runs next.
    void TearDown() override { plat::CrtSrand(1); }
    std::vector<DriftVertex> Vertices() const {
        const std::vector<uint8_t> bytes = quad.m_pVB->ReadBytes();
        std::vector<DriftVertex> out(bytes.size() / sizeof(DriftVertex));
        std::memcpy(out.data(), bytes.data(), out.size() * sizeof(DriftVertex));
        return out;
    }
    // Declared before the quad, so it is destroyed after it.
    plat::NullDevice device{plat::GfxCreateParams{64, 64}};
    CDriftingQuad quad;
};

TEST_F(DriftingQuadTest, ItsRandomDrawsStayInTheirRanges) {
    const plat::Vec3 point{10.0f, 5.0f, -3.0f};
    std::set<int> directions;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        plat::CrtSrand(seed);
        // The same quad is created 200 times with no Release between, so Create must cope with a
        // quad already in use.
        ASSERT_TRUE(quad.Create(&device, nullptr, point, 0));
        // The raise comes in tenths from 0.0 to 0.9; times ten it must be close to a whole number
        // from 0 to 9.
        const float fRaise = (quad.m_vStart.y - point.y) * 10.0f;
        EXPECT_NEAR(fRaise, std::round(fRaise), 1e-3f) << seed;
        EXPECT_GE(fRaise, -1e-3f);
        EXPECT_LE(fRaise, 9.001f);
        EXPECT_EQ(quad.m_vStart.x, point.x);
        EXPECT_GE(quad.m_fSpeed, 0.11f - 1e-6f);
        EXPECT_LE(quad.m_fSpeed, 0.20f + 1e-6f);
        EXPECT_GE(quad.m_dwCycle, 3000u);
        EXPECT_LE(quad.m_dwCycle, 5940u);
        // Cycles go in steps of 60 ms, so half a cycle is a whole number too: 5340 gives 2670.
        EXPECT_EQ(quad.m_dwCycle % 60u, 0u);
        directions.insert(quad.m_nDirection);
    }
    EXPECT_EQ(directions, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_FALSE(quad.Create(nullptr, nullptr, point, 0));
}

TEST_F(DriftingQuadTest, EachFrameMovesItOneStepAlongItsCompassDirection) {
    const float r = std::numbers::sqrt2_v<float> / 2.0f;
    const struct {
        uint32_t seed;
        float raise, speed, dx, dz;
    } cases[] = {
        {11, 0.4f, 0.19f, 1.0f, 0.0f}, // code 0: +x
        {1, 0.1f, 0.18f, 0.0f, -1.0f}, // code 6: 270 degrees
        {7, 0.1f, 0.13f, r, -r},       // code 7: 315 degrees
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seed);
        plat::CrtSrand(c.seed);
        ASSERT_TRUE(quad.Create(&device, nullptr, {100.0f, 0.0f, 100.0f}, 1000));
        EXPECT_NEAR(quad.GetPosition().y, c.raise, 1e-5f);
        EXPECT_NEAR(quad.m_fSpeed, c.speed, 1e-6f);
        for (int frame = 1; frame <= 3; ++frame) {
            // Three frames end 48 ms after the start, far short of the shortest cycle of 3000 ms,
            // so no restart disturbs the sum.
            quad.Update(1000 + 16 * static_cast<uint32_t>(frame));
            EXPECT_NEAR(quad.GetPosition().x, 100.0f + static_cast<float>(frame) * c.speed * c.dx, 1e-4f);
            EXPECT_NEAR(quad.GetPosition().z, 100.0f + static_cast<float>(frame) * c.speed * c.dz, 1e-4f);
        }
    }
}

TEST_F(DriftingQuadTest, ItFadesInAndOutOverItsCycleThenStartsAgain) {
    plat::CrtSrand(11); // cycle 5340 ms, heading +x at 0.19
    auto texture = device.CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    ASSERT_TRUE(quad.Create(&device, texture.get(), {0.0f, 0.0f, 0.0f}, 1000));
    ASSERT_EQ(quad.m_dwCycle, 5340u);
    EXPECT_EQ(quad.m_pVB->Fvf(), 0x142u);
    // Alpha climbs to 1 at half the cycle, 2670 ms, and falls back: at 4005 ms it is (5340 - 4005)
    // / 2670 = 0.5. The x column counts calls, not time: each Update adds 0.19 however long the
    // gap, and the one that ends the cycle resets x to 0 without a step.
    const struct {
        uint32_t dwAt;
        float alpha, x;
    } steps[] = {
        {1000 + 1335, 0.5f, 0.19f},           {1000 + 2670, 1.0f, 0.38f}, {1000 + 4005, 0.5f, 0.57f},
        {1000 + 5339, 1.0f / 2670.0f, 0.76f}, {1000 + 5340, 0.0f, 0.0f}, // back at the start
        {6340 + 1335, 0.5f, 0.19f},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.dwAt);
        quad.Update(s.dwAt);
        EXPECT_NEAR(quad.GetAlpha(), s.alpha, 1e-5f);
        EXPECT_NEAR(quad.GetPosition().x, s.x, 1e-5f);
        const std::vector<DriftVertex> v = Vertices();
        ASSERT_EQ(v.size(), 4u);
        for (const DriftVertex& vertex : v) {
            // Alpha is rounded to the top byte: 0.5 gives 127.5, so 128.
            EXPECT_EQ(vertex.colour >> 24, static_cast<uint32_t>(std::lround(s.alpha * 255.0f)));
            EXPECT_EQ(vertex.colour & 0xFFFFFFu, 0xFFFFFFu);
            // Corners stay local at 12 units from the centre while the quad drifts; the movement
            // goes into the world matrix checked below.
            EXPECT_FLOAT_EQ(std::abs(vertex.x), 12.0f);
            EXPECT_FLOAT_EQ(std::abs(vertex.z), 12.0f);
            EXPECT_FLOAT_EQ(vertex.y, 0.0f);
        }
    }
    // The square's corners: every texture corner once.
    const std::vector<DriftVertex> v = Vertices();
    std::set<std::pair<float, float>> uv;
    for (const DriftVertex& vertex : v)
        uv.insert({vertex.u, vertex.v});
    EXPECT_EQ(uv.size(), 4u);

    ASSERT_TRUE(plat::Succeeded(device.BeginScene()));
    device.ClearCallLog();
    quad.Render();
    const std::vector<std::string>& log = device.CallLog();
    // Looked up in any order. 322 is the 0x142 vertex format from above, and primitive type 5 is a
    // triangle strip, so four vertices give two triangles.
    for (const char* pszCall :
         {"SetTexture 0 4x4", "SetStreamSource 0 24", "SetVertexShader 322", "DrawPrimitive 5 0 2"})
        EXPECT_NE(std::find(log.begin(), log.end(), pszCall), log.end()) << pszCall;
    plat::Matrix4 world;
    device.GetTransform(plat::kTransformWorld, world);
    // Row 3 holds the translation: one step into the second cycle, at the height seed 11 raised it
    // to.
    EXPECT_NEAR(world.m[3][0], 0.19f, 1e-5f);
    EXPECT_NEAR(world.m[3][1], 0.4f, 1e-5f);

    quad.Release();
    device.ClearCallLog();
    quad.Render();
    EXPECT_TRUE(device.CallLog().empty());
}

} // namespace
