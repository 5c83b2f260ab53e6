// Billboards and the billboard manager on the null device: the delay, the
// cycles, fading, bouncing, the rotation rules and orders, the anchors on
// players and NPCs, the size factor, removals and the refused adds.
#include "BillboardFixture.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "effect/MMTManager.h"
#include "platform/GfxLighting.h"
#include "platform/NullDevice.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace effecttest {
namespace {

constexpr float kHalfPi = 1.5707963f;
using M3 = std::array<std::array<float, 3>, 3>;

// Rows are where the x, y and z axes end up, because points are row vectors multiplied from the
// left and translation sits in row 3. kRy90, for example, sends x to -z and z to x. The expected
// matrices below can be worked out by following one axis through these tables.
const M3 kIdentity = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
const M3 kRy90 = {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
const M3 kRx90 = {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}};
const M3 kRz90 = {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}};

// Compares the upper 3x3 block, so scale is part of what is checked and not only the turn. The
// default tolerance absorbs angles built from approximate camera and heading values. Passing 0
// demands an exact match.
void ExpectRotation(const plat::Matrix4& m, const M3& expected, const std::string& text, float tol = 2e-3f) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(m.m[r][c], expected[r][c], tol) << text << " [" << r << "][" << c << "]";
}

void ExpectAt(const plat::Matrix4& m, float x, float y, float z, const std::string& text) {
    EXPECT_NEAR(m.m[3][0], x, 1e-3f) << text;
    EXPECT_NEAR(m.m[3][1], y, 1e-3f) << text;
    EXPECT_NEAR(m.m[3][2], z, 1e-3f) << text;
}

// Reaches into the global manager, so the tests see the same live list that the frame step walks.
// The helpers define the kinds anew on each call, and the loops over cases count on that leaving
// an empty list, since Only() expects exactly one billboard.
class BillboardTest : public BillboardFixture {
protected:
    std::vector<std::unique_ptr<CBillboard>>& List() { return g_BillboardManager.m_vecBillboard; }
    // The size check is the non-fatal kind because a function returning a reference cannot use
    // ASSERT. The list must hold a billboard when this is called, as the front is read either way.
    CBillboard& Only() {
        EXPECT_EQ(List().size(), 1u);
        return *List().front();
    }
    // One kind, one billboard at the origin that starts drawing at once.
    CBillboard& OneAtOrigin(const BillboardAttr& kind) {
        Define({kind});
        g_BillboardManager.AddBillboard(-1.0f, 0, plat::Vec3{0, 0, 0}, -1);
        return Only();
    }
    // One kind bound to an actor, starting at once.
    void OneOn(const BillboardAttr& kind, int nUnique, int nIndex, int nOwner = -1) {
        Define({kind});
        g_BillboardManager.AddBillboard(-1.0f, 0, nUnique, nIndex, nOwner);
    }
};

// The time compared with the delay is the sum of the earlier frames, without the current one. With
// 0.1 s steps and a delay of 0.25, step 4 sees 0.3 and draws. A delay of 0 still skips step 1,
// because 0 is not above 0, while -0.5 draws at once.
TEST_F(BillboardTest, DelayHoldsUntilTheSummedTimeExceedsIt) {
    struct Case {
        float fDelay;
        int nFirstDrawn; // step (1-based) of the first draw
    } cases[] = {{0.0f, 2}, {0.25f, 4}, {0.35f, 5}, {-0.5f, 1}};
    for (const Case& c : cases) {
        Define({BillboardKind(5)});
        g_BillboardManager.AddBillboard(c.fDelay, 0, plat::Vec3{0, 0, 0}, -1);
        int nFirst = 0;
        for (int step = 1; step <= 6 && nFirst == 0; ++step)
            if (!Frame(0.1f).empty())
                nFirst = step;
        EXPECT_EQ(nFirst, c.nFirstDrawn) << c.fDelay;
    }
}

// The delay of 0 costs the first of the eight steps, so at most seven can draw. A cycle lasts 1 s,
// which is two steps: one cycle gives 2 draws and three give 6. A count of 0 ends the billboard
// before it has drawn, and the endless flag overrides the count.
TEST_F(BillboardTest, CyclesEndTheBillboardAndEndlessOnesStay) {
    struct Case {
        int nCount;
        uint8_t bEndless;
        int nDraws; // in 8 steps of 0.5 s after the delay of 0
    } cases[] = {{0, 0, 0}, {1, 0, 2}, {3, 0, 6}, {1, 1, 7}};
    for (const Case& c : cases) {
        BillboardAttr kind = BillboardKind(5);
        kind.m_iCycleCount = c.nCount;
        kind.m_bEndless = c.bEndless;
        Define({kind});
        g_BillboardManager.AddBillboard(0.0f, 0, plat::Vec3{0, 0, 0}, -1);
        int nDraws = 0;
        for (int step = 0; step < 8; ++step)
            nDraws += static_cast<int>(Frame(0.5f).size());
        EXPECT_EQ(nDraws, c.nDraws) << c.nCount << " endless " << int(c.bEndless);
        // Only the endless case may still be in the list after eight steps. A billboard whose
        // cycles are used up is removed from it, not just left undrawn.
        EXPECT_EQ(List().empty(), c.bEndless == 0) << c.nCount;
    }
}

// The logged numbers are the primitive type (4, a triangle list), the triangle count and the
// vertex stride. The stride of 24 is 12 bytes of position, 4 of colour and 8 of texture
// coordinates.
TEST_F(BillboardTest, DrawsEachMeshTypeWithItsCounts) {
    // The mesh's triangles in world space, from memory.
    const char* expected[] = {"DrawPrimitiveUP 4 4 24",  "DrawPrimitiveUP 4 2 24",
                              "DrawPrimitiveUP 4 2 24",  "DrawPrimitiveUP 4 2 24",
                              "DrawPrimitiveUP 4 2 24",  "DrawPrimitiveUP 4 48 24",
                              "DrawPrimitiveUP 4 48 24", "DrawPrimitiveUP 4 168 24",
                              "DrawPrimitiveUP 4 48 24", "DrawPrimitiveUP 4 48 24"};
    for (int type = 0; type < 10; ++type) {
        OneAtOrigin(BillboardKind(5, type));
        EXPECT_EQ(Frame(0.1f), std::vector<std::string>{expected[type]}) << type;
        // The format left on the device after the frame is position plus one texture coordinate
        // set, without the colour that the drawn vertices carry. Code that draws afterwards can
        // therefore meet the plain format.
        EXPECT_EQ(device->GetVertexShader(), plat::kFvfXyz | (1u << plat::kFvfTexCountShift));
    }
}

// The null device keeping the vertices of its draws from memory.
class VertexKeepingDevice : public plat::NullDevice {
public:
    using plat::NullDevice::NullDevice;
    // The bytes are copied during the call because the caller's buffer need not outlive it. Three
    // vertices per primitive holds for triangle lists only, so another primitive type would need
    // its own count here. The call is then passed on, which keeps the base class's log and answer
    // as they were.
    plat::HResult DrawPrimitiveUP(plat::GfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                                  uint32_t stride) override {
        const auto* p = static_cast<const uint8_t*>(vertices);
        kept.insert(kept.end(), p, p + size_t{primitiveCount} * 3 * stride);
        return plat::NullDevice::DrawPrimitiveUP(type, primitiveCount, vertices, stride);
    }
    std::vector<uint8_t> kept;
};

// Each drawn corner is its mesh vertex through the billboard's world matrix,
// in the mesh's triangle order and cut to the type's count, with the colour
// the lighting gives that place: unlit, lit alike everywhere, and by a
// point light whose (negative) ambient darkens near corners more.
TEST_F(BillboardTest, CornersAreTheMeshTrianglesInWorldSpaceWithTheirLight) {
    // The order matters when the device is swapped. The scene is ended and the manager's data
    // released while the old device still exists, since the assignment below destroys it. The
    // global pointer is then moved to the new device before anything is loaded again.
    device->EndScene();
    g_BillboardManager.ReleaseData();
    device = std::make_unique<VertexKeepingDevice>(plat::GfxCreateParams{64, 64});
    g_pDevice = device.get();
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    // The count has to be set before LoadData, which loads the definitions anew for the new
    // device.
    g_BillboardManager.m_iBillboard_Data_Count = 1;
    ASSERT_EQ(g_BillboardManager.LoadData("game"), plat::kOk);
    auto& kept = static_cast<VertexKeepingDevice&>(*device).kept;
    g_Camera.m_fYaw = 0.4f;
    g_Camera.m_fLookDownAngle = 0.3f;
    enum Light { kUnlit, kFlat, kPoint };
    for (const Light light : {kUnlit, kFlat, kPoint}) {
        device->SetRenderState(plat::rs::kLighting, light == kUnlit ? 0 : 1);
        device->SetRenderState(plat::rs::kAmbient, 0x00203040);
        // The material's emissive colour is already 1, so a positive light would clamp every
        // corner to white and hide the distance. A negative ambient pulls the result below 1 by an
        // amount that shrinks with distance: at 2 units the attenuation is 1 / (1 + 0.5 * 4), a
        // third, which takes 1.0 off red, and at 4 units a ninth, which takes off about 0.33.
        plat::GfxLight point;
        point.type = 1;
        point.ambient = {-3.0f, -2.0f, -1.0f, 0.0f};
        point.position[0] = 1.5f;
        point.attenuation[0] = 1.0f;
        point.attenuation[2] = 0.5f;
        device->SetLight(0, point);
        // With lighting on but this light off, only the global ambient remains, and that does not
        // depend on the place. This is the case that is lit alike everywhere.
        device->LightEnable(0, light == kPoint);
        for (int type = 0; type < CBillboard::kMeshTypes; ++type) {
            const std::string text = "light " + std::to_string(light) + " type " + std::to_string(type);
            BillboardAttr kind = BillboardKind(5, type);
            // Facing, spin, an uneven scale and the offset position are combined so that the world
            // matrix has no convenient zeros. A corner put through the wrong row or column would
            // then show up.
            kind.m_bFaceCamera = 1;
            kind.m_bSpinZ = 1;
            kind.m_fSpinTurns = 0.3f;
            kind.m_bFadeOut = 1;
            kind.m_vEndScale[0] = 3.0f;
            Define({kind});
            g_BillboardManager.AddBillboard(-1.0f, 0, plat::Vec3{1, 2, 3}, -1);
            // The frame draws with the clock as it stands and advances it afterwards. A quarter of
            // the 1 s cycle therefore gives an alpha of 1 - 0.25 = 0.75, the value used for the
            // expected material below.
            Only().m_fCycleClock = 0.25f;
            kept.clear();
            ASSERT_EQ(Frame(0.1f).size(), 1u) << text;
            const plat::Matrix4& m = Only().m_matWorld;
            const BillboardMesh& mesh = g_BillboardManager.m_Meshes[type];
            uint32_t nVertices = 0, nTriangles = 0;
            CBillboard::DrawCounts(type, nVertices, nTriangles);
            // The byte count proves that the corners went out unindexed, three whole vertices for
            // each triangle, before the loop reads them by offset.
            ASSERT_EQ(kept.size(), size_t{nTriangles} * 3 * sizeof(EffectLitTexVertex)) << text;
            plat::GfxMaterial material;
            material.diffuse.a = material.ambient.a = 0.75f;
            material.ambient.r = material.ambient.g = material.ambient.b = 1.0f;
            material.emissive = {1.0f, 1.0f, 1.0f, 1.0f};
            const plat::NormalFreeLighting lighting(*device, light != kUnlit);
            std::set<uint32_t> colours;
            for (size_t c = 0; c < size_t{nTriangles} * 3; ++c) {
                // The kept data is a plain byte vector, so each vertex is copied out instead of
                // being read through a cast pointer.
                EffectLitTexVertex drawn;
                std::memcpy(&drawn, kept.data() + c * sizeof(drawn), sizeof(drawn));
                // Both lookups use at(), so a mesh with fewer indices than the draw count, or an
                // index past its vertices, stops the test instead of comparing stray memory.
                const EffectTexVertex& q = mesh.vertices.at(mesh.indices.at(c));
                const plat::Vec3 at = {q.x * m.m[0][0] + q.y * m.m[1][0] + q.z * m.m[2][0] + m.m[3][0],
                                       q.x * m.m[0][1] + q.y * m.m[1][1] + q.z * m.m[2][1] + m.m[3][1],
                                       q.x * m.m[0][2] + q.y * m.m[1][2] + q.z * m.m[2][2] + m.m[3][2]};
                EXPECT_FLOAT_EQ(drawn.x, at.x) << text << " corner " << c;
                EXPECT_FLOAT_EQ(drawn.y, at.y) << text << " corner " << c;
                EXPECT_FLOAT_EQ(drawn.z, at.z) << text << " corner " << c;
                EXPECT_EQ(drawn.u, q.u) << text << " corner " << c;
                EXPECT_EQ(drawn.v, q.v) << text << " corner " << c;
                EXPECT_EQ(drawn.diffuse, lighting.Colour(material, at)) << text << " corner " << c;
                colours.insert(drawn.diffuse);
            }
            // More than one colour may appear only under the point light. This guards the test
            // itself: if the light had no visible effect, the corner comparisons would pass
            // without testing distance at all.
            EXPECT_EQ(colours.size() > 1, light == kPoint) << text;
        }
    }
    g_BillboardManager.RemoveAllBillboards();
}

// Alpha is 1 minus the elapsed part of the cycle, taken before the clock advances. Steps of 0.25 s
// show 1, 0.75, 0.5 and 0.25. At 1 s the clock starts over, so the next frame is back at 1 and a
// full 0 is not shown. Quarters are exact in floating point, which allows a plain equality check.
TEST_F(BillboardTest, FadeFallsOverTheCycleAndStartsAgain) {
    BillboardAttr kind = BillboardKind(5);
    kind.m_bFadeOut = 1;
    kind.m_bEndless = 1;
    OneAtOrigin(kind);
    std::vector<float> alphas;
    for (int step = 0; step < 6; ++step) {
        ASSERT_EQ(Frame(0.25f).size(), 1u);
        alphas.push_back(device->GetMaterial().diffuse.a);
    }
    EXPECT_EQ(alphas, (std::vector<float>{1.0f, 0.75f, 0.5f, 0.25f, 1.0f, 0.75f}));
    const plat::GfxMaterial& m = device->GetMaterial();
    // Ambient alpha fades together with diffuse alpha. Specular and emissive alpha stay at 1 each,
    // hence the sum of 2 further down, and all the colour channels stay white.
    EXPECT_EQ(m.ambient.a, 0.75f);
    for (const plat::GfxColourValue& c : {m.diffuse, m.ambient, m.specular, m.emissive})
        EXPECT_EQ(c.r + c.g + c.b, 3.0f);
    EXPECT_EQ(m.specular.a + m.emissive.a, 2.0f);
    EXPECT_EQ(m.power, 0.0f);
}

// With bounce, odd cycles run from end to start and even ones from start to end. The scale goes 3,
// 2 in the first second, 1, 2 in the next and 3, 2 in the third, so the value is continuous at
// each change of cycle. Without bounce each cycle jumps back to the start value.
TEST_F(BillboardTest, ScaleAndMoveBounceRunTheFirstCycleEndToStart) {
    struct Case {
        uint8_t bBounce;
        std::vector<float> scales, moves; // steps of 0.5 s through three cycles of 1 s
    } cases[] = {
        {1, {3, 2, 1, 2, 3, 2}, {10, 5, 0, 5, 10, 5}},
        {0, {1, 2, 1, 2, 1, 2}, {0, 5, 0, 5, 0, 5}},
    };
    for (const Case& c : cases) {
        BillboardAttr kind = BillboardKind(5);
        kind.m_bEndless = 1;
        kind.m_bScaleBounce = kind.m_bMoveBounce = c.bBounce;
        for (int i = 0; i < 3; ++i)
            kind.m_vEndScale[i] = 3.0f;
        kind.m_vMove[0] = 10.0f;
        CBillboard& b = OneAtOrigin(kind);
        std::vector<float> scales, moves;
        for (int step = 0; step < 6; ++step) {
            Frame(0.5f);
            // No rotation is set, so the diagonal element is the bare y scale and row 3 the bare
            // movement.
            scales.push_back(b.m_matWorld.m[1][1]);
            moves.push_back(b.m_matWorld.m[3][0]);
        }
        EXPECT_EQ(scales, c.scales) << int(c.bBounce);
        EXPECT_EQ(moves, c.moves) << int(c.bBounce);
    }
}

// Both the delay and the cycle clock stand still while frozen, so the billboard neither draws nor
// ages. In the other cases the first 0.1 s frame only uses up the delay of 0.05, and the next two
// draw, which leaves the clock at 0.2. Kinds 0 and 3 show that the rule ends at the numbers 1 and
// 2.
TEST_F(BillboardTest, KindsOneAndTwoFreezeOutsideMoodsZeroFourAndFive) {
    struct Case {
        int nMood;
        int nNumber;
        bool bFrozen;
    } cases[] = {{1, 1, true},  {2, 1, true},  {3, 2, true},  {200, 2, true}, {0, 1, false},
                 {4, 2, false}, {5, 1, false}, {1, 3, false}, {200, 0, false}};
    for (const Case& c : cases) {
        g_SceneTint.m_nMood = c.nMood;
        Define({BillboardKind(c.nNumber)});
        g_BillboardManager.AddBillboard(0.05f, 0, plat::Vec3{0, 0, 0}, -1);
        int nDraws = 0;
        for (int step = 0; step < 3; ++step)
            nDraws += static_cast<int>(Frame(0.1f).size());
        const CBillboard& b = Only();
        EXPECT_EQ(nDraws, c.bFrozen ? 0 : 2) << c.nMood << " kind " << c.nNumber;
        EXPECT_EQ(b.m_fDelay == 0.05f, c.bFrozen) << c.nMood << " kind " << c.nNumber;
        EXPECT_EQ(b.m_fCycleClock, c.bFrozen ? 0.0f : 0.2f) << c.nMood << " kind " << c.nNumber;
    }
}

// Spin wins over facing the camera, camera yaw over following the actor's facing, and the base
// angle applies when no rule is set. A spin angle is the base angle plus turns times the elapsed
// part of the cycle, so one turn at clock 0.25 gives a quarter. Camera yaw enters with its sign
// reversed: -kHalfPi produces kRy90. Angles a rule should ignore are given non-zero values to show
// that they are.
TEST_F(BillboardTest, RotationRulesTakeTheirTurnByPriority) {
    struct Case {
        const char* text;
        std::function<void(BillboardAttr&)> set;
        float fCameraYaw, fElevation, fHeading, fClock;
        M3 expected;
    } cases[] = {
        {"spin y", [](BillboardAttr& k) { k.m_bSpinY = 1; }, 0, 0, 0, 0.25f, kRy90},
        {"spin y over facing the camera, pitch left out",
         [](BillboardAttr& k) { k.m_bSpinY = k.m_bFaceCamera = 1; }, 0.7f, 0.3f, 0, 0.25f, kRy90},
        {"spin adds the base angle",
         [](BillboardAttr& k) {
             k.m_bSpinZ = 1;
             k.m_vAngle[2] = kHalfPi;
         },
         0, 0, 0, 0, kRz90},
        {"camera yaw", [](BillboardAttr& k) { k.m_bFaceCameraYaw = 1; }, -kHalfPi, 0.4f, 0, 0, kRy90},
        {"camera yaw over following the facing",
         [](BillboardAttr& k) { k.m_bFaceCameraYaw = k.m_bFollowFacing = 1; }, -kHalfPi, 0, 0.3f, 0, kRy90},
        {"camera pitch", [](BillboardAttr& k) { k.m_bFaceCameraPitch = 1; }, 0.5f, kHalfPi, 0, 0, kRx90},
        {"face the camera: yaw then pitch", [](BillboardAttr& k) { k.m_bFaceCamera = 1; }, -kHalfPi, kHalfPi,
         0, 0, M3{{{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}}},
        {"following the facing", [](BillboardAttr& k) { k.m_bFollowFacing = 1; }, 0.9f, 0, kHalfPi, 0, kRy90},
        {"base angle x", [](BillboardAttr& k) { k.m_vAngle[0] = kHalfPi; }, 0.9f, 0.9f, 0.9f, 0, kRx90},
        {"base angle y", [](BillboardAttr& k) { k.m_vAngle[1] = kHalfPi; }, 0.9f, 0.9f, 0.9f, 0, kRy90},
        {"spin x", [](BillboardAttr& k) { k.m_bSpinX = 1; }, 0, 0, 0, 0.25f, kRx90},
        {"nothing", [](BillboardAttr&) {}, 0.9f, 0.9f, 0.9f, 0.25f, kIdentity},
    };
    for (const Case& c : cases) {
        BillboardAttr kind = BillboardKind(5);
        kind.m_fSpinTurns = 1.0f;
        kind.m_bEndless = 1;
        c.set(kind);
        g_Camera.m_fYaw = c.fCameraYaw;
        g_Camera.m_fLookDownAngle = c.fElevation;
        g_Pc.m_MyCharacter.m_fHeading = c.fHeading;
        OneOn(kind, kOwnId, -1);
        // Being bound to a character multiplies the scales by its size factor when the billboard
        // is added. They are put back to 1 so that the matrix holds the rotation alone.
        Only().m_vStartScale = Only().m_vEndScale = {1.0f, 1.0f, 1.0f};
        Only().m_fCycleClock = c.fClock;
        // A zero step still draws, thanks to the delay of -1, and leaves the clock at the value
        // just set.
        Frame(0.0f);
        ExpectRotation(Only().m_matWorld, c.expected, c.text);
    }
}

// The scales 1, 2 and 3 mark the axes, and with every angle at a quarter turn each order gives a
// different matrix. Scale is applied first. Orders 0 to 5 then turn about ZYX, YZX, ZXY, XZY, YXZ
// and XYZ. In order 0, y becomes 2y, Z turns it to -x, Y to +z and X to -y, which is the row (0,
// -2, 0).
TEST_F(BillboardTest, RotateOrdersCombineScaleAndTheThreeRotations) {
    const M3 expected[] = {
        {{{0, 0, 1}, {0, -2, 0}, {3, 0, 0}}}, {{{0, 1, 0}, {-2, 0, 0}, {0, 0, 3}}},
        {{{1, 0, 0}, {0, 0, 2}, {0, -3, 0}}}, {{{0, 1, 0}, {2, 0, 0}, {0, 0, -3}}},
        {{{-1, 0, 0}, {0, 0, 2}, {0, 3, 0}}}, {{{0, 0, -1}, {0, 2, 0}, {3, 0, 0}}},
    };
    for (int order = 0; order < 6; ++order) {
        BillboardAttr kind = BillboardKind(5);
        kind.m_iRotateOrder = order;
        for (int i = 0; i < 3; ++i) {
            // Equal start and end scales keep the result independent of the clock.
            kind.m_vStartScale[i] = kind.m_vEndScale[i] = float(i + 1);
            kind.m_vAngle[i] = kHalfPi;
        }
        CBillboard& b = OneAtOrigin(kind);
        Frame(0.1f);
        ExpectRotation(b.m_matWorld, expected[order], "order " + std::to_string(order), 1e-5f);
    }
}

// An order outside 0 to 5 loses scale as well as rotation: neither the 4 nor the quarter turn
// reaches the matrix, which stays exactly the identity. The position is still written and the
// billboard is still drawn.
TEST_F(BillboardTest, RotateOrderOutsideTheSixLeavesTheMatrix) {
    for (int order : {7, -1, 6}) {
        BillboardAttr kind = BillboardKind(5);
        kind.m_iRotateOrder = order;
        kind.m_vAngle[1] = kHalfPi;
        for (float& s : kind.m_vStartScale)
            s = 4.0f;
        Define({kind});
        g_BillboardManager.AddBillboard(-1.0f, 0, plat::Vec3{1, 2, 3}, -1);
        ASSERT_EQ(Frame(0.1f).size(), 1u);
        ExpectRotation(Only().m_matWorld, kIdentity, "order " + std::to_string(order), 0.0f);
        ExpectAt(Only().m_matWorld, 1, 2, 3, "order " + std::to_string(order));
    }
}

// The pull is a shift of 10 units along one direction. It normally comes from the camera's yaw and
// elevation, and from the character's heading when the kind follows the facing. The signs differ:
// a quarter turn of camera yaw shifts to +x, a quarter turn of heading to -x. The unused angles
// are non-zero where they must not matter.
TEST_F(BillboardTest, PullMovesTowardTheCameraOrAlongTheFacing) {
    struct Case {
        const char* text;
        uint8_t bFollow;
        float fYaw, fElevation, fHeading;
        float x, y, z;
    } cases[] = {
        {"camera straight ahead", 0, 0, 0, 0.8f, 0, 0, -10},
        {"camera turned a quarter", 0, kHalfPi, 0, 0, 10, 0, 0},
        {"camera overhead", 0, 0, kHalfPi, 0, 0, 10, 0},
        {"the facing", 1, 0.4f, 0.4f, kHalfPi, -10, 0, 0},
    };
    for (const Case& c : cases) {
        BillboardAttr kind = BillboardKind(5);
        kind.m_fCameraPull = 10.0f;
        kind.m_bFollowFacing = c.bFollow;
        g_Camera.m_fYaw = c.fYaw;
        g_Camera.m_fLookDownAngle = c.fElevation;
        g_Pc.m_MyCharacter.m_fHeading = c.fHeading;
        OneOn(kind, kOwnId, -1);
        // Adding the billboard multiplied the pull by the character's size factor, so the plain
        // value is restored to keep the expected shift at 10.
        Only().m_fCameraPull = 10.0f;
        Frame(0.1f);
        ExpectAt(Only().m_matWorld, c.x, c.y, c.z, c.text);
    }
}

TEST_F(BillboardTest, NpcAnchorTakesTheSetsOffsets) {
    const float lo[3] = {0, 0, 0}, hi[3] = {0, 20, 0};
    // The first argument is the player's height and the two corners give the NPC's box, here 20
    // high. PlayerAnchors fills them the other way round.
    SetBodyBounds(0.0f, lo, hi);
    g_Map.m_NpcTable[kNpcSlot].m_matWorld.m[3][0] = 100.0f;
    g_Map.m_NpcTable[kNpcSlot].m_matWorld.m[3][1] = 10.0f;
    g_Map.m_NpcTable[kNpcSlot].m_matWorld.m[3][2] = 200.0f;
    // Half height is y 20, the feet y 10.
    struct Case {
        int nSet;
        float x, y, z;
    } cases[] = {
        {119, 100, 20, 185}, {120, 100, 20, 215}, {121, 100, 20, 180}, {122, 85, 20, 200},
        {123, 115, 20, 180}, {124, 115, 20, 215}, {136, 100, 20, 200}, {137, 100, 20, 205},
        {138, 100, 20, 195}, {139, 105, 20, 205}, {140, 95, 20, 195},  {141, 105, 20, 195},
        {142, 95, 20, 205},  {154, 100, 10, 175}, {155, 67, 10, 200},  {156, 100, 10, 236},
        {157, 135, 10, 200}, {158, 100, 10, 171}, {159, 78, 10, 174},  {160, 100, 10, 200},
        {161, 129, 10, 162}, {162, 128, 10, 223}, {163, 70, 10, 200},  {125, 100, 10, 200},
        {153, 100, 10, 200}, {164, 100, 10, 200},
    };
    for (const Case& c : cases) {
        SetOwner(7, c.nSet, 1);
        OneOn(BillboardKind(5), kNpcId, kNpcKind, 7);
        ASSERT_EQ(Frame(0.1f).size(), 1u) << c.nSet;
        ExpectAt(Only().m_matWorld, c.x, c.y, c.z, "set " + std::to_string(c.nSet));
    }
    // The height rate lifts by the NPC's height.
    BillboardAttr kind = BillboardKind(5);
    // The lift is the rate times the height, 0.5 * 20 = 10, on top of the feet at 10. Set 125 is
    // used because it adds no offset of its own.
    kind.m_fHeightRate = 0.5f;
    SetOwner(7, 125, 1);
    OneOn(kind, kNpcId, kNpcKind, 7);
    Frame(0.1f);
    ExpectAt(Only().m_matWorld, 100, 20, 200, "height rate");
}

// Set, owner kind, riding and the united state compete for the anchor. Owner kinds 18 to 20 drop
// the character's position and keep only the height lift, yet set 136 still wins over kind 20.
// Sets 103 to 105 give y 0 on foot and y 10 when riding. In the united state set 59 and kinds 29
// and 30 also sit at 10, and set 59 ignores its height rate there.
TEST_F(BillboardTest, PlayerAnchors) {
    const float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    SetBodyBounds(20.0f, lo, hi);
    g_Pc.m_MyCharacter.m_matWorld.m[3][0] = 50.0f;
    g_Pc.m_MyCharacter.m_matWorld.m[3][1] = 5.0f;
    g_Pc.m_MyCharacter.m_matWorld.m[3][2] = 60.0f;
    // P(0.5) = (50, 15, 60), P(0) = (50, 5, 60).
    struct Case {
        const char* text;
        int nSet, nOwnerKind, nNumber;
        bool bUnited, bRiding;
        float fHeightRate;
        float x, y, z;
    } cases[] = {
        {"plain", 10, 1, 5, false, false, 0.5f, 50, 15, 60},
        {"set 136", 136, 1, 5, false, false, 0, 50, 15, 60},
        {"set 137", 137, 1, 5, false, false, 0, 50, 15, 65},
        {"set 138", 138, 1, 5, false, false, 0, 50, 15, 55},
        {"set 139", 139, 1, 5, false, false, 0, 55, 15, 65},
        {"set 154", 154, 1, 5, false, false, 0, 50, 5, 55},
        {"set 155", 155, 1, 5, false, false, 0, 45, 5, 60},
        {"set 156", 156, 1, 5, false, false, 0, 50, 5, 65},
        {"set 157", 157, 1, 5, false, false, 0, 50, 5, 60},
        {"owner kind 18", 10, 18, 5, false, false, 0, 0, 0, 0},
        {"owner kind 19", 10, 19, 5, false, false, 0.5f, 0, 10, 0},
        {"owner kind 20", 10, 20, 5, false, false, 0, 0, 0, 0},
        {"owner kind 20 with set 136", 136, 20, 5, false, false, 0, 50, 15, 60},
        {"set 103 on foot", 103, 1, 5, false, false, 0, 50, 0, 60},
        {"set 105 riding", 105, 1, 5, false, true, 0, 50, 10, 60},
        {"set 104 united", 104, 1, 5, true, true, 0, 50, 10, 60},
        {"set 59 united, no height", 59, 1, 5, true, false, 1.0f, 50, 10, 60},
        {"kind 29 united", 10, 1, 29, true, false, 0, 50, 10, 60},
        {"kind 30 united", 10, 1, 30, true, false, 0, 50, 10, 60},
        {"united, other set and kind", 10, 1, 5, true, false, 0, 50, 5, 60},
        {"set 59 not united", 59, 1, 5, false, false, 0, 50, 5, 60},
    };
    for (const Case& c : cases) {
        // The united state takes both the entry index and the link, and riding takes the horse
        // state with mode 0. All of them are written for every case, so nothing carries over from
        // the case before.
        g_Pc.m_MyEntry.nIndex = c.bUnited ? 2 : 0;
        g_Pc.m_MyCharacter.m_LinkInfo.link = c.bUnited ? 1 : 0;
        g_Pc.m_MyEntry.byHorseState = c.bRiding ? 1 : 0;
        g_Pc.m_MyEntry.nHorseMode = 0;
        BillboardAttr kind = BillboardKind(c.nNumber);
        kind.m_fHeightRate = c.fHeightRate;
        SetOwner(7, c.nSet, c.nOwnerKind);
        OneOn(kind, kOwnId, -1, 7);
        ASSERT_EQ(Frame(0.1f).size(), 1u) << c.text;
        ExpectAt(Only().m_matWorld, c.x, c.y, c.z, c.text);
    }
}

// The owner's place is (7, 8, 9) and the character stands at x 50. Kinds 14, 15, 16 and 109 use
// the place alone, so x is 7. Kind 1 adds it to the character, giving 57, while kinds 0 and 98
// ignore it and stay at 50.
TEST_F(BillboardTest, OwnerKindsThatStandAtTheirPlace) {
    g_Pc.m_MyCharacter.m_matWorld.m[3][0] = 50.0f;
    struct Case {
        int nKind;
        float x;
    } cases[] = {{14, 7}, {15, 7}, {16, 7}, {109, 7}, {1, 57}, {0, 50}, {98, 50}};
    for (const Case& c : cases) {
        SetOwner(3, 10, c.nKind, 7.0f, 8.0f, 9.0f);
        OneOn(BillboardKind(5), kOwnId, -1, 3);
        Frame(0.1f);
        // Kinds 0 and 98 keep the billboard's own offset (zero).
        const float y = c.nKind == 0 || c.nKind == 98 ? 0.0f : 8.0f;
        const float z = c.nKind == 0 || c.nKind == 98 ? 0.0f : 9.0f;
        ExpectAt(Only().m_matWorld, c.x, y, z, "owner kind " + std::to_string(c.nKind));
    }
}

// The target is looked up again each frame, so clearing its id in the table is enough. The next
// frame finds nobody, draws nothing and drops the billboard in the same pass.
TEST_F(BillboardTest, AVanishedTargetEndsTheBillboardUndrawn) {
    struct Case {
        int nUnique, nIndex;
        std::function<void()> vanish;
    } cases[] = {
        {kOtherId, -1, [] { g_Pc.m_PcTable[kOtherSlot].nUnique = -1; }},
        {kNpcId, kNpcKind, [] { g_Map.m_NpcInfo[kNpcSlot].uniq = -1; }},
    };
    for (const Case& c : cases) {
        // Both ids are restored at the top of each round, because the case before it has cleared
        // one of them.
        g_Pc.m_PcTable[kOtherSlot].nUnique = kOtherId;
        g_Map.m_NpcInfo[kNpcSlot].uniq = kNpcId;
        OneOn(BillboardKind(5), c.nUnique, c.nIndex);
        EXPECT_EQ(Frame(0.1f).size(), 1u);
        c.vanish();
        EXPECT_TRUE(Frame(0.1f).empty());
        EXPECT_TRUE(List().empty()) << c.nIndex;
    }
}

// The factor is the target's radius times 0.1200708: an NPC 200 high has radius 100 and gives
// 12.00708. Definition index 3 takes the square root, about 3.465, and is held to at least 1, so
// radius 1 gives 1 instead of 0.35. An absent NPC counts as factor 1 and the add still succeeds,
// unlike an unknown player id.
TEST_F(BillboardTest, SizeFactorOfTheTargetScalesScaleMoveAndPull) {
    struct Case {
        const char* text;
        int nType;
        float fNpcHeight; // the NPC's radius is half of it; -1 absent
        float fFactor;
    } cases[] = {
        {"NPC", 1, 200, 12.00708f},      {"type 3: root", 3, 200, 3.465123f},
        {"small NPC", 1, 2, 0.1200708f}, {"type 3: at least 1", 3, 2, 1.0f},
        {"absent NPC", 1, -1, 1.0f},     {"absent NPC, type 3", 3, -1, 1.0f},
    };
    for (const Case& c : cases) {
        const float lo[3] = {0, 0, 0}, hi[3] = {0, c.fNpcHeight, 0};
        SetBodyBounds(0.0f, lo, hi);
        g_Map.m_NpcInfo[kNpcSlot].uniq = c.fNpcHeight < 0 ? -1 : kNpcId;
        // Four equal definitions are needed so that index 3 exists. Any difference between the
        // types then comes from the factor rule and not from the data.
        std::vector<BillboardAttr> kinds(4, BillboardKind(5));
        for (BillboardAttr& k : kinds) {
            k.m_vStartScale[0] = 2.0f;
            k.m_vEndScale[1] = 3.0f;
            k.m_vMove[2] = 4.0f;
            k.m_fCameraPull = 5.0f;
        }
        Define(kinds);
        g_BillboardManager.AddBillboard(0.0f, c.nType, kNpcId, kNpcKind, -1);
        const CBillboard& b = Only();
        EXPECT_NEAR(b.m_vStartScale.x, 2.0f * c.fFactor, 1e-4f) << c.text;
        EXPECT_NEAR(b.m_vEndScale.y, 3.0f * c.fFactor, 1e-4f) << c.text;
        EXPECT_NEAR(b.m_vMove.z, 4.0f * c.fFactor, 1e-4f) << c.text;
        EXPECT_NEAR(b.m_fCameraPull, 5.0f * c.fFactor, 1e-4f) << c.text;
    }
    // Unbound: the definition's values as they are.
    g_BillboardManager.AddBillboard(0.0f, 1, plat::Vec3{1, 2, 3}, 4);
    const CBillboard& b = *List().back();
    EXPECT_EQ(b.m_vStartScale.x, 2.0f);
    EXPECT_EQ(b.m_fCameraPull, 5.0f);
    EXPECT_EQ(b.m_lTargetUnique, -1);
    EXPECT_EQ(b.m_nTargetIndex, -1);
    EXPECT_EQ(b.m_nOwner, 4);
    // The own character: its box radius.
    g_BillboardManager.AddBillboard(0.0f, 1, kOwnId, -1, -1);
    EXPECT_NEAR(List().back()->m_vStartScale.x, 2.0f * g_Pc.GetPcBoxRadius(kOwnId) * 0.1200708f, 1e-5f);
}

// An id of -1 together with index -1 is rejected as a wrong user, and an id that is in no player
// slot as a user not found. Each refusal logs the four arguments in order. The expected text is
// converted to CP949 because the log lines are compared byte by byte in that encoding.
TEST_F(BillboardTest, RefusedTargetsAreLoggedInKorean) {
    Define({BillboardKind(5), BillboardKind(6)});
    g_BillboardManager.AddBillboard(0.0f, 1, -1, -1, 3);
    g_BillboardManager.AddBillboard(0.0f, 0, 4242, -1, -1);
    EXPECT_TRUE(List().empty());
    const std::vector<std::string> lines = ErrorLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Effect(6366): " + plat::Cp949Literal("유저가 틀린 빌보드: ") +
                            "_nType=[1] _lTargetUnique=[-1] _nTargetIndex=[-1] _nEffsetcon=[3]");
    EXPECT_EQ(lines[1], "Effect(6382): " + plat::Cp949Literal("유저를 못찾음: ") +
                            "_nType=[0] _lTargetUnique=[4242] _nTargetIndex=[-1] _nEffsetcon=[-1]");
}

// An index outside the three definitions is refused without a log line. A mesh type outside 0 to 9
// is logged the first time its definition is used, so the four refused adds of definitions 0 and 1
// leave two lines. Mesh type 9 is the last valid one and is accepted afterwards.
TEST_F(BillboardTest, TypesAndMeshTypesOutOfRangeAddNothing) {
    std::vector<BillboardAttr> kinds = {BillboardKind(5, 10), BillboardKind(6, -1), BillboardKind(7, 9)};
    Define(kinds);
    for (int type : {-1, 3, 1000, 0, 0, 1})
        g_BillboardManager.AddBillboard(0.0f, type, plat::Vec3{0, 0, 0}, -1);
    g_BillboardManager.AddBillboard(0.0f, 0, kOwnId, -1, -1);
    EXPECT_TRUE(List().empty());
    const std::vector<std::string> lines = ErrorLines();
    ASSERT_EQ(lines.size(), 2u) << "once per definition";
    EXPECT_NE(lines[0].find("Billboard 0: mesh type 10"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Billboard 1: mesh type -1"), std::string::npos) << lines[1];
    g_BillboardManager.AddBillboard(0.0f, 2, plat::Vec3{0, 0, 0}, -1);
    EXPECT_EQ(List().size(), 1u);
    // An absent definition file: nothing.
    g_BillboardManager.m_BillboardData[2].m_bPresent = 0;
    g_BillboardManager.AddBillboard(0.0f, 2, plat::Vec3{0, 0, 0}, -1);
    EXPECT_EQ(List().size(), 1u);
}

// With a cycle time of zero or below, each drawn frame counts as a whole cycle, so a count of 3
// gives 3 draws. NaN fails every comparison, so no cycle ever completes and all five frames draw.
// The elapsed part is held at 0 in both cases, which keeps alpha at 1, the start scale and no
// spin.
TEST_F(BillboardTest, CycleTimeThatIsNotAboveZero) {
    struct Case {
        float fCycleTime;
        bool bCountsEveryFrame;
    } cases[] = {{0.0f, true}, {-2.0f, true}, {std::numeric_limits<float>::quiet_NaN(), false}};
    for (const Case& c : cases) {
        BillboardAttr kind = BillboardKind(5);
        kind.m_fCycleTime = c.fCycleTime;
        kind.m_iCycleCount = 3;
        kind.m_bFadeOut = 1;
        kind.m_vEndScale[0] = 9.0f;
        kind.m_bSpinY = 1;
        kind.m_fSpinTurns = 1.0f;
        OneAtOrigin(kind);
        int nDraws = 0;
        for (int step = 0; step < 5; ++step) {
            const size_t n = Frame(0.1f).size();
            nDraws += static_cast<int>(n);
            // Material and matrix are checked only in frames that drew. Once the cycles are used
            // up the list is empty and there is no front to read.
            if (n != 0) {
                EXPECT_EQ(device->GetMaterial().diffuse.a, 1.0f) << c.fCycleTime;
                ExpectRotation(List().front()->m_matWorld, kIdentity, "u = 0", 0.0f);
            }
        }
        EXPECT_EQ(nDraws, c.bCountsEveryFrame ? 3 : 5) << c.fCycleTime;
    }
}

// The frame is chosen by elapsed time over a round of 0.2 s. Clock 0.07 shows the first frame and
// 0.14 the second, 0.21 and 0.28 fall in the first frame of the next round, and 0.35 in its
// second.
TEST_F(BillboardTest, AnimatedKindShowsTheSetsFramesInTurn) {
    const CMMTSet* pSet = g_MMTManager.GetSet(0);
    ASSERT_NE(pSet, nullptr);
    ASSERT_EQ(pSet->m_Frames.size(), 2u);
    plat::GfxTexture* f0 = pSet->m_Frames[0]->m_pTexture.get();
    plat::GfxTexture* f1 = pSet->m_Frames[1]->m_pTexture.get();
    BillboardAttr kind = BillboardKind(5);
    kind.m_bAniTexture = 1;
    kind.m_iMMTIndex = 0;
    kind.m_bEndless = 1;
    OneAtOrigin(kind);
    // Clock 0.07, 0.14, 0.21, 0.28, 0.35 (frames of 0.1 s).
    std::vector<plat::GfxTexture*> shown;
    for (int step = 0; step < 5; ++step) {
        Frame(0.07f);
        shown.push_back(device->GetTexture(0));
        // The current frame's texture is written into the definition, so it is shared by whatever
        // billboards use that definition.
        EXPECT_EQ(g_BillboardManager.GetData(0)->m_pTexture, shown.back());
    }
    EXPECT_EQ(shown, (std::vector<plat::GfxTexture*>{f0, f1, f0, f0, f1}));

    // A set outside the loaded ones draws without a texture.
    kind.m_iMMTIndex = 5;
    OneAtOrigin(kind);
    EXPECT_EQ(Frame(0.05f).size(), 1u);
    EXPECT_EQ(device->GetTexture(0), nullptr);
}

// Kinds 87, 91, 111 and 113 set the destination blend (render state 20) to 6, inverse source
// alpha, and after the draw to 7, destination alpha. That is a fixed value: the blend One set
// before the frame is not brought back. Kinds 86 and 92 leave the state alone.
TEST_F(BillboardTest, BlendSwitchKindsDrawWithInverseSourceAlpha) {
    for (int number : {87, 91, 111, 113, 86, 92}) {
        OneAtOrigin(BillboardKind(number));
        device->SetRenderState(plat::rs::kDestBlend, plat::kBlendOne);
        device->ClearCallLog();
        g_BillboardManager.FrameMove(0.1f);
        std::vector<std::string> blends;
        // Other state changes are left out, and each draw is cut to its name, so the comparison
        // shows only whether the blend calls enclose the draw.
        for (const std::string& call : device->CallLog())
            if (call.rfind("SetRenderState 20 ", 0) == 0 || call.rfind("Draw", 0) == 0)
                blends.push_back(call.rfind("Draw", 0) == 0 ? call.substr(0, call.find(' ')) : call);
        const bool bSwitch = number != 86 && number != 92;
        const std::vector<std::string> expected =
            bSwitch
                ? std::vector<std::string>{"SetRenderState 20 6", "DrawPrimitiveUP", "SetRenderState 20 7"}
                : std::vector<std::string>{"DrawPrimitiveUP"};
        EXPECT_EQ(blends, expected) << number;
    }
}

// Removal calls name a kind by its number, 5 or 6, whereas AddBillboard takes the index of the
// definition, 0 or 1. A billboard has to match on number, target or point, and owner.
// RemoveBillboardsOfTarget looks at the target alone and so hits both 0 and 2.
TEST_F(BillboardTest, RemovalsDeleteWithLife100AndOtherwiseSetTheClock) {
    struct Case {
        const char* text;
        std::function<void(float)> remove;
        std::vector<int> kept; // of the four billboards below
    } cases[] = {
        {"bound", [](float f) { g_BillboardManager.RemoveBillboard(5, kOwnId, -1, 2, f); }, {1, 2, 3}},
        {"at a point",
         [](float f) {
             g_BillboardManager.RemoveBillboardAt(5, plat::Vec3{1, 2, 3}, 2, f);
         },
         {0, 1, 2}},
        {"of a target", [](float f) { g_BillboardManager.RemoveBillboardsOfTarget(kOwnId, -1, f); }, {1, 3}},
        {"nothing matches",
         [](float f) { g_BillboardManager.RemoveBillboard(6, kOwnId, -1, 3, f); },
         {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        for (float fLife : {100.0f, 0.5f}) {
            Define({BillboardKind(5), BillboardKind(6)});
            g_BillboardManager.AddBillboard(0.0f, 0, kOwnId, -1, 2);          // 0
            g_BillboardManager.AddBillboard(0.0f, 0, kOtherId, -1, 2);        // 1
            g_BillboardManager.AddBillboard(0.0f, 1, kOwnId, -1, 2);          // 2
            g_BillboardManager.AddBillboard(0.0f, 0, plat::Vec3{1, 2, 3}, 2); // 3
            // These addresses serve only to tell which billboards remain and in what order. They
            // are not followed, since some of the objects may be deleted by then.
            std::vector<const CBillboard*> before;
            for (const auto& p : List())
                before.push_back(p.get());
            c.remove(fLife);
            std::vector<const CBillboard*> after;
            for (const auto& p : List())
                after.push_back(p.get());
            if (fLife == 100.0f) {
                std::vector<const CBillboard*> expected;
                for (int i : c.kept)
                    expected.push_back(before[static_cast<size_t>(i)]);
                EXPECT_EQ(after, expected) << c.text;
            } else {
                ASSERT_EQ(after, before) << c.text << ": nothing deleted";
                // A life other than 100 becomes the cycle clock of each match, so it ends by
                // running out its cycle and not at once. The ones that did not match keep their
                // clock of 0.
                for (int i = 0; i < 4; ++i) {
                    const bool bKept = std::find(c.kept.begin(), c.kept.end(), i) != c.kept.end();
                    EXPECT_EQ(List()[static_cast<size_t>(i)]->m_fCycleClock, bKept ? 0.0f : 0.5f)
                        << c.text << " " << i;
                }
            }
        }
    }
    // The request stays as written even when nothing matched.
    EXPECT_EQ(g_BillboardManager.m_RemoveRequest.nType, 6);
    EXPECT_EQ(g_BillboardManager.m_RemoveRequest.nOwner, 3);
}

// Billboards that follow each other with one texture and blend go to the
// device as one draw; another look between them keeps its place (they
// blend: the order is what the picture shows).
TEST_F(BillboardTest, NeighboursOfOneLookJoinAndKeepTheirOrder) {
    Define({BillboardKind(5, 1), BillboardKind(6, 0)});
    // The sizes differ so that the log can tell the textures apart. The definitions keep plain
    // pointers to them while this test owns them, so the billboards are removed before it returns.
    auto small = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    auto large = device->CreateTexture(8, 8, plat::GfxFormat::A8R8G8B8);
    g_BillboardManager.m_BillboardData[0].m_pTexture = small.get();
    g_BillboardManager.m_BillboardData[1].m_pTexture = large.get();
    for (const int nType : {0, 0, 1, 0})
        g_BillboardManager.AddBillboard(-1.0f, nType,
                                        plat::Vec3{10.0f * static_cast<float>(List().size()), 0, 0}, -1);
    device->ClearCallLog();
    g_BillboardManager.FrameMove(0.1f);
    std::vector<std::string> calls;
    for (const std::string& call : device->CallLog())
        if (call.rfind("Draw", 0) == 0 || call.rfind("SetTexture 0 ", 0) == 0)
            calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"SetTexture 0 4x4", "DrawPrimitiveUP 4 4 24",
                                               "SetTexture 0 8x8", "DrawPrimitiveUP 4 4 24",
                                               "SetTexture 0 4x4", "DrawPrimitiveUP 4 2 24"}));
    g_BillboardManager.RemoveAllBillboards();
}

// A draw the device refuses is logged and ends its billboards at their next
// frame; the others stay.
TEST_F(BillboardTest, InvalidCallIsLoggedAndEndsOnlyThatBillboard) {
    Define({BillboardKind(5, 1), BillboardKind(6, 1)});
    auto texture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    g_BillboardManager.m_BillboardData[1].m_pTexture = texture.get();
    g_BillboardManager.AddBillboard(-1.0f, 0, plat::Vec3{0, 0, 0}, -1);
    g_BillboardManager.AddBillboard(-1.0f, 1, plat::Vec3{0, 0, 0}, -1);
    CBillboard* pFirst = List().front().get();
    // The refusal is aimed at the second draw, which belongs to the textured billboard. The
    // failure is logged in that frame, and the billboard leaves the list in the following one.
    device->AnswerInvalidCallAt(2);
    Frame(0.1f);
    const std::vector<std::string> lines = ErrorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Render:: [D3DERR_INVALIDCALL]:m_pBillboardData->m_Attr.m_iType ERROR:[1]"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(Frame(0.1f).size(), 1u);
    ASSERT_EQ(List().size(), 1u);
    EXPECT_EQ(List().front().get(), pFirst);
    EXPECT_EQ(ErrorLines().size(), 1u) << "nothing more logged";
    g_BillboardManager.RemoveAllBillboards();
}

// A billboard made without the manager has no definition to compare. Both match functions then
// answer true, so a removal request sweeps it up, and the frame step logs it once and deletes it.
TEST_F(BillboardTest, MissingDefinitionIsLoggedAndDeleted) {
    List().push_back(std::make_unique<CBillboard>());
    EXPECT_TRUE(List().back()->MatchRemoveRequest());
    EXPECT_TRUE(List().back()->MatchRemoveRequestAt());
    Frame(0.1f);
    EXPECT_TRUE(List().empty());
    const std::vector<std::string> lines = ErrorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("m_pBillboardData==NULL"), std::string::npos);
}

TEST_F(BillboardTest, RemoveAllAndReleaseEmptyTheList) {
    Define({BillboardKind(5)});
    for (int i = 0; i < 3; ++i)
        g_BillboardManager.AddBillboard(0.0f, 0, plat::Vec3{0, 0, 0}, -1);
    g_BillboardManager.RemoveAllBillboards();
    EXPECT_TRUE(List().empty());
    g_BillboardManager.AddBillboard(0.0f, 0, plat::Vec3{0, 0, 0}, -1);
    // Billboards point into the definitions, so releasing those has to empty the list first. The
    // reload at the end has the same duty, because LoadData replaces the definitions under any
    // billboard still alive.
    g_BillboardManager.ReleaseData();
    EXPECT_TRUE(List().empty()) << "no billboard outlives its definition";
    Define({BillboardKind(5)});
    g_BillboardManager.AddBillboard(0.0f, 0, plat::Vec3{0, 0, 0}, -1);
    g_BillboardManager.m_iBillboard_Data_Count = 2;
    ASSERT_EQ(g_BillboardManager.LoadData("game"), plat::kOk);
    EXPECT_TRUE(List().empty()) << "nor a reload of the definitions";
}

} // namespace
} // namespace effecttest
