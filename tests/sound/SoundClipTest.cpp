/*
 * Checks how sound clips are created, filled, played and stopped. A clip comes from
 * CSoundDevice::CreateSound, which reads a wave out of a test archive, or is built directly from a
 * device clip and an open wave. The audio device behind it is a recording one, so a test acts and
 * then reads back the events and sample bytes it kept. The clock moves only when a test advances
 * it, so a started voice stays busy until then. Where a test counts events exactly, it clears the
 * recorder just before the step it checks.
 */
#include "SoundTestKit.h"

#include "platform/Random.h"
#include "sound/RiffWave.h"
#include "sound/SoundClip.h"
#include "sound/SoundDevice.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace soundtest;
using Kind = plat::AudioEvent::Kind;

namespace {

constexpr uint32_t kFlags3D = CSoundDevice::kBufferCtrl3D | CSoundDevice::kBufferCtrlVolume;

std::vector<uint8_t> Bytes(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

class SoundClipTest : public SoundFixture {
protected:
    // The device has to be initialized before it is asked for its audio device. A fatal failure
    // here makes gtest skip the test body, so the tests use recorder without a null check.
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_EQ(device.Initialize(2, 22050, 16), plat::kOk);
        recorder = dynamic_cast<plat::RecordingAudioDevice*>(device.GetAudioDevice());
        ASSERT_NE(recorder, nullptr);
    }

    // The clip comes back null when creation fails. Without a result pointer the code is dropped,
    // so such callers must check the clip itself.
    std::unique_ptr<CSoundClip> Create(const char* path, int count, plat::HResult* result = nullptr) {
        std::unique_ptr<CSoundClip> clip;
        const plat::HResult hr =
            device.CreateSound(clip, path, kFlags3D, CSoundDevice::Sound3DAlgorithm::HrtfFull, count);
        if (result != nullptr)
            *result = hr;
        return clip;
    }

    CSoundDevice device;
    plat::RecordingAudioDevice* recorder = nullptr;
};

TEST_F(SoundClipTest, CreateSoundResults) {
    const std::string samples = "abcdefghij";
    ASSERT_NO_FATAL_FAILURE(UseArchive({
        {"sound\\good.wav", PcmWave(samples)},
        {"sound\\odd.wav", PcmWave("abcdefghi")},
        {"sound\\text.wav", "not a wave at all"},
        {"sound\\empty.wav", PcmWave("")},
        {"sound\\stereo8.wav", PcmWave("abcdef", 2, 11025, 8)},
        {"sound\\adpcm.wav",
         Riff(Chunk("fmt ", FmtPayload(2, 1, 22050, 4) + std::string("\0\0", 2)) + Chunk("data", samples))},
    }));

    // This device is never initialized, so a good path and count must still give kNotInitialized.
    CSoundDevice none;
    std::unique_ptr<CSoundClip> clip;
    EXPECT_EQ(
        none.CreateSound(clip, "sound\\good.wav", kFlags3D, CSoundDevice::Sound3DAlgorithm::HrtfFull, 1),
        plat::kNotInitialized);

    // A null path and a zero count are argument errors. A wave that is missing, is not a wave or
    // holds no samples is a plain failure.
    struct Case {
        const char* path;
        int count;
        plat::HResult result;
    } cases[] = {
        {nullptr, 1, plat::kInvalidArg},        {"sound\\good.wav", 0, plat::kInvalidArg},
        {"sound\\missing.wav", 1, plat::kFail}, {"sound\\text.wav", 1, plat::kFail},
        {"sound\\empty.wav", 2, plat::kFail},   {"sound\\good.wav", 3, plat::kOk},
        {"sound\\stereo8.wav", 1, plat::kOk},
    };
    for (const Case& c : cases) {
        plat::HResult hr = 0;
        clip = Create(c.path, c.count, &hr);
        EXPECT_EQ(hr, c.result) << (c.path != nullptr ? c.path : "(null)") << " x" << c.count;
        EXPECT_EQ(clip != nullptr, c.result == plat::kOk);
    }

    recorder->ClearEvents();
    // Three buffers still make only one CreateClip event: the voices belong to one device clip and
    // play the same ten bytes.
    clip = Create("sound\\good.wav", 3);
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(clip->GetCount(), 3);
    EXPECT_EQ(clip->GetBufferSize(), samples.size());
    const auto created = EventsOf(*recorder, Kind::CreateClip);
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(recorder->ClipData(created[0].clip), Bytes(samples));
    EXPECT_FALSE(clip->IsPlaying());

    // A 16-bit wave with an odd byte count keeps whole samples only.
    clip = Create("sound\\odd.wav", 1);
    ASSERT_NE(clip, nullptr);
    // Nine bytes hold four whole two-byte samples, so the last byte is dropped.
    EXPECT_EQ(clip->GetBufferSize(), 8u);
}

TEST_F(SoundClipTest, ShortWaveIsPaddedWithSilenceOrRepeated) {
    // Four bytes of wave go into a ten-byte buffer. Silence is 0 for 16-bit samples but 128 for
    // 8-bit ones, which are unsigned. Repeating gives two whole copies and then the first two
    // bytes of a third.
    struct Case {
        uint16_t bits;
        bool repeat;
        std::vector<uint8_t> expected;
    } cases[] = {
        {16, false, {'a', 'b', 'c', 'd', 0, 0, 0, 0, 0, 0}},
        {8, false, {'a', 'b', 'c', 'd', 128, 128, 128, 128, 128, 128}},
        {16, true, {'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd', 'a', 'b'}},
    };
    for (const Case& c : cases) {
        const std::string bytes = PcmWave("abcd", 1, 22050, c.bits);
        auto wave = std::make_unique<CRiffWave>();
        ASSERT_EQ(wave->OpenFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), plat::kOk);
        plat::AudioFormat format;
        format.bitsPerSample = c.bits;
        format.blockAlign = static_cast<uint16_t>(c.bits / 8);
        std::unique_ptr<plat::AudioClip> buffers;
        ASSERT_EQ(recorder->CreateClip(format, 10, 2, true, buffers), plat::kOk);
        // Events pile up over the cases, so the newest CreateClip event names this clip. The id is
        // needed because the buffers are moved into the clip next.
        const int id = EventsOf(*recorder, Kind::CreateClip).back().clip;
        CSoundClip clip(std::move(buffers), std::move(wave));
        // Without this call the check sees what construction alone wrote, which is the padded
        // form. FillBuffer(true) then writes the buffer again with the wave repeated.
        if (c.repeat) {
            ASSERT_EQ(clip.FillBuffer(true), plat::kOk);
        }
        EXPECT_EQ(recorder->ClipData(id), c.expected) << c.bits << (c.repeat ? " repeat" : "");
    }
}

TEST_F(SoundClipTest, FourthPlayOfThreeTakesARandomVoice) {
    // Two seconds of sound keep all three voices busy while the clock stands still, so the fourth
    // play finds none free.
    ASSERT_NO_FATAL_FAILURE(UseArchive({{"sound\\tone.wav", Tone(2000)}}));
    auto clip = Create("sound\\tone.wav", 3);
    ASSERT_NE(clip, nullptr);
    const int id = EventsOf(*recorder, Kind::CreateClip).back().clip;

    for (unsigned seed : {1u, 7u, 12345u}) {
        // Frees the voices left busy by the previous seed, so the next plays take 0, 1 and 2 in
        // order again.
        clip->Stop();
        recorder->ClearEvents();
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(clip->Play(0, 0, nullptr, 0), plat::kOk);
        // The generator is seeded twice: once to work out the voice, once to rewind it so that
        // Play draws the same number. This holds only while nothing else draws from it in between.
        plat::CrtSrand(seed);
        const int expected = plat::CrtRand() % 3;
        plat::CrtSrand(seed);
        ASSERT_EQ(clip->Play(0, 0, nullptr, -300), plat::kOk);

        const auto plays = EventsOf(*recorder, Kind::Play);
        ASSERT_EQ(plays.size(), 4u);
        EXPECT_EQ(plays[0].voice, 0);
        EXPECT_EQ(plays[1].voice, 1);
        EXPECT_EQ(plays[2].voice, 2);
        EXPECT_EQ(plays[3].voice, expected) << "seed " << seed;
        for (int v = 0; v < 3; ++v)
            EXPECT_TRUE(recorder->IsVoicePlaying(id, v));
    }

    // The wave lasts two seconds; a buffer of exactly its size plays it once.
    clock.Advance(1999 * 1000);
    // The clock counts microseconds. At 1999 ms the two-second wave is still sounding, and 2 ms
    // later it has ended.
    EXPECT_TRUE(clip->IsPlaying());
    clock.Advance(2 * 1000);
    EXPECT_FALSE(clip->IsPlaying());
    EXPECT_EQ(clip->GetFreeBuffer(), 0);
}

TEST_F(SoundClipTest, PositionedPlayPlacesTheChosenVoiceBeforeItsVolume) {
    ASSERT_NO_FATAL_FAILURE(UseArchive({{"sound\\tone.wav", Tone(100)}}));
    auto clip = Create("sound\\tone.wav", 2);
    ASSERT_NE(clip, nullptr);
    // Keeps voice 0 busy, so the positioned play below has to choose voice 1.
    ASSERT_EQ(clip->Play(0, 0, nullptr, 0), plat::kOk);
    recorder->ClearEvents();

    const plat::Vec3 where = {3.0f, -2.0f, 40.0f};
    ASSERT_EQ(clip->Play(0, CSoundClip::kPlayLooping, &where, -1200), plat::kOk);
    const auto& events = recorder->Events();
    // Place and volume must both be set on the chosen voice before it starts, or its first moments
    // would sound with the values of an earlier play.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::SetSource3D);
    EXPECT_EQ(events[1].kind, Kind::SetVolume);
    EXPECT_EQ(events[2].kind, Kind::Play);
    for (const auto& e : events)
        EXPECT_EQ(e.voice, 1);
    EXPECT_EQ(events[0].source.position.x, 3.0f);
    EXPECT_EQ(events[0].source.position.y, -2.0f);
    EXPECT_EQ(events[0].source.position.z, 40.0f);
    EXPECT_EQ(events[0].source.minDistance, 1.0f);
    EXPECT_EQ(events[0].source.maxDistance, 1.2f);
    EXPECT_EQ(events[1].volume, -1200);
    EXPECT_TRUE(events[2].loop);
    EXPECT_EQ(clip->Get3DBufferIndex(), 1);

    // Stop reaches every buffer.
    recorder->ClearEvents();
    EXPECT_EQ(clip->Stop(), plat::kOk);
    EXPECT_EQ(EventsOf(*recorder, Kind::Stop).size(), 2u);
    EXPECT_FALSE(clip->IsPlaying());
}

} // namespace
