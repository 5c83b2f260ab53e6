/*
 * Loads the effect data at start-up, hands out effect sets and NPC rows, and releases it all
 * again. LoadAll reads the counts first because the set array is sized from them, then runs the
 * other managers' loaders, builds the sets and fills the NPC table. LoadResources separately fills
 * the mesh, texture and object tables that the draw code indexes. The two text readers share one
 * field splitter and number parser and work on a file that their callers open and close.
 * ReleaseData zeroes both set counts, so a new LoadAll fails unless the counts are read again.
 */
#include "effect/EffectManager.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "app/LoaderThreads.h"
#include "effect/AmbientCreatures.h"
#include "effect/BillboardManager.h"
#include "effect/MMTManager.h"
#include "effect/ParticleManager.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/Clock.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/TextEncoding.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace {

constexpr int kEffectLineBuffer = 512;

// Splits a line on the separator characters (runs of them count as one)
// into at most nMax fields; returns the number found.
int SplitEffectFields(char* pszLine, const char* pszSeparators, std::string_view* pFields, int nMax) {
    int nFields = 0;
    char* p = pszLine;
    while (*p != '\0' && nFields < nMax) {
        p += std::strspn(p, pszSeparators);
        if (*p == '\0')
            break;
        const size_t nLength = std::strcspn(p, pszSeparators);
        pFields[nFields++] = std::string_view(p, nLength);
        p += nLength;
    }
    return nFields;
}

// The decimal number a field starts with (as atoi); false when it has none.
bool EffectFieldNumber(std::string_view field, int32_t& nValue) {
    char szField[32];
    const size_t n = field.size() < sizeof(szField) - 1 ? field.size() : sizeof(szField) - 1;
    std::memcpy(szField, field.data(), n);
    szField[n] = '\0';
    char* pEnd = nullptr;
    const long long v = std::strtoll(szField, &pEnd, 10);
    if (pEnd == szField)
        return false;
    // Numbers beyond 32 bits are clamped, not cut: 3000000000 becomes 2147483647.
    nValue = v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : static_cast<int32_t>(v);
    return true;
}

// The second character is read only when the first is a slash, so an empty line is no problem. A
// comment mark further along the line does not count.
bool IsEffectComment(const char* pszLine) {
    return pszLine[0] == '/' && pszLine[1] == '/';
}

// The unsigned difference stays right when the tick counter wraps: a start of 0xFFFFFFF0 and a
// present count of 0x10 give 32 ms.
uint32_t EffectMsSince(uint32_t dwStart) {
    return plat::TickCount() - dwStart;
}

void EffectConsoleLine(const char* pszUtf8Label, uint32_t dwMs) {
    g_DebugConsole.Log("\n %s (%d)", plat::Cp949Literal(pszUtf8Label).c_str(), static_cast<int>(dwMs));
}

} // namespace

CEffectManager::CEffectManager() {
    // The NPC rows are the one table here without initialisers, so they need this before the first
    // lookup.
    ClearNpcEffects();
}

CEffectManager::~CEffectManager() {
    ReleaseData();
}

void CEffectManager::ReleaseData() {
    for (CMapObject& object : m_EffectObject)
        object.Destroy();
    for (auto& slots : m_EffectObjectSlot)
        for (EffectObjectSlot& slot : slots)
            slot = EffectObjectSlot{};
    for (CResMesh& mesh : m_EffectMesh)
        mesh.Release();
    for (CResTexture& texture : m_EffectTexture)
        texture.Init();
    m_nEffectObjectCount = 0;
    // The array and its count are reset together, since GetEffectSet relies on both.
    m_pEffectSet.reset();
    m_nEffectSetCount = m_iEffectSet_Data_Count = 0;
    ClearNpcEffects();
}

void CEffectManager::ClearNpcEffects() {
    // Bytes of 0xFF in every position make each 32-bit field read as -1, the mark for no effect.
    std::memset(m_NpcEffect, 0xFF, sizeof(m_NpcEffect));
}

void CEffectManager::SetSceneLight() {
    if (g_pDevice == nullptr)
        return;
    plat::GfxLight light;
    light.type = 3;
    light.diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
    light.ambient = {1.0f, 1.0f, 1.0f, 0.0f};
    // The direction must have length 1: (0, 200, -500) is about 538.5 long and becomes roughly (0,
    // 0.371, -0.928).
    const plat::Vec3 direction = plat::Normalize(plat::Vec3{0.0f, 200.0f, -500.0f});
    light.direction[0] = direction.x;
    light.direction[1] = direction.y;
    light.direction[2] = direction.z;
    light.position[0] = 0.0f;
    light.position[1] = 200.0f;
    light.position[2] = -500.0f;
    light.range = 1000.0f;
    // Device state belongs to whoever holds the world lock.
    std::unique_lock world = LockWorldForLoader(g_App);
    if (world.owns_lock())
        g_pDevice->SetLight(1, light);
}

// A failing step returns at once and leaves the results of the earlier steps in place; nothing is
// rolled back here.
plat::HResult CEffectManager::LoadAll(const char* pszGameDir) {
    LoadEffectIni();
    m_dwLastFrameTime = LoadFrameTime();
    m_fSceneTime = 0.0f;
    m_bSceneRunning = 0;
    SetSceneLight();

    uint32_t dwStart = plat::TickCount();
    if (plat::Failed(g_ParticleManager.LoadData(pszGameDir)))
        return plat::kFail;
    EffectConsoleLine("파티클 생성", EffectMsSince(dwStart));
    dwStart = plat::TickCount();
    if (plat::Failed(g_BillboardManager.LoadData(pszGameDir)))
        return plat::kFail;
    EffectConsoleLine("빌보드 생성", EffectMsSince(dwStart));
    dwStart = plat::TickCount();
    if (plat::Failed(g_MMTManager.Load()))
        return plat::kFail;
    EffectConsoleLine("텍스쳐 생성", EffectMsSince(dwStart));

    // Checked before the allocation, because without at least one set there is nothing to build.
    // The count is 0 when effect.ini was not found and none was set before.
    if (m_iEffectSet_Data_Count < 1) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("m_iEffectSet_Data_Count data=[%d] %s", m_iEffectSet_Data_Count,
                       plat::Cp949Literal("개수가 맞지 않습니다.").c_str());
        return plat::kFail;
    }
    // Assigning the new array frees the sets of an earlier load, so pointers from GetEffectSet do
    // not survive a second LoadAll.
    m_pEffectSet = std::make_unique<CEffectSet[]>(static_cast<size_t>(m_iEffectSet_Data_Count));
    m_nEffectSetCount = m_iEffectSet_Data_Count;
    dwStart = plat::TickCount();
    for (int n = 0; n < m_nEffectSetCount; ++n)
        m_pEffectSet[static_cast<size_t>(n)].Load(n);
    EffectConsoleLine("이펙트 로드", EffectMsSince(dwStart));

    g_AmbientCreatures.Init(pszGameDir, CAmbientCreatures::kButterflies);
    g_AmbientCreatures.Init(pszGameDir, CAmbientCreatures::kBirds);
    m_Trails.LoadTexture();
    // The result is not checked: a missing NPC table leaves the rows as they were and does not
    // fail the load.
    LoadNpcEffectTable();
    return plat::kOk;
}

// Each valid line overwrites all four counts, so the last valid one wins; a blank line ends the
// reading.
void CEffectManager::ReadEffectIni(CPackFile& file, EffectIniCounts& counts) {
    char szLine[kEffectLineBuffer];
    bool bReported = false;
    while (file.ReadLine(szLine, kEffectLineBuffer - 1) != nullptr) {
        // This has to come before the split, where the slash is itself a separator and a comment
        // mark would vanish.
        if (IsEffectComment(szLine))
            continue;
        std::string_view fields[4];
        const int nFields = SplitEffectFields(szLine, "/\t\r\n", fields, 4);
        if (nFields == 0)
            break;
        int32_t values[4] = {};
        bool bValid = nFields == 4;
        // Stops at the first bad field. A line "12/30/5/100" passes, while "12/30/5" or a value of
        // 4097 makes the whole line be ignored.
        for (int i = 0; bValid && i < 4; ++i)
            bValid = EffectFieldNumber(fields[i], values[i]) && values[i] >= 0 && values[i] <= kMaxEffectSets;
        if (!bValid) {
            // Only the first bad line of a read is logged.
            if (!bReported) {
                ErrorLogLocation(__FILE__, __LINE__);
                ErrorLogPrintf("effect.ini: a line without four counts of 0 to %d is ignored",
                               kMaxEffectSets);
            }
            bReported = true;
            continue;
        }
        counts = {values[0], values[1], values[2], values[3]};
    }
}

void CEffectManager::LoadEffectIni() {
    CPackFile* pFile = g_FileManager.OpenDataFile("effect\\effect.ini");
    if (pFile == nullptr)
        return;
    // The present counts are the starting values, so a file without a valid line writes them back
    // unchanged.
    EffectIniCounts counts{g_ParticleManager.m_iParticle_Data_Count,
                           g_BillboardManager.m_iBillboard_Data_Count, g_MMTManager.m_iMMT_Data_Count,
                           m_iEffectSet_Data_Count};
    ReadEffectIni(*pFile, counts);
    g_FileManager.CloseDataFile(pFile);
    g_ParticleManager.m_iParticle_Data_Count = counts.nParticles;
    g_BillboardManager.m_iBillboard_Data_Count = counts.nBillboards;
    g_MMTManager.m_iMMT_Data_Count = counts.nTextureSets;
    m_iEffectSet_Data_Count = counts.nEffectSets;
}

bool CEffectManager::ReadNpcEffectTable(CPackFile& file) {
    char szLine[kEffectLineBuffer];
    if (file.ReadLine(szLine, kEffectLineBuffer - 1) == nullptr)
        return false;
    int nRow = 0;
    do {
        // In this do-while loop continue goes to the condition, which reads the next line; the
        // comment line does not use up a row number.
        if (IsEffectComment(szLine))
            continue;
        std::string_view columns[8];
        const int nColumns = SplitEffectFields(szLine, "\t\r\n", columns, 8);
        if (nColumns == 0)
            return false;
        // The row number comes from the order of the lines, not from the code in column 0, and
        // GetNpcEffect looks up by that number.
        if (nRow >= kNpcRows) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("NPC_EFF.dat: lines after row %d are ignored", kNpcRows - 1);
            break;
        }
        int32_t fields[7];
        // Starting from the stored row keeps the fields whose columns are absent, which are -1
        // after ClearNpcEffects. The copy relies on the row being exactly seven 32-bit fields.
        std::memcpy(fields, &m_NpcEffect[nRow], sizeof(fields));
        for (int c = 0; c < nColumns; ++c) {
            if (c == 1)
                continue; // read past
            int32_t nValue = 0;
            // Column 0 goes to field 0 and columns 2 to 7 go to fields 1 to 6. A line with four
            // columns thus sets fields 0, 1 and 2 only.
            fields[c == 0 ? 0 : c - 1] =
                EffectFieldNumber(columns[c], nValue) ? nValue : 0; // atoi of a word: 0
        }
        std::memcpy(&m_NpcEffect[nRow], fields, sizeof(fields));
        ++nRow;
    } while (file.ReadLine(szLine, kEffectLineBuffer - 1) != nullptr);
    return true;
}

bool CEffectManager::LoadNpcEffectTable() {
    CPackFile* pFile = g_FileManager.OpenDataFile("NPC\\NPC_EFF.dat");
    if (pFile == nullptr)
        return false;
    const bool bRead = ReadNpcEffectTable(*pFile);
    g_FileManager.CloseDataFile(pFile);
    return bRead;
}

void CEffectManager::LoadResources(const char* /*pszGameDir*/) {
    char szPath[64];
    uint32_t dwStart = plat::TickCount();
    for (int i = 0; i < kResourceCount; ++i) {
        std::snprintf(szPath, sizeof(szPath), "Effect\\Data\\%04d.msh", i);
        // The numbering must have no gaps: if 0005.msh does not load, 0006.msh is not tried.
        if (!m_EffectMesh[i].Load(szPath, 1))
            break;
    }
    EffectConsoleLine("모델 파일 읽기", EffectMsSince(dwStart));

    dwStart = plat::TickCount();
    for (int i = 0; i < kResourceCount; ++i) {
        std::snprintf(szPath, sizeof(szPath), "Effect\\Data\\%04d.fnx_tex", i);
        if (!m_EffectTexture[i].Load(szPath))
            break;
    }
    EffectConsoleLine("텍스쳐 파일 메모리에 올리기", EffectMsSince(dwStart));

    dwStart = plat::TickCount();
    m_nEffectObjectCount = 0;
    for (int i = 0; i < kResourceCount; ++i) {
        CMapObject& object = m_EffectObject[i];
        object.Destroy();
        // StartEffectObject finds a model by this id.
        object.m_nId = i;
        object.m_nPartCount = kObjectParts;
        std::snprintf(szPath, sizeof(szPath), "Effect\\%04d.fnx_obj", i);
        if (!object.Load(szPath, 1))
            break;
        // Raised only after a successful load, so the loops over the models never reach the one
        // that failed.
        m_nEffectObjectCount = i + 1;
    }
    EffectConsoleLine("이펙트 오브젝트 파일읽기", EffectMsSince(dwStart));
}

const CEffectSet* CEffectManager::GetEffectSet(int nSet) const {
    if (!m_pEffectSet || nSet < 0 || nSet >= m_nEffectSetCount)
        return nullptr;
    return &m_pEffectSet[static_cast<size_t>(nSet)];
}

// A row inside the range is returned even if the file had no line for it; its fields are then -1
// after a clear.
const NpcEffectRow* CEffectManager::GetNpcEffect(int nKind) const {
    if (nKind < 0 || nKind >= kNpcRows)
        return nullptr;
    return &m_NpcEffect[nKind];
}
