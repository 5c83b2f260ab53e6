// Counts from files whose products pass the integer range: every reader
// gives its failure result without a crash or a large allocation.
#include "EngineLibs/OBJ/ChrModelInfo.h"
#include "EngineLibs/OBJ/ResAni.h"
#include "EngineLibs/OBJ/ResMesh.h"
#include "ResFixture.h"
#include "platform/CountFits.h"
#include "platform/Image.h"
#include "sound/RiffWave.h"

#include <cstring>
#include <string>

using namespace restest;

namespace {

// These tests read the error log, which the fixture starts anew in a fresh folder, so the number
// of lines can be checked exactly. The image and wave tests need no folder and use plain TEST.
class OverflowingCountsTest : public ResFixture {};

const uint8_t* Bytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

void Put16(std::string& s, uint16_t v) {
    s.append(reinterpret_cast<const char*>(&v), 2);
}

// Appends the bytes in the machine's own order. The file formats built here are little-endian, so
// the helpers count on a little-endian machine.
void Put32(std::string& s, uint32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

TEST(CountFits, BoundsByDivision) {
    EXPECT_TRUE(plat::CountFits(0, 28, 0));
    // 3 * 28 is exactly 84, so a count that uses up every byte still fits; 4 would need 112.
    EXPECT_TRUE(plat::CountFits(3, 28, 84));
    EXPECT_FALSE(plat::CountFits(4, 28, 84));
    // Records of size 0 fit in any number, and the check must not divide by that size.
    EXPECT_TRUE(plat::CountFits(UINT64_MAX, 0, 0));
    // A product that wraps to a small number is still refused.
    EXPECT_FALSE(plat::CountFits(uint64_t{1} << 62, 8, 100));
}

// The animation that ended the process: frames 2133725913, bones 308761441.
TEST_F(OverflowingCountsTest, Animations) {
    // A bone takes 68 bytes and 28 more for each key. 153391689 keys make 4294967292 bytes, and
    // with the 68 the sum wraps to 64 in 32 bits. The case with 0 frames shows that bones need
    // room even without keys.
    const struct {
        int32_t frames, bones;
    } cases[] = {{2133725913, 308761441}, {0x7FFFFFFF, 0x7FFFFFFF}, {0x7FFFFFFF, 1},
                 {1, 0x7FFFFFFF},         {153391689, 2},           {0, 0x7FFFFFFF}};
    for (const auto& c : cases) {
        std::string file = Ani(1, 1);
        SetInt32(file, 0, c.frames);
        SetInt32(file, 4, c.bones);
        CResAni ani;
        EXPECT_FALSE(ani.LoadFromMemory(Bytes(file), file.size(), "chr\\ani\\bad.ani"))
            << c.frames << " " << c.bones;
        EXPECT_EQ(ani.m_bLoaded, 0);
        // The list must still be empty, as sizing it from the count before the check would already
        // be the large allocation.
        EXPECT_TRUE(ani.m_Bones.empty());
    }
    // The crashing file exactly as found: eight bytes of counts and nothing else.
    std::string found;
    Put32(found, 2133725913u);
    Put32(found, 308761441u);
    CResAni ani;
    EXPECT_FALSE(ani.LoadFromMemory(Bytes(found), found.size(), "found.ani"));
    // One line for each refused file: the six cases and the file of eight bytes.
    EXPECT_EQ(ErrorLines().size(), std::size(cases) + 1);
}

TEST_F(OverflowingCountsTest, Meshes) {
    // 24 header bytes, two vertices of 32 + 4 bytes and one face of 6 put the key type at 102. The
    // size check on the good file confirms this layout, on which the offsets 0, 4 and 20 rest.
    const size_t keyTypeAt = 24 + 36 * 2 + 6;
    // The odd values are chosen to wrap in 32 bits: 0x38E38E39 * 36 leaves 4, 0x2AAAAAAB * 6
    // leaves 2 and 0x6666667 * 40 leaves 24. A check on the wrapped product would let them pass.
    const struct {
        const char* what;
        size_t offset;
        int32_t value;
    } cases[] = {
        {"vertices", 0, 0x7FFFFFFF}, {"vertices times their two records", 0, 0x38E38E39},
        {"faces", 4, 0x7FFFFFFF},    {"faces past the vertices", 4, 0x2AAAAAAB},
        {"keys", 20, 0x7FFFFFFF},    {"keys of 40 bytes", 20, 0x6666667},
    };
    for (const auto& c : cases) {
        std::string file = Msh(2, 1, 3, 1);
        SetInt32(file, c.offset, c.value);
        CResMesh mesh;
        EXPECT_FALSE(mesh.LoadFromMemory(Bytes(file), file.size(), 1, "m.msh")) << c.what;
        EXPECT_EQ(mesh.m_bLoaded, 0) << c.what;
        EXPECT_TRUE(mesh.m_Vertices.empty()) << c.what;
    }
    std::string good = Msh(2, 1, 3, 1);
    ASSERT_EQ(good.size(), keyTypeAt + 4 + 40);
    CResMesh mesh;
    // The same file without a patched count loads, so the refusals above come from the counts
    // alone.
    EXPECT_TRUE(mesh.LoadFromMemory(Bytes(good), good.size(), 1, "m.msh"));
}

TEST_F(OverflowingCountsTest, ModelPartCounts) {
    // The part count follows the model's fixed records: the first file
    // length at which a count of -1 is read and refused.
    size_t at = 0;
    // Files of 0xFF bytes grow by four until one is refused. That one is just long enough for the
    // count to be read as -1, so "at" is the offset of the count.
    for (; at < 8192; at += 4) {
        const std::string f(at + 4, '\xff');
        ChrModelInfo info;
        if (!info.LoadFromMemory(Bytes(f), f.size(), 1, "probe"))
            break;
    }
    // Without a refusal the loop ends at 8192, and the offset would mean nothing to the cases
    // below.
    ASSERT_LT(at, 8192u);
    // Times four, 0x40000000 wraps to 0 and 0x40000001 to 4 in 32 bits. The 3 is an ordinary count
    // that the eight bytes left cannot hold.
    for (int32_t count : {0x7FFFFFFF, 0x40000000, 0x40000001, 3}) {
        std::string file(at + 4 + 8, '\0');
        SetInt32(file, at, count);
        ChrModelInfo info;
        EXPECT_FALSE(info.LoadFromMemory(Bytes(file), file.size(), 1, "chr\\bad.fnx_chr")) << count;
        EXPECT_TRUE(info.m_DefaultParts.empty()) << count;
    }
}

// Writes the 54 header bytes and 16 zero bytes, whatever the sides claim, so large sides always
// ask for more than the file holds.
std::string Bmp(int32_t width, int32_t height, uint16_t bpp, uint32_t compression, uint32_t paletteUsed) {
    std::string s = "BM";
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, 54);
    Put32(s, 40);
    Put32(s, static_cast<uint32_t>(width));
    Put32(s, static_cast<uint32_t>(height));
    Put16(s, 1);
    Put16(s, bpp);
    Put32(s, compression);
    for (uint32_t v : {0u, 0u, 0u, paletteUsed, 0u})
        Put32(s, v);
    s.append(16, '\0');
    return s;
}

// The header has 18 bytes. The size of a colour map entry is set to 32 bits only when there is a
// map.
std::string TgaHeader(uint8_t mapType, uint8_t imageType, uint16_t mapLength, uint16_t width, uint16_t height,
                      uint8_t depth) {
    std::string s;
    s += '\0';
    s += static_cast<char>(mapType);
    s += static_cast<char>(imageType);
    Put16(s, 0);
    Put16(s, mapLength);
    s += static_cast<char>(mapType ? 32 : 0);
    Put32(s, 0);
    Put16(s, width);
    Put16(s, height);
    s += static_cast<char>(depth);
    s += '\0';
    s.append(16, '\0');
    return s;
}

// Height comes before width in this header. A nonzero fourCc marks the pixels as compressed
// blocks, and 0 as plain 32-bit colour described by the four masks.
std::string Dds(uint32_t width, uint32_t height, uint32_t mips, uint32_t fourCc) {
    std::string s = "DDS ";
    Put32(s, 124);
    Put32(s, 0x20000); // mip count present
    Put32(s, height);
    Put32(s, width);
    Put32(s, 0);
    Put32(s, 0);
    Put32(s, mips);
    s.append(44, '\0');
    Put32(s, 32);
    Put32(s, fourCc != 0 ? 0x4 : 0x40);
    Put32(s, fourCc);
    Put32(s, 32);
    for (uint32_t m : {0xFF0000u, 0xFF00u, 0xFFu, 0xFF000000u})
        Put32(s, m);
    Put32(s, 0);
    Put32(s, 0);
    s.append(12, '\0');
    s.append(64, '\0');
    return s;
}

TEST(OverflowingImageCounts, HeadersFailBeforeAllocating) {
    // Sides of 8192 are within the allowed size, and at 32 bits need 268435456 bytes. These files
    // have to fail because their data is missing, not because of the size limit.
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"bitmap of the largest sides", Bmp(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, 0)},
        {"bitmap of the smallest height", Bmp(16, INT32_MIN, 24, 0, 0)},
        {"bitmap allowed in size, without its pixels", Bmp(8192, 8192, 32, 0, 0)},
        {"bitmap RLE without its data", Bmp(8192, 8192, 8, 1, 0)},
        {"bitmap palette count", Bmp(4, 4, 8, 0, 0xFFFFFFFF)},
        {"targa of the largest sides", TgaHeader(0, 2, 0, 0xFFFF, 0xFFFF, 32)},
        {"targa colour map", TgaHeader(1, 1, 0xFFFF, 4, 4, 8)},
        {"targa allowed in size, without its pixels", TgaHeader(0, 2, 0, 8192, 8192, 32)},
        {"targa RLE without its packets", TgaHeader(0, 10, 0, 8192, 8192, 32)},
        {"surface of the largest sides", Dds(0xFFFFFFFF, 0xFFFFFFFF, 1, 0)},
        {"surface levels", Dds(4, 4, 0xFFFFFFFF, 0)},
        {"surface blocks without their data", Dds(8192, 8192, 1, 0x31545844)},
    };
    for (const auto& c : cases) {
        plat::DecodedImage image;
        std::string error;
        const bool ok = plat::DecodeImage(Bytes(c.file), c.file.size(), image, error);
        if (std::strcmp(c.what, "bitmap palette count") == 0 || std::strcmp(c.what, "surface levels") == 0) {
            // Counts that the reader caps: the image is as small as its sides.
            if (ok) {
                // Either result is accepted for these two, but a decoded image may have no more
                // than its 4 * 4 = 16 pixels.
                ASSERT_FALSE(image.levels.empty());
                EXPECT_LE(image.levels[0].size(), 16u) << c.what;
            }
            continue;
        }
        EXPECT_FALSE(ok) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        EXPECT_TRUE(image.levels.empty() || image.levels[0].empty()) << c.what;
    }
}

std::string Riff(const std::string& chunks) {
    std::string s = "RIFF";
    // The RIFF size covers the four letters "WAVE" and the chunks, but not the eight bytes before
    // them.
    Put32(s, static_cast<uint32_t>(4 + chunks.size()));
    return s + "WAVE" + chunks;
}

// The declared size is written as given and need not match the payload, which is how the cases lie
// about it.
std::string ChunkOf(const char* id, uint32_t declared, const std::string& payload) {
    std::string s(id, 4);
    Put32(s, declared);
    return s + payload;
}

// The block is 18 bytes long, the size the honest cases declare: one channel, 22050 samples a
// second, 2 bytes each, so 44100 bytes a second.
std::string Fmt(uint16_t tag, uint16_t extra) {
    std::string p;
    Put16(p, tag);
    Put16(p, 1);
    Put32(p, 22050);
    Put32(p, 44100);
    Put16(p, 2);
    Put16(p, 16);
    Put16(p, extra);
    return p;
}

TEST(OverflowingWaveCounts, ChunkSizesStayInsideTheFile) {
    // A size past the end is cut for the data chunk, so 0xFFFFFFFF gives the 4 bytes present. For
    // "junk", 0xFFFFFFF8 plus its 8 header bytes is 0 in 32 bits; a reader that added them would
    // stay on the same chunk.
    const struct {
        const char* what;
        std::string file;
        bool opens;
        uint32_t dataSize;
    } cases[] = {
        {"RIFF size",
         "RIFF\xff\xff\xff\xffWAVE" + ChunkOf("fmt ", 18, Fmt(1, 0)) + ChunkOf("data", 4, "abcd"), true, 4},
        {"data size", Riff(ChunkOf("fmt ", 18, Fmt(1, 0)) + ChunkOf("data", 0xFFFFFFFF, "abcd")), true, 4},
        {"chunk before fmt", Riff(ChunkOf("junk", 0xFFFFFFF8, "") + ChunkOf("fmt ", 18, Fmt(1, 0))), false,
         0},
        {"fmt size", Riff(ChunkOf("fmt ", 0xFFFFFFFF, Fmt(2, 0)) + ChunkOf("data", 4, "abcd")), false, 0},
        {"format extra bytes", Riff(ChunkOf("fmt ", 18, Fmt(2, 0xFFFF)) + ChunkOf("data", 4, "abcd")), false,
         0},
    };
    for (const auto& c : cases) {
        CRiffWave wave;
        const plat::HResult hr = wave.OpenFromMemory(c.file.data(), static_cast<uint32_t>(c.file.size()));
        EXPECT_EQ(plat::Succeeded(hr), c.opens) << c.what;
        if (plat::Succeeded(hr)) {
            EXPECT_EQ(wave.GetSize(), c.dataSize) << c.what;
        }
    }
}

} // namespace
