/*
 * Checks the in-place word cipher against fixed byte strings, by round trips, and through its
 * single-word and body-only calls. Each test builds its cipher from default settings, except the
 * one that uses the global object. The checks rest on two rules: every 4-byte word starts again
 * from the seed, and a tail shorter than a word stays as it is. Changing either breaks several
 * tests at once.
 */
#include "net/StreamCipher.h"
#include "app/ServerSettings.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The fixed seed gives the same bytes on every run, so a failing length can be repeated.
Bytes RandomBytes(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& x : b)
        x = static_cast<uint8_t>(rng());
    return b;
}

// Worked out on paper from the word rule with the default values (seed
// 0x3A5C9E17, multiplier 0x41C64E6D, addend 0x3039, factor 3, key byte at
// bit 8): the first key byte of every word is (seed >> 8) & 0xFF = 0x9E.
struct KnownAnswer {
    Bytes plain;
    Bytes cipher;
};

// Within a word, later key bytes depend on the bytes before them. After a first byte 0x00 the
// second key byte is 0x2C, so plain 0x01 becomes 0x2D; after 0xFF it is 0x7C, so plain 0xFF
// becomes 0x83.
const KnownAnswer kKnownAnswers[] = {
    {{0x00, 0x00, 0x00, 0x00}, {0x9E, 0x2C, 0x97, 0x8B}},
    {{0xFF, 0xFF, 0xFF, 0xFF}, {0x61, 0x83, 0x22, 0x8F}},
    {{0x2C, 0x01, 0x00, 0x00}, {0xB2, 0x4D, 0xE3, 0x39}}, // a header's first word: type 300
    {{0x01, 0x02, 0x03, 0x04}, {0x9F, 0x78, 0xAD, 0x74}},
    // two words (each from the seed afresh) and three trailing bytes in the clear
    {{0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xAA, 0xBB, 0xCC},
     {0x9E, 0x2D, 0xE7, 0xDF, 0x9A, 0xF7, 0x8C, 0xF0, 0xAA, 0xBB, 0xCC}},
};

TEST(StreamCipherTest, DefaultValuesGiveTheKnownAnswers) {
    CStreamCipher cipher{CServerSettings{}};
    for (const KnownAnswer& ka : kKnownAnswers) {
        Bytes b = ka.plain;
        cipher.Encode(b.data(), static_cast<int>(b.size()));
        EXPECT_EQ(b, ka.cipher);
        cipher.Decode(b.data(), static_cast<int>(b.size()));
        EXPECT_EQ(b, ka.plain);
    }
}

TEST(StreamCipherTest, GlobalCipherTakesTheSettings) {
    Bytes b = kKnownAnswers[0].plain;
    // No parameters are set here, so the global object must already hold the default values when
    // the test runs.
    g_StreamCipher.Encode(b.data(), 4);
    EXPECT_EQ(b, kKnownAnswers[0].cipher);
}

TEST(StreamCipherTest, RoundTripRestoresEveryLengthAndKeepsTrailingBytes) {
    CStreamCipher cipher{CServerSettings{}};
    for (int len = 0; len <= 64; ++len) {
        SCOPED_TRACE(len);
        const Bytes plain = RandomBytes(static_cast<size_t>(len), 1000u + static_cast<uint32_t>(len));
        Bytes b = plain;
        cipher.Encode(b.data(), len);
        // Rounds down to whole words: 7 gives 4, and 3 gives 0.
        const int whole = len & ~3;
        EXPECT_TRUE(std::equal(b.begin() + whole, b.end(), plain.begin() + whole))
            << "trailing bytes changed";
        // From 4 bytes on a difference is certain, not just likely: the first byte is combined
        // with the nonzero key byte 0x9E.
        if (len < 4)
            EXPECT_EQ(b, plain);
        else
            EXPECT_NE(b, plain);
        cipher.Decode(b.data(), len);
        EXPECT_EQ(b, plain);
    }
}

TEST(StreamCipherTest, OneWordDecipheredAloneMatchesTheWholeMessage) {
    CStreamCipher cipher{CServerSettings{}};
    Bytes msg = RandomBytes(164, 7);
    Bytes enc = msg;
    cipher.Encode(enc.data(), static_cast<int>(enc.size()));
    for (size_t at = 0; at + 4 <= enc.size(); at += 4) {
        Bytes word(enc.begin() + static_cast<long>(at), enc.begin() + static_cast<long>(at) + 4);
        cipher.Decode(word.data(), 4);
        EXPECT_TRUE(std::equal(word.begin(), word.end(), msg.begin() + static_cast<long>(at))) << at;
        // DecodeWord returns the plain word as a number, with the first message byte lowest and
        // the fourth highest.
        uint32_t value = cipher.DecodeWord(enc.data() + at);
        EXPECT_EQ(value & 0xFF, msg[at]);
        EXPECT_EQ(value >> 24, msg[at + 3]);
    }
}

TEST(StreamCipherTest, EqualPlainWordsGiveEqualCipherWords) {
    CStreamCipher cipher{CServerSettings{}};
    Bytes b = {9, 8, 7, 6, 1, 1, 1, 1, 9, 8, 7, 6};
    cipher.Encode(b.data(), 12);
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + 4, b.begin() + 8));
}

TEST(StreamCipherTest, OtherValuesGiveOtherBytes) {
    CServerSettings other;
    // Flips bits 8 to 15, where the first key byte is taken: 0x9E becomes 0x61. The plain byte
    // 0x55 then gives 0x34 instead of 0xCB, so the outputs must differ.
    other.dwCipherSeed ^= 0x00FF00u;
    CStreamCipher a{CServerSettings{}}, b{other};
    Bytes x(16, 0x55), y(16, 0x55);
    a.Encode(x.data(), 16);
    b.Encode(y.data(), 16);
    EXPECT_NE(x, y);
    // The seed goes last, after multiplier and addend. Setting all three makes b match a again
    // without a new object.
    b.SetParameters(CServerSettings{}.dwCipherMultiplier, CServerSettings{}.dwCipherAddend,
                    CServerSettings{}.dwCipherSeed);
    Bytes z(16, 0x55);
    b.Encode(z.data(), 16);
    EXPECT_EQ(x, z);
}

TEST(StreamCipherTest, BodyVariantsLeaveTheHeaderAlone) {
    CStreamCipher cipher{CServerSettings{}};
    cipher.SetHeaderSkip(8);
    const Bytes plain = RandomBytes(40, 3);
    Bytes b = plain;
    // The length counts the header too: of 40 bytes, 8 are skipped and 32 enciphered.
    cipher.EncodeBody(b.data(), 40);
    EXPECT_TRUE(std::equal(b.begin(), b.begin() + 8, plain.begin()));
    Bytes expect(plain.begin() + 8, plain.end());
    // Enciphering the body alone must give the same bytes, so the skipped header has no influence
    // on the key.
    cipher.Encode(expect.data(), 32);
    EXPECT_TRUE(std::equal(b.begin() + 8, b.end(), expect.begin()));
    cipher.DecodeBody(b.data(), 40);
    EXPECT_EQ(b, plain);
}

} // namespace
