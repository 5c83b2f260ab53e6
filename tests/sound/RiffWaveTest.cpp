/*
 * Builds small wave files in memory and checks how CRiffWave parses and reads them. Opening must
 * find the format and the samples in whatever order their chunks come, and must reject headers it
 * cannot follow. Sizes are the main subject: a data chunk that claims too much is cut to the bytes
 * present, while an oversized chunk of another kind makes the file fail. After opening, Read hands
 * out the samples from a moving position, ResetFile returns to their start and Close ends reading.
 */
#include "SoundTestKit.h"

#include "sound/RiffWave.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace soundtest;

namespace {

// Ten bytes, the source of the size 10 in the tests below. None is zero, since a string built from
// a literal ends at the first zero byte.
const std::string kSamples = "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a";

std::string Fmt16() {
    return Chunk("fmt ", FmtPayload(1, 1, 22050, 16));
}

std::string Data() {
    return Chunk("data", kSamples);
}

// One file and its expected result; dataSize is compared only when the file should open.
struct HeaderCase {
    const char* name;
    std::string bytes;
    bool opens;
    uint32_t dataSize;
};

TEST(RiffWaveTest, HeaderRules) {
    // Both formats carry two extra bytes after the 16-byte part. The first states that length
    // correctly, while the second claims 40 and so points past the end of its chunk.
    std::string adpcm = FmtPayload(2, 1, 22050, 4);
    PutU16(adpcm, 2);
    adpcm += "\xAB\xCD";
    std::string adpcmLong = FmtPayload(2, 1, 22050, 4);
    PutU16(adpcmLong, 40);
    adpcmLong += "\xAB\xCD";

    const std::string good = PcmWave(kSamples);
    // The last argument of Chunk and Riff replaces the true size in the header. A data chunk
    // claiming 0x7FFFFFF0 bytes still opens with the 10 that are there. The cut fmt keeps 12 bytes
    // of RIFF header, 8 of chunk header and 10 of the 16 format bytes.
    const HeaderCase cases[] = {
        {"plain PCM", good, true, 10},
        {"PCM with a longer fmt", Riff(Chunk("fmt ", FmtPayload(1, 1, 22050, 16) + "extra!") + Data()), true,
         10},
        {"odd chunk before fmt", Riff(Chunk("LIST", "abc") + Fmt16() + Data()), true, 10},
        {"data before fmt", Riff(Data() + Fmt16()), true, 10},
        {"fmt shorter than 16", Riff(Chunk("fmt ", FmtPayload(1, 1, 22050, 16).substr(0, 14)) + Data()),
         false, 0},
        {"not RIFF", "RIFX" + good.substr(4), false, 0},
        {"not WAVE", Riff(Fmt16() + Data(), "AVI "), false, 0},
        {"shorter than a RIFF header", good.substr(0, 11), false, 0},
        {"no fmt", Riff(Data()), false, 0},
        {"no data", Riff(Fmt16()), false, 0},
        {"empty data", Riff(Fmt16() + Chunk("data", "")), true, 0},
        {"data larger than the file", Riff(Fmt16() + Chunk("data", kSamples, 0x7FFFFFF0)), true, 10},
        {"data size of 4 GiB", Riff(Fmt16() + Chunk("data", kSamples, 0xFFFFFFFF)), true, 10},
        {"RIFF larger than the file", Riff(Fmt16() + Data(), "WAVE", 0xFFFFFFFF), true, 10},
        {"RIFF too small to hold fmt", Riff(Fmt16() + Data(), "WAVE", 4), false, 0},
        {"fmt cut by the end of the file", Riff(Fmt16()).substr(0, 12 + 8 + 10), false, 0},
        {"huge chunk before data", Riff(Fmt16() + Chunk("junk", "xy", 0xFFFFFFFF) + Data()), false, 0},
        {"huge fmt", Riff(Chunk("fmt ", FmtPayload(1, 1, 22050, 16), 0xFFFFFFF0) + Data()), false, 0},
        {"non-PCM with extra bytes", Riff(Chunk("fmt ", adpcm) + Data()), true, 10},
        {"non-PCM with a 16-byte fmt", Riff(Chunk("fmt ", FmtPayload(2, 1, 22050, 4)) + Data()), true, 10},
        {"non-PCM extra bytes past the chunk", Riff(Chunk("fmt ", adpcmLong) + Data()), false, 0},
    };
    for (const HeaderCase& c : cases) {
        CRiffWave wave;
        const plat::HResult hr = wave.OpenFromMemory(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
        EXPECT_EQ(plat::Succeeded(hr), c.opens) << c.name;
        if (c.opens) {
            EXPECT_EQ(wave.GetSize(), c.dataSize) << c.name;
            ASSERT_NE(wave.GetFormat(), nullptr) << c.name;
        } else {
            // A malformed file gives kFail, while a null pointer or a length of zero gives
            // kInvalidArg. A failed open must also report no samples.
            EXPECT_EQ(hr, plat::kFail) << c.name;
            EXPECT_EQ(wave.GetSize(), 0u) << c.name;
        }
    }
    CRiffWave wave;
    EXPECT_EQ(wave.OpenFromMemory(nullptr, 10), plat::kInvalidArg);
    EXPECT_EQ(wave.OpenFromMemory(good.data(), 0), plat::kInvalidArg);
}

TEST(RiffWaveTest, FormatAndExtraBytes) {
    std::string adpcm = FmtPayload(2, 2, 44100, 4);
    PutU16(adpcm, 3);
    adpcm += "\x11\x22\x33";
    const std::string bytes = Riff(Chunk("fmt ", adpcm) + Data());
    CRiffWave wave;
    ASSERT_EQ(wave.OpenFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), plat::kOk);
    const WaveFormatEx* format = wave.GetFormat();
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->wFormatTag, 2);
    EXPECT_EQ(format->nChannels, 2);
    EXPECT_EQ(format->nSamplesPerSec, 44100u);
    EXPECT_EQ(format->wBitsPerSample, 4);
    EXPECT_EQ(format->cbSize, 3);
    EXPECT_EQ(std::vector<uint8_t>(wave.GetFormatExtra().begin(), wave.GetFormatExtra().end()),
              (std::vector<uint8_t>{0x11, 0x22, 0x33}));

    // PCM carries no extra bytes even when its chunk is longer.
    const std::string pcm = Riff(Chunk("fmt ", FmtPayload(1, 1, 8000, 8) + "\x05\x00zzzzz") + Data());
    // The same object is opened again without Close, so the three extra bytes of the first file
    // must not survive into this one.
    ASSERT_EQ(wave.OpenFromMemory(pcm.data(), static_cast<uint32_t>(pcm.size())), plat::kOk);
    EXPECT_EQ(wave.GetFormat()->cbSize, 0);
    EXPECT_TRUE(wave.GetFormatExtra().empty());
    EXPECT_EQ(wave.GetFormat()->wBitsPerSample, 8);
}

TEST(RiffWaveTest, ReadsTheSamplesInPiecesAndAgainAfterReset) {
    // The data is cut by the end of the file: only the bytes present are read.
    const std::string bytes = Riff(Fmt16() + Chunk("data", kSamples, 1000));
    CRiffWave wave;
    ASSERT_EQ(wave.OpenFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size())), plat::kOk);
    std::string read;
    uint8_t buffer[4];
    uint32_t n = 0;
    // The ten bytes come in pieces of 4, 4, 2 and 0. The end of the data is no error: Read returns
    // kOk with a count of zero, which ends the loop.
    do {
        ASSERT_EQ(wave.Read(buffer, sizeof(buffer), &n), plat::kOk);
        read.append(reinterpret_cast<const char*>(buffer), n);
    } while (n > 0);
    EXPECT_EQ(read, kSamples);

    ASSERT_EQ(wave.ResetFile(), plat::kOk);
    uint8_t all[64] = {};
    // A buffer larger than the data is allowed; n tells how much of it was filled, here 10 of 64
    // bytes.
    ASSERT_EQ(wave.Read(all, sizeof(all), &n), plat::kOk);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(all), n), kSamples);

    EXPECT_EQ(wave.Read(nullptr, 4, &n), plat::kInvalidArg);
    EXPECT_EQ(wave.Read(all, 4, nullptr), plat::kInvalidArg);
    wave.Close();
    // Reading after Close fails and also sets the count to zero, so a caller that looks only at n
    // finds no bytes to use.
    EXPECT_EQ(wave.Read(all, 4, &n), plat::kFail);
    EXPECT_EQ(n, 0u);
}

} // namespace
