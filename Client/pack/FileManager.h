#pragma once

#include "pack/LanguageConvertRule.h"

#include <mutex>

class CPackArchive;
class CPackFile;

// The one way game code reads data: OpenDataFile with a path relative to the
// archive root ("Interface\\sysmsg.dat"), read the member, CloseDataFile.
// Paths in the eighteen busiest folders go to folder objects that stay parked
// there; everything else goes to the main archive object. Calls that open or
// close members are serialised by one lock; reading an open member needs none.
class CFileManager {
public:
    static constexpr int kMaxRules = 256;
    static constexpr int kRuleWarnCount = 192;
    static constexpr int kFolderCount = 18;

    CFileManager();

    int OpenMainArchive(const char* pszDiskPath);
    int OpenFolderArchives(const char* pszDiskPath);
    void CloseAll();

    CPackFile* OpenDataFile(const char* pszPath);
    void CloseDataFile(CPackFile* pFile);

    // LanguageConvert file-name substitution.
    void SetLanguageConvert(int nEnable);
    void ApplyLanguageConvert(char* pszPath); // pszPath: 260-byte buffer, rewritten in place
    void AddLanguageConvertRule(char* pszMatch, int nKind, const char* pszFolder, const char* pszFileName);
    // Reads "LanguageConvert_eng.dat" from the archive root; 1, or 0 when the
    // file is not in the archive.
    int LoadLanguageConvertFile();
    int GetLanguageConvertRuleCount() const { return m_nRuleCount; }
    const LanguageConvertRule& GetLanguageConvertRule(int nIndex) const { return m_Rules[nIndex]; }

    // The folder object that serves paths whose lower-case folder part is
    // pszFolder ("interface\\tex\\"), or null for the main archive object.
    static CPackArchive* FolderArchiveFor(const char* pszFolder);

    int m_nLanguageConvert; // non-zero: substitution on (the settings' "Language")

private:
    LanguageConvertRule m_Rules[kMaxRules];
    int m_nRuleCount;
    std::mutex m_Lock;
};

extern CFileManager g_FileManager;
