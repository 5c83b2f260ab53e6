/*
 * Encodes pixel arrays as BMP files and decodes them again. Both writers get the complete file
 * from Bmp24Bytes, which returns an empty vector for input it cannot encode; they differ in how
 * they treat an existing file. A picture written and read back keeps its colours, but its alpha
 * comes back as 0xFF.
 */
#include "app/Screenshot.h"

#include "platform/DiskPath.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <strings.h>

namespace {

#pragma pack(push, 1)
// The headers are copied to and from the file as raw bytes, so they must be packed: with normal
// alignment two bytes of padding would follow magic and shift every later field.
struct BmpFileHeader {
    uint8_t magic[2]; // "BM"
    uint32_t fileSize;
    uint16_t reserved1;
    uint16_t reserved2;
    uint32_t bitsOffset;
};
struct BmpInfoHeader {
    uint32_t size; // 40
    int32_t width;
    int32_t height; // positive: rows bottom-up
    uint16_t planes;
    uint16_t bitCount;
    uint32_t compression;
    uint32_t imageSize;
    int32_t xPelsPerMeter;
    int32_t yPelsPerMeter;
    uint32_t colorsUsed;
    uint32_t colorsImportant;
};
#pragma pack(pop)
static_assert(sizeof(BmpFileHeader) == 14);
static_assert(sizeof(BmpInfoHeader) == 40);

// The file's bytes: headers and rows bottom-up.
std::vector<uint8_t> Bmp24Bytes(const std::vector<uint32_t>& pixels, int width, int height) {
    const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
    // BMP rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes, and (15 + 3) & ~3
    // gives 16.
    const size_t rowBytes = (w * 3 + 3) & ~size_t{3};
    const size_t imageSize = rowBytes * h;
    // The file size field has 32 bits, so a larger picture is refused, as is a pixel count that
    // does not match the size.
    if (imageSize + 54 > 0xFFFFFFFFu || pixels.size() != w * h)
        return {};
    // 54 is the two headers together, 14 + 40, and so also the offset of the first pixel row.
    BmpFileHeader file = {{'B', 'M'}, static_cast<uint32_t>(54 + imageSize), 0, 0, 54};
    BmpInfoHeader info = {40, width, height, 1, 24, 0, static_cast<uint32_t>(imageSize), 2835, 2835, 0, 0};
    std::vector<uint8_t> data(imageSize, 0);
    for (size_t y = 0; y < h; ++y) {
        // The input is top-down and the file bottom-up: with 3 rows, input row 0 goes to file row
        // 2.
        uint8_t* row = data.data() + (h - 1 - y) * rowBytes;
        for (size_t x = 0; x < w; ++x) {
            const uint32_t p = pixels[y * w + x];
            // The bytes go out as blue, green, red; the alpha in the top byte is dropped.
            row[x * 3 + 0] = static_cast<uint8_t>(p);
            row[x * 3 + 1] = static_cast<uint8_t>(p >> 8);
            row[x * 3 + 2] = static_cast<uint8_t>(p >> 16);
        }
    }
    std::vector<uint8_t> bytes(sizeof(file) + sizeof(info) + data.size());
    std::memcpy(bytes.data(), &file, sizeof(file));
    std::memcpy(bytes.data() + sizeof(file), &info, sizeof(info));
    std::memcpy(bytes.data() + sizeof(file) + sizeof(info), data.data(), data.size());
    return bytes;
}

// Writes a new file ("x": an existing one is left alone, errno EEXIST).
bool WriteBmp24(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
    const std::vector<uint8_t> bytes = Bmp24Bytes(pixels, width, height);
    // The name holds the whole picture or nothing.
    return !bytes.empty() && plat::CreateFileOnDisk(path, bytes);
}

} // namespace

std::string ScreenshotFileName(const std::tm& t) {
    char name[64];
    // std::tm counts years from 1900 and months from 0, hence the two additions.
    std::snprintf(name, sizeof(name), "%d-%d-%d(%dh.%dm.%ds).bmp", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

std::string SaveScreenshotBmp(const std::string& diskFolder, const std::string& name,
                              const std::vector<uint32_t>& pixels, int width, int height) {
    if (width <= 0 || height <= 0 ||
        pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
        return {};
    std::string base = diskFolder;
    if (!base.empty() && base.back() != '/')
        base.push_back('/');
    // The last four characters are taken to be the extension: "a.bmp" becomes "a-2.bmp" on the
    // second try.
    const std::string stem = name.size() > 4 ? name.substr(0, name.size() - 4) : name;
    for (int n = 1; n <= 100; ++n) {
        const std::string candidate = n == 1 ? name : stem + "-" + std::to_string(n) + ".bmp";
        if (WriteBmp24(base + candidate, pixels, width, height))
            return candidate;
        // Only a name already in use leads to the next number; another error would most likely
        // repeat, so it ends the search.
        if (errno != EEXIST)
            return {};
    }
    return {};
}

int CountBmpFiles(const std::string& diskFolder) {
    std::error_code ec;
    int count = 0;
    // The error_code forms do not throw on a file system error: a folder that cannot be opened
    // ends the loop at once with a count of 0.
    for (std::filesystem::directory_iterator it(diskFolder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = it->path().filename().string();
        // The length test keeps the pointer from starting before a name shorter than four
        // characters. Case is ignored, so "A.BMP" counts too.
        if (file.size() >= 4 && ::strcasecmp(file.c_str() + file.size() - 4, ".bmp") == 0)
            ++count;
    }
    return count;
}

bool WriteBmpFile(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
    if (width <= 0 || height <= 0)
        return false;
    const std::vector<uint8_t> bytes = Bmp24Bytes(pixels, width, height);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return !bytes.empty() && static_cast<bool>(out);
}

bool ReadBmpFile(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (b.size() < sizeof(BmpFileHeader) + sizeof(BmpInfoHeader) || b[0] != 'B' || b[1] != 'M')
        return false;
    BmpFileHeader file;
    BmpInfoHeader info;
    std::memcpy(&file, b.data(), sizeof(file));
    std::memcpy(&info, b.data() + sizeof(file), sizeof(info));
    // The height is widened before it is negated, because the negative of the smallest 32-bit
    // value does not fit in 32 bits.
    const int64_t w = info.width, rows = info.height < 0 ? -static_cast<int64_t>(info.height) : info.height;
    const int64_t bytesPerPixel = info.bitCount / 8;
    // The limit of 16384 a side also bounds the work: at 4 bytes a pixel the rows take at most 1
    // GiB.
    if (w <= 0 || rows <= 0 || w > 16384 || rows > 16384 || info.compression != 0 ||
        (info.bitCount != 24 && info.bitCount != 32))
        return false;
    const int64_t stride = (w * bytesPerPixel + 3) / 4 * 4;
    // The pixel offset comes from the file, so it must lie past both headers and leave room for
    // all padded rows before it is used.
    if (file.bitsOffset < sizeof(file) + sizeof(info) ||
        static_cast<int64_t>(b.size()) < static_cast<int64_t>(file.bitsOffset) + stride * rows)
        return false;
    // The outputs are first touched here, after the last check, so a refused file leaves the
    // caller's values as they were.
    pixels.assign(static_cast<size_t>(w * rows), 0);
    for (int64_t y = 0; y < rows; ++y) {
        // A positive height means bottom-up rows and a negative one top-down; either way row y of
        // the result is counted from the top.
        const int64_t src = info.height > 0 ? rows - 1 - y : y;
        // The start is computed anew for each row, which skips the padding at the end of the row
        // before.
        const uint8_t* p = b.data() + file.bitsOffset + stride * src;
        for (int64_t x = 0; x < w; ++x, p += bytesPerPixel)
            pixels[static_cast<size_t>(y * w + x)] = 0xFF000000u | p[0] | p[1] << 8 | p[2] << 16;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(rows);
    return true;
}
