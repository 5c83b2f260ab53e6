/*
 * Maps data paths to archive objects and rewrites names for the language substitution.
 * OpenDataFile passes a copy of the path through the rules, then picks the folder object whose
 * text equals the lower-cased folder part, or else the main archive, and opens the member there.
 * LoadLanguageConvertFile reads the rule table through the same open and close calls. m_Lock is
 * not recursive, so a method that holds it must not call another one that takes it.
 */
#include "pack/FileManager.h"

#include "pack/PackArchive.h"
#include "pack/PackName.h"
#include "pack/TextTable.h"
#include "platform/DiskPath.h"
#include "platform/MessageBox.h"

#include <cstring>
#include <string>

namespace {

// The folder objects in the order they are defined (g_FolderArchives), with
// the folder each one serves.
constexpr const char* kFolderTexts[CFileManager::kFolderCount] = {
    "interface\\item\\",
    "interface\\",
    "interface\\tex\\",
    "chr\\",
    "chr\\ani\\",
    "chr\\data\\",
    "sound\\",
    "effect\\",
    "effect\\data\\",
    "effect\\tex\\",
    "effect\\tex\\ani\\",
    "obj\\",
    "obj\\data\\",
    "npc\\",
    "npc\\data\\",
    "npc\\ani\\",
    "map\\",
    "env\\",
};

// The order in which OpenFolderArchives opens them, with the folder text each
// one is moved into.
struct FolderOpen {
    // Same index as in kFolderTexts, since FolderArchiveFor picks the archive by that position.
    int nIndex;
    const char* pszFolder;
};
constexpr FolderOpen kFolderOpenOrder[CFileManager::kFolderCount] = {
    {2, "interface\\tex\\"},
    {1, "interface\\"},
    {0, "interface\\item\\"},
    {5, "chr\\data\\"},
    {3, "chr\\"},
    {4, "chr\\ani"},
    {7, "effect\\"},
    {8, "effect\\data\\"},
    {9, "effect\\tex\\"},
    {10, "effect\\tex\\ani\\"},
    {11, "obj\\"},
    {12, "obj\\data\\"},
    {13, "npc\\"},
    {14, "npc\\data\\"},
    {15, "npc\\ani\\"},
    {16, "map\\"},
    {17, "env\\"},
    {6, "sound\\"},
};

const char* const kConvertedExtensions[] = {".dat", ".qtk", ".qtx", ".tga", ".menu"};

void CopyPackText(char* pszOut, size_t nSize, const char* pszText) {
    // Cuts the text to nSize - 1 characters, 63 for szFolder, so that the terminator fits; nSize
    // must be at least 1.
    const size_t nLength = strnlen(pszText, nSize - 1);
    std::memcpy(pszOut, pszText, nLength);
    pszOut[nLength] = '\0';
}

} // namespace

CFileManager::CFileManager() : m_nLanguageConvert(0), m_Rules{}, m_nRuleCount(0) {}

int CFileManager::OpenMainArchive(const char* pszDiskPath) {
    std::lock_guard lock(m_Lock);
    return g_MainArchive.Open(pszDiskPath);
}

int CFileManager::OpenFolderArchives(const char* pszDiskPath) {
    std::lock_guard lock(m_Lock);
    const std::string strPath = pszDiskPath != nullptr ? plat::ResolveDiskPath(pszDiskPath) : std::string();
    for (const FolderOpen& folder : kFolderOpenOrder) {
        CPackArchive& archive = g_FolderArchives[folder.nIndex];
        // Already parked on this archive: keep it, and the members other
        // threads may still be reading from its slots.
        if (archive.IsOpen() && archive.GetDiskPath() == strPath)
            continue;
        if (!archive.Open(pszDiskPath))
            return 0;
        // Open has left the archive at its root, so this relative folder text is looked up from
        // there.
        archive.ChangeDir(folder.pszFolder);
    }
    return 1;
}

void CFileManager::CloseAll() {
    std::lock_guard lock(m_Lock);
    g_MainArchive.Close();
    for (CPackArchive& archive : g_FolderArchives)
        archive.Close();
}

CPackArchive* CFileManager::FolderArchiveFor(const char* pszFolder) {
    // The match is exact: the folder must be in lower case, with backslashes and one at its end.
    // "map/" or an empty folder finds nothing, and OpenDataFile then uses the main archive.
    for (int i = 0; i < kFolderCount; ++i)
        if (std::strcmp(pszFolder, kFolderTexts[i]) == 0)
            return &g_FolderArchives[i];
    return nullptr;
}

CPackFile* CFileManager::OpenDataFile(const char* pszPath) {
    if (pszPath == nullptr || strnlen(pszPath, CPackArchive::kPathSize) >= CPackArchive::kPathSize)
        return nullptr; // longer than a path can be: never cut it to another name
    char szPath[CPackArchive::kPathSize];
    std::memcpy(szPath, pszPath, std::strlen(pszPath) + 1);

    // Has to run before the lock is taken, because it locks m_Lock itself.
    ApplyLanguageConvert(szPath);
    std::lock_guard lock(m_Lock);
    char szDir[CPackArchive::kPathSize];
    CPackArchive::GetDirName(szDir, szPath);
    PackLowerCase(szDir);
    if (CPackArchive* pFolder = FolderArchiveFor(szDir)) {
        char szName[CPackArchive::kNameSize];
        CPackArchive::GetFileName(szName, szPath);
        // Only the bare name is passed: its empty folder part equals the remembered one, so
        // OpenFile searches the listing the object is parked on instead of going back to the root.
        return pFolder->OpenFile(szName);
    }
    return g_MainArchive.OpenFile(szPath);
}

void CFileManager::CloseDataFile(CPackFile* pFile) {
    std::lock_guard lock(m_Lock);
    // CloseFile just releases the member's slot, so the main object can also close members of the
    // folder objects, provided its own stream is open.
    g_MainArchive.CloseFile(pFile);
}

void CFileManager::SetLanguageConvert(int nEnable) {
    std::lock_guard lock(m_Lock);
    m_nLanguageConvert = nEnable;
}

void CFileManager::ApplyLanguageConvert(char* pszPath) {
    std::lock_guard lock(m_Lock);
    if (m_nLanguageConvert == 0)
        return;
    bool bConverted = false;
    for (const char* pszExtension : kConvertedExtensions)
        bConverted = bConverted || std::strstr(pszPath, pszExtension) != nullptr;
    if (!bConverted)
        return;
    // Rule texts are stored in lower case, so the path must be too; it stays lower-cased even when
    // no rule applies.
    PackLowerCase(pszPath);

    char* pszSlash = std::strrchr(pszPath, '\\');
    const char* pszFileName = pszSlash != nullptr ? pszSlash + 1 : pszPath;
    for (int i = 0; i < m_nRuleCount; ++i) {
        const LanguageConvertRule& rule = m_Rules[i];
        if (rule.szMatch[0] == '\0' || std::strstr(pszPath, rule.szMatch) == nullptr)
            continue;
        // The lengths must agree, so a rule for "bag.tga" leaves "oldbag.tga" alone: 7 characters
        // against 10.
        if (rule.byKind == LanguageConvertRule::kReplaceFileName &&
            std::strlen(pszFileName) != std::strlen(rule.szMatch))
            continue;
        std::string strResult;
        if (rule.byKind == LanguageConvertRule::kMoveToFolder) {
            if (pszSlash == nullptr)
                return; // no folder to replace: the path stays
            // pszSlash still includes the separator: folder "interface\eng" turns
            // "interface\tex\a.tga" into "interface\eng\a.tga".
            strResult = std::string(rule.szFolder) + pszSlash;
        } else if (rule.byKind == LanguageConvertRule::kReplaceFileName) {
            strResult = std::string(static_cast<const char*>(pszPath), pszFileName) + rule.szFileName;
        } else {
            // A matching rule of an unknown kind still ends the search; later rules are not tried.
            return;
        }
        if (strResult.size() < CPackArchive::kPathSize)
            std::memcpy(pszPath, strResult.c_str(), strResult.size() + 1);
        return;
    }
}

void CFileManager::AddLanguageConvertRule(char* pszMatch, int nKind, const char* pszFolder,
                                          const char* pszFileName) {
    // Changes the caller's buffer; ApplyLanguageConvert looks for this text in a lower-cased path.
    PackLowerCase(pszMatch);
    int nCount;
    {
        std::lock_guard lock(m_Lock);
        if (m_nRuleCount >= kMaxRules)
            return;
        LanguageConvertRule& rule = m_Rules[m_nRuleCount];
        std::memset(&rule, 0, sizeof(rule));
        CopyPackText(rule.szMatch, sizeof(rule.szMatch), pszMatch);
        // A kind that does not fit the byte is no kind: the rule changes nothing.
        rule.byKind = (nKind >= 0 && nKind <= 255) ? static_cast<uint8_t>(nKind) : 0;
        CopyPackText(rule.szFolder, sizeof(rule.szFolder), pszFolder);
        CopyPackText(rule.szFileName, sizeof(rule.szFileName), pszFileName);
        nCount = ++m_nRuleCount;
    }
    // Shown from the 193rd rule on, and after the lock is released, so that other threads can go
    // on opening files.
    if (nCount > kRuleWarnCount)
        plat::ShowMessageBox("LanguageConvert", "");
}

int CFileManager::LoadLanguageConvertFile() {
    CPackFile* pFile = OpenDataFile("LanguageConvert_eng.dat");
    if (pFile == nullptr)
        return 0;
    char szLine[257];
    while (pFile->ReadLine(szLine, 256) != nullptr) {
        if (TextTableIsComment(szLine))
            continue;
        char* apszFields[5];
        if (TextTableSplit(szLine, apszFields, 5) < 5)
            continue; // not a rule
        // The first field must be present but is not used.
        AddLanguageConvertRule(apszFields[1], TextTableNumber(apszFields[2]), apszFields[3], apszFields[4]);
    }
    CloseDataFile(pFile);
    return 1;
}
