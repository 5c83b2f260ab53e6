// The mp3 decoder on tracks of the sample tool's encoder: the format, every
// sample of the track (the encoder's padding left out) and the samples again
// after a rewind.
#include "SampleMusic.h"

#include "platform/MusicDecoder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <numbers>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> DecodeAll(plat::MusicDecoder& decoder, size_t piece) {
    std::vector<uint8_t> all;
    std::vector<uint8_t> buffer(piece);
    while (const size_t n = decoder.Read(buffer.data(), buffer.size())) {
        EXPECT_EQ(n % decoder.Format().blockAlign, 0u);
        all.insert(all.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return all;
}

// The largest difference between two runs of 16-bit samples of one length.
int MaxDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    int most = 0;
    for (size_t i = 0; i + 1 < a.size() && i + 1 < b.size(); i += 2) {
        const int x = static_cast<int16_t>(a[i] | a[i + 1] << 8);
        const int y = static_cast<int16_t>(b[i] | b[i + 1] << 8);
        most = std::max(most, std::abs(x - y));
    }
    return most;
}

TEST(MusicDecoderTest, DecodesEverySampleAndAgainAfterARewind) {
    struct Case {
        int rate;
        int kbps;
        int ms;
        size_t piece; // bytes asked for per read
    } cases[] = {{22050, 64, 800, 4410}, {22050, 64, 30, 1001}, {11025, 32, 500, 4096}, {44100, 128, 300, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, " << c.ms << " ms");
        std::vector<int16_t> samples;
        for (int i = 0; i < c.rate * c.ms / 1000; ++i)
            samples.push_back(static_cast<int16_t>(
                std::lround(9000.0 * std::sin(2.0 * std::numbers::pi * 330.0 * i / c.rate))));
        std::string mp3;
        std::string error;
        ASSERT_TRUE(EncodeMp3(samples, c.rate, c.kbps, mp3, error)) << error;

        plat::MusicDecoder decoder;
        ASSERT_TRUE(decoder.Open(std::vector<uint8_t>(mp3.begin(), mp3.end()), error)) << error;
        EXPECT_EQ(decoder.Format().samplesPerSec, static_cast<uint32_t>(c.rate));
        EXPECT_EQ(decoder.Format().channels, 1);
        EXPECT_EQ(decoder.Format().bitsPerSample, 16);
        const std::vector<uint8_t> first = DecodeAll(decoder, c.piece);
        EXPECT_EQ(first.size(), samples.size() * 2) << "the information frame trims the padding";
        EXPECT_EQ(decoder.Read(std::vector<uint8_t>(64).data(), 64), 0u) << "over stays over";
        EXPECT_FALSE(decoder.Broken());

        ASSERT_TRUE(decoder.Rewind());
        const std::vector<uint8_t> second = DecodeAll(decoder, c.piece);
        ASSERT_EQ(second.size(), first.size());
        // The decoder's rounding may differ by one step on a sample here and there.
        EXPECT_LE(MaxDifference(first, second), 1);
    }
}

} // namespace
