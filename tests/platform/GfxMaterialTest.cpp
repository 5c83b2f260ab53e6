// The device keeps its lights and the material as they were set.
#include "platform/NullDevice.h"

#include <gtest/gtest.h>

namespace {

TEST(GfxMaterialTest, LightsAndTheMaterialAreKept) {
    plat::NullDevice device(plat::GfxCreateParams{64, 64});
    plat::GfxMaterial material;
    material.diffuse = {0.8f, 0.8f, 0.8f, 0.0f};
    material.ambient = {0.6f, 0.6f, 0.6f, 0.0f};
    material.power = 2.0f;
    // A new device starts with zero power, so the 2.0 read later can only come from SetMaterial.
    EXPECT_EQ(device.GetMaterial().power, 0.0f);
    ASSERT_EQ(device.SetMaterial(material), plat::kOk);
    EXPECT_EQ(device.GetMaterial().diffuse.g, 0.8f);
    EXPECT_EQ(device.GetMaterial().ambient.b, 0.6f);
    EXPECT_EQ(device.GetMaterial().power, 2.0f);

    plat::GfxLight light;
    light.range = 500.0f;
    ASSERT_EQ(device.SetLight(0, light), plat::kOk);
    ASSERT_EQ(device.LightEnable(0, true), plat::kOk);
    // Valid light numbers run from 0 to kLightCount - 1, so the count itself is the first one
    // refused.
    EXPECT_EQ(device.SetLight(plat::GfxDevice::kLightCount, light), plat::kInvalidArg);
    plat::GfxLight back;
    ASSERT_EQ(device.GetLight(0, back), plat::kOk);
    EXPECT_EQ(back.range, 500.0f);
    EXPECT_TRUE(device.IsLightEnabled(0));
    // Light 1 was never switched on, which shows that enabling light 0 touches that light alone.
    EXPECT_FALSE(device.IsLightEnabled(1));
}

} // namespace
