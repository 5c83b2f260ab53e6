#pragma once

#include "pack/PackFile.h"

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// One open view of a pack archive ("main.cvf"): its own stream on the file,
// a current directory with its listing, and eight member slots. Members are
// opened whole into memory and handed out as pointers to the slots.
//
// The reader opens the archive read-only; the first writing operation reopens
// the same file for update, so a read-only archive reads fine and only
// authoring needs write access.
class CPackArchive {
public:
    static constexpr int kSlotCount = 8;
    static constexpr int kPathSize = 260;
    static constexpr int kNameSize = 256;

    CPackArchive();
    virtual ~CPackArchive();
    CPackArchive(const CPackArchive&) = delete;
    CPackArchive& operator=(const CPackArchive&) = delete;

    // Reading.
    int Open(const char* pszDiskPath);
    void Close();
    int ChangeDir(const char* pszPath);
    CPackFile* OpenFile(const char* pszPath);
    CPackFile* OpenFileRaw(const char* pszPath);
    CPackFile* OpenFileHere(const char* pszPath);
    void CloseFile(CPackFile* pFile);
    int Exists(const char* pszName) const;

    static void GetFileName(char* pszOut, const char* pszPath); // pszOut: kNameSize bytes
    static void GetDirName(char* pszOut, const char* pszPath);  // pszOut: kPathSize bytes
    static void CopyName(char* pszOut, const char* pszName);    // pszOut: kNameSize bytes

    // Writing (PackArchiveWrite.cpp).
    int Create(const char* pszDiskPath);
    int MakeDir(const char* pszName);
    int AddFile(const char* pszDiskPath);
    int AddData(const char* pszName, const void* pData, int nLength);
    int AddRawData(const char* pszName, const void* pStored, int nStoredSize, int nUnpackedSize);
    // The same operation under its second name.
    int AddRawDataTwin(const char* pszName, const void* pStored, int nStoredSize, int nUnpackedSize);
    int DeleteEntry(const char* pszName);
    int RenameEntry(const char* pszOldName, const char* pszNewName);
    int CopyArchive(const char* pszDiskPath);
    int CopyDir(CPackArchive* pTarget, const char* pszName);
    int MergeArchive(const char* pszDiskPath);
    int MergeDir(CPackArchive* pTarget, const char* pszName);

    // Inspection.
    bool IsOpen() const { return m_pStream != nullptr; }
    int GetListCount() const { return static_cast<int>(m_Listing.size()); }
    const CPackFile* GetListEntry(int nIndex) const;
    const char* GetCurrentPath() const { return m_szPath; }
    const std::string& GetDiskPath() const { return m_strDiskPath; }

protected:
    // Searches the chain that starts at nChainStart for an entry named
    // pszName (any kind). Fills pFile's entry and entry position; returns 1
    // when found, 0 when not (or when the chain is broken).
    int FindEntry(int32_t nChainStart, const char* pszName, CPackFile* pFile);

private:
    using Listing = std::vector<std::unique_ptr<CPackFile>>;

    bool RefreshFileSize();
    bool ReadEntryAt(int32_t nOffset, PackEntry& entry);
    bool ReadChain(int32_t nChainStart, Listing& listing);
    int32_t CurrentChainStart() const;
    const CPackFile* FindListed(const char* pszName, int32_t nKind) const;
    CPackFile* FreeSlot();
    CPackFile* LoadMember(const CPackFile& listed, bool bInflate);
    CPackFile* OpenRelative(const char* pszPath, bool bInflate);

    bool MakeWritable();
    bool WriteAt(int64_t nOffset, const void* pData, size_t nSize);
    bool Append(const void* pHead, size_t nHead, const void* pBody, size_t nBody, int32_t& nPos);
    int AppendMember(const char* pszName, const void* pStored, int nStoredSize, int nUnpackedSize);
    int CopyTree(CPackArchive* pTarget, bool bMerge);
    int CopyMember(CPackArchive* pTarget, const PackEntry& entry, bool bMerge);
    int CopyOrMergeDir(CPackArchive* pTarget, const char* pszName, bool bMerge);
    static bool IsValidNewName(const char* pszName);

    FILE* m_pStream;
    Listing m_Listing;
    CPackFile m_Slots[kSlotCount];
    char m_szPath[kPathSize];          // current directory: "/", "/interface/tex/"
    char m_szRememberedDir[kPathSize]; // folder part of the last path OpenFile moved to
    std::string m_strDiskPath;
    int64_t m_nFileSize;
    bool m_bWritable;
};

// The main archive object, then the eighteen folder objects, each parked in
// one folder of the archive (see CFileManager).
extern CPackArchive g_MainArchive;
extern CPackArchive g_FolderArchives[18];
