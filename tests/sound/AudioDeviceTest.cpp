/*
 * Tests the small pieces under the sound system directly, with no archive or fixture: the volume
 * to gain curve, the flip of the z axis, the choice of backend from the environment, and the
 * argument checks of the recording device. The tests share no objects, but the environment
 * variable belongs to the whole process, so the test that sets it also removes it.
 */
#include "platform/AudioDevice.h"
#include "platform/AudioRecorder.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <memory>

namespace {

TEST(AudioDeviceTest, VolumeToGain) {
    struct Case {
        int32_t volume;
        float gain;
    } cases[] = {
        {0, 1.0f},      {-2000, 0.1f},  {-1000, 0.31622777f}, {-6000, 0.001f}, {-9999, 1.00115e-5f},
        {-10000, 0.0f}, {-20000, 0.0f}, {500, 1.0f},
    };
    // The tolerance is relative: a gain of 0.1 may be off by 0.00001, while an expected gain of 0
    // leaves no tolerance and must be met exactly.
    for (const Case& c : cases)
        EXPECT_NEAR(plat::AudioGainFromVolume(c.volume), c.gain, c.gain * 1e-4f) << c.volume;
}

TEST(AudioDeviceTest, LeftHandedPointsTurnRightHanded) {
    const plat::Vec3 v = plat::AudioRightHanded({1.5f, -2.0f, 3.0f});
    EXPECT_EQ(v.x, 1.5f);
    EXPECT_EQ(v.y, -2.0f);
    EXPECT_EQ(v.z, -3.0f);
}

TEST(AudioDeviceTest, BackendFromEnvironment) {
    struct Case {
        const char* value;
        plat::AudioBackend backend;
    } cases[] = {
        {nullptr, plat::AudioBackend::OpenAl},  {"openal", plat::AudioBackend::OpenAl},
        {"record", plat::AudioBackend::Record}, {"none", plat::AudioBackend::None},
        {"bogus", plat::AudioBackend::OpenAl},
    };
    for (const Case& c : cases) {
        // A null value stands for the variable being absent, which differs from an empty string.
        if (c.value == nullptr)
            ::unsetenv("VERHOLT_SOUND");
        else
            ::setenv("VERHOLT_SOUND", c.value, 1);
        EXPECT_EQ(plat::AudioBackendFromEnvironment(), c.backend) << (c.value ? c.value : "(unset)");
    }
    ::unsetenv("VERHOLT_SOUND");
    EXPECT_EQ(plat::OpenAudioDevice(plat::AudioBackend::None), nullptr);
}

TEST(AudioDeviceTest, RecorderRefusesWhatNoDeviceCanPlay) {
    plat::RecordingAudioDevice device;
    std::unique_ptr<plat::AudioClip> clip;
    plat::AudioFormat format;
    EXPECT_EQ(device.CreateClip(format, 0, 1, true, clip), plat::kInvalidArg);
    EXPECT_EQ(device.CreateClip(format, 1, 1, true, clip), plat::kInvalidArg); // less than one sample
    EXPECT_EQ(device.CreateClip(format, 8, 0, true, clip), plat::kInvalidArg);
    // Size and rate were acceptable in form above, so zero channels is the new reason for refusal
    // here.
    format.channels = 0;
    EXPECT_EQ(device.CreateClip(format, 8, 1, true, clip), plat::kInvalidArg);
    EXPECT_EQ(clip, nullptr);
}

} // namespace
