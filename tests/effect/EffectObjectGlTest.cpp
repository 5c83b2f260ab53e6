// Effect objects and trails drawn headless on the GL backend by the effect
// pass: a quad model at its instance, and the ribbon behind a curved flight.
#include "EffectInstanceFixture.h"
#include "fixtures/HeadlessWindow.h"

#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Window.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace effecttest {
namespace {

// Runs the effect pass on a GL device in a headless window and checks single pixels of the picture
// read back. SetUp puts the GL device into g_pDevice and trims sets 20 and 21, a test adds one
// effect and runs some frames, and Draw renders one more frame and returns its pixels. ScreenOf
// then tells which pixel a world point falls on; it uses the matrices the last Draw stored, so it
// has a meaning only after a Draw. The mesh file is built in memory from raw values, each as long
// as its type.
template <typename T> void PutGlValue(std::string& s, const T& v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// A static ".msh" quad 10 wide and 10 high standing on the origin, facing -z.
std::string QuadMesh() {
    std::string s;
    // The loop variable's type sets the bytes written: four for each int32_t here, two for each
    // uint16_t index further down. The list starts with 4 vertices and 2 triangles.
    for (int32_t v : {4, 2, 0, 0, 0, 0})
        PutGlValue(s, v);
    const float corners[4][2] = {{-5, 0}, {5, 0}, {5, 10}, {-5, 10}};
    // Eight floats per corner: position, normal, then u and v. Corner (-5, 0) gives u 0 and v 1,
    // corner (5, 10) gives u 1 and v 0.
    for (const auto& c : corners)
        for (float f : {c[0], c[1], 0.0f, 0.0f, 0.0f, -1.0f, (c[0] + 5) / 10, 1 - c[1] / 10})
            PutGlValue(s, f);
    for (int i = 0; i < 4; ++i)
        PutGlValue(s, int32_t(0));
    for (uint16_t i : {0, 1, 2, 0, 2, 3})
        PutGlValue(s, i);
    PutGlValue(s, int32_t(0));
    return s;
}

class EffectObjectGlTest : public EffectInstanceFixture {
protected:
    static constexpr int kW = 256, kH = 256;

    void SetUp() override {
        EffectInstanceFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be asked
        // for here.
        if (HasFatalFailure())
            return;
        if (!fixtures::OpenHeadlessWindow("effect object test", kW, kH))
            GTEST_SKIP() << "no video driver";
        gl = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        if (!gl)
            GTEST_SKIP() << "no GL context";
        // The base fixture's device stays alive in device and is put back by TearDown.
        g_pDevice = gl.get();
        // Set 20 shows only its trail, set 21 only model 7.
        for (int n : {20, 21}) {
            CEffectSet& set = g_EffectManager.m_pEffectSet[n];
            set.m_nParticleCount = set.m_nBillboardCount = 0;
            set.m_nObjectCount = n == 21 ? 1 : 0;
        }
    }
    void TearDown() override {
        // What was made on the GL device goes first, then the device itself, then the video
        // system. gtest also runs this after a skip in SetUp, when gl may be null.
        ResetEffects();
        g_EffectManager.m_Trails.m_pTexture[0].reset();
        g_pDevice = device.get();
        gl.reset();
        plat::QuitVideo();
        EffectInstanceFixture::TearDown();
    }

    // One frame of the effect pass drawn from eye toward at; the picture.
    std::vector<uint32_t> Draw(const plat::Vec3& eye, const plat::Vec3& at) {
        view = plat::LookAtLH(eye, at, {0, 1, 0});
        projection = plat::PerspectiveFovLH(0.8f, 1.0f, 1.0f, 1000.0f);
        gl->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(gl->BeginScene(), plat::kOk);
        gl->SetTransform(plat::kTransformView, view);
        gl->SetTransform(plat::kTransformProjection, projection);
        gl->SetRenderState(plat::rs::kAmbient, 0);
        ModulateTextureStage0(*gl);
        // This also moves the effects on by one step, so a position read before Draw is one step
        // older than the picture.
        Frame();
        EXPECT_EQ(gl->EndScene(), plat::kOk);
        std::vector<uint32_t> pixels;
        EXPECT_EQ(gl->ReadBackBuffer(pixels), plat::kOk);
        return pixels;
    }
    // The pixel a world point falls on.
    void ScreenOf(const plat::Vec3& p, int& x, int& y) const {
        const plat::Vec3 ndc = plat::TransformCoord(p, plat::Multiply(view, projection));
        // Maps -1 to 1 onto 0 to 256, with y turned over because pixel rows count downward; the
        // middle (0, 0) becomes pixel (128, 128).
        x = static_cast<int>((ndc.x + 1.0f) * 0.5f * kW);
        y = static_cast<int>((1.0f - ndc.y) * 0.5f * kH);
    }
    static uint32_t At(const std::vector<uint32_t>& pixels, int x, int y) {
        // A point outside the picture reads as 0, just like black, so a check for black says
        // something only about points inside it.
        if (x < 0 || y < 0 || x >= kW || y >= kH)
            return 0;
        return pixels[static_cast<size_t>(y * kW + x)];
    }
    static int Brightest(uint32_t argb) {
        return std::max({int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)});
    }
    // Lit within one pixel of (x, y).
    static bool LitNear(const std::vector<uint32_t>& pixels, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (Brightest(At(pixels, x + dx, y + dy)) > 64)
                    return true;
        return false;
    }

    std::unique_ptr<plat::GfxDevice> gl;
    plat::Matrix4 view = plat::Matrix4::Identity();
    plat::Matrix4 projection = plat::Matrix4::Identity();
};

TEST_F(EffectObjectGlTest, AnEffectObjectIsDrawnAtItsInstance) {
    LoadEffectMesh(0, QuadMesh());
    LoadEffectTexture(7, 0xFFFF2020u);
    g_EffectManager.m_EffectObject[7].m_Material.emissive = {1.0f, 1.0f, 1.0f, 1.0f};
    g_EffectManager.AddEffect(0.0f, 21, 8, 5.0f, kMyId, -1);
    Frame();
    const plat::Vec3 pos = Pos(0);
    const plat::Vec3 eye = {pos.x, pos.y + 5.0f, pos.z - 40.0f};
    const std::vector<uint32_t> pixels = Draw(eye, {pos.x, pos.y + 5.0f, pos.z});
    int x = 0, y = 0;
    ScreenOf({pos.x, pos.y + 5.0f, pos.z}, x, y);
    const uint32_t centre = At(pixels, x, y);
    EXPECT_GT(int(centre >> 16 & 0xFF), 200) << std::hex << centre;
    EXPECT_LT(int(centre >> 8 & 0xFF), 80) << std::hex << centre;
    // Beside the quad (10 units off it) the picture stays black.
    int sx = 0, sy = 0;
    // 15 units seen from 40 away are about 113 pixels from the middle, near column 241, so the
    // point is still inside the picture.
    ScreenOf({pos.x + 15.0f, pos.y + 5.0f, pos.z}, sx, sy);
    EXPECT_EQ(Brightest(At(pixels, sx, sy)), 0);
    // Its left and right edges lie 5 units from the instance.
    int lx = 0, rx = 0, ey = 0;
    // Kind 8 moves at up to 20 units a second, so the step inside Draw shifts the quad by at most
    // 0.4. Its edge then lies between 4.6 and 5.4 from pos, which keeps the points at 4.5 inside
    // and the one at 6 outside.
    ScreenOf({pos.x - 4.5f, pos.y + 5.0f, pos.z}, lx, ey);
    ScreenOf({pos.x + 4.5f, pos.y + 5.0f, pos.z}, rx, ey);
    EXPECT_GT(Brightest(At(pixels, lx, ey)), 64);
    EXPECT_GT(Brightest(At(pixels, rx, ey)), 64);
    ScreenOf({pos.x - 6.0f, pos.y + 5.0f, pos.z}, lx, ey);
    EXPECT_EQ(Brightest(At(pixels, lx, ey)), 0);
}

TEST_F(EffectObjectGlTest, ACurvedFlightLeavesARibbonAlongItsCurve) {
    Members members = BaseMembers();
    SetMember(members, "effect\\tex\\tail-02.tga", Picture(0xFFFFFFFFu));
    UseArchive(members);
    ASSERT_EQ(g_EffectManager.m_Trails.LoadTexture(), plat::kOk);
    // Kind 5 from (60, 10, 200) toward the own character at (100, 0, 200)
    // over 0.4 s, with trail texture slot 0.
    g_EffectManager.AddEffect(0.0f, 20, 5, 0.4f, kMyId, -1, 60.0f, 10.0f, 200.0f, 0.0f, 0);
    // One start frame and eleven steps; Draw adds the twelfth. That is 0.24 s of the 0.4 s, so the
    // flight is still under way when the picture is taken.
    Frames(12);
    ASSERT_EQ(Slot(0).m_nTrail, 0);
    const std::vector<uint32_t> pixels = Draw({80.0f, 90.0f, 150.0f}, {80.0f, 10.0f, 196.0f});
    const CWeaponTrail& trail = g_EffectManager.m_Trails.m_Trail[0];
    const int s = trail.m_nSampleCount;
    ASSERT_GE(s, 3 * 10 + 1);
    std::vector<std::pair<int, int>> screen;
    int lit = 0;
    for (int k = 0; k < s; ++k) {
        const plat::Vec3 mid = plat::Scale(plat::Add(trail.m_vSampleA[k], trail.m_vSampleB[k]), 0.5f);
        int x = 0, y = 0;
        ScreenOf(mid, x, y);
        screen.emplace_back(x, y);
        lit += LitNear(pixels, x, y) ? 1 : 0;
    }
    EXPECT_GE(lit, s - 2) << "pixels along the computed curve";
    // The curve bends: its middle lies well off the chord of its ends.
    auto mid = [&](int k) { return plat::Scale(plat::Add(trail.m_vSampleA[k], trail.m_vSampleB[k]), 0.5f); };
    const plat::Vec3 chord = plat::Subtract(mid(s - 1), mid(0));
    const plat::Vec3 toMiddle = plat::Subtract(mid(s / 2), mid(0));
    // The length of the cross product over the length of the chord is the distance from the
    // curve's middle to the straight line through its ends.
    const float off = plat::Length(plat::Cross(chord, toMiddle)) / plat::Length(chord);
    EXPECT_GT(off, 2.0f) << "units off the chord";
    int cx = 0, cy = 0;
    ScreenOf(plat::Add(mid(0), plat::Scale(chord, 0.5f)), cx, cy);
    EXPECT_EQ(Brightest(At(pixels, cx, cy)), 0) << "a straight band would pass here";
    const auto [x0, y0] = screen.front();
    const auto [x1, y1] = screen.back();
    EXPECT_GT(std::hypot(float(x1 - x0), float(y1 - y0)), 40.0f) << "pixels from end to end";
    // Far off the ribbon the picture stays black.
    EXPECT_EQ(Brightest(At(pixels, 5, 5)), 0);
    EXPECT_EQ(Brightest(At(pixels, kW - 5, kH - 5)), 0);
}

} // namespace
} // namespace effecttest
