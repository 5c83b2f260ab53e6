// Billboards on the GL backend (headless): a camera-facing quad stays square,
// a spinning ground ring lies flat, a fading glow dims over its cycle and an
// animated billboard shows its frames in turn.
#include "BillboardFixture.h"
#include "fixtures/HeadlessWindow.h"

#include "app/D3DApplication.h"
#include "effect/BillboardManager.h"
#include "effect/MMTManager.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/Window.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace effecttest {
namespace {

class BillboardGlTest : public EffectFixture {
protected:
    static constexpr int kW = 128, kH = 128;

    // A skip here still leads to TearDown, which therefore has to cope with gl being empty.
    void SetUp() override {
        EffectFixture::SetUp();
        if (!fixtures::OpenHeadlessWindow("billboard test", kW, kH))
            GTEST_SKIP() << "no video driver";
        gl = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        if (!gl)
            GTEST_SKIP() << "no GL context";
        // The global device is switched before the loads, so meshes and textures are created on
        // the GL device that will draw them.
        g_pDevice = gl.get();
        UseArchive(BaseMembers());
        g_MMTManager.m_iMMT_Data_Count = 1;
        ASSERT_EQ(g_MMTManager.Load(), plat::kOk);
        g_BillboardManager.m_iBillboard_Data_Count = 2;
        ASSERT_EQ(g_BillboardManager.LoadData("game"), plat::kOk);
        // The cyan picture of kind 0 stays for the kinds below.
        picture = std::move(g_BillboardManager.m_BillboardData[0].m_pLoadedTexture);
        g_Camera = CCamera();
    }
    void TearDown() override {
        // Effects and the picture are released while the GL device still exists. The device goes
        // next and the video system after it, since a context needs its window.
        ResetEffects();
        picture.reset();
        g_Camera = CCamera();
        g_pDevice = device.get();
        gl.reset();
        plat::QuitVideo();
        EffectFixture::TearDown();
    }
    // One kind, one billboard at the origin that draws at once.
    void Place(BillboardAttr kind) {
        g_BillboardManager.RemoveAllBillboards();
        g_BillboardManager.m_BillboardData = std::make_unique<CBillboardData[]>(1);
        g_BillboardManager.m_BillboardData[0].m_Attr = kind;
        g_BillboardManager.m_BillboardData[0].m_bPresent = 1;
        // An animated kind gets no picture of its own; its frames come from the set named by
        // m_iMMTIndex.
        g_BillboardManager.m_BillboardData[0].m_pTexture = kind.m_bAniTexture ? nullptr : picture.get();
        g_BillboardManager.m_nDataCount = g_BillboardManager.m_iBillboard_Data_Count = 1;
        g_BillboardManager.AddBillboard(-1.0f, 0, plat::Vec3{0, 0, 0}, -1);
    }
    // The camera at yaw and elevation, 100 away from the origin; one frame
    // of the billboards; the picture.
    std::vector<uint32_t> Draw(float fYaw, float fElevation, float fElapsed) {
        // The billboards read the camera's angles, while the picture is taken through the view
        // matrix below, so both must describe the same eye. Yaw 0 and elevation 0 put it at (0, 0,
        // -100), looking along +z.
        g_Camera.m_fYaw = fYaw;
        g_Camera.m_fLookDownAngle = fElevation;
        const float d = 100.0f;
        const plat::Vec3 eye = {std::sin(fYaw) * std::cos(fElevation) * d, std::sin(fElevation) * d,
                                -std::cos(fYaw) * std::cos(fElevation) * d};
        // A black background lets Lit tell the billboard from the rest by brightness alone.
        gl->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(gl->BeginScene(), plat::kOk);
        gl->SetTransform(plat::kTransformView, plat::LookAtLH(eye, {0, 0, 0}, {0, 1, 0}));
        gl->SetTransform(plat::kTransformProjection, plat::PerspectiveFovLH(0.8f, 1.0f, 1.0f, 1000.0f));
        gl->SetRenderState(plat::rs::kLighting, 1);
        gl->SetRenderState(plat::rs::kAmbient, 0);
        ModulateTextureStage0(*gl);
        g_Map.SetRenderPreset(25);
        g_BillboardManager.FrameMove(fElapsed);
        EXPECT_EQ(gl->EndScene(), plat::kOk);
        std::vector<uint32_t> pixels;
        EXPECT_EQ(gl->ReadBackBuffer(pixels), plat::kOk);
        return pixels;
    }
    struct Box {
        // The edges are inclusive and start inside out. With no lit pixel the width is -1 - 128 +
        // 1 = -128, so the width checks of the tests fail on an empty picture.
        int left = kW, top = kH, right = -1, bottom = -1;
        int Width() const { return right - left + 1; }
        int Height() const { return bottom - top + 1; }
    };
    // The strongest channel counts, so a pure blue or red pixel is as bright as a white one.
    static int Brightest(uint32_t argb) {
        return std::max({int(argb >> 16 & 0xFF), int(argb >> 8 & 0xFF), int(argb & 0xFF)});
    }
    // The pixels brighter than a quarter.
    static Box Lit(const std::vector<uint32_t>& pixels) {
        Box box;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                if (Brightest(pixels[static_cast<size_t>(y * kW + x)]) > 64) {
                    box.left = std::min(box.left, x);
                    box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y);
                    box.bottom = std::max(box.bottom, y);
                }
        return box;
    }
    static uint32_t Centre(const std::vector<uint32_t>& pixels) {
        return pixels[static_cast<size_t>(kH / 2 * kW + kW / 2)];
    }

    std::unique_ptr<plat::GfxDevice> gl;
    std::unique_ptr<plat::GfxTexture> picture;
};

BillboardAttr Endless(int nMeshType, float fScale) {
    // The fixture's defaults run for a single cycle; the endless flag keeps the billboard alive
    // over several draws.
    BillboardAttr kind = BillboardKind(5, nMeshType);
    kind.m_bEndless = 1;
    for (int i = 0; i < 3; ++i)
        kind.m_vStartScale[i] = kind.m_vEndScale[i] = fScale;
    return kind;
}

TEST_F(BillboardGlTest, CameraFacingQuadStaysSquareFromTwoYaws) {
    BillboardAttr kind = Endless(1, 30.0f);
    kind.m_bFaceCamera = 1;
    kind.m_iRotateOrder = 2; // the pitch before the yaw
    Place(kind);
    Box boxes[2];
    const float yaws[2] = {0.0f, 1.0f};
    for (int i = 0; i < 2; ++i) {
        boxes[i] = Lit(Draw(yaws[i], 0.5f, 0.0f));
        // This also guards the comparison below, which an empty box would pass with equal width
        // and height.
        ASSERT_GT(boxes[i].Width(), 20) << yaws[i];
        EXPECT_NEAR(boxes[i].Width(), boxes[i].Height(), 2) << yaws[i];
        EXPECT_NEAR((boxes[i].left + boxes[i].right) / 2.0, kW / 2.0, 2.0) << yaws[i];
    }
    EXPECT_NEAR(boxes[0].Width(), boxes[1].Width(), 2);
    // The same quad without turning is seen edge-on from the side.
    kind.m_bFaceCamera = 0;
    // Place copies the kind, so the changed flag takes effect only when it is placed again. At yaw
    // 1.2 the fixed quad shrinks to about cos(1.2) = 0.36 of its width, below the half allowed.
    Place(kind);
    const Box side = Lit(Draw(1.2f, 0.0f, 0.0f));
    EXPECT_LT(side.Width(), boxes[0].Width() / 2);
}

TEST_F(BillboardGlTest, SpinningGroundRingLiesFlat) {
    BillboardAttr kind = Endless(2, 30.0f);
    kind.m_bSpinY = 1;
    kind.m_fSpinTurns = 1.0f;
    kind.m_fCycleTime = 4.0f;
    Place(kind);
    const float fElevation = 0.4f;
    for (int step = 0; step < 3; ++step) {
        // A square turned about the vertical reaches as far in depth as in width, whatever the
        // angle. From 0.4 rad the depth shows as about sin(0.4) = 0.39 of the width, so 0.6 leaves
        // room for perspective.
        const Box box = Lit(Draw(0.3f, fElevation, 0.5f));
        ASSERT_GT(box.Width(), 20) << step;
        // Seen from 0.4 rad above the ground a flat square is far wider than tall.
        EXPECT_LT(box.Height(), box.Width() * 0.6) << step;
        EXPECT_NEAR((box.top + box.bottom) / 2.0, kH / 2.0, 3.0) << step;
    }
}

TEST_F(BillboardGlTest, FadingGlowIsDimmerAtTheCyclesEnd) {
    BillboardAttr kind = Endless(1, 30.0f);
    kind.m_bFadeOut = 1;
    kind.m_fCycleTime = 1.0f;
    Place(kind);
    // The three draws share one running cycle, so their order matters. The first stops at 0.8 s
    // and is still bright.
    const int nStart = Brightest(Centre(Draw(0.0f, 0.0f, 0.8f)));
    // 0.8 + 0.2 reaches the end of the 1 s cycle, where the billboard is still drawn, but dim.
    const int nEnd = Brightest(Centre(Draw(0.0f, 0.0f, 0.2f)));
    // No time passes here, so the bright picture shows that the cycle started over after the frame
    // before.
    const int nAgain = Brightest(Centre(Draw(0.0f, 0.0f, 0.0f)));
    EXPECT_GT(nStart, 200);
    EXPECT_LT(nEnd, nStart / 3) << "alpha 0.2";
    EXPECT_GT(nAgain, 200) << "the next cycle starts bright";
}

TEST_F(BillboardGlTest, AnimatedBillboardShowsItsFramesInTurn) {
    BillboardAttr kind = Endless(1, 30.0f);
    kind.m_bAniTexture = 1;
    kind.m_iMMTIndex = 0;
    Place(kind);
    // Set 0: a red and a blue frame of 0.1 s; the clock runs 0.05, 0.15, 0.25.
    std::vector<uint32_t> colours;
    // Two frames of 0.1 s repeat after 0.2 s: 0.05 falls in the red one, 0.15 in the blue one, and
    // 0.25 wraps round to 0.05 and red. The mask drops alpha from the comparison.
    for (int step = 0; step < 3; ++step)
        colours.push_back(Centre(Draw(0.0f, 0.0f, step == 0 ? 0.05f : 0.1f)) & 0xFFFFFFu);
    EXPECT_EQ(colours, (std::vector<uint32_t>{0xFF0000u, 0x0000FFu, 0xFF0000u}));
}

} // namespace
} // namespace effecttest
