#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

// One entry of a pack archive, the same 276 bytes on disk and in memory.
// All integers are little-endian; offsets are absolute positions in the file.
#pragma pack(push, 1)
struct PackEntry {
    int32_t nKind;         // kPackKindDir or kPackKindFile
    char szName[256];      // zero-terminated, at most 255 characters
    int32_t nStoredSize;   // zlib bytes that follow a file entry; 0 for a directory
    int32_t nUnpackedSize; // size of the file after inflation; 0 for a directory
    int32_t nChildOffset;  // directory: first entry of its chain; 0 for a file
    int32_t nNextOffset;   // next entry of the same chain; 0 ends the chain
};
#pragma pack(pop)

static_assert(sizeof(PackEntry) == 276);
static_assert(offsetof(PackEntry, szName) == 4);
static_assert(offsetof(PackEntry, nStoredSize) == 260);
static_assert(offsetof(PackEntry, nUnpackedSize) == 264);
static_assert(offsetof(PackEntry, nChildOffset) == 268);
static_assert(offsetof(PackEntry, nNextOffset) == 272);
static_assert(std::endian::native == std::endian::little, "pack records are read as little-endian");

constexpr int32_t kPackKindDir = 0;
constexpr int32_t kPackKindFile = 1;

constexpr int kPackMagicSize = 12;
constexpr char kPackMagic[kPackMagicSize] = "SFILESYSTEM";
constexpr int32_t kPackRootOffset = 12;
constexpr int32_t kPackEntrySize = static_cast<int32_t>(sizeof(PackEntry));
constexpr int32_t kPackNextFieldOffset = static_cast<int32_t>(offsetof(PackEntry, nNextOffset));
constexpr int32_t kPackNameFieldOffset = static_cast<int32_t>(offsetof(PackEntry, szName));

// Largest member image the reader inflates; a bigger recorded size is refused.
constexpr int32_t kPackMaxUnpackedSize = 1 << 30;
// zlib expands at most about 1032 times; a larger claim marks a damaged member.
constexpr int64_t kPackMaxInflateRatio = 1032;
