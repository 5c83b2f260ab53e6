/*
 * Reads members out of one archive file, in which each directory is a chain of fixed-size entries
 * linked by file offsets. ChangeDir walks the chains name by name and loads the entries of the
 * directory it reaches into m_Listing. The open methods look a name up in that listing, and
 * LoadMember reads the bytes behind the entry, inflates them if asked and hands out one of the
 * object's slots, which stays taken until CloseFile or Close. Listing, current path and remembered
 * folder change together and no lock is taken here, so callers must serialise these calls.
 */
#include "pack/PackArchive.h"

#include "app/DebugConsole.h"
#include "pack/PackName.h"
#include "platform/DiskPath.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <unordered_set>
#include <zlib.h>

namespace {

// n bytes at offset of the archive: straight from the descriptor (one call)
// when the stream is the unbuffered reading one, through the stream when it
// was reopened to be written (its writes are flushed as they go).
bool ReadArchiveAt(FILE* pStream, bool bWritable, int64_t nOffset, void* pOut, size_t n) {
    if (!bWritable) {
        const int fd = ::fileno(pStream);
        auto* p = static_cast<uint8_t*>(pOut);
        // pread may deliver less than asked, so the loop goes on behind the part received.
        // Reaching the end of the file before n bytes is a failure; n of 0 succeeds without a
        // read.
        while (n > 0) {
            const ssize_t got = ::pread(fd, p, n, static_cast<off_t>(nOffset));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                return false;
            p += got;
            n -= static_cast<size_t>(got);
            nOffset += got;
        }
        return true;
    }
    return std::fseek(pStream, static_cast<long>(nOffset), SEEK_SET) == 0 &&
           std::fread(pOut, 1, n, pStream) == n;
}

// Bounds a walk along a chain read from the file. Chains built by the writer
// only move forward; a step backwards starts remembering offsets, so a loop
// is caught on its second round. No walk takes more entries than the file can
// hold.
class ChainGuard {
public:
    // A file that does not reach past the root offset gets a maximum of 0, so the first Visit
    // already fails.
    explicit ChainGuard(int64_t nFileSize)
        : m_nMax(nFileSize > kPackRootOffset ? (nFileSize - kPackRootOffset) / kPackEntrySize + 1 : 0) {}

    bool Visit(int32_t nOffset) {
        if (++m_nCount > m_nMax)
            return false;
        // Offsets passed while moving forward are not remembered. For the chain 100, 500, 300,
        // 500, 300 tracking starts at the first 300, the second 500 is still new to the set, and
        // the second 300 ends the walk.
        if (!m_bTracking && nOffset > m_nLast) {
            m_nLast = nOffset;
            return true;
        }
        m_bTracking = true;
        return m_Seen.insert(nOffset).second;
    }

private:
    int64_t m_nMax;
    int64_t m_nCount = 0;
    int32_t m_nLast = -1;
    bool m_bTracking = false;
    std::unordered_set<int32_t> m_Seen;
};

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

// Points into pszPath behind its last separator: the whole text when there is none, an empty one
// when the path ends in a separator.
const char* LastComponent(const char* pszPath) {
    const char* pszName = pszPath;
    for (const char* p = pszPath; *p != '\0'; ++p)
        if (IsSeparator(*p))
            pszName = p + 1;
    return pszName;
}

} // namespace

CPackArchive::CPackArchive()
    : m_pStream(nullptr), m_szPath{}, m_szRememberedDir{}, m_nFileSize(0), m_bWritable(false) {
    Close();
}

CPackArchive::~CPackArchive() {
    Close();
}

const CPackFile* CPackArchive::GetListEntry(int nIndex) const {
    if (nIndex < 0 || nIndex >= GetListCount())
        return nullptr;
    return m_Listing[static_cast<size_t>(nIndex)].get();
}

int CPackArchive::Open(const char* pszDiskPath) {
    Close();
    // Close does not reset this. It must be empty here because ChangeDir below loads the root
    // listing, and OpenFile trusts the remembered folder to name what is listed.
    m_szRememberedDir[0] = '\0';
    if (pszDiskPath == nullptr)
        return 0;
    std::string strPath = plat::ResolveDiskPath(pszDiskPath);
    FILE* pStream = std::fopen(strPath.c_str(), "rb");
    if (pStream == nullptr)
        return 0;
    // Every read is placed (an entry, a member: ReadArchiveAt): a stream
    // buffer would be filled a block at a time and dropped at the next one.
    std::setvbuf(pStream, nullptr, _IONBF, 0);
    char magic[kPackMagicSize];
    if (std::fread(magic, 1, sizeof(magic), pStream) != sizeof(magic) ||
        std::memcmp(magic, kPackMagic, sizeof(magic)) != 0) {
        std::fclose(pStream);
        return 0;
    }
    m_pStream = pStream;
    m_strDiskPath = std::move(strPath);
    // ChangeDir needs m_pStream, so the members are set first; an archive whose root chain cannot
    // be read is closed again.
    if (!ChangeDir("/")) {
        Close();
        return 0;
    }
    return 1;
}

void CPackArchive::Close() {
    // Members still open are released with the archive, so their data must not be used after this
    // call.
    for (CPackFile& slot : m_Slots)
        slot.Release();
    m_Listing.clear();
    if (m_pStream != nullptr)
        std::fclose(m_pStream);
    m_pStream = nullptr;
    m_szPath[0] = '\0';
    m_strDiskPath.clear();
    m_nFileSize = 0;
    m_bWritable = false;
}

// Takes the size that bounds the entry offsets and member data. It moves the stream position,
// which does not matter because the later reads each give their own offset.
bool CPackArchive::RefreshFileSize() {
    if (m_pStream == nullptr || std::fseek(m_pStream, 0, SEEK_END) != 0)
        return false;
    const long nSize = std::ftell(m_pStream);
    if (nSize < 0)
        return false;
    m_nFileSize = nSize;
    return true;
}

bool CPackArchive::ReadEntryAt(int32_t nOffset, PackEntry& entry) {
    // The whole entry has to lie inside the file; this also refuses negative offsets from a
    // damaged chain.
    if (nOffset < kPackRootOffset || nOffset > m_nFileSize - kPackEntrySize)
        return false;
    if (!ReadArchiveAt(m_pStream, m_bWritable, nOffset, &entry, sizeof(entry)))
        return false;
    // A name without a terminator makes the entry invalid, since the callers treat szName as a C
    // string.
    return std::memchr(entry.szName, '\0', sizeof(entry.szName)) != nullptr;
}

// Reads each entry straight into pFile, so on success it holds the match and its position. On
// failure only the name is cleared; the other fields may keep values of the last entry read.
int CPackArchive::FindEntry(int32_t nChainStart, const char* pszName, CPackFile* pFile) {
    ChainGuard guard(m_nFileSize);
    int32_t nOffset = nChainStart;
    PackEntry& entry = pFile->m_Entry;
    for (;;) {
        if (!guard.Visit(nOffset) || !ReadEntryAt(nOffset, entry))
            break;
        if (PackNameEqual(entry.szName, pszName)) {
            pFile->m_nEntryPos = nOffset;
            return 1;
        }
        if (entry.nNextOffset == 0)
            break;
        nOffset = entry.nNextOffset;
    }
    entry.szName[0] = '\0';
    return 0;
}

// Collects the entries in chain order without their data. After a failure the listing holds just
// the part read so far, so ChangeDir passes a local one and drops it.
bool CPackArchive::ReadChain(int32_t nChainStart, Listing& listing) {
    ChainGuard guard(m_nFileSize);
    for (int32_t nOffset = nChainStart; nOffset != 0;) {
        auto pFile = std::make_unique<CPackFile>();
        if (!guard.Visit(nOffset) || !ReadEntryAt(nOffset, pFile->m_Entry))
            return false;
        pFile->m_nEntryPos = nOffset;
        nOffset = pFile->m_Entry.nNextOffset;
        listing.push_back(std::move(pFile));
    }
    return true;
}

int32_t CPackArchive::CurrentChainStart() const {
    // The first listed entry is the first of its chain, so its position is where a relative walk
    // starts. An empty listing falls back to the root.
    return m_Listing.empty() ? kPackRootOffset : m_Listing.front()->m_nEntryPos;
}

int CPackArchive::ChangeDir(const char* pszPath) {
    if (m_pStream == nullptr)
        return 0;
    // No path means no move, and it counts as success.
    if (pszPath == nullptr || pszPath[0] == '\0')
        return 1;
    if (std::strlen(pszPath) >= kPathSize || !RefreshFileSize())
        return 0;

    // Only '/' starts from the root. A leading backslash is skipped as a separator and the walk
    // goes on from the current directory.
    const bool bFromRoot = pszPath[0] == '/';
    int32_t nChain = bFromRoot ? kPackRootOffset : CurrentChainStart();
    std::string strPath = bFromRoot ? "/" : m_szPath;

    CPackFile found;
    for (const char* p = pszPath; *p != '\0';) {
        while (IsSeparator(*p))
            ++p;
        const char* pEnd = p;
        while (*pEnd != '\0' && !IsSeparator(*pEnd))
            ++pEnd;
        if (pEnd == p)
            break;
        const std::string strName(p, pEnd);
        p = pEnd;
        // A file entry has no child chain: it is not a directory to enter.
        if (!FindEntry(nChain, strName.c_str(), &found) || found.m_Entry.nKind != kPackKindDir ||
            found.m_Entry.nChildOffset == 0)
            return 0;
        nChain = found.m_Entry.nChildOffset;
        // "." and ".." are looked up like other names, so the chain must hold entries for them
        // whose child offset leads to the right directory. Only the path text is treated specially
        // here.
        if (strName == ".")
            continue;
        if (strName == "..") {
            if (strPath.size() > 1) {
                // "/a/b/" loses its last separator, then everything behind the one before it,
                // which leaves "/a/". The root stays "/".
                strPath.pop_back();
                strPath.erase(strPath.rfind('/') + 1);
            }
            continue;
        }
        // The path takes the archive's spelling of the name, not the caller's.
        strPath += found.m_Entry.szName;
        strPath += '/';
        if (strPath.size() >= kPathSize)
            return 0;
    }

    const auto tStart = std::chrono::steady_clock::now();
    // Nothing but the file size has changed up to here. The listing and m_szPath are replaced
    // together once the whole chain is read, so a failed change leaves the old directory in place.
    Listing listing;
    if (!ReadChain(nChain, listing))
        return 0;
    const auto nMs =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - tStart);
    m_Listing = std::move(listing);
    std::memcpy(m_szPath, strPath.c_str(), strPath.size() + 1);
    if (!bFromRoot)
        g_DebugConsole.Log("\n  ChangeDir : %s [time : %d]", pszPath, static_cast<int>(nMs.count()));
    return 1;
}

// A negative nKind accepts entries of either kind. The result belongs to m_Listing and is gone
// after the next successful ChangeDir or after Close.
const CPackFile* CPackArchive::FindListed(const char* pszName, int32_t nKind) const {
    for (const auto& pFile : m_Listing)
        if ((nKind < 0 || pFile->m_Entry.nKind == nKind) && PackNameEqual(pFile->m_Entry.szName, pszName))
            return pFile.get();
    return nullptr;
}

int CPackArchive::Exists(const char* pszName) const {
    return pszName != nullptr && FindListed(pszName, -1) != nullptr ? 1 : 0;
}

CPackFile* CPackArchive::FreeSlot() {
    for (CPackFile& slot : m_Slots)
        if (slot.IsFree())
            return &slot;
    return nullptr;
}

// Returns null when no slot is free, when the entry's sizes do not fit the file, or when reading
// or inflating fails.
CPackFile* CPackArchive::LoadMember(const CPackFile& listed, bool bInflate) {
    CPackFile* pSlot = FreeSlot();
    if (pSlot == nullptr)
        return nullptr;
    const PackEntry& entry = listed.m_Entry;
    // The stored bytes follow their entry directly. The sum is made in 64 bits, so that a position
    // near the 32-bit limit does not overflow.
    const int64_t nDataPos = static_cast<int64_t>(listed.m_nEntryPos) + kPackEntrySize;
    if (entry.nStoredSize < 0 || entry.nUnpackedSize < 0 || entry.nUnpackedSize > kPackMaxUnpackedSize)
        return nullptr;
    // The file may have grown since its size was taken, so the size is read again before the
    // member is refused.
    if (nDataPos + entry.nStoredSize > m_nFileSize &&
        (!RefreshFileSize() || nDataPos + entry.nStoredSize > m_nFileSize))
        return nullptr;
    // Refuses an impossible size before memory is allocated for it. The product is made in 64
    // bits, and 0 stored bytes allow only 0 unpacked ones.
    if (bInflate && int64_t{entry.nUnpackedSize} > int64_t{entry.nStoredSize} * kPackMaxInflateRatio) {
        g_DebugConsole.Log("\n  damaged member %s: %d stored bytes cannot unpack to %d", entry.szName,
                           entry.nStoredSize, entry.nUnpackedSize);
        return nullptr;
    }

    // At least one byte is requested, because malloc(0) may return null and an empty member would
    // then look like a failed allocation.
    auto* pStored = static_cast<uint8_t*>(
        std::malloc(entry.nStoredSize > 0 ? static_cast<size_t>(entry.nStoredSize) : 1));
    if (pStored == nullptr)
        return nullptr;
    if (!ReadArchiveAt(m_pStream, m_bWritable, nDataPos, pStored, static_cast<size_t>(entry.nStoredSize))) {
        std::free(pStored);
        return nullptr;
    }

    uint8_t* pImage = pStored;
    int32_t nSize = entry.nStoredSize;
    int32_t nUnpacked = entry.nUnpackedSize;
    if (bInflate) {
        pImage = static_cast<uint8_t*>(std::malloc(nUnpacked > 0 ? static_cast<size_t>(nUnpacked) : 1));
        uLongf nOut = static_cast<uLongf>(nUnpacked);
        const int nResult = pImage == nullptr
                                ? Z_MEM_ERROR
                                : uncompress(pImage, &nOut, pStored, static_cast<uLong>(entry.nStoredSize));
        std::free(pStored);
        if (nResult != Z_OK) {
            std::free(pImage);
            return nullptr;
        }
        // uncompress sets nOut to the bytes it really wrote. That may be less than the entry
        // declares, and the slot must report the real size; data that needs more room than
        // declared has already failed.
        nSize = static_cast<int32_t>(nOut);
        nUnpacked = nSize;
    }

    // The slot is filled only after everything has succeeded, so the failures above leave it free.
    // From here on it holds the malloc'ed buffer.
    pSlot->Release();
    pSlot->m_Entry.nKind = entry.nKind;
    std::memcpy(pSlot->m_Entry.szName, entry.szName, sizeof(entry.szName));
    pSlot->m_Entry.nStoredSize = entry.nStoredSize;
    pSlot->m_Entry.nUnpackedSize = nUnpacked;
    pSlot->m_pData = pImage;
    pSlot->m_nSize = nSize;
    return pSlot;
}

CPackFile* CPackArchive::OpenFile(const char* pszPath) {
    if (m_pStream == nullptr || pszPath == nullptr || std::strlen(pszPath) >= kPathSize)
        return nullptr;
    char szDir[kPathSize];
    char szName[kNameSize];
    GetDirName(szDir, pszPath);
    GetFileName(szName, pszPath);
    // Opening several members of one folder in a row reads its chain once: after "npc\a.dat",
    // "npc\b.dat" finds "npc\" remembered and uses the listing as it is. The texts are compared
    // exactly, so another spelling of the folder reads the chain again.
    if (std::strcmp(szDir, m_szRememberedDir) != 0) {
        // The folder of pszPath counts from the root, while ChangeDir would take it relative to
        // the current directory.
        if (!ChangeDir("/"))
            return nullptr;
        m_szRememberedDir[0] = '\0'; // the listing is the root's now
        if (szDir[0] != '\0' && !ChangeDir(szDir))
            return nullptr;
        std::memcpy(m_szRememberedDir, szDir, sizeof(szDir));
    }
    const CPackFile* pListed = FindListed(szName, kPackKindFile);
    return pListed != nullptr ? LoadMember(*pListed, true) : nullptr;
}

// Unlike OpenFile, this looks pszPath up from the current directory and leaves m_szRememberedDir
// alone.
CPackFile* CPackArchive::OpenRelative(const char* pszPath, bool bInflate) {
    if (m_pStream == nullptr || pszPath == nullptr || std::strlen(pszPath) >= kPathSize)
        return nullptr;
    char szDir[kPathSize];
    char szName[kNameSize];
    GetDirName(szDir, pszPath);
    GetFileName(szName, pszPath);
    char szSaved[kPathSize];
    // m_szPath starts with '/', so going back to it later does not depend on where the walk has
    // led.
    std::memcpy(szSaved, m_szPath, sizeof(szSaved));
    const bool bMoved = szDir[0] != '\0';
    if (bMoved && !ChangeDir(szDir))
        return nullptr;
    const CPackFile* pListed = FindListed(szName, kPackKindFile);
    // The member must be loaded before going back, since pListed points into the listing that
    // ChangeDir replaces.
    CPackFile* pFile = pListed != nullptr ? LoadMember(*pListed, bInflate) : nullptr;
    // Go back also when the member was not found: the remembered folder of
    // OpenFile must keep describing the listing.
    if (bMoved)
        ChangeDir(szSaved);
    return pFile;
}

CPackFile* CPackArchive::OpenFileRaw(const char* pszPath) {
    return OpenRelative(pszPath, false);
}

CPackFile* CPackArchive::OpenFileHere(const char* pszPath) {
    return OpenRelative(pszPath, true);
}

void CPackArchive::CloseFile(CPackFile* pFile) {
    // Once the archive is closed there is nothing left to do, because Close has released its
    // slots.
    if (m_pStream == nullptr || pFile == nullptr)
        return;
    pFile->Release();
}

void CPackArchive::GetFileName(char* pszOut, const char* pszPath) {
    CopyName(pszOut, LastComponent(pszPath));
}

// Keeps the final separator: "map\a.dat" gives "map\", and "a.dat" gives an empty text. pszOut
// must hold kPathSize bytes.
void CPackArchive::GetDirName(char* pszOut, const char* pszPath) {
    size_t nLength = static_cast<size_t>(LastComponent(pszPath) - pszPath);
    if (nLength >= kPathSize)
        nLength = kPathSize - 1;
    std::memcpy(pszOut, pszPath, nLength);
    pszOut[nLength] = '\0';
}

// Fills all kNameSize bytes of pszOut, with zeros behind the name; a longer name is cut to
// kNameSize - 1 characters.
void CPackArchive::CopyName(char* pszOut, const char* pszName) {
    std::memset(pszOut, 0, kNameSize);
    const size_t nLength = strnlen(pszName, kNameSize - 1);
    std::memcpy(pszOut, pszName, nLength);
}
