/*
 * Converts a guild mark between its three colour planes and a bitmap file image, in both
 * directions. The builder and the reader each turn the row order round, file row f being plane row
 * 15 - f, and both map the planes to the file's blue, green, red order, so a mark written and read
 * back is unchanged. The two path functions add disk access around the byte functions.
 */
#include "ui/windows/GuildMarkFile.h"

#include "platform/DiskPath.h"

#include <cstring>
#include <vector>

namespace {

constexpr int kSide = 16;
constexpr int kPlane = kSide * kSide;
constexpr size_t kFileHeader = 14;
constexpr size_t kInfoHeader = 40;
constexpr size_t kPaletteSize = 1024;
// Mark files are a few hundred bytes; a larger one is read this far.
constexpr size_t kMaxMarkFile = 64 * 1024;

void Put16(uint8_t* p, uint16_t v) {
    std::memcpy(p, &v, 2);
}
void Put32(uint8_t* p, uint32_t v) {
    std::memcpy(p, &v, 4);
}
uint32_t Get32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
uint16_t Get16(const uint8_t* p) {
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

void SetPixel(MarkPlanes& planes, int index, uint8_t red, uint8_t green, uint8_t blue) {
    planes[static_cast<size_t>(index)] = red;
    planes[static_cast<size_t>(kPlane + index)] = green;
    planes[static_cast<size_t>(2 * kPlane + index)] = blue;
}

// True when [offset, offset + length) lies inside a file of size bytes.
bool Inside(uint64_t offset, uint64_t length, size_t size) {
    // Subtracting after the first test keeps size - offset from wrapping. With offset 54 and
    // length 768, a size of 822 passes and 821 fails.
    return offset <= size && length <= size - offset;
}

} // namespace

std::array<uint8_t, kMarkBitmapSize> BuildMarkBitmap(const MarkPlanes& planes) {
    std::array<uint8_t, kMarkBitmapSize> b{};
    b[0] = 'B';
    b[1] = 'M';
    // 54 header bytes and 768 pixel bytes make 822; the last two of the 824 stay zero and are
    // counted in the size field.
    Put32(&b[2], kMarkBitmapSize);
    Put32(&b[10], 54);
    Put32(&b[14], 40);
    Put32(&b[18], kSide);
    Put32(&b[22], kSide);
    Put16(&b[26], 1);
    Put16(&b[28], 24);
    Put32(&b[34], 768);
    Put32(&b[38], 3780);
    Put32(&b[42], 3780);
    uint8_t* p = &b[54];
    for (int f = 0; f < kSide; ++f) {
        const int row = (kSide - 1 - f) * kSide;
        for (int x = 0; x < kSide; ++x) {
            *p++ = planes[static_cast<size_t>(2 * kPlane + row + x)];
            *p++ = planes[static_cast<size_t>(kPlane + row + x)];
            *p++ = planes[static_cast<size_t>(row + x)];
        }
    }
    return b;
}

bool WriteMarkBitmap(std::string_view path, const MarkPlanes& planes) {
    const std::array<uint8_t, kMarkBitmapSize> bytes = BuildMarkBitmap(planes);
    return plat::ReplaceDiskFile(path, bytes);
}

int ReadMarkBitmapBytes(std::span<const uint8_t> file, MarkPlanes& planes) {
    const size_t size = file.size();
    // 54 bytes guarantee that the fixed-offset header reads below stay inside the file.
    if (size < kFileHeader + kInfoHeader || file[0] != 'B' || file[1] != 'M')
        return kMarkNotBitmap;
    const uint8_t* d = file.data();
    const uint64_t offset = Get32(d + 10);
    const int32_t width = static_cast<int32_t>(Get32(d + 18));
    // Read as signed, so a top-down bitmap has height -16 and is turned down as a bad size.
    const int32_t height = static_cast<int32_t>(Get32(d + 22));
    const uint16_t bits = Get16(d + 28);
    if (Get32(d + 30) != 0)
        return kMarkCompressed;
    if (bits != 8 && bits != 24)
        return kMarkBadDepth;
    if (width != kSide || height != kSide)
        return kMarkBadSize;
    // Failures above leave the caller's planes untouched; a range failure below leaves them all
    // zero.
    planes.fill(0);
    if (bits == 24) {
        if (!Inside(offset, kSide * kSide * 3, size))
            return kMarkNotBitmap;
        for (int f = 0; f < kSide; ++f) {
            // 16 pixels of 3 bytes make 48, already a multiple of four, so rows carry no padding.
            const uint8_t* row = d + offset + static_cast<uint64_t>(48 * f);
            for (int x = 0; x < kSide; ++x)
                SetPixel(planes, (kSide - 1 - f) * kSide + x, row[3 * x + 2], row[3 * x + 1], row[3 * x]);
        }
        return kMarkOk;
    }
    const uint64_t palette = kFileHeader + kInfoHeader;
    // The whole 256-entry palette must be present, because a pixel byte of 255 reaches up to
    // palette byte 1022.
    if (!Inside(palette, kPaletteSize, size) || !Inside(offset, kSide * kSide, size))
        return kMarkNotBitmap;
    for (int f = 0; f < kSide; ++f) {
        const uint8_t* row = d + offset + static_cast<uint64_t>(kSide * f);
        for (int x = 0; x < kSide; ++x) {
            const uint8_t* entry = d + palette + 4u * row[x];
            SetPixel(planes, (kSide - 1 - f) * kSide + x, entry[2], entry[1], entry[0]);
        }
    }
    return kMarkOk;
}

int ReadMarkBitmap(std::string_view path, MarkPlanes& planes) {
    std::vector<uint8_t> bytes;
    if (!plat::ReadDiskFile(path, bytes, kMaxMarkFile))
        return kMarkMissing;
    return ReadMarkBitmapBytes(bytes, planes);
}
