/*
 * Reads a pack archive straight from disk and collects what is wrong with it, going on past most
 * problems. CheckPackArchive tests the magic, measures the file and hands it to a Checker. Run
 * keeps a stack of folder chains still to walk; WalkChain follows one chain from entry to entry,
 * has CheckMember inflate the files and has CheckFolder push the child chains. Offsets and sizes
 * are compared with the file size before a read, and sets of visited offsets end loops. Counts and
 * problem texts gather in the caller's result.
 */
#include "Check.h"

#include "pack/PackArchive.h"
#include "pack/PackEntry.h"
#include "pack/PackName.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <unordered_set>
#include <zlib.h>

namespace {

// A folder waiting to be walked. The path ends in a backslash, so an entry's name can be appended
// directly: "\a\" and "b" give "\a\b".
struct Chain {
    int32_t nStart;
    int32_t nParent; // start of the parent's chain; -1 for the root
    std::string path;
};

class Checker {
public:
    Checker(FILE* pFile, int64_t nSize, PackCheckResult& result)
        : m_pFile(pFile), m_nSize(nSize), m_result(result) {}

    void Run() {
        // An explicit stack instead of recursion, so deeply nested folders cannot use up the call
        // stack. The folder found last is walked first.
        std::vector<Chain> work{{kPackRootOffset, -1, "\\"}};
        std::unordered_set<int32_t> chainsSeen;
        while (!work.empty()) {
            Chain chain = work.back();
            work.pop_back();
            // Holds for the whole archive: a second arrival at a chain, through a loop or through
            // two folders sharing it, is reported and not walked. Without this, a folder pointing
            // to its own ancestor would push work for ever.
            if (!chainsSeen.insert(chain.nStart).second) {
                Problem(chain.nStart, "folder " + chain.path + " leads to a chain already walked (loop)");
                continue;
            }
            ++m_result.nFolders;
            WalkChain(chain, work);
        }
    }

private:
    void Problem(int64_t nOffset, const std::string& text) {
        m_result.problems.push_back("offset " + std::to_string(nOffset) + ": " + text);
    }

    bool ReadEntry(int32_t nOffset, PackEntry& entry) {
        // The last valid offset is the one where a whole entry still fits before the end of the
        // file. The subtraction is done in 64 bits.
        if (nOffset < kPackRootOffset || nOffset > m_nSize - kPackEntrySize) {
            Problem(nOffset, "entry outside the file (size " + std::to_string(m_nSize) + ")");
            return false;
        }
        if (std::fseek(m_pFile, nOffset, SEEK_SET) != 0 ||
            std::fread(&entry, sizeof(entry), 1, m_pFile) != 1) {
            Problem(nOffset, "entry cannot be read");
            return false;
        }
        // WalkChain reads the name as a C string, so the terminator must lie inside the field or
        // that read would run past it.
        if (std::memchr(entry.szName, 0, sizeof(entry.szName)) == nullptr) {
            Problem(nOffset, "name without its terminator");
            return false;
        }
        return true;
    }

    // Validates both sizes before allocating, then reads and inflates the data. Each failure is
    // recorded and ends this member only; the walk of the chain goes on.
    void CheckMember(int32_t nOffset, const PackEntry& entry, const std::string& path) {
        // The packed data follows its entry directly. The sum is 64-bit, so a large offset plus a
        // large stored size cannot wrap round and seem to fit.
        const int64_t nData = int64_t{nOffset} + kPackEntrySize;
        if (entry.nStoredSize <= 0 || nData + entry.nStoredSize > m_nSize) {
            Problem(nOffset,
                    path + ": stored size " + std::to_string(entry.nStoredSize) + " does not fit the file");
            return;
        }
        if (entry.nUnpackedSize < 0 || entry.nUnpackedSize > kPackMaxUnpackedSize) {
            Problem(nOffset, path + ": impossible unpacked size " + std::to_string(entry.nUnpackedSize));
            return;
        }
        // The nothrow form gives null instead of an exception, so a lack of memory becomes one
        // more reported problem. The extra byte on the second buffer gives it room even for an
        // unpacked size of 0.
        std::unique_ptr<uint8_t[]> stored(new (std::nothrow) uint8_t[static_cast<size_t>(entry.nStoredSize)]);
        std::unique_ptr<uint8_t[]> image(new (std::nothrow)
                                             uint8_t[static_cast<size_t>(entry.nUnpackedSize) + 1]);
        if (!stored || !image) {
            Problem(nOffset, path + ": out of memory for its sizes");
            return;
        }
        if (std::fseek(m_pFile, static_cast<long>(nData), SEEK_SET) != 0 ||
            std::fread(stored.get(), 1, static_cast<size_t>(entry.nStoredSize), m_pFile) !=
                static_cast<size_t>(entry.nStoredSize)) {
            Problem(nOffset, path + ": data cannot be read");
            return;
        }
        // Goes in as the buffer's capacity and comes back as the number of bytes produced. Data
        // longer than the entry says makes uncompress fail; shorter data succeeds and is caught by
        // the comparison below, where 90 bytes against a stated 100 is a problem but still counts
        // as a file.
        uLongf nOut = static_cast<uLongf>(entry.nUnpackedSize);
        const int nResult =
            uncompress(image.get(), &nOut, stored.get(), static_cast<uLong>(entry.nStoredSize));
        if (nResult != Z_OK) {
            Problem(nOffset, path + ": data does not inflate (zlib " + std::to_string(nResult) + ")");
            return;
        }
        if (nOut != static_cast<uLongf>(entry.nUnpackedSize))
            Problem(nOffset, path + ": inflates to " + std::to_string(nOut) + " bytes, the entry says " +
                                 std::to_string(entry.nUnpackedSize));
        ++m_result.nFiles;
        m_result.nUnpackedBytes += static_cast<int64_t>(nOut);
    }

    // A folder entry: the reader enters it only with a chain and a path
    // ("\\a\\b\\") below its path size.
    void CheckFolder(int32_t nOffset, const PackEntry& entry, const std::string& path, const Chain& chain,
                     std::vector<Chain>& work) {
        if (entry.nChildOffset == 0) {
            Problem(nOffset, "folder " + path + "\\ has no chain (child offset 0)");
            return;
        }
        // The added 1 is the closing backslash. The folder is pushed even when its path is too
        // long, so its contents are still checked.
        if (path.size() + 1 >= static_cast<size_t>(CPackArchive::kPathSize))
            Problem(nOffset, "folder " + path + "\\: its path passes " +
                                 std::to_string(CPackArchive::kPathSize - 1) +
                                 " bytes; the reader cannot enter it");
        work.push_back({entry.nChildOffset, chain.nStart, path + "\\"});
    }

    void WalkChain(const Chain& chain, std::vector<Chain>& work) {
        // Both sets belong to this chain alone: the same name may appear in another folder, and
        // the offsets catch a chain that runs back into itself.
        std::set<std::string> names;
        std::unordered_set<int32_t> seen;
        int nIndex = 0;
        for (int32_t nOffset = chain.nStart; nOffset != 0; ++nIndex) {
            if (!seen.insert(nOffset).second) {
                Problem(nOffset, "chain of " + chain.path + " loops back to this entry");
                return;
            }
            PackEntry entry;
            // The link to the next entry lies in the entry itself, so an unreadable one ends the
            // chain.
            if (!ReadEntry(nOffset, entry))
                return;
            const std::string name = entry.szName;
            const std::string path = chain.path + name;
            std::string key = name;
            // Changes the key in place while name keeps its stored case for the messages. "A.txt"
            // and "a.txt" thus collide.
            PackLowerCase(key.data());
            if (!names.insert(key).second)
                Problem(nOffset, path + ": second entry of this name in its folder");
            // The first entry must be "." pointing to the chain's own start, and the second ".."
            // pointing to the parent's. A chain at 5000 under a parent at 1000 opens with "." to
            // 5000, then ".." to 1000; the root, with parent -1, skips the second test.
            if (nIndex == 0 &&
                (name != "." || entry.nKind != kPackKindDir || entry.nChildOffset != chain.nStart))
                Problem(nOffset, "chain of " + chain.path + " does not start with its \".\" entry");
            if (nIndex == 1 && chain.nParent >= 0 &&
                (name != ".." || entry.nKind != kPackKindDir || entry.nChildOffset != chain.nParent))
                Problem(nOffset, "chain of " + chain.path + " has no \"..\" entry to its parent");
            if (entry.nKind == kPackKindFile) {
                CheckMember(nOffset, entry, path);
            } else if (entry.nKind != kPackKindDir) {
                Problem(nOffset, path + ": unknown kind " + std::to_string(entry.nKind));
            } else if (name != "." && name != "..") {
                // Following "." or ".." would lead to chains already walked and report a loop in
                // every sound folder.
                CheckFolder(nOffset, entry, path, chain, work);
            }
            nOffset = entry.nNextOffset;
        }
    }

    FILE* m_pFile;
    int64_t m_nSize;
    PackCheckResult& m_result;
};

} // namespace

bool CheckPackArchive(const std::string& diskPath, PackCheckResult& result) {
    FILE* pFile = std::fopen(diskPath.c_str(), "rb");
    if (pFile == nullptr) {
        result.problems.push_back("cannot open " + diskPath);
        return false;
    }
    char magic[kPackMagicSize] = {};
    const bool bMagic = std::fread(magic, 1, sizeof(magic), pFile) == sizeof(magic) &&
                        std::memcmp(magic, kPackMagic, sizeof(magic)) == 0;
    // This leaves the position at the end, which does no harm because the Checker seeks before
    // each read.
    std::fseek(pFile, 0, SEEK_END);
    const int64_t nSize = std::ftell(pFile);
    if (!bMagic) {
        result.problems.push_back("offset 0: not a pack archive (no \"SFILESYSTEM\" magic)");
    } else {
        Checker checker(pFile, nSize, result);
        checker.Run();
    }
    std::fclose(pFile);
    // True means only that the file could be opened; a wrong magic or a broken chain shows in the
    // problems list.
    return true;
}
