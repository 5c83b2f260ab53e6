// Vertices without normals drawn pre-lit with lighting off give the pixels
// the GL backend's own lighting gives them.
#include "fixtures/GoldenImage.h"
#include "fixtures/HeadlessWindow.h"
#include "platform/GfxDevice.h"
#include "platform/GfxLighting.h"
#include "platform/Window.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace {

// One headless window serves the whole suite, while each test gets its own device. The device goes
// with the fixture object, which is before TearDownTestSuite closes the video.
class GfxLightingGlTest : public ::testing::Test {
protected:
    static constexpr int kW = 32, kH = 32;
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::OpenHeadlessWindow("lighting test", kW, kH)); }
    static void TearDownTestSuite() { plat::QuitVideo(); }

    void SetUp() override {
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        ASSERT_NE(device, nullptr);
        // No culling and no depth test, so neither the winding of the strip nor an uncleared depth
        // buffer can hide the quad.
        device->SetRenderState(plat::rs::kCullMode, plat::kCullNone);
        device->SetRenderState(plat::rs::kZEnable, 0);
    }

    // The whole back buffer covered by one quad in clip space (identity
    // transforms), lit by the device or pre-lit.
    std::vector<uint32_t> Draw(bool bPreLit) {
        device->Clear(plat::kClearTarget, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        const plat::Vec3 corners[4] = {{-1, 1, 0.5f}, {1, 1, 0.5f}, {-1, -1, 0.5f}, {1, -1, 0.5f}};
        if (bPreLit) {
            const plat::NormalFreeLighting lighting(*device);
            // The layout has to match the vertex format set below: three floats for the position,
            // then a 32-bit colour, 16 bytes in all.
            struct V {
                float x, y, z;
                uint32_t colour;
            } v[4];
            // The colours are worked out while the case's own lighting state is still set;
            // switching lighting off first would change what the helper finds on the device.
            for (int i = 0; i < 4; ++i)
                v[i] = {corners[i].x, corners[i].y, corners[i].z,
                        lighting.Colour(device->GetMaterial(), corners[i])};
            const uint32_t lit = device->GetRenderState(plat::rs::kLighting);
            device->SetRenderState(plat::rs::kLighting, 0);
            device->SetVertexShader(plat::kFvfXyz | plat::kFvfDiffuse);
            EXPECT_EQ(device->DrawPrimitiveUP(plat::GfxPrimitive::TriangleStrip, 2, v, sizeof(V)), plat::kOk);
            // Put the case's lighting state back, so that Draw leaves the device as it found it.
            device->SetRenderState(plat::rs::kLighting, lit);
        } else {
            device->SetVertexShader(plat::kFvfXyz);
            EXPECT_EQ(
                device->DrawPrimitiveUP(plat::GfxPrimitive::TriangleStrip, 2, corners, sizeof(plat::Vec3)),
                plat::kOk);
        }
        device->EndScene();
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }

    std::unique_ptr<plat::GfxDevice> device;
};

using fixtures::MaxChannelDifference;

// Each case is drawn twice from the same device state, first lit by the device and then with
// colours worked out beforehand, and the two pictures are compared. In the case with the scene's
// ambient alone, the material (1, 0.5, 0.25) times the ambient (128, 96, 64) gives about (128, 48,
// 16).
TEST_F(GfxLightingGlTest, PreLitVerticesMatchTheDevicesLighting) {
    struct Case {
        const char* what;
        uint32_t lighting;
        uint32_t sceneAmbient;
        plat::GfxColourValue colour; // the material's ambient and diffuse
        plat::GfxColourValue emissive;
        bool bDirectional, bPoint;
    } cases[] = {
        {"lighting off: white", 0, 0xFF404040u, {0.2f, 0.3f, 0.4f, 1.0f}, {}, true, false},
        {"the scene's ambient alone", 1, 0xFF806040u, {1.0f, 0.5f, 0.25f, 1.0f}, {}, false, false},
        {"a directional light's ambient adds", 1, 0xFF202020u, {0.5f, 0.75f, 1.0f, 1.0f}, {}, true, false},
        {"a point light fades with distance", 1, 0xFF101010u, {1.0f, 1.0f, 1.0f, 1.0f}, {}, false, true},
        {"colours above 1 and the emissive",
         1,
         0xFF606060u,
         {3.0f, 2.0f, 0.5f, 1.0f},
         {0.1f, 0.0f, 0.2f, 0.0f},
         true,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The device is kept from case to case, so each case sets the lighting, the ambient, the
        // material and both light switches again. Otherwise a lamp left on would leak into the
        // next case.
        device->SetRenderState(plat::rs::kLighting, c.lighting);
        device->SetRenderState(plat::rs::kAmbient, c.sceneAmbient);
        plat::GfxMaterial material;
        material.ambient = material.diffuse = c.colour;
        material.emissive = c.emissive;
        device->SetMaterial(material);
        plat::GfxLight sun;
        sun.type = 3;
        sun.ambient = {0.3f, 0.2f, 0.1f, 1.0f};
        sun.diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
        device->SetLight(0, sun);
        device->LightEnable(0, c.bDirectional);
        plat::GfxLight lamp;
        lamp.type = 1;
        // The lamp stands at the top left corner of the quad. Going by distance across the picture
        // alone, its two attenuation terms give 1 / 0.5 = 2 there and 1 / (0.5 + 0.5 * 2.83),
        // about 0.52, at the opposite corner.
        lamp.position[0] = -1.0f;
        lamp.position[1] = 1.0f;
        lamp.ambient = {0.8f, 0.6f, 0.4f, 1.0f};
        lamp.attenuation[0] = 0.5f;
        lamp.attenuation[1] = 0.5f;
        device->SetLight(1, lamp);
        device->LightEnable(1, c.bPoint);

        const std::vector<uint32_t> lit = Draw(false);
        const std::vector<uint32_t> preLit = Draw(true);
        ASSERT_EQ(lit.size(), preLit.size());
        int worst = 0;
        for (size_t i = 0; i < lit.size(); ++i)
            worst = std::max(worst, MaxChannelDifference(lit[i], preLit[i]));
        // A small difference is allowed because the two ways may round differently; the first
        // pixels are printed in hex on failure.
        EXPECT_LE(worst, 2) << std::hex << lit[0] << " " << preLit[0];
        if (c.bPoint) { // the light's fading shows across the picture
            // Two equally flat pictures would pass the comparison above, so the first and last
            // pixels, at opposite corners, must differ too.
            EXPECT_NE(lit.front(), lit.back());
        }
    }
}

} // namespace
