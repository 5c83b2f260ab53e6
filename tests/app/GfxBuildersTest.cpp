// The buffer builders and the texture copy on the null device.
#include "app/GfxBuilders.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/NullDevice.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Copies the raw bytes into typed elements, so T must be trivially copyable and laid out exactly
// as the builder wrote it. Bytes that do not fill a whole element are dropped by the division.
template <typename T> std::vector<T> ReadAs(const plat::GfxBuffer& buffer) {
    const std::vector<uint8_t> bytes = buffer.ReadBytes();
    std::vector<T> out(bytes.size() / sizeof(T));
    std::memcpy(out.data(), bytes.data(), out.size() * sizeof(T));
    return out;
}

class GfxBuildersTest : public ::testing::Test {
protected:
    // Declared before the buffers so that it is destroyed after them, as members go in reverse
    // order.
    std::unique_ptr<plat::NullDevice> device =
        std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
    std::unique_ptr<plat::GfxVertexBuffer> vb;
    std::unique_ptr<plat::GfxIndexBuffer> ib;
};

TEST_F(GfxBuildersTest, ScreenQuadAndOutlineCoverTheRectangle) {
    ASSERT_TRUE(CreateScreenQuadBuffers(device.get(), 10, 20, 30, 40, vb, ib));
    // In Direct3D's vertex format bits, 0x004 is a pre-transformed position and 0x100 one texture
    // coordinate set; the outline's 0x040 is a diffuse colour.
    EXPECT_EQ(vb->Fvf(), 0x104u);
    const auto quad = ReadAs<ScreenQuadVertex>(*vb);
    ASSERT_EQ(quad.size(), 4u);
    // The last two numbers are width and height, not a far corner: 10 + 30 = 40 and 20 + 40 = 60.
    EXPECT_FLOAT_EQ(quad[2].x, 40.0f);
    EXPECT_FLOAT_EQ(quad[2].y, 60.0f);
    EXPECT_FLOAT_EQ(quad[2].u, 1.0f);
    EXPECT_FLOAT_EQ(quad[3].v, 1.0f);
    EXPECT_FLOAT_EQ(quad[0].rhw, 1.0f);
    EXPECT_EQ(ReadAs<uint16_t>(*ib), (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));

    ASSERT_TRUE(CreateFrameOutlineBuffers(device.get(), 1, 2, 3, 4, 0xFF00FF00u, vb, ib));
    EXPECT_EQ(vb->Fvf(), 0x044u);
    const auto outline = ReadAs<OutlineVertex>(*vb);
    EXPECT_FLOAT_EQ(outline[2].x, 4.0f);
    EXPECT_FLOAT_EQ(outline[2].y, 6.0f);
    EXPECT_EQ(outline[1].colour, 0xFF00FF00u);
    // Four index pairs, one for each edge; the last returns to vertex 0 to close the frame.
    EXPECT_EQ(ReadAs<uint16_t>(*ib), (std::vector<uint16_t>{0, 1, 1, 2, 2, 3, 3, 0}));

    EXPECT_FALSE(CreateScreenQuadBuffers(nullptr, 0, 0, 1, 1, vb, ib));
}

TEST_F(GfxBuildersTest, CellGridLaysRowsOfVerticesAndSixIndicesACell) {
    // Three columns by two rows need 4 * 3 = 12 vertices, and six cells take 36 indices.
    ASSERT_TRUE(CreateCellGridBuffers(device.get(), 3, 2, 8.0f, vb, ib));
    const auto v = ReadAs<GridVertex>(*vb);
    ASSERT_EQ(v.size(), 12u);
    EXPECT_FLOAT_EQ(v[5].x, 8.0f); // row 1, column 1
    EXPECT_FLOAT_EQ(v[5].z, 8.0f);
    EXPECT_FLOAT_EQ(v[11].u, 1.0f);
    EXPECT_FLOAT_EQ(v[11].v, 1.0f);
    const auto i = ReadAs<uint16_t>(*ib);
    ASSERT_EQ(i.size(), 36u);
    // The last cell is column 2, row 1. With four vertices a row its first corner is 1 * 4 + 2 =
    // 6, and the corners in the next row are 10 and 11.
    EXPECT_EQ(std::vector<uint16_t>(i.begin() + 30, i.end()), (std::vector<uint16_t>{6, 10, 11, 6, 11, 7}));

    // Empty and negative grids are refused, as are those too big for 16-bit indices: 255 x 256
    // would need 256 * 257 = 65,792 vertices.
    for (auto [c, r] : {std::pair{0, 1}, {1, 0}, {-1, 2}, {255, 256}, {65535, 1}}) {
        SCOPED_TRACE(testing::Message() << c << " x " << r);
        EXPECT_FALSE(CreateCellGridBuffers(device.get(), c, r, 1.0f, vb, ib));
    }
    // The largest square grid that fits, as its last vertex has index 65,535.
    EXPECT_TRUE(CreateCellGridBuffers(device.get(), 255, 255, 1.0f, vb, ib)); // 65,536 vertices
}

TEST_F(GfxBuildersTest, TheCopyDrawsIntoTheTargetAndPutsTheDeviceBack) {
    auto target = device->CreateRenderTarget(32, 16, plat::GfxFormat::A8R8G8B8, false);
    auto texture = device->CreateTexture(4, 4, plat::GfxFormat::A8R8G8B8);
    auto other = device->CreateTexture(2, 2, plat::GfxFormat::A8R8G8B8);
    ASSERT_NE(target, nullptr);
    // This texture and the translation stand for the caller's state; the copy binds its own
    // texture, so finding both again afterwards proves they were restored.
    device->SetTexture(0, other.get());
    device->SetTransform(plat::kTransformWorld, plat::Translation(1, 2, 3));
    // Drops the setup calls from the log, so that its first entry is the copy's own.
    device->ClearCallLog();
    ASSERT_EQ(CopyTextureToTarget(*device, texture.get(), *target), plat::kOk);
    const auto& log = device->CallLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front(), "BeginTargetScene 32x16");
    EXPECT_NE(std::find(log.begin(), log.end(), "SetTexture 0 4x4"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "DrawPrimitiveUP 5 2 20"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "EndTargetScene"), log.end());
    EXPECT_EQ(device->GetTexture(0), other.get());
    plat::Matrix4 world;
    device->GetTransform(plat::kTransformWorld, world);
    // The translation sits in the fourth row of the matrix, so this element is the z offset of 3.
    EXPECT_FLOAT_EQ(world.m[3][2], 3.0f);

    // Inside a scene the target scene cannot begin.
    ASSERT_EQ(device->BeginScene(), plat::kOk);
    EXPECT_TRUE(plat::Failed(CopyTextureToTarget(*device, texture.get(), *target)));
}

} // namespace
