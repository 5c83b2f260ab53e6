// The streaming sound, the wave writer, waves opened by file name (with the
// built-in fallback), from an open file and from bare samples.
#include "SoundTestKit.h"

#include "platform/DiskPath.h"
#include "sound/RiffWave.h"
#include "sound/SoundClip.h"
#include "sound/SoundDevice.h"
#include "sound/SoundSlot.h"
#include "sound/SoundStream.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace soundtest;

namespace {

constexpr uint32_t kStreamFlags3D = CSoundDevice::kBufferCtrl3D | CSoundDevice::kBufferCtrlVolume;
using Alg = CSoundDevice::Sound3DAlgorithm;

// Turns recorded bytes into a string so that they compare directly with the sample text.
std::string Text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Derives the block and byte rate from the other values: two channels of 8 bits give a 2-byte
// block, and at 11025 Hz 22050 bytes a second. Fields not set here stay zero.
WaveFormatEx Pcm(uint16_t channels, uint32_t rate, uint16_t bits) {
    WaveFormatEx f{};
    f.wFormatTag = kWaveFormatPcm;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    f.nBlockAlign = static_cast<uint16_t>(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// Mode "wb" replaces an existing file, so cases can reuse one path, but it creates no folders;
// those must exist first. A failed ASSERT leaves only this helper, not the calling test.
void WriteDisk(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// The buffer is 8 bytes larger than the reported size, so a read that runs past the samples shows
// up in the result. Only the n bytes reported as read are returned.
std::string ReadAll(CRiffWave& wave) {
    std::vector<uint8_t> out(wave.GetSize() + 8);
    uint32_t n = 0;
    EXPECT_EQ(wave.Read(out.data(), static_cast<uint32_t>(out.size()), &n), plat::kOk);
    return std::string(out.begin(), out.begin() + n);
}

class SoundStreamTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        ASSERT_EQ(device.Initialize(2, 22050, 16), plat::kOk);
        recorder = dynamic_cast<plat::RecordingAudioDevice*>(device.GetAudioDevice());
        ASSERT_NE(recorder, nullptr);
    }
    // Built-in waves are registered outside the fixture object, so they are cleared here to keep
    // one test's names from being found by the next.
    void TearDown() override {
        ClearWaveResources();
        SoundFixture::TearDown();
    }

    CSoundDevice device;
    plat::RecordingAudioDevice* recorder = nullptr;
};

// Builds the expected file by hand and compares it byte for byte, then reads the samples back
// through a second CRiffWave.
TEST_F(SoundStreamTest, TheWriterLaysOutRiffFmtFactAndData) {
    struct Case {
        const char* what;
        WaveFormatEx format;
        std::string extra;
        std::string samples;
    } cases[] = {
        {"pcm", Pcm(1, 22050, 16), "", "abcdefgh"},
        {"odd data gets a pad byte", Pcm(2, 11025, 8), "", "abcde"},
        {"non-pcm keeps its extra bytes",
         {2, 1, 22050, 11100, 256, 4, 0},
         std::string("\x10\x20", 2),
         "xyz1"},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("out.wav");
        CRiffWave writer;
        const std::span<const uint8_t> extra(reinterpret_cast<const uint8_t*>(c.extra.data()),
                                             c.extra.size());
        // Only the bare name is passed, yet the result is read from the test folder, so relative
        // names have to resolve there.
        ASSERT_EQ(writer.Open("out.wav", &c.format, CRiffWave::kModeWrite, extra), plat::kOk) << c.what;
        EXPECT_EQ(writer.WriteHeader(c.format), plat::kFail) << "the samples have begun";
        uint32_t written = 0;
        // The samples are written in two calls, which must join up without a gap in the data
        // chunk.
        const std::string first = c.samples.substr(0, 2), rest = c.samples.substr(2);
        ASSERT_EQ(writer.Write(2, reinterpret_cast<const uint8_t*>(first.data()), &written), plat::kOk);
        EXPECT_EQ(written, 2u);
        ASSERT_EQ(writer.Write(static_cast<uint32_t>(rest.size()),
                               reinterpret_cast<const uint8_t*>(rest.data()), &written),
                  plat::kOk);
        ASSERT_EQ(writer.Close(), plat::kOk);

        const bool bPcm = c.format.wFormatTag == kWaveFormatPcm;
        // The first 16 bytes of the structure are the whole fmt payload for PCM. Other formats add
        // a 16-bit count and the extra bytes, here 16 + 2 + 2 = 20. The count comes from the extra
        // bytes passed to Open, not from the structure, whose own count is 0.
        std::string fmt(reinterpret_cast<const char*>(&c.format), 16);
        if (!bPcm) {
            PutU16(fmt, static_cast<uint16_t>(c.extra.size()));
            fmt += c.extra;
        }
        std::string fact;
        // The fact chunk is expected in each case, PCM included, and holds a 32-bit zero.
        PutU32(fact, 0);
        const std::string want = Riff(Chunk("fmt ", fmt) + Chunk("fact", fact) + Chunk("data", c.samples));
        EXPECT_EQ(ReadFile(path), want) << c.what;

        // And it reads back.
        CRiffWave reader;
        // The name is in capitals while the file was written in lower case, so the lookup must
        // ignore letter case. The odd case must give back five bytes, without the pad byte.
        ASSERT_EQ(reader.Open("OUT.WAV", nullptr, CRiffWave::kModeRead), plat::kOk) << c.what;
        EXPECT_EQ(reader.GetFormat()->nChannels, c.format.nChannels);
        EXPECT_EQ(ReadAll(reader), c.samples) << c.what;
        if (!bPcm) {
            EXPECT_EQ(reader.GetFormatExtra().size(), c.extra.size());
        }
    }
    CRiffWave writer;
    // Writing needs a format, as the header is made from it. The failed Open leaves the writer
    // closed, which the Write below relies on.
    EXPECT_EQ(writer.Open("no-format.wav", nullptr, CRiffWave::kModeWrite), plat::kInvalidArg);
    uint32_t written = 0;
    EXPECT_EQ(writer.Write(1, reinterpret_cast<const uint8_t*>("a"), &written), plat::kFail) << "not open";
}

TEST_F(SoundStreamTest, OpenByNameFallsBackToTheBuiltInWave) {
    plat::CreateDiskFolder("Sound");
    // On disk the name has capitals and a forward slash; the first case asks for it in lower case
    // with a backslash.
    WriteDisk(dir.File("Sound/Disk.wav"), PcmWave("disk"));
    const std::string builtIn = PcmWave("built"), wav = PcmWave("wav!");
    // A span only points at the string's bytes. Both strings live until the end of the test, past
    // the last Open.
    const auto span = [](const std::string& s) {
        return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
    };
    RegisterWaveResource("chime", "WAVE", span(builtIn));
    RegisterWaveResource("bell", "wav", span(wav));
    // A built-in wave called disk.wav exists as well, and the first case must still read the file.
    RegisterWaveResource("disk.wav", "WAVE", span(builtIn));
    struct Case {
        const char* name;
        plat::HResult result;
        const char* samples;
    } cases[] = {
        {"sound\\disk.wav", plat::kOk, "disk"}, // the file, whatever the letter case
        {"CHIME", plat::kOk, "built"},          // no file: the built-in wave
        {"Bell", plat::kOk, "wav!"},            // of type "WAV" when there is no "WAVE"
        {"gong", plat::kFail, ""},
    };
    for (const Case& c : cases) {
        CRiffWave wave;
        ASSERT_EQ(wave.Open(c.name, nullptr, CRiffWave::kModeRead), c.result) << c.name;
        if (c.result == plat::kOk) {
            EXPECT_EQ(ReadAll(wave), c.samples) << c.name;
        }
    }
    CRiffWave wave;
    EXPECT_EQ(wave.Open(nullptr, nullptr, CRiffWave::kModeRead), plat::kInvalidArg);
    // The name would open, so the mode alone is what gets refused.
    EXPECT_EQ(wave.Open("chime", nullptr, 3), plat::kInvalidArg);
}

// Clips can be made from an open file or from bare samples with a format. Clip ids count up from 0
// in order of creation, so the two clips are 0 and 1.
TEST_F(SoundStreamTest, ClipsFromAnOpenFileAndFromBareSamples) {
    const std::string path = dir.File("pair.bin");
    WriteDisk(path, "HEAD" + PcmWave("abcdef"));
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Four foreign bytes stand before the wave. Skipping them shows that reading starts at the
    // file's current position and not at its beginning.
    ASSERT_EQ(std::fseek(f, 4, SEEK_SET), 0);
    std::unique_ptr<CSoundClip> clip;
    ASSERT_EQ(device.CreateSoundFromHandle(clip, f, kStreamFlags3D, Alg::HrtfFull, 2), plat::kOk);
    // The caller still owns the file and closes it. The samples were read during creation, so the
    // clip does not need it any longer.
    std::fclose(f);
    EXPECT_EQ(clip->GetCount(), 2);
    EXPECT_EQ(Text(recorder->ClipData(0)), "abcdef");
    bool bRestored = true;
    // The return value 1 is not kOk: it tells that nothing had to be restored, and bRestored goes
    // from true to false.
    EXPECT_EQ(clip->RestoreBuffer(1, bRestored), 1) << "never lost";
    EXPECT_FALSE(bRestored);
    // With two buffers the valid indexes are 0 and 1.
    EXPECT_EQ(clip->RestoreBuffer(2, bRestored), plat::kInvalidArg);

    const WaveFormatEx format = Pcm(1, 22050, 16);
    ASSERT_EQ(device.CreateSoundFromMemory(clip, "1234", 4, &format, kStreamFlags3D, Alg::HrtfFull, 1),
              plat::kOk);
    EXPECT_EQ(Text(recorder->ClipData(1)), "1234");
    EXPECT_EQ(device.CreateSoundFromMemory(clip, "1234", 0, &format, kStreamFlags3D, Alg::HrtfFull, 1),
              plat::kInvalidArg);
    EXPECT_EQ(device.CreateSoundFromMemory(clip, "1234", 4, nullptr, kStreamFlags3D, Alg::HrtfFull, 1),
              plat::kInvalidArg);
    EXPECT_EQ(device.CreateSoundFromHandle(clip, nullptr, kStreamFlags3D, Alg::HrtfFull, 1),
              plat::kInvalidArg);

    CSoundDevice none;
    EXPECT_EQ(none.CreateSoundFromMemory(clip, "1234", 4, &format, 0, Alg::HrtfFull, 1),
              plat::kNotInitialized);
}

// A 3D sound must have one channel; the same stereo wave loads once the 3D flag is left out.
TEST_F(SoundStreamTest, ASlotFromAHandleNeedsMonoPcmFor3D) {
    struct Case {
        const char* what;
        std::string wave;
        uint32_t flags;
        plat::HResult result;
    } cases[] = {
        {"mono 3D", PcmWave("abcd"), kStreamFlags3D, plat::kOk},
        {"stereo 3D", PcmWave("abcd", 2), kStreamFlags3D, plat::kFail},
        {"stereo flat", PcmWave("abcd", 2), CSoundDevice::kBufferCtrlVolume, plat::kOk},
        {"not a wave", "nothing", kStreamFlags3D, plat::kFail},
    };
    for (const Case& c : cases) {
        const std::string path = dir.File("slot.wav");
        WriteDisk(path, c.wave);
        std::FILE* f = std::fopen(path.c_str(), "rb");
        ASSERT_NE(f, nullptr);
        CSoundSlot slot;
        // Init has to come before a load. The slot at the end of the test skips it and gets
        // kNotInitialized.
        ASSERT_EQ(slot.Init(&device), plat::kOk);
        EXPECT_EQ(slot.LoadFromHandle(f, c.flags, 2), c.result) << c.what;
        std::fclose(f);
        EXPECT_EQ(slot.m_pClip != nullptr, c.result == plat::kOk) << c.what;
        // The flag follows the success of the load, not the 3D flag: the flat stereo wave sets it
        // too.
        EXPECT_EQ(slot.m_bHrtf, c.result == plat::kOk ? 1 : 0) << c.what;
    }
    CSoundSlot slot;
    EXPECT_EQ(slot.LoadFromHandle(nullptr, 0, 1), plat::kNotInitialized);
}

// 22050 Hz, 16-bit mono: 44100 bytes a second, a 4410-byte block every 100 ms.
class StreamPlayTest : public SoundStreamTest {
protected:
    // Four blocks make a buffer of 17640 bytes, which is 400 ms of sound.
    static constexpr uint32_t kBlock = 4410;

    // Writes the wave to disk and opens it as a stream of four blocks. Call it inside
    // ASSERT_NO_FATAL_FAILURE, since a failure here would otherwise let the test go on with a null
    // stream.
    void MakeStream(const std::string& samples) {
        plat::CreateDiskFolder("Music");
        WriteDisk(dir.File("Music/long.wav"), PcmWave(samples));
        ASSERT_EQ(device.CreateStreamingSound(stream, "music\\long.wav", 0, Alg::NoVirtualization, 4, kBlock),
                  plat::kOk);
    }
    // The clock counts microseconds.
    void Ms(uint64_t ms) { clock.Advance(ms * 1000); }

    std::unique_ptr<CSoundStream> stream;
};

// The pattern repeats every 23 bytes, which does not divide a 4410-byte block. The first four
// blocks start at steps 0, 17, 11 and 5 of the pattern, so a block that is repeated or out of
// place shows up.
std::string Samples(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>('a' + i % 23);
    return s;
}

TEST_F(StreamPlayTest, AShortWaveIsPaddedWithSilenceAndStopsOnceItHasPlayed) {
    const std::string samples = Samples(10000);
    ASSERT_NO_FATAL_FAILURE(MakeStream(samples));
    EXPECT_EQ(stream->GetBufferSize(), 4 * kBlock);
    // All four blocks are filled at once: the wave, then silence.
    std::string want = samples + std::string(4 * kBlock - samples.size(), '\0');
    EXPECT_TRUE(Text(recorder->StreamData(0)) == want);
    // The 10000 bytes fit into the first fill of 17640, so the file is at its end before anything
    // plays.
    EXPECT_TRUE(stream->IsFileFullyRead());
    ASSERT_EQ(stream->Play(0, 0, -500), plat::kOk);
    EXPECT_TRUE(stream->IsPlaying());

    // 150 ms is 6615 bytes, which is one whole block and a part that does not count yet.
    Ms(150); // one block played
    ASSERT_EQ(stream->HandleNotification(false), plat::kOk);
    EXPECT_EQ(stream->GetPlayProgress(), kBlock);
    // StreamData keeps all that was ever written, so it grows with each refill: four blocks at the
    // start and one now.
    EXPECT_EQ(recorder->StreamData(0).size(), 5 * kBlock) << "the played block is refilled";
    // The first fill ended at the buffer's end, so writing wrapped to 0 and this refill moved the
    // offset on by one block.
    EXPECT_EQ(stream->GetNextWriteOffset(), kBlock);
    EXPECT_TRUE(stream->IsPlaying());

    // 350 ms is 15435 bytes, so three whole blocks count as played. Their 13230 bytes cover the
    // 10000 of the wave, and the stream stops.
    Ms(200); // three blocks in all: the whole wave has played
    ASSERT_EQ(stream->HandleNotification(false), plat::kOk);
    EXPECT_FALSE(stream->IsPlaying());

    // Reset reads from the start again.
    ASSERT_EQ(stream->Reset(), plat::kOk);
    EXPECT_EQ(stream->GetPlayProgress(), 0u);
    const std::string data = Text(recorder->StreamData(0));
    ASSERT_EQ(data.size(), 11 * kBlock) << "three blocks refilled before the stop, then four";
    EXPECT_TRUE(data.substr(7 * kBlock, samples.size()) == samples);
}

TEST_F(StreamPlayTest, ALoopedStreamGoesOnFromTheStart) {
    // The first fill takes 17640 bytes and leaves 2360 in the file.
    const std::string samples = Samples(20000); // longer than the four blocks
    ASSERT_NO_FATAL_FAILURE(MakeStream(samples));
    EXPECT_FALSE(stream->IsFileFullyRead());
    ASSERT_EQ(stream->Play(0, 0, 0), plat::kOk);
    Ms(250); // two blocks played
    ASSERT_EQ(stream->HandleNotification(true), plat::kOk);
    const std::string data = Text(recorder->StreamData(0));
    // 250 ms covers two whole blocks, so two are refilled: 2360 bytes of the wave's end and then
    // 6460 from its start, with no silence between them.
    ASSERT_EQ(data.size(), 6 * kBlock);
    EXPECT_TRUE(data.substr(4 * kBlock) == (samples + samples).substr(4 * kBlock, 2 * kBlock))
        << "the wave's end, then the wave from its start";
    // Reading has started over and stands at byte 6460, so the file no longer counts as fully
    // read.
    EXPECT_FALSE(stream->IsFileFullyRead());
    EXPECT_EQ(stream->GetNextWriteOffset(), 2 * kBlock);
    EXPECT_TRUE(stream->IsPlaying());
}

TEST_F(StreamPlayTest, CreationResults) {
    std::unique_ptr<CSoundStream> s;
    EXPECT_EQ(device.CreateStreamingSound(s, "missing.wav", 0, Alg::HrtfFull, 4, kBlock), plat::kFail);
    EXPECT_EQ(device.CreateStreamingSound(s, nullptr, 0, Alg::HrtfFull, 4, kBlock), plat::kInvalidArg);
    // The wave itself is good, so the failures below come from the arguments or the device alone.
    WriteDisk(dir.File("a.wav"), PcmWave(Samples(100)));
    EXPECT_EQ(device.CreateStreamingSound(s, "a.wav", 0, Alg::HrtfFull, 0, kBlock), plat::kInvalidArg);
    // Three bytes cannot be split into whole two-byte frames.
    EXPECT_EQ(device.CreateStreamingSound(s, "a.wav", 0, Alg::HrtfFull, 4, 3), plat::kInvalidArg)
        << "a block of half a sample frame";
    CSoundDevice none;
    EXPECT_EQ(none.CreateStreamingSound(s, "a.wav", 0, Alg::HrtfFull, 4, kBlock), plat::kNotInitialized);
}

} // namespace
