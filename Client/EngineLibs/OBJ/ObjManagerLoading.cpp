// The object manager's loading stages.
#include "EngineLibs/OBJ/ObjManager.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ErrorLog.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "world/Map.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

// Builds each file name from the slot: slots 0 and 1 have names of their own, 2 to 5 become
// game_logo_0 to game_logo_3 (slot 4 gives 4 - 2 = 2), and slot 6 is the background. A busy slot
// is passed over and the others still load.
void CObjManager::LoadTitleTextures() {
    char szPath[64];
    for (int i = 0; i < kTitleCount; ++i) {
        if (i == kTitleWide)
            std::snprintf(szPath, sizeof(szPath), "Etc\\Wide.tex");
        else if (i == kTitleLogo)
            std::snprintf(szPath, sizeof(szPath), "Etc\\game_logo.tex");
        else if (i == kTitleBackground)
            std::snprintf(szPath, sizeof(szPath), "Etc\\background_%02d.tex", 0);
        else
            std::snprintf(szPath, sizeof(szPath), "Etc\\game_logo_%d.tex", i - kTitleLogoFrame0);
        CResTexture& texture = m_TitleTextures[i];
        if (!texture.TryLock())
            continue;
        texture.m_nPurgeClass = CResTexture::kNeverPurged;
        texture.Load(szPath);
        texture.SetLock(0);
    }
}

void CObjManager::ReleaseTitleTextures() {
    for (CResTexture& texture : m_TitleTextures) {
        if (!texture.TryLock())
            continue;
        texture.Unload();
        texture.SetLock(0);
    }
}

plat::GfxTexture* CObjManager::GetTitleTexture(int nIndex) const {
    if (nIndex < 0 || nIndex >= kTitleCount)
        return nullptr;
    return m_TitleTextures[nIndex].GetTexture();
}

namespace {

// The whole member at a pack path; false when it does not open.
bool ReadObjManagerMember(const char* pszPath, std::vector<uint8_t>& out) {
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return false;
    // A member without data, or with a negative size, is read as empty and still counts as opened.
    // The bytes are copied out before the file is closed, so the caller's vector does not depend
    // on the pack file.
    const size_t nSize = pFile->m_pData != nullptr ? static_cast<size_t>(std::max(pFile->m_nSize, 0)) : 0;
    out.assign(pFile->m_pData, pFile->m_pData + nSize);
    g_FileManager.CloseDataFile(pFile);
    return true;
}

} // namespace

// Can be called again: meshes already loaded are kept. It stops at the first mesh that fails and
// leaves the earlier ones loaded. The result speaks for the meshes only; a busy texture or a
// failed texture load still returns true.
bool CObjManager::LoadSelection() {
    char szPath[64];
    for (int i = 0; i < kSelectionMeshes; ++i) {
        std::snprintf(szPath, sizeof(szPath), "Etc\\SelectPoint\\%04d.msh", i);
        if (m_SelectionMeshes[i].m_bLoaded == 0 && !m_SelectionMeshes[i].Load(szPath, 1))
            return false;
        m_SelectionMeshes[i].m_nFileNumber = static_cast<int16_t>(i);
    }
    if (!m_SelectionTexture.TryLock())
        return true;
    m_SelectionTexture.m_nPurgeClass = CResTexture::kNeverPurged;
    m_SelectionTexture.Load("Etc\\SelectPoint\\0000.fnx_tex");
    m_SelectionTexture.SetLock(0);
    return true;
}

void CObjManager::ReleaseSelection() {
    for (CResMesh& mesh : m_SelectionMeshes)
        mesh.Release();
    if (!m_SelectionTexture.TryLock())
        return;
    m_SelectionTexture.Unload();
    m_SelectionTexture.SetLock(0);
}

// When the selection meshes fail, neither the rules nor the map's object definitions are read. The
// result of LoadInfo is ignored, so the definitions load even without info.dat. This must run
// before a map is staged, because StageMapResources takes purge classes from the table filled
// here.
void CObjManager::LoadSelectionAndInfo() {
    if (!LoadSelection())
        return;
    CMapObject& marker = g_Map.m_SelectionPoint;
    marker.Destroy();
    marker.m_nId = CMapObject::kSelectionMarker;
    marker.m_nPartCount = 1;
    marker.Load("Etc\\SelectPoint\\0000.fnx_obj", 1); // plays from its first key
    LoadInfo("Obj\\info.dat");
    g_Map.LoadObjectDefinitions();
}

bool CObjManager::LoadInfo(const char* pszPath) {
    // Both tables are cleared before the file is opened, so a failed or short read leaves zeros
    // and not the values of an earlier load. ParseInfo itself does not clear them.
    std::fill(std::begin(m_ObjectRules), std::end(m_ObjectRules), int16_t{0});
    std::fill(std::begin(m_TextureClasses), std::end(m_TextureClasses), int16_t{0});
    std::vector<uint8_t> data;
    if (!ReadObjManagerMember(pszPath, data)) {
        ErrorLogPrintf("%s does not open: every object keeps rule 0", pszPath);
        return false;
    }
    return ParseInfo(data);
}

// Reads up to two tables of "label value" lines; a line starting with the token "//TEX" moves on
// to the next table. The index is the line's position in its table, and the first token is not
// used. The lines "0 -25", "1 3", "//TEX", "0 2" set m_ObjectRules[0] = -25, m_ObjectRules[1] = 3
// and m_TextureClasses[0] = 2. After a second "//TEX" values are no longer stored.
bool CObjManager::ParseInfo(std::span<const uint8_t> data) {
    if (data.empty())
        return false;
    constexpr size_t kMaxLine = 511;
    constexpr std::string_view kBlanks = " \r\n\t";
    int nSection = 0, nIndex = 0;
    size_t nPos = 0;
    while (nPos < data.size()) {
        const uint8_t* pEnd = std::find(data.data() + nPos, data.data() + data.size(), uint8_t{'\n'});
        const size_t nEnd = static_cast<size_t>(pEnd - data.data());
        // A longer line is cut; its rest is not a line of its own.
        const std::string_view line(reinterpret_cast<const char*>(data.data()) + nPos,
                                    std::min(nEnd - nPos, kMaxLine));
        nPos = nEnd + 1;
        std::string_view tokens[2];
        int nTokens = 0;
        for (size_t i = line.find_first_not_of(kBlanks); i != std::string_view::npos && nTokens < 2;) {
            // The last token of a line has no blank after it, so find_first_of gives npos; the min
            // turns that into the line's end. A trailing '\r' counts as blank and never reaches a
            // token.
            const size_t j = std::min(line.find_first_of(kBlanks, i), line.size());
            tokens[nTokens++] = line.substr(i, j - i);
            i = line.find_first_not_of(kBlanks, j);
        }
        // Comments are recognised only in the first column and do not advance the index, so they
        // may stand between entries without shifting them.
        if (line.size() >= 2 && line[0] == '/' && line[1] == '/') {
            if (nTokens > 0 && tokens[0] == "//TEX") {
                ++nSection;
                nIndex = 0;
            }
            continue;
        }
        // A blank line ends the whole parse, not just the current table, so whatever follows it is
        // not read.
        if (nTokens == 0)
            break;
        if (nTokens == 2 && nSection < 2 && nIndex < kRuleCount) {
            // The token is a view into the file image without a terminator, and strtol needs one,
            // hence the copy. Text that is not a number gives 0.
            const std::string value(tokens[1]);
            int16_t* pTable = nSection == 0 ? m_ObjectRules : m_TextureClasses;
            pTable[nIndex] = static_cast<int16_t>(std::strtol(value.c_str(), nullptr, 10));
        }
        // Advances even for a line past kRuleCount, whose value was dropped above. A line with a
        // single token stores nothing and ends the parse just below.
        ++nIndex;
        if (nTokens < 2)
            break;
    }
    return true;
}

// Each group holds all its counts first and then its lists, so an image with every count 0 is 14
// bytes long. Bytes after the last list are ignored. On false the members may be partly filled and
// must not be used.
bool MapResourceFile::Parse(std::span<const uint8_t> data) {
    for (auto& list : nNumbers)
        std::fill(std::begin(list), std::end(list), int16_t{-1});
    std::fill(std::begin(nCount), std::end(nCount), int16_t{0});
    size_t nPos = 0;
    const auto read = [&](int16_t& value) {
        // nPos never passes the end of the data, so this unsigned subtraction cannot wrap.
        if (data.size() - nPos < 2)
            return false;
        std::memcpy(&value, data.data() + nPos, 2);
        nPos += 2;
        return true;
    };
    // Three object counts and lists, then four NPC counts and lists.
    for (const auto& [nFirst, nLast] : {std::pair{kObjMeshes, kObjAnis}, std::pair{kNpcMeshes, kNpcItems}}) {
        for (int l = nFirst; l <= nLast; ++l)
            if (!read(nCount[l]) || nCount[l] < 0 || nCount[l] > kMaxList)
                return false;
        for (int l = nFirst; l <= nLast; ++l) {
            // The whole list is checked against the remaining bytes up front, which is why the
            // reads below need no check of their own. With 5 bytes left, 5 / 2 = 2, so a count of
            // 3 fails.
            if (static_cast<size_t>(nCount[l]) > (data.size() - nPos) / 2)
                return false;
            for (int i = 0; i < nCount[l]; ++i)
                read(nNumbers[l][i]);
        }
    }
    return true;
}

// Writes only to the staging, so the set in use stays untouched however long the files take. Both
// refusals, the same map and a bad ".mif", come before staging.set is changed. Results of the
// single loads are not checked: a file that fails still keeps its record and number, and the stage
// succeeds.
bool CObjManager::StageMapResources(int nMap, MapResourceStaging& staging) const {
    staging.bReady = false;
    if (nMap == m_nLastMifMap)
        return false;
    char szPath[255];
    std::snprintf(szPath, sizeof(szPath), "Map\\%d.mif", nMap);
    std::vector<uint8_t> data;
    if (!ReadObjManagerMember(szPath, data))
        return false;
    auto pFile = std::make_unique<MapResourceFile>();
    if (!pFile->Parse(data)) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("%s does not hold what its counts say (%zu bytes)", szPath, data.size());
        return false;
    }
    const MapResourceFile& file = *pFile;
    ObjectResourceSet& set = staging.set;
    set.nMeshCount = file.nCount[MapResourceFile::kObjMeshes];
    set.nTextureCount = file.nCount[MapResourceFile::kObjTextures];
    set.nAniCount = file.nCount[MapResourceFile::kObjAnis];
    set.pMeshes = std::make_unique<CResMesh[]>(static_cast<size_t>(set.nMeshCount));
    set.pTextures = std::make_unique<CResTexture[]>(static_cast<size_t>(set.nTextureCount));
    set.pAnis = std::make_unique<CResAni[]>(static_cast<size_t>(set.nAniCount));
    for (int i = 0; i < set.nMeshCount; ++i) {
        const int16_t n = file.nNumbers[MapResourceFile::kObjMeshes][i];
        std::snprintf(szPath, sizeof(szPath), "Obj\\Data\\%04d.msh", n);
        set.pMeshes[static_cast<size_t>(i)].Load(szPath, 1);
        set.pMeshes[static_cast<size_t>(i)].m_nFileNumber = n;
    }
    for (int i = 0; i < set.nTextureCount; ++i) {
        const int16_t n = file.nNumbers[MapResourceFile::kObjTextures][i];
        CResTexture& texture = set.pTextures[static_cast<size_t>(i)];
        std::snprintf(szPath, sizeof(szPath), "Obj\\Data\\%04d.fnx_tex", n);
        texture.Load(szPath);
        texture.m_nFileNumber = n;
        // Only the low byte of the class is kept, so 258 becomes 2. The range test guards the
        // table, as a number from the file may be negative or above 1023; such a texture gets
        // class 0.
        texture.m_nPurgeClass =
            n >= 0 && n < kRuleCount ? static_cast<uint8_t>(m_TextureClasses[n] & 0xFF) : 0;
    }
    for (int i = 0; i < set.nAniCount; ++i) {
        const int16_t n = file.nNumbers[MapResourceFile::kObjAnis][i];
        std::snprintf(szPath, sizeof(szPath), "Obj\\Data\\%04d.ani", n);
        set.pAnis[static_cast<size_t>(i)].Load(szPath);
        set.pAnis[static_cast<size_t>(i)].m_nFileNumber = n;
    }
    staging.nMap = nMap;
    staging.pFile = std::move(pFile);
    // Set last, once the set and the lists are complete, since ApplyMapResources goes by this flag
    // alone.
    staging.bReady = true;
    return true;
}

void CObjManager::ApplyMapResources(MapResourceStaging& staging) {
    if (!staging.bReady)
        return;
    // Cleared before the swap: a second call with the same staging would otherwise put the
    // previous set back in use.
    staging.bReady = false;
    SwapSet(staging.set); // the previous set goes with the staging
    // Recorded only here, so a stage that failed or was never applied does not keep the same map
    // from being tried again.
    m_nLastMifMap = staging.nMap;
}

// Runs both steps at once, taking only the set lock inside the swap. The old set lives in the
// local staging until return, so old and new resources are in memory together while the NPC data
// loads.
bool CObjManager::LoadMapResources(int nMap) {
    MapResourceStaging staging;
    if (!StageMapResources(nMap, staging))
        return false;
    ApplyMapResources(staging);
    // The swap exchanges only the object set; pFile stays in the staging, so the NPC lists are
    // still there to read.
    g_Player_Manager.LoadMapNpcData(*staging.pFile);
    return true;
}

void CObjManager::UnloadSharedTextures() {
    // The select scene's seven title textures are not drawn in the world;
    // the logout loads them again.
    ReleaseTitleTextures();
}
