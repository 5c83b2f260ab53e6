// Plays a generated wave through the real OpenAL Soft device. The device
// writes what it mixes into a wave file (its "wave" driver), which the test
// reads back. OpenAL reads its driver settings once per process, so these
// are the only tests of the program that open the real device, and they share
// one settings file and one output file for the life of the process.
#include "SoundTestKit.h"

#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "platform/AudioOpenAl.h"
#include "platform/Clock.h"
#include "platform/MessageQueue.h"
#include "sound/MusicPlayer.h"
#include "sound/RiffWave.h"
#include "sound/SoundClip.h"
#include "sound/SoundDevice.h"
#include "sound/SoundStream.h"
#include "sound/SoundSystem.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <thread>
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

// The silent output (in place of OpenAL Soft's null output; a loopback device,
// whatever the driver) starts paused and mixes on its own thread: what is
// started plays in real time to its end, also after the output paused again
// for want of sound.
TEST_F(OpenAlTest, SilentOutputPlaysInRealTimeAndResumesWhenPaused) {
    using Clock = std::chrono::steady_clock;
    auto device = plat::OpenSilentOpenAlDevice();
    ASSERT_NE(device, nullptr) << "OpenAL Soft without loopback devices";
    const plat::AudioFormat mono; // 22050 Hz, 16-bit
    // Waits until done() holds; the time it took, or -1 ms after 5 s.
    const auto waitFor = [](const auto& done) {
        const auto start = Clock::now();
        while (!done()) {
            if (Clock::now() - start > std::chrono::seconds(5))
                return std::chrono::milliseconds(-1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    };

    std::unique_ptr<plat::AudioClip> clip; // 0.2 s
    ASSERT_EQ(device->CreateClip(mono, 8820, 1, false, clip), plat::kOk);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(clip->Play(0, false), plat::kOk);
        EXPECT_TRUE(clip->IsPlaying(0));
        // The first look at the stopped voice pauses the output for the next round.
        EXPECT_GE(waitFor([&] { return !clip->IsPlaying(0); }).count(), 150) << "not played in real time";
    }

    std::unique_ptr<plat::AudioStream> stream; // four blocks of 0.1 s
    ASSERT_EQ(device->CreateStream(mono, 4410, 4, stream), plat::kOk);
    const std::vector<uint8_t> block(4410, 0);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_EQ(stream->Stop(), plat::kOk); // takes every block back (and pauses when silent)
        for (int n = 0; n < 4; ++n)
            ASSERT_EQ(stream->QueueBlock(block.data(), 4410), plat::kOk);
        ASSERT_EQ(stream->Play(), plat::kOk);
        EXPECT_GE(waitFor([&] { return stream->FreeBlocks() == 4 && !stream->IsPlaying(); }).count(), 300)
            << "the blocks did not come back in real time";
        EXPECT_EQ(stream->PlayedBytes(), 4u * 4410u);
    }

    // A looping voice still mixing when the device goes.
    ASSERT_EQ(clip->Play(0, true), plat::kOk);
    EXPECT_TRUE(clip->IsPlaying(0));
    stream.reset();
    clip.reset();
    device.reset();
}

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

// The 16-bit samples of a wave file's first channel.
std::vector<int16_t> FirstChannel(const std::string& bytes, int& rate) {
    CRiffWave wave;
    std::vector<int16_t> out;
    if (plat::Failed(wave.OpenFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()))) ||
        wave.GetFormat()->wBitsPerSample != 16)
        return out;
    rate = static_cast<int>(wave.GetFormat()->nSamplesPerSec);
    const int channels = std::max<int>(1, wave.GetFormat()->nChannels);
    std::vector<uint8_t> data(wave.GetSize());
    uint32_t n = 0;
    wave.Read(data.data(), static_cast<uint32_t>(data.size()), &n);
    for (uint32_t i = 0; i + 1 < n; i += 2u * static_cast<uint32_t>(channels)) {
        int16_t v = 0;
        std::memcpy(&v, &data[i], 2);
        out.push_back(v);
    }
    return out;
}

// Seconds at which sound starts after at least 0.1 s of silence.
std::vector<double> Onsets(const std::vector<int16_t>& samples, int rate) {
    std::vector<double> onsets;
    const size_t window = static_cast<size_t>(rate / 100);
    int quietWindows = 10;
    for (size_t at = 0; at + window <= samples.size(); at += window) {
        int peak = 0;
        for (size_t i = at; i < at + window; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
        if (peak < 500) {
            ++quietWindows;
        } else {
            if (quietWindows >= 10)
                onsets.push_back(static_cast<double>(at) / rate);
            quietWindows = 0;
        }
    }
    return onsets;
}

// The loudest sample from a second on.
int PeakFrom(const std::vector<int16_t>& samples, int rate, double seconds) {
    int peak = 0;
    for (size_t i = static_cast<size_t>(seconds * rate); i < samples.size(); ++i)
        peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
    return peak;
}

TEST_F(OpenAlTest, MusicTrackLoopsAndStops) {
    // 0.3 s of tone and 0.5 s of silence: each start of the track is heard.
    std::ofstream(dir.File("loading.mp3"), std::ios::binary) << Mp3Tone(300, 660.0, 500);
    const CGameSettings saved = g_App.m_Settings;
    g_App.m_Settings.sMusicLevel = 2;
    g_App.m_Settings.nMusicVolume = 0;
    g_App.m_nGameMode = CClientApp::kModeLogin;
    const auto seconds = [&] {
        std::error_code ec;
        const auto size = std::filesystem::file_size(output, ec);
        return ec ? 0.0 : static_cast<double>(size) / (22050.0 * 4.0);
    };
    bool bWaveDriver = false;
    double stopped = 0.0;
    int ends = 0;
    {
        CSoundSystem sounds;
        plat::ResetMessageQueue();
        plat::SetMessageHandler([&](const plat::Message& m) -> intptr_t {
            if (m.msg == CClientApp::kMsgMusicEvent) {
                ++ends;
                sounds.m_MusicPlayer.OnGraphEvent();
            }
            return 0;
        });
        sounds.PlayMusic(0, -1);
        ASSERT_NE(sounds.GetAudioDevice(), nullptr) << "no OpenAL device";
        bWaveDriver = std::strstr(sounds.GetAudioDevice()->Name(), "Wave") != nullptr;
        ASSERT_EQ(sounds.m_MusicPlayer.m_nRunState, CMusicPlayer::kStateRunning);

        // Two ends, and the mix holds more than two rounds of the track.
        const uint32_t start = plat::TickCount();
        while ((ends < 2 || (bWaveDriver && seconds() < 2.0)) && plat::TickCount() - start < 30000) {
            plat::WaitForMessages(50);
            plat::DispatchMessages();
        }
        ASSERT_GE(ends, 2) << "the track did not end twice";

        sounds.m_MusicPlayer.StopAndRewind();
        stopped = seconds();
        while (bWaveDriver && seconds() < stopped + 0.6 && plat::TickCount() - start < 30000)
            plat::WaitForMessages(50);
        plat::SetMessageHandler(nullptr);
    }
    g_App.m_Settings = saved;
    if (!bWaveDriver)
        GTEST_SKIP() << "OpenAL was opened with another driver; the mix was not recorded";
    int rate = 0;
    const std::vector<int16_t> mix = FirstChannel(ReadFile(output), rate);
    ASSERT_EQ(rate, 22050);
    std::vector<double> onsets = Onsets(mix, rate);
    std::erase_if(onsets, [&](double t) { return t > stopped; });
    ASSERT_GE(onsets.size(), 2u) << "the start of the track was not heard again";
    for (size_t i = 1; i < onsets.size(); ++i)
        EXPECT_NEAR(onsets[i] - onsets[i - 1], 0.8, 0.06) << "round " << i;
    EXPECT_GT(PeakFrom(mix, rate, onsets.front()), 4000);
    EXPECT_LT(PeakFrom(mix, rate, stopped + 0.3), 200) << "the music went on after the stop";
}

TEST_F(OpenAlTest, CutTrackPlaysWhatItHoldsOrFails) {
    const std::string whole = Mp3Tone(600, 440.0);
    const CGameSettings saved = g_App.m_Settings;
    g_App.m_Settings.sMusicLevel = 2;
    g_App.m_nGameMode = CClientApp::kModeLogin;
    for (const size_t cut : {whole.size() / 2, whole.size() / 2 + 77, size_t{300}, size_t{40}}) {
        SCOPED_TRACE(cut);
        OpenErrorLogs();
        std::ofstream(dir.File("loading.mp3"), std::ios::binary | std::ios::trunc) << whole.substr(0, cut);
        int ends = 0;
        {
            CSoundSystem sounds;
            plat::ResetMessageQueue();
            plat::SetMessageHandler([&](const plat::Message& m) -> intptr_t {
                ends += m.msg == CClientApp::kMsgMusicEvent;
                return 0;
            });
            sounds.PlayMusic(0, -1);
            ASSERT_NE(sounds.GetAudioDevice(), nullptr) << "no OpenAL device";
            if (sounds.m_MusicPlayer.m_nRunState == CMusicPlayer::kStateRunning) {
                const uint32_t start = plat::TickCount();
                while (ends == 0 && plat::TickCount() - start < 20000) {
                    plat::WaitForMessages(50);
                    plat::DispatchMessages();
                }
                EXPECT_EQ(ends, 1) << "the readable part did not come to its end";
                EXPECT_TRUE(ErrorLines().empty());
            } else {
                EXPECT_EQ(ErrorLines(),
                          (std::vector<std::string>{"RenderFile Error", "PrepareMedia Error."}));
            }
            plat::SetMessageHandler(nullptr);
        }
    }
    g_App.m_Settings = saved;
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

TEST_F(OpenAlTest, AStreamStarvedByAStallPlaysOnToItsEnd) {
    // 0.6 s of tone through four blocks of 0.1 s; after the first block the
    // game stalls for longer than the queued blocks last, so the device's
    // source runs dry and stops. The stream refills and plays the rest.
    std::ofstream(dir.File("stall.wav"), std::ios::binary) << Tone(600);
    CSoundDevice device;
    ASSERT_EQ(device.Initialize(2, 22050, 16), plat::kOk) << "no OpenAL device";
    std::unique_ptr<CSoundStream> stream;
    ASSERT_EQ(device.CreateStreamingSound(stream, "stall.wav", 0, CSoundDevice::Sound3DAlgorithm::HrtfFull, 4,
                                          4410),
              plat::kOk);
    ASSERT_EQ(stream->Play(0, 0, 0), plat::kOk);
    plat::SleepMs(1000); // the stall itself
    EXPECT_TRUE(stream->IsPlaying()) << "a starved stream is still under way";
    const uint32_t start = plat::TickCount();
    while (stream->IsPlaying() && plat::TickCount() - start < 10000) {
        ASSERT_EQ(stream->HandleNotification(false), plat::kOk);
        plat::SleepMs(10);
    }
    EXPECT_FALSE(stream->IsPlaying()) << "the stream did not end";
    EXPECT_TRUE(stream->IsFileFullyRead()) << "the stream stopped before its wave was read";
}

} // namespace
