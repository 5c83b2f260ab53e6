// The authoring side of CPackArchive: everything appends to the end of the
// file and links new entries into the current directory's chain; nothing is
// ever moved or reclaimed.
#include "pack/PackArchive.h"

#include "pack/PackName.h"
#include "platform/DiskPath.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>
#include <zlib.h>

namespace {

// Both size fields stay 0 through the value initialisation, which is right for a directory;
// AppendMember fills them in afterwards for a file.
PackEntry MakeEntry(int32_t nKind, const char* pszName, int32_t nChild, int32_t nNext) {
    PackEntry entry{};
    entry.nKind = nKind;
    CPackArchive::CopyName(entry.szName, pszName);
    entry.nChildOffset = nChild;
    entry.nNextOffset = nNext;
    return entry;
}

bool IsDotName(const char* pszName) {
    return std::strcmp(pszName, ".") == 0 || std::strcmp(pszName, "..") == 0;
}

// The error-code overload returns false when the comparison fails, so a path that does not exist
// yet counts as a different file and Create can go on.
bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    return std::filesystem::equivalent(a, b, ec);
}

} // namespace

// Writes an empty archive of 288 bytes: the 12-byte magic, then a "." entry at offset 12 whose
// child offset points at itself. The object's own stream is not touched, so a caller that wants to
// use the new archive must Open it afterwards, as CopyArchive does.
int CPackArchive::Create(const char* pszDiskPath) {
    if (pszDiskPath == nullptr)
        return 0;
    const std::string strPath = plat::ResolveDiskPath(pszDiskPath);
    if (m_pStream != nullptr && SameFile(strPath, m_strDiskPath))
        return 0; // would empty the archive this object reads
    FILE* pStream = std::fopen(strPath.c_str(), "w+b");
    if (pStream == nullptr)
        return 0;
    const PackEntry root = MakeEntry(kPackKindDir, ".", kPackRootOffset, 0);
    bool bOk = std::fwrite(kPackMagic, sizeof(kPackMagic), 1, pStream) == 1 &&
               std::fwrite(&root, sizeof(root), 1, pStream) == 1;
    // fclose stands on the left so that it runs even after a failed write; its result also catches
    // an error that only shows when the buffer is flushed.
    bOk = std::fclose(pStream) == 0 && bOk;
    return bOk ? 1 : 0;
}

bool CPackArchive::MakeWritable() {
    if (m_pStream == nullptr)
        return false;
    if (m_bWritable)
        return true;
    // The second stream is opened before the first is closed, so a refusal leaves the object
    // reading as before. Mode "r+b" neither creates nor truncates the file.
    FILE* pStream = std::fopen(m_strDiskPath.c_str(), "r+b");
    if (pStream == nullptr)
        return false;
    std::fclose(m_pStream);
    m_pStream = pStream;
    m_bWritable = true;
    return true;
}

bool CPackArchive::WriteAt(int64_t nOffset, const void* pData, size_t nSize) {
    return std::fseek(m_pStream, static_cast<long>(nOffset), SEEK_SET) == 0 &&
           std::fwrite(pData, 1, nSize, m_pStream) == nSize && std::fflush(m_pStream) == 0;
}

// Does no seek of its own: the bytes go where RefreshFileSize leaves the stream, which has to be
// the end of the file for nPos to be true. Callers write the link to nPos only after this
// succeeds, so a failed append never leaves a chain pointing at incomplete data.
bool CPackArchive::Append(const void* pHead, size_t nHead, const void* pBody, size_t nBody, int32_t& nPos) {
    if (!RefreshFileSize() || m_nFileSize + static_cast<int64_t>(nHead + nBody) > INT32_MAX)
        return false; // offsets are 32-bit
    nPos = static_cast<int32_t>(m_nFileSize);
    if (std::fwrite(pHead, 1, nHead, m_pStream) != nHead ||
        (nBody > 0 && std::fwrite(pBody, 1, nBody, m_pStream) != nBody) || std::fflush(m_pStream) != 0)
        return false;
    m_nFileSize += static_cast<int64_t>(nHead + nBody);
    return true;
}

// The name has to fit the 256-byte field with its terminator, so 255 characters is the limit.
// Slashes are refused because they separate the parts of a path.
bool CPackArchive::IsValidNewName(const char* pszName) {
    if (pszName == nullptr || pszName[0] == '\0' || IsDotName(pszName) ||
        strnlen(pszName, kNameSize) >= kNameSize)
        return false;
    return std::strpbrk(pszName, "\\/") == nullptr;
}

int CPackArchive::MakeDir(const char* pszName) {
    if (m_pStream == nullptr || pszName == nullptr)
        return 0;
    // A name already present counts as success, which lets CopyOrMergeDir go on into a folder the
    // target already has.
    if (Exists(pszName))
        return 1;
    if (!IsValidNewName(pszName) || m_Listing.empty() || !MakeWritable())
        return 0;
    int32_t nPos = 0;
    // The size is needed before Append, because the new entries hold absolute offsets to one
    // another. With a file of 288 bytes the directory entry lands at 288, its "." at 564 and its
    // ".." at 840, and the file grows to 1116.
    if (!RefreshFileSize() || m_nFileSize + 3 * kPackEntrySize > INT32_MAX)
        return 0;
    const int32_t nEnd = static_cast<int32_t>(m_nFileSize);
    const PackEntry entries[3] = {
        MakeEntry(kPackKindDir, pszName, nEnd + kPackEntrySize, 0),
        MakeEntry(kPackKindDir, ".", nEnd + kPackEntrySize, nEnd + 2 * kPackEntrySize),
        MakeEntry(kPackKindDir, "..", CurrentChainStart(), 0),
    };
    if (!Append(entries, sizeof(entries), nullptr, 0, nPos))
        return 0;
    // The new entry becomes the successor of the chain's last one. Linking comes last: if this
    // write fails, the appended entries are merely unreachable and the old chain still ends where
    // it did.
    CPackFile& last = *m_Listing.back();
    if (!WriteAt(int64_t{last.m_nEntryPos} + kPackNextFieldOffset, &nPos, sizeof(nPos)))
        return 0;
    last.m_Entry.nNextOffset = nPos;
    // Unlike AppendMember, nothing is pushed onto m_Listing here; that is left to this ChangeDir,
    // whose result becomes the return value.
    return ChangeDir(".");
}

// Reads the whole disk file into memory and lets AddData cut the path down to the member name. An
// empty file reports success but adds no entry.
int CPackArchive::AddFile(const char* pszDiskPath) {
    if (m_pStream == nullptr || pszDiskPath == nullptr)
        return 0;
    const std::string strPath = plat::ResolveDiskPath(pszDiskPath);
    FILE* pFile = std::fopen(strPath.c_str(), "rb");
    if (pFile == nullptr)
        return 0;
    std::vector<char> data;
    bool bOk = std::fseek(pFile, 0, SEEK_END) == 0;
    const long nLength = bOk ? std::ftell(pFile) : -1;
    bOk = nLength >= 0 && nLength <= INT32_MAX && std::fseek(pFile, 0, SEEK_SET) == 0;
    if (bOk) {
        data.resize(static_cast<size_t>(nLength));
        bOk = std::fread(data.data(), 1, data.size(), pFile) == data.size();
    }
    std::fclose(pFile);
    if (!bOk)
        return 0;
    if (data.empty())
        return 1;
    return AddData(pszDiskPath, data.data(), static_cast<int>(data.size()));
}

int CPackArchive::AddData(const char* pszName, const void* pData, int nLength) {
    if (m_pStream == nullptr || pszName == nullptr)
        return 0;
    if (nLength <= 0)
        return 1;
    char szName[kNameSize];
    GetFileName(szName, pszName);
    // Checked before compressing, so a taken name costs no work. Replacing a member takes a
    // DeleteEntry first.
    if (Exists(szName))
        return 0;
    // compressBound gives the worst-case size, so the buffer cannot be too small. nPacked goes
    // into compress as the capacity and comes back as the number of bytes really used.
    uLongf nPacked = compressBound(static_cast<uLong>(nLength));
    std::vector<uint8_t> packed(nPacked);
    if (compress(packed.data(), &nPacked, static_cast<const Bytef*>(pData), static_cast<uLong>(nLength)) !=
            Z_OK ||
        nPacked > INT32_MAX)
        return 0;
    return AppendMember(szName, packed.data(), static_cast<int>(nPacked), nLength);
}

// Stores the caller's bytes unchanged and records nUnpackedSize as given, without comparing it
// with the data. CopyMember relies on this to move members between archives without inflating and
// compressing them again.
int CPackArchive::AddRawData(const char* pszName, const void* pStored, int nStoredSize, int nUnpackedSize) {
    if (m_pStream == nullptr || pszName == nullptr)
        return 0;
    if (nStoredSize <= 0)
        return 1;
    char szName[kNameSize];
    GetFileName(szName, pszName);
    if (Exists(szName))
        return 0;
    return AppendMember(szName, pStored, nStoredSize, nUnpackedSize);
}

int CPackArchive::AddRawDataTwin(const char* pszName, const void* pStored, int nStoredSize,
                                 int nUnpackedSize) {
    return AddRawData(pszName, pStored, nStoredSize, nUnpackedSize);
}

// Writes the entry with its stored bytes directly behind it, so the data of an entry at nPos
// starts at nPos + 276. An empty listing is refused because there would be no last entry to link
// from.
int CPackArchive::AppendMember(const char* pszName, const void* pStored, int nStoredSize, int nUnpackedSize) {
    if (!IsValidNewName(pszName) || nUnpackedSize < 0 || m_Listing.empty() || !MakeWritable())
        return 0;
    PackEntry entry = MakeEntry(kPackKindFile, pszName, 0, 0);
    entry.nStoredSize = nStoredSize;
    entry.nUnpackedSize = nUnpackedSize;
    int32_t nPos = 0;
    if (!Append(&entry, sizeof(entry), pStored, static_cast<size_t>(nStoredSize), nPos))
        return 0;
    CPackFile& last = *m_Listing.back();
    if (!WriteAt(int64_t{last.m_nEntryPos} + kPackNextFieldOffset, &nPos, sizeof(nPos)))
        return 0;
    last.m_Entry.nNextOffset = nPos;
    // The in-memory listing must follow the chain on disk: the next append links from
    // m_Listing.back(), so leaving this entry out would overwrite the link just written and lose
    // the member.
    auto pListed = std::make_unique<CPackFile>();
    pListed->m_Entry = entry;
    pListed->m_nEntryPos = nPos;
    m_Listing.push_back(std::move(pListed));
    return 1;
}

// Unlinks an entry by giving its predecessor the successor's offset; removing the last entry
// writes 0 there, which ends the chain. The entry, its data and a directory's contents keep their
// space in the file. A name that is not listed counts as success.
int CPackArchive::DeleteEntry(const char* pszName) {
    if (m_pStream == nullptr || pszName == nullptr || IsDotName(pszName))
        return 0;
    size_t nIndex = 0;
    while (nIndex < m_Listing.size() && !PackNameEqual(m_Listing[nIndex]->m_Entry.szName, pszName))
        ++nIndex;
    if (nIndex == m_Listing.size())
        return 1;
    if (nIndex == 0 || !MakeWritable())
        return 0; // a chain always starts with its "." entry
    CPackFile& before = *m_Listing[nIndex - 1];
    const int32_t nNext = m_Listing[nIndex]->m_Entry.nNextOffset;
    if (!WriteAt(int64_t{before.m_nEntryPos} + kPackNextFieldOffset, &nNext, sizeof(nNext)))
        return 0;
    before.m_Entry.nNextOffset = nNext;
    m_Listing.erase(m_Listing.begin() + static_cast<std::ptrdiff_t>(nIndex));
    return 1;
}

int CPackArchive::RenameEntry(const char* pszOldName, const char* pszNewName) {
    if (m_pStream == nullptr || pszOldName == nullptr || pszNewName == nullptr)
        return 0;
    if (Exists(pszNewName) || IsDotName(pszOldName) || !IsValidNewName(pszNewName))
        return 0;
    CPackFile* pListed = const_cast<CPackFile*>(FindListed(pszOldName, -1));
    if (pListed == nullptr || !MakeWritable())
        return 0;
    char szName[kNameSize];
    CopyName(szName, pszNewName);
    // The name is overwritten in place, all 256 bytes of it, so the entry keeps its offset and no
    // link has to change.
    if (!WriteAt(int64_t{pListed->m_nEntryPos} + kPackNameFieldOffset, szName, sizeof(szName)))
        return 0;
    std::memcpy(pListed->m_Entry.szName, szName, sizeof(szName));
    return 1;
}

int CPackArchive::CopyMember(CPackArchive* pTarget, const PackEntry& entry, bool bMerge) {
    CPackFile* pFile = OpenFileRaw(entry.szName);
    if (pFile == nullptr)
        return 0;
    int nResult = 1;
    if (pFile->m_nSize > 0) {
        const int nUnpacked = pFile->m_Entry.nUnpackedSize;
        nResult = pTarget->AddRawData(entry.szName, pFile->m_pData, pFile->m_nSize, nUnpacked);
        // AddRawData returns 0 for a taken name, so a merge unlinks the target's entry and tries
        // once more. A plain copy keeps the 0, which stops the whole walk.
        if (nResult == 0 && bMerge) {
            pTarget->DeleteEntry(entry.szName);
            nResult = pTarget->AddRawData(entry.szName, pFile->m_pData, pFile->m_nSize, nUnpacked);
        }
    }
    // The image sits in one of only eight slots, so it has to be given back before the next member
    // is copied.
    CloseFile(pFile);
    return nResult;
}

// Copies every entry of the current listing into the target's current
// directory. The listing is replaced while a subdirectory is copied, so it is
// walked by position and each entry copied out before use.
int CPackArchive::CopyTree(CPackArchive* pTarget, bool bMerge) {
    for (int i = 0; i < GetListCount(); ++i) {
        const PackEntry entry = m_Listing[static_cast<size_t>(i)]->m_Entry;
        if (entry.nKind == kPackKindFile) {
            if (!CopyMember(pTarget, entry, bMerge))
                return 0;
        } else if (entry.nKind == kPackKindDir && !IsDotName(entry.szName)) {
            // The dot entries are skipped because "." leads back to this directory and ".." to its
            // parent, so following them would never end. CopyOrMergeDir calls CopyTree again for
            // the subdirectory and returns both archives to this level, so position i still fits.
            if (!CopyOrMergeDir(pTarget, entry.szName, bMerge))
                return 0;
        }
    }
    return 1;
}

// Both objects walk their own current directory in step, hence the target must be a different
// object. The steps depend on their order: the target folder must exist before the target can
// enter it.
int CPackArchive::CopyOrMergeDir(CPackArchive* pTarget, const char* pszName, bool bMerge) {
    if (m_pStream == nullptr || pTarget == nullptr || pTarget == this || !pTarget->IsOpen() ||
        pszName == nullptr)
        return 0;
    const std::string strName = pszName; // may point into the listing
    const std::string strSaved = m_szPath;
    const std::string strTargetSaved = pTarget->m_szPath;
    if (ChangeDir(strName.c_str()) && pTarget->MakeDir(strName.c_str()) &&
        pTarget->ChangeDir(strName.c_str()) && CopyTree(pTarget, bMerge)) {
        ChangeDir("..");
        pTarget->ChangeDir("..");
        return 1;
    }
    // Both objects go back to where they were; what was appended stays.
    ChangeDir(strSaved.c_str());
    pTarget->ChangeDir(strTargetSaved.c_str());
    return 0;
}

// An existing target folder is accepted, but a file name already taken inside it makes the copy
// fail.
int CPackArchive::CopyDir(CPackArchive* pTarget, const char* pszName) {
    return CopyOrMergeDir(pTarget, pszName, false);
}

// Files of the same name in the target are replaced; its other entries stay.
int CPackArchive::MergeDir(CPackArchive* pTarget, const char* pszName) {
    return CopyOrMergeDir(pTarget, pszName, true);
}

// Only linked entries are walked, so space held by deleted ones is not carried into the new
// archive.
int CPackArchive::CopyArchive(const char* pszDiskPath) {
    if (m_pStream == nullptr || pszDiskPath == nullptr)
        return 0;
    if (SameFile(plat::ResolveDiskPath(pszDiskPath), m_strDiskPath))
        return 0; // creating it would empty this archive
    CPackArchive target;
    if (!target.Create(pszDiskPath) || !target.Open(pszDiskPath))
        return 0;
    // Copied because ChangeDir works on m_szPath itself, and the object returns to this directory
    // after the walk.
    std::string strSaved = m_szPath;
    if (!ChangeDir("/"))
        return 0;
    const int nResult = CopyTree(&target, false);
    target.Close();
    ChangeDir(strSaved.c_str());
    return nResult;
}

// The target must already exist, since it is opened and not created. Afterwards this object stands
// at the root, not in the directory it was in before.
int CPackArchive::MergeArchive(const char* pszDiskPath) {
    if (m_pStream == nullptr || pszDiskPath == nullptr)
        return 0;
    CPackArchive target;
    if (!target.Open(pszDiskPath) || SameFile(target.GetDiskPath(), m_strDiskPath))
        return 0;
    if (!ChangeDir("/"))
        return 0;
    const int nResult = CopyTree(&target, true);
    target.Close();
    ChangeDir("/");
    return nResult;
}
