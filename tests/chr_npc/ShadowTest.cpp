// The character's shadow on the null device: when the shadow map is skipped,
// the light camera of the blob shadow, and the stage-1 projection onto the
// terrain.
#include "NpcFixture.h"
#include "platform/MathOps.h"
#include "world/Camera.h"

#include <cmath>

using namespace npctest;
using chrtest::ScopedNpc;

namespace {

// Checks the two halves of a character's shadow: RenderShadowMap decides whether there is one and
// places a light camera, and RenderShadow turns that camera into a texture transform for the
// terrain. The second needs the matrix left by the first, so the map call comes first. The shadow
// setting is shared by the whole program, so the fixture saves it and puts it back.
class ShadowTest : public NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        m_nSavedShadow = g_App.m_Settings.sShadow;
    }
    void TearDown() override {
        g_App.m_Settings.sShadow = m_nSavedShadow;
        NpcFixture::TearDown();
    }
    // A farmer (kind 4) set up on the own cell, drawn this frame.
    void Place(ScopedNpc& npc) {
        g_Map.m_NpcInfo[npc.chr.m_nTableIndex].cell = Cell(kOwnX, kOwnZ);
        g_Map.m_NpcInfo[npc.chr.m_nTableIndex].uniq = 950;
        ASSERT_TRUE(npc.chr.CreateNonPlayer());
        npc.chr.m_matWorld = plat::Matrix4::Identity();
        npc.chr.m_matWorld.m[3][0] = 8.0f * kOwnX + 4.0f;
        npc.chr.m_matWorld.m[3][2] = 8.0f * kOwnZ + 4.0f;
        npc.chr.m_bDrawn = 1;
    }

private:
    int16_t m_nSavedShadow = 0;
};

// The tolerance is absolute and applies to all 16 elements, translation included.
bool Near(const plat::Matrix4& a, const plat::Matrix4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::abs(a.m[r][c] - b.m[r][c]) > 1e-3f)
                return false;
    return true;
}

TEST_F(ShadowTest, TheShadowMapIsSkippedForRidersFarCharactersAndLeavingOnes) {
    g_App.m_Settings.sShadow = 1;
    struct Case {
        const char* what;
        int link, dx, action;
        bool drawn;
    };
    const Case cases[] = {
        {"near", 0, 0, 0, true},         {"riding", 1, 0, 0, false},   {"9 cells away", 0, 9, 0, false},
        {"8 cells away", 0, 8, 0, true}, {"leaving", 0, 0, 298, true},
    };
    for (const Case& c : cases) {
        ScopedNpc npc(40, 4);
        Place(npc);
        // Only the table's cell moves while the matrix stays, so it is the table that decides the
        // distance. Eight cells still count as near, nine do not.
        g_Map.m_NpcInfo[40].cell = Cell(kOwnX + c.dx, kOwnZ);
        npc.chr.m_LinkInfo.link = static_cast<uint8_t>(c.link);
        npc.chr.m_Action.code = c.action;
        // Starting from the identity shows whether the light camera was written at all.
        npc.chr.m_matShadowView = plat::Matrix4::Identity();
        npc.chr.RenderShadowMap();
        EXPECT_EQ(npc.chr.m_bDrawn != 0, c.drawn) << c.what;
        // Setting 1 only places the light camera above the character.
        const plat::Vec3 pos{npc.chr.m_matWorld.m[3][0], 0.0f, npc.chr.m_matWorld.m[3][2]};
        // Action 298 keeps the character drawn but leaves the light camera unset, so being drawn
        // is not enough to expect one.
        const bool placed = c.drawn && c.action != 298;
        // The light looks down from 20 units up and 1 unit back in z. Without that unit it would
        // look exactly along the up vector, and no view matrix could be built.
        EXPECT_EQ(Near(npc.chr.m_matShadowView,
                       plat::LookAtLH({pos.x, 20.0f, pos.z - 1.0f}, pos, {0.0f, 1.0f, 0.0f})),
                  placed)
            << c.what;
    }
}

TEST_F(ShadowTest, TheBlobShadowIsProjectedThroughTheLightCamera) {
    g_App.m_Settings.sShadow = 1;
    ScopedNpc npc(41, 4);
    Place(npc);
    npc.chr.RenderShadowMap();
    g_Camera.m_matView = plat::LookAtLH({0.0f, 30.0f, -40.0f}, {0.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f});
    s_device->SetTransform(plat::kTransformTexture0 + 1, plat::Matrix4::Identity());
    npc.chr.RenderShadow();
    plat::Matrix4 invView, got;
    ASSERT_TRUE(plat::Inverse(g_Camera.m_matView, invView));
    // With row vectors this turns x, y, z into 0.5x + 0.5z, 0.5z - 0.5y, z. Divided by z, the
    // range -1 to 1 becomes 0 to 1 with y flipped, as texture coordinates need.
    const plat::Matrix4 bias = {{{0.5f, 0.0f, 0.0f, 0.0f},
                                 {0.0f, -0.5f, 0.0f, 0.0f},
                                 {0.5f, 0.5f, 1.0f, 0.0f},
                                 {0.0f, 0.0f, 0.0f, 1.0f}}};
    // The order matters: from the camera's space back to the world, then into the light's view,
    // through the shadow block's matrix and last into texture space.
    const plat::Matrix4 want = plat::Multiply(
        plat::Multiply(plat::Multiply(invView, npc.chr.m_matShadowView), g_Pc.m_ShadowBlock[2]), bias);
    s_device->GetTransform(plat::kTransformTexture0 + 1, got);
    EXPECT_TRUE(Near(got, want));

    // A rider draws no shadow of its own: the transform stays.
    s_device->SetTransform(plat::kTransformTexture0 + 1, plat::Matrix4::Identity());
    npc.chr.m_LinkInfo.link = 1;
    npc.chr.RenderShadow();
    s_device->GetTransform(plat::kTransformTexture0 + 1, got);
    EXPECT_TRUE(Near(got, plat::Matrix4::Identity()));
    // The camera is shared, so its view is set back for the tests that follow.
    g_Camera.m_matView = plat::Matrix4::Identity();
}

} // namespace
