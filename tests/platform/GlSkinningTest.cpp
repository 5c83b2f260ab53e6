// Skinned instances drawn by the GL device's vertex program give the pixels
// of the same vertices posed on the processor and drawn one instance at a
// time through the fixed pipeline: bones, world, lights, fog and the texture
// stage; instanced in one draw, or one draw an instance where the driver
// cannot.
#include "fixtures/GoldenImage.h"
#include "fixtures/HeadlessWindow.h"
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"
#include "platform/GlSkinProgram.h"
#include "platform/MathOps.h"
#include "platform/Window.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace glskinningtest {

// The bone number follows a complete mesh vertex, so one buffer serves both the mesh format and
// the skinning: the stride is the whole struct and the bone is found by its offset.
struct SkinVertex {
    plat::MeshVertex v;
    float bone;
};

// The parameter says whether the device may draw instances in one call. Both values run the same
// scene against the same reference, and they differ in the number of draws expected.
class GlSkinningTest : public ::testing::TestWithParam<bool> {
protected:
    static constexpr int kW = 96, kH = 64;
    // Six quads a side make 7 * 7 = 49 vertices, 72 triangles and 216 indices.
    static constexpr int kGrid = 6; // quads a side
    static void SetUpTestSuite() { ASSERT_TRUE(fixtures::OpenHeadlessWindow("skinning test", kW, kH)); }
    static void TearDownTestSuite() { plat::QuitVideo(); }

    void SetUp() override {
        // The flag is static, so it holds the parameter just while the device is created and goes
        // back to true before the first assertion. A failed creation therefore cannot leave it
        // changed for later tests.
        plat::GlSkinProgram::s_bInstancing = GetParam();
        device = plat::CreateGfxDevice(plat::GfxBackend::Gl, {kW, kH});
        plat::GlSkinProgram::s_bInstancing = true;
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(device->SkinsOnGpu());
        // A grid bent over bones 0..2 (a few vertices name bone 9, outside
        // the palettes, or none), normals leaning every way.
        for (int y = 0; y <= kGrid; ++y)
            for (int x = 0; x <= kGrid; ++x) {
                const float fx = static_cast<float>(x) / kGrid - 0.5f,
                            fy = static_cast<float>(y) / kGrid - 0.5f;
                SkinVertex s{};
                // The normals are not of unit length: at a corner it is about 1.22. Both paths
                // must therefore treat length the same way to agree on the light.
                s.v = {fx, fy, 0.0f, fx, fy, -1.0f, fx + 0.5f, fy + 0.5f};
                const int n = x + y;
                // The sum n runs from 0 to 12. The diagonal n = 6 names bone 9, n = 10 names bone
                // -1, and the others cycle through 0, 1 and 2, so n = 8 takes bone 2.
                s.bone = n % 7 == 6 ? 9.0f : n % 11 == 10 ? -1.0f : static_cast<float>(n % 3);
                vertices.push_back(s);
            }
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                // A row holds kGrid + 1 = 7 vertices. For x = 2, y = 1 the corner is 9, and the
                // triangles are 9, 10, 17 and 9, 17, 16.
                const auto i = static_cast<uint16_t>(y * (kGrid + 1) + x);
                const uint16_t quad[6] = {
                    i, static_cast<uint16_t>(i + 1),         static_cast<uint16_t>(i + kGrid + 2),
                    i, static_cast<uint16_t>(i + kGrid + 2), static_cast<uint16_t>(i + kGrid + 1)};
                faces.insert(faces.end(), quad, quad + 6);
            }
        // Indices are 16 bits wide, hence two bytes each: 216 of them take 432 bytes.
        ASSERT_EQ(device->CreateIndexBuffer(static_cast<uint32_t>(faces.size() * 2), plat::kUsageWriteOnly,
                                            plat::GfxFormat::Index16, plat::GfxPool::Managed, ib),
                  plat::kOk);
        void* p = nullptr;
        ASSERT_EQ(ib->Lock(0, 0, &p), plat::kOk);
        std::memcpy(p, faces.data(), faces.size() * 2);
        ib->Unlock();
        skinned = Buffer(vertices.data(), vertices.size() * sizeof(SkinVertex));

        // A 4 x 4 checker of two colours.
        texture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
        ASSERT_NE(texture, nullptr);
        uint32_t texels[16];
        // Adding the row number i / 4 shifts every other row by one texel. Without it the pattern
        // would be stripes.
        for (int i = 0; i < 16; ++i)
            texels[i] = ((i + i / 4) % 2) != 0 ? 0xFFE0C080u : 0xFF4080F0u;
        ASSERT_EQ(texture->Update(texels, 4), plat::kOk);

        // Two lights, the scene's ambient, linear fog, the texture modulated.
        device->SetRenderState(plat::rs::kCullMode, plat::kCullNone);
        device->SetRenderState(plat::rs::kLighting, 1);
        device->SetRenderState(plat::rs::kAmbient, 0xFF303840u);
        device->SetRenderState(plat::rs::kFogEnable, 1);
        device->SetRenderState(plat::rs::kFogTableMode, plat::kFogLinear);
        // The instances stand roughly 3 and 4 units from the eye, within the fog. A point at depth
        // 3 keeps (5 - 3) / 2.5 = 0.8 of its colour, and one at 4.2 keeps 0.32.
        device->SetRenderState(plat::rs::kFogStart, std::bit_cast<uint32_t>(2.5f));
        device->SetRenderState(plat::rs::kFogEnd, std::bit_cast<uint32_t>(5.0f));
        device->SetRenderState(plat::rs::kFogColor, 0xFF206040u);
        plat::GfxLight sun;
        sun.type = 3;
        sun.diffuse = {0.8f, 0.7f, 0.6f, 1.0f};
        sun.ambient = {0.1f, 0.1f, 0.2f, 1.0f};
        sun.direction[0] = 0.3f;
        sun.direction[1] = -0.5f;
        sun.direction[2] = 0.8f;
        device->SetLight(0, sun);
        device->LightEnable(0, true);
        // This light has a place and falls off with distance, so its share depends on where a
        // vertex ends up after bones and world, which the sun's direction alone would not test.
        plat::GfxLight lamp;
        lamp.type = 1;
        lamp.diffuse = {0.2f, 0.6f, 0.3f, 1.0f};
        lamp.position[0] = 0.5f;
        lamp.position[1] = 0.5f;
        lamp.position[2] = 2.0f;
        lamp.attenuation[0] = 0.5f;
        lamp.attenuation[1] = 0.3f;
        device->SetLight(1, lamp);
        device->LightEnable(1, true);
        device->SetTextureStageState(0, plat::tss::kColorOp, plat::kTopModulate);
        device->SetTextureStageState(0, plat::tss::kColorArg2, plat::kTaDiffuse);
        device->SetTexture(0, texture.get());
        device->SetTransform(plat::kTransformView,
                             plat::Multiply(plat::RotationY(0.25f), plat::Translation(0.0f, 0.0f, 3.0f)));
        device->SetTransform(plat::kTransformProjection, plat::PerspectiveFovLH(0.9f, 1.5f, 0.5f, 20.0f));

        // Two instances of their own palettes, places (one scaled, one
        // further off in the fog) and materials.
        for (int k = 0; k < 2; ++k) {
            const float f = static_cast<float>(k);
            for (int b = 0; b < 3; ++b) {
                const float fb = static_cast<float>(b);
                // Bone b of instance k lands at k * 3 + b, the order both drawing paths rely on.
                // The first bone of the first instance is the identity, while the last of the
                // second turns by 0.6 - 0.4 = 0.2 and moves by (0.1, -0.2, 0.4).
                bones.push_back(plat::Multiply(plat::RotationZ(0.3f * fb - 0.4f * f),
                                               plat::Translation(0.05f * fb, -0.1f * fb * f, 0.2f * fb)));
            }
            // Each instance gets its own colours, so a mix-up of materials between instances
            // changes the picture.
            plat::GfxMaterial m{};
            m.diffuse = {0.9f - 0.3f * f, 0.8f, 0.5f + 0.4f * f, 1.0f};
            m.ambient = {0.6f, 0.5f + 0.2f * f, 0.7f, 1.0f};
            m.emissive = {0.05f * f, 0.1f, 0.0f, 0.0f};
            materials.push_back(m);
            worlds.push_back(
                k == 0 ? plat::Multiply(plat::Scaling(1.3f, 1.3f, 1.3f), plat::Translation(-0.8f, 0.1f, 0.0f))
                       : plat::Multiply(plat::RotationY(0.6f), plat::Translation(0.7f, -0.1f, 1.2f)));
        }
    }

    // A buffer that cannot be created or locked gives null, with creation trouble also recorded as
    // a test failure. The bytes may have a stride wider than the mesh format, as the skinned
    // vertices do.
    std::unique_ptr<plat::GfxVertexBuffer> Buffer(const void* data, size_t bytes) {
        std::unique_ptr<plat::GfxVertexBuffer> vb;
        EXPECT_EQ(device->CreateVertexBuffer(static_cast<uint32_t>(bytes), plat::kUsageWriteOnly,
                                             plat::kFvfMeshVertex, plat::GfxPool::Managed, vb),
                  plat::kOk);
        void* p = nullptr;
        if (vb == nullptr || vb->Lock(0, 0, &p) != plat::kOk)
            return nullptr;
        std::memcpy(p, data, bytes);
        vb->Unlock();
        return vb;
    }

    std::vector<uint32_t> Finish() {
        device->EndScene();
        std::vector<uint32_t> px;
        EXPECT_EQ(device->ReadBackBuffer(px), plat::kOk);
        return px;
    }

    // Both instances skinned by the program.
    std::vector<uint32_t> DrawSkinned() {
        std::vector<plat::GfxDevice::SkinInstance> instances;
        // Each instance names its palette by first bone and count: 0 and 3, then 3 and 3. Bone
        // numbers in the vertices are relative to that start.
        for (uint32_t k = 0; k < 2; ++k)
            instances.push_back(plat::GfxDevice::MakeSkinInstance(worlds[k], materials[k], 3 * k, 3));
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        EXPECT_EQ(device->SetSkinData(bones.data(), static_cast<uint32_t>(bones.size()), instances.data(), 2),
                  plat::kOk);
        // DrawPosed leaves the second instance's world on the device. Identity replaces it, so the
        // instances are placed by the worlds in their own data.
        device->SetTransform(plat::kTransformWorld, plat::Matrix4::Identity());
        device->SetStreamSource(0, skinned.get(), sizeof(SkinVertex));
        device->SetIndices(ib.get(), 0);
        device->SetVertexShader(plat::kFvfMeshVertex);
        const auto count = static_cast<uint32_t>(vertices.size());
        const auto triangles = static_cast<uint32_t>(faces.size() / 3);
        // The first triangle, then the rest from the next index on.
        EXPECT_EQ(device->DrawSkinned(offsetof(SkinVertex, bone), count, 0, 1, 0, 2), plat::kOk);
        // The 71 remaining triangles start at index 3 and end exactly at 3 + 213 = 216. Together
        // the two calls cover the grid once, which also tests a start other than zero.
        EXPECT_EQ(device->DrawSkinned(offsetof(SkinVertex, bone), count, 3, triangles - 1, 0, 2), plat::kOk);
        // Past the instances, the stream or the indices; a bone number past the vertex.
        EXPECT_EQ(device->DrawSkinned(offsetof(SkinVertex, bone), count, 0, triangles, 1, 2),
                  plat::kInvalidArg);
        // The count of 48 is one short of the 49 vertices in the stream, while the grid's last
        // index is 48.
        EXPECT_EQ(device->DrawSkinned(offsetof(SkinVertex, bone), count - 1, 0, triangles, 0, 2),
                  plat::kInvalidArg);
        // Starting at index 3, all 72 triangles would need 219 indices of the 216 there are.
        EXPECT_EQ(device->DrawSkinned(offsetof(SkinVertex, bone), count, 3, triangles, 0, 2),
                  plat::kInvalidArg);
        // A float takes four bytes, so at this offset its last two would lie beyond the vertex.
        EXPECT_EQ(device->DrawSkinned(sizeof(SkinVertex) - 2, count, 0, triangles, 0, 2), plat::kInvalidArg);
        device->EndSkinnedDraws();
        return Finish();
    }

    // The same posed here, an instance a draw.
    std::vector<uint32_t> DrawPosed() {
        device->Clear(plat::kClearTarget | plat::kClearZBuffer, 0xFF000000u, 1.0f, 0);
        EXPECT_EQ(device->BeginScene(), plat::kOk);
        // The device is given raw pointers, so the buffers of both instances are kept here until
        // Finish has read the pixels.
        std::vector<std::unique_ptr<plat::GfxVertexBuffer>> keep;
        for (size_t k = 0; k < 2; ++k) {
            std::vector<plat::MeshVertex> posed;
            for (const SkinVertex& s : vertices) {
                plat::MeshVertex v = s.v;
                // Bones 9 and -1 fail the range check below, so those vertices keep their unposed
                // position and still go through the world transform. The skinning program has to
                // do the same.
                const int b = static_cast<int>(s.bone);
                if (b >= 0 && b < 3) {
                    const plat::Vec4 q =
                        plat::Transform({v.x, v.y, v.z}, bones[k * 3 + static_cast<size_t>(b)]);
                    // The bone moves the position alone, and the normal stays as it was. The
                    // reference thus fixes that bones do not turn normals; rotating them on one
                    // side would change the light and break the match.
                    v.x = q.x;
                    v.y = q.y;
                    v.z = q.z;
                }
                posed.push_back(v);
            }
            keep.push_back(Buffer(posed.data(), posed.size() * sizeof(plat::MeshVertex)));
            // World and material are set for each draw, so the fixed pipeline does everything
            // after the bones: placing, lighting, fog and texture.
            device->SetTransform(plat::kTransformWorld, worlds[k]);
            device->SetMaterial(materials[k]);
            device->SetStreamSource(0, keep.back().get(), sizeof(plat::MeshVertex));
            device->SetIndices(ib.get(), 0);
            device->SetVertexShader(plat::kFvfMeshVertex);
            EXPECT_EQ(device->DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0,
                                                   static_cast<uint32_t>(posed.size()), 0,
                                                   static_cast<uint32_t>(faces.size() / 3)),
                      plat::kOk);
        }
        return Finish();
    }

    // The device comes first so that it is destroyed last, after the buffers and the texture made
    // from it.
    std::unique_ptr<plat::GfxDevice> device;
    std::vector<SkinVertex> vertices;
    std::vector<uint16_t> faces;
    std::unique_ptr<plat::GfxVertexBuffer> skinned;
    std::unique_ptr<plat::GfxIndexBuffer> ib;
    std::unique_ptr<plat::GfxTexture> texture;
    std::vector<plat::Matrix4> bones;
    std::vector<plat::GfxMaterial> materials;
    std::vector<plat::Matrix4> worlds;
};

using fixtures::MaxChannelDifference;

TEST_P(GlSkinningTest, SkinnedInstancesMatchThePosedVerticesOfTheFixedPipeline) {
    const std::vector<uint32_t> posed = DrawPosed();
    // Presenting closes the frame, which keeps the two posed draws out of the count taken after
    // the skinned picture.
    device->Present(nullptr, nullptr);
    const std::vector<uint32_t> skinned = DrawSkinned();
    device->Present(nullptr, nullptr);
    // Two of the skinned calls are accepted. Instanced, each is one draw, giving 2; otherwise each
    // is one draw for each of the two instances, giving 4. The refused calls must add none.
    EXPECT_EQ(device->LastFrameCounts().draws, GetParam() ? 2u : 4u);
    ASSERT_EQ(posed.size(), skinned.size());
    size_t covered = 0, apart = 0, colours = 0;
    std::vector<uint32_t> seen;
    for (size_t i = 0; i < posed.size(); ++i) {
        // The clear colour is black, so any other colour counts as covered. More than 614 of the
        // 6144 pixels must be, or a match would say little.
        covered += (posed[i] & 0xFFFFFF) != 0;
        // Edges may round to the neighbouring pixel.
        apart += MaxChannelDifference(posed[i], skinned[i]) > 2;
        // The list stops at 200 shades, which bounds the linear search and is still well above the
        // 50 asked for below.
        if (std::find(seen.begin(), seen.end(), posed[i]) == seen.end() && seen.size() < 200)
            seen.push_back(posed[i]);
    }
    colours = seen.size();
    EXPECT_GT(covered, posed.size() / 10);
    EXPECT_GT(colours, 50u) << "lit, fogged and textured in many shades";
    // One pixel in 200 may differ by more than 2 in a channel: 30 of the 6144.
    EXPECT_LE(apart, posed.size() / 200) << apart << " pixels apart";
}

// The names replace the bare parameter index in the test's name, so a failure shows which way of
// drawing it came from.
INSTANTIATE_TEST_SUITE_P(Draws, GlSkinningTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Instanced" : "OneAnInstance";
                         });

} // namespace glskinningtest
