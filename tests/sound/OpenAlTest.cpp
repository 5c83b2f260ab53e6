// Plays a generated wave through the real OpenAL Soft device. The device
// writes what it mixes into a wave file (its "wave" driver), which the test
// reads back. OpenAL reads its driver settings once per process, so these
// are the only tests of the program that open the real device, and they share
// one settings file and one output file for the life of the process.
#include "SoundTestKit.h"

#include "app/ClientApp.h"
#include "platform/Clock.h"
#include "sound/RiffWave.h"
#include "sound/SoundClip.h"
#include "sound/SoundDevice.h"
#include "sound/SoundStream.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace soundtest;

namespace {

class OpenAlTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        plat::SetClock(nullptr); // the mixer runs on real time
        ::setenv("VERHOLT_SOUND", "openal", 1);
        output = deviceDir->File("mix.wav");
        std::filesystem::remove(output);
        const std::string conf = deviceDir->File("alsoft.conf");
        std::ofstream(conf) << "[general]\nsample-type = int16\nchannels = stereo\nfrequency = 22050\n"
                            << "[wave]\nfile = " << output << "\n";
        ::setenv("ALSOFT_CONF", conf.c_str(), 1);
        ::setenv("ALSOFT_DRIVERS", "wave", 1);
    }

    static void SetUpTestSuite() { deviceDir = new TempDir; }
    static void TearDownTestSuite() {
        delete deviceDir;
        deviceDir = nullptr;
    }

    static inline TempDir* deviceDir = nullptr;
    std::string output;
};

// The largest sample of a 16-bit PCM (or extensible) wave file.
int PeakOf(const std::string& bytes) {
    CRiffWave wave;
    if (plat::Failed(wave.OpenFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()))) ||
        wave.GetFormat()->wBitsPerSample != 16)
        return -1;
    std::vector<uint8_t> data(wave.GetSize());
    uint32_t n = 0;
    wave.Read(data.data(), static_cast<uint32_t>(data.size()), &n);
    int peak = 0;
    for (uint32_t i = 0; i + 1 < n; i += 2) {
        int16_t v = 0;
        std::memcpy(&v, &data[i], 2);
        peak = std::max(peak, std::abs(static_cast<int>(v)));
    }
    return peak;
}

TEST_F(OpenAlTest, GeneratedWavePlaysThroughTheDevice) {
    ASSERT_NO_FATAL_FAILURE(UseArchive({{"sound\\ATTR.dat", AttrTable()}, {"sound\\0044.wav", Tone(300)}}));
    bool bWaveDriver = false;
    {
        CSoundSystem sounds;
        sounds.Init();
        ASSERT_EQ(sounds.m_bEnabled, 1) << "no OpenAL device";
        ASSERT_NE(sounds.GetAudioDevice(), nullptr);
        EXPECT_EQ(sounds.GetAudioDevice()->Backend(), plat::AudioBackend::OpenAl);
        bWaveDriver = std::strstr(sounds.GetAudioDevice()->Name(), "Wave") != nullptr;

        sounds.PlaySound(44, 0.0f, 0.0f, 0.0f);
        CSoundSlot* slot = sounds.GetSlot(44);
        ASSERT_NE(slot->m_pClip, nullptr);
        EXPECT_TRUE(slot->m_pClip->IsPlaying());

        // A positioned copy on the second voice, then both run out.
        sounds.PlaySound(44, 30.0f, 0.0f, 50.0f);
        const uint32_t start = plat::TickCount();
        while (slot->m_pClip->IsPlaying() && plat::TickCount() - start < 5000)
            plat::SleepMs(10);
        EXPECT_FALSE(slot->m_pClip->IsPlaying()) << "the mixer did not consume the source";
        EXPECT_GE(plat::TickCount() - start, 200u);
    }
    if (!bWaveDriver)
        GTEST_SKIP() << "OpenAL was opened with another driver; the mix was not recorded";
    // Two copies of a tone of amplitude 8000 at (nearly) full volume.
    const int peak = PeakOf(ReadFile(output));
    EXPECT_GT(peak, 2000);
    EXPECT_LE(peak, 16100);
}

TEST_F(OpenAlTest, AStreamPlaysItsWaveThroughTheDevice) {
    // 0.6 s of tone through four blocks of 0.1 s: the blocks go round.
    std::ofstream(dir.File("stream.wav"), std::ios::binary) << Tone(600);
    bool bWaveDriver = false;
    {
        CSoundDevice device;
        ASSERT_EQ(device.Initialize(2, 22050, 16), plat::kOk) << "no OpenAL device";
        bWaveDriver = std::strstr(device.GetAudioDevice()->Name(), "Wave") != nullptr;
        std::unique_ptr<CSoundStream> stream;
        ASSERT_EQ(device.CreateStreamingSound(stream, "stream.wav", 0,
                                              CSoundDevice::Sound3DAlgorithm::HrtfFull, 4, 4410),
                  plat::kOk);
        ASSERT_EQ(stream->Play(0, 0, 0), plat::kOk);
        const uint32_t start = plat::TickCount();
        while (stream->IsPlaying() && plat::TickCount() - start < 10000) {
            ASSERT_EQ(stream->HandleNotification(false), plat::kOk);
            plat::SleepMs(10);
        }
        EXPECT_FALSE(stream->IsPlaying()) << "the stream did not end";
        EXPECT_GE(plat::TickCount() - start, 500u) << "all of the wave was played";
        EXPECT_TRUE(stream->IsFileFullyRead());
    }
    if (!bWaveDriver)
        GTEST_SKIP() << "OpenAL was opened with another driver; the mix was not recorded";
    const int peak = PeakOf(ReadFile(output));
    EXPECT_GT(peak, 2000);
    EXPECT_LE(peak, 8100);
}

} // namespace
