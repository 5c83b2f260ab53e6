/*
 * Checks Md5 against known digests. One test hashes each input with a single Digest call, another
 * splits a text over two Update calls closed by Final. Digest returns g_szMd5Text, a buffer shared
 * by the objects, so a result holds only until the next digest.
 */
#include "net/Md5.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

struct Md5Case {
    const char* input;
    const char* digest;
};

// The test suite of RFC 1321.
const Md5Case kRfcSuite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(Md5Test, RfcSuite) {
    for (const Md5Case& c : kRfcSuite) {
        Md5 md5;
        EXPECT_STREQ(md5.Digest(c.input, static_cast<uint32_t>(std::strlen(c.input))), c.digest) << c.input;
    }
}

TEST(Md5Test, PiecewiseUpdatesGiveTheSameDigest) {
    // Splits across the 64-byte block edge and the 56-byte padding edge.
    const std::string text(200, 'x');
    Md5 whole;
    // Copied into a std::string, since the returned pointer leads to the shared text that later
    // digests overwrite.
    const std::string expected = whole.Digest(text.data(), static_cast<uint32_t>(text.size()));
    // Cut 119 is 64 + 55, one full block and 55 bytes; cut 128 ends on a block edge and leaves 72
    // bytes.
    for (size_t cut : {1u, 55u, 56u, 63u, 64u, 65u, 119u, 128u}) {
        Md5 parts;
        parts.Update(text.data(), static_cast<uint32_t>(cut));
        parts.Update(text.data() + cut, static_cast<uint32_t>(text.size() - cut));
        EXPECT_EQ(parts.Final(), expected) << cut;
    }
}

TEST(Md5Test, SecondDigestOverwritesTheSharedText) {
    Md5 first;
    const char* text = first.Digest("a", 1);
    EXPECT_EQ(text, g_szMd5Text);
    EXPECT_STREQ(g_szMd5Text, "0cc175b9c0f1b6a831c399e269772661");
    Md5 second;
    // Compares addresses, not characters: both objects return the same buffer.
    EXPECT_EQ(second.Digest("abc", 3), text);
    EXPECT_STREQ(text, "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(std::strlen(g_szMd5Text), 32u);
}

} // namespace
