// The null device's record of lights, material and non-indexed draws, and
// the checks those draws share with the gl backend.
#include "platform/NullDevice.h"

#include <gtest/gtest.h>

namespace {

using namespace plat;

TEST(NullDrawTest, LightsMaterialAndDrawsAreRecordedInOrder) {
    NullDevice device({64, 64});
    std::unique_ptr<GfxVertexBuffer> vb;
    ASSERT_EQ(device.CreateVertexBuffer(384, kUsageDynamic, 0x42, GfxPool::SystemMem, vb), kOk);
    const float memory[3 * 6] = {};
    EXPECT_EQ(device.DrawPrimitive(GfxPrimitive::LineList, 0, 1), kFail); // outside a scene
    ASSERT_EQ(device.BeginScene(), kOk);
    device.ClearCallLog();
    GfxLight light;
    device.SetLight(0, light);
    device.LightEnable(0, true);
    GfxMaterial material;
    material.diffuse.a = 0.5f;
    device.SetMaterial(material);
    EXPECT_EQ(device.GetMaterial().diffuse.a, 0.5f);
    device.SetStreamSource(0, vb.get(), 16);
    device.SetVertexShader(0x42);
    EXPECT_EQ(device.DrawPrimitive(GfxPrimitive::LineList, 0, 12), kOk);
    EXPECT_EQ(device.DrawPrimitive(GfxPrimitive::LineList, 1, 12), kInvalidArg); // past the 24 vertices
    EXPECT_EQ(device.DrawPrimitive(GfxPrimitive::LineList, 0, 0), kInvalidArg);
    device.SetVertexShader(0x142);
    EXPECT_EQ(device.DrawPrimitiveUP(GfxPrimitive::TriangleList, 1, memory, 24), kOk);
    EXPECT_EQ(device.DrawPrimitiveUP(GfxPrimitive::TriangleList, 1, nullptr, 24), kInvalidArg);
    EXPECT_EQ(device.DrawPrimitiveUP(GfxPrimitive::TriangleList, 1, memory, 20),
              kInvalidArg); // under a vertex
    // The draw from memory left no stream set.
    device.SetVertexShader(0x42);
    EXPECT_EQ(device.DrawPrimitive(GfxPrimitive::LineList, 0, 1), kInvalidArg);
    const std::vector<std::string> want = {
        "SetLight 0 3",         "LightEnable 0 1",        "SetMaterial",
        "SetStreamSource 0 16", "SetVertexShader 66",     "DrawPrimitive 2 0 12",
        "SetVertexShader 322",  "DrawPrimitiveUP 4 1 24", "SetVertexShader 66"};
    EXPECT_EQ(device.CallLog(), want);
    EXPECT_EQ(device.SetLight(8, light), kInvalidArg);
}

} // namespace
