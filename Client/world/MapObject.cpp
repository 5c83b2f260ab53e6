/*
 * Sets up, tears down and loads map-object models together with their placed instances. A load
 * reads the whole model into local variables, checks counts and texture slots on the way, and
 * changes the object only once the last record has been read. The owner sets the instance count
 * and object number beforehand, and both survive a failed load. Each instance then receives its
 * own copies of the texture cycles and attachments, while mesh lists, sound and timing stay shared
 * in the model. Teardown runs through the instances first and ends in the same empty state that a
 * new object has.
 */
#include "world/MapObject.h"

#include "EngineLibs/OBJ/ObjManager.h"
#include "app/ErrorLog.h"
#include "effect/EffectRead.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/Clock.h"
#include "platform/Random.h"

#include <algorithm>
#include <cstring>
#include <limits>

// Leaves the three lists alone, so Destroy empties them before it calls this.
void CMapObjectPart::Init() {
    // The system timer; the frame clock itself belongs to the main thread
    // and is not written here (loaders make instances beside it).
    const int32_t nNow = static_cast<int32_t>(plat::TickCount());
    m_matBase = m_matWorld = m_matYaw = plat::Matrix4::Identity();
    m_Material = plat::GfxMaterial{};
    m_fScale = 1.0f;
    m_bHasYaw = 0;
    m_nCurrentKey = 0;
    m_fKeyFraction = 0.0f;
    // Both clocks start from one reading, so key and sound timing begin at the same moment.
    m_nKeyClock = m_nSoundClock = nNow;
    m_bVisible = 0;
    m_fDistance = 0.0f;
    m_byLightState = 2;
    m_nLightFadeEnd = 0;
    m_bParticlesAttached = m_bBillboardsAttached = 0;
    m_byFadeState = 2;
    m_nFadeEnd = 0;
}

// Clearing a vector keeps its capacity; the shrink that follows asks for the memory back.
void CMapObjectPart::Destroy() {
    m_Cycles.clear();
    m_Cycles.shrink_to_fit();
    m_Particles.clear();
    m_Particles.shrink_to_fit();
    m_Billboards.clear();
    m_Billboards.shrink_to_fit();
    Init();
}

// Only the base matrix changes; world matrix, yaw and scale keep their values.
void CMapObjectPart::SetMatrix(const plat::Matrix4& matrix) {
    m_matBase = matrix;
}

void CMapObjectPart::SetMatrixRaised(const plat::Matrix4& matrix) {
    m_matBase = matrix;
    // Row 3, column 1 is the height of the translation: 12.0 becomes 12.5.
    m_matBase.m[3][1] += 0.5f;
}

void CMapObject::Clear() {
    m_vVector[0] = -15.0f;
    m_vVector[1] = 70.0f;
    m_vVector[2] = -25.0f;
    m_pParts.reset();
    // The count is 1 although no instances exist, so code must test m_pParts before it trusts the
    // count. It is also the number the next load creates unless the owner sets another.
    m_nPartCount = 1;
    m_nMeshCount = 0;
    m_MeshTexture.clear();
    m_MeshFlags.clear();
    m_Material = plat::GfxMaterial{};
    m_MeshNumber.clear();
    m_MeshKeyType.clear();
    m_nAnimation = -1;
    m_nSoundInterval = 0;
    m_nSound = 0;
    m_nDistanceRule = 0;
    m_byLightRule = 0;
    m_bKeyAnimation = 1;
    m_fKeyDuration = 0.0f;
    m_nLastKey = 0;
    std::fill(std::begin(m_fBox), std::end(m_fBox), 0.0f);
    std::fill(std::begin(m_vSecond), std::end(m_vSecond), 0.0f);
    m_bLoaded = 0;
    m_nId = -1;
}

void CMapObject::Destroy() {
    // The pointer test belongs to the loop condition because an empty object still has a count of
    // 1.
    for (int32_t i = 0; m_pParts && i < m_nPartCount; ++i)
        m_pParts[static_cast<size_t>(i)].Destroy();
    Clear();
}

CMapObjectPart* CMapObject::GetPart(int nIndex) const {
    if (!m_pParts || nIndex < 0 || nIndex >= m_nPartCount)
        return nullptr;
    return &m_pParts[static_cast<size_t>(nIndex)];
}

bool CMapObject::Load(const char* pszPath, int bFixedPhase) {
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return false;
    const bool bLoaded = LoadFrom(*pFile, bFixedPhase, pszPath);
    // Closes the member after success and failure alike; LoadFrom leaves that to its caller.
    g_FileManager.CloseDataFile(pFile);
    return bLoaded;
}

namespace {

// Reads a count and checks that count records of nRecord bytes follow.
bool ReadObjectCount(CPackFile& file, size_t nRecord, int32_t nMax, int32_t& nCount) {
    // The sign is tested before the cast below, where a negative count would turn into a huge one.
    if (!ReadEffectRecord(file, &nCount, sizeof(nCount)) || nCount < 0 || nCount > nMax)
        return false;
    // Dividing the bytes left avoids the overflow a product could have: 100 bytes hold at most
    // five 20-byte records.
    return static_cast<size_t>(nCount) <= EffectBytesLeft(file) / nRecord;
}

bool ReadObjectAttachments(CPackFile& file, std::vector<ObjectAttachment>& out) {
    int32_t nCount = 0;
    if (!ReadObjectCount(file, sizeof(ObjectAttachment), std::numeric_limits<int32_t>::max(), nCount))
        return false;
    // The count has been held against the bytes present, so the file's size limits this
    // allocation.
    out.resize(static_cast<size_t>(nCount));
    return nCount == 0 || ReadEffectRecord(file, out.data(), out.size() * sizeof(ObjectAttachment));
}

} // namespace

bool CMapObject::LoadFrom(CPackFile& file, int bFixedPhase, const char* pszPath) {
    // Destroy resets the count to 1 and the number to -1, so both are kept for the failure path.
    const int32_t nParts = std::max(m_nPartCount, 0);
    const int32_t nId = m_nId;
    ObjectFileHead head;
    std::vector<ObjectFileMesh> meshes;
    int32_t nTable = 0;
    int32_t table[kMaxTextureTable] = {};
    std::vector<TextureCycle> cycles;
    int32_t nSoundInterval = 0, nSound = 0;
    std::vector<ObjectAttachment> particles, billboards;
    float vFirst[3] = {};

    bool bOk = ReadEffectRecord(file, &head, sizeof(head));
    // 84 is the size of one ObjectFileMesh; 200 bytes left allow at most 2 meshes.
    bOk = bOk && head.nMeshCount >= 0 && static_cast<size_t>(head.nMeshCount) <= EffectBytesLeft(file) / 84;
    if (bOk) {
        meshes.resize(static_cast<size_t>(head.nMeshCount));
        bOk = meshes.empty() || ReadEffectRecord(file, meshes.data(), meshes.size() * sizeof(ObjectFileMesh));
    }
    // Slots are held against the fixed table of ten, not the count read next; an entry the file
    // doesn't fill stays 0.
    for (const ObjectFileMesh& mesh : meshes)
        bOk = bOk && mesh.nTextureSlot >= 0 && mesh.nTextureSlot < kMaxTextureTable;
    bOk = bOk && ReadObjectCount(file, 4, kMaxTextureTable, nTable) &&
          (nTable == 0 || ReadEffectRecord(file, table, static_cast<size_t>(nTable) * 4));
    int32_t nCycles = 0;
    bOk = bOk && ReadObjectCount(file, sizeof(ObjectFileCycle), std::numeric_limits<int32_t>::max(), nCycles);
    for (int32_t k = 0; bOk && k < nCycles; ++k) {
        ObjectFileCycle fileCycle;
        bOk = ReadEffectRecord(file, &fileCycle, sizeof(fileCycle)) && fileCycle.nCount >= 1 &&
              fileCycle.nCount <= kMaxCycleTextures;
        TextureCycle cycle{fileCycle.nMesh, -1, {}, fileCycle.nCount};
        for (int32_t c = 0; bOk && c < kMaxCycleTextures; ++c) {
            // Used entries turn from table slots into texture numbers: with count 2, slots 1 and 3
            // and a table of 10, 11, 12, 13 they become 11 and 13. Entries past the count keep the
            // file's value.
            cycle.nTexture[c] = fileCycle.nSlot[c];
            if (c < fileCycle.nCount) {
                bOk = fileCycle.nSlot[c] >= 0 && fileCycle.nSlot[c] < kMaxTextureTable;
                if (bOk)
                    cycle.nTexture[c] = table[fileCycle.nSlot[c]];
            }
        }
        cycles.push_back(cycle);
    }
    bOk = bOk && ReadEffectRecord(file, &nSoundInterval, 4);
    // The sound number is in the file only after a positive interval; reading it regardless would
    // shift the records that follow.
    if (bOk && nSoundInterval > 0)
        bOk = ReadEffectRecord(file, &nSound, 4);
    bOk = bOk && ReadObjectAttachments(file, particles) && ReadEffectRecord(file, vFirst, sizeof(vFirst)) &&
          ReadObjectAttachments(file, billboards);
    if (!bOk) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("Object model does not hold what its counts say: %s (%d bytes)", pszPath,
                       file.m_nSize);
        // Also drops a model loaded earlier, so a failed reload leaves the object empty but ready
        // for another try with the same count and number.
        Destroy();
        m_nPartCount = nParts;
        m_nId = nId;
        return false;
    }

    m_pParts = std::make_unique<CMapObjectPart[]>(static_cast<size_t>(nParts));
    m_nPartCount = nParts;
    m_nLastKey = head.nLastKey;
    std::copy(std::begin(head.vSecond), std::end(head.vSecond), m_vSecond);
    std::copy(std::begin(head.fBox), std::end(head.fBox), m_fBox);
    m_nAnimation = head.nAnimation;
    m_nMeshCount = head.nMeshCount;
    m_MeshNumber.clear();
    m_MeshKeyType.clear();
    m_MeshTexture.clear();
    m_MeshFlags.clear();
    for (const ObjectFileMesh& mesh : meshes) {
        m_MeshNumber.push_back(mesh.nMesh);
        m_MeshKeyType.push_back(mesh.nKeyType);
        m_MeshTexture.push_back(table[mesh.nTextureSlot]);
        m_MeshFlags.push_back({mesh.flags[0], mesh.flags[1], mesh.flags[2], mesh.flags[3]});
        // Each mesh overwrites the one material, so the last mesh's values remain.
        std::memcpy(&m_Material, mesh.fMaterial, sizeof(m_Material));
    }
    std::copy(std::begin(vFirst), std::end(vFirst), m_vVector);
    for (int32_t i = 0; i < nParts; ++i) {
        CMapObjectPart& part = m_pParts[static_cast<size_t>(i)];
        // Copied per instance because a cycle carries its own position.
        part.m_Cycles = cycles;
        part.m_Particles = particles;
        part.m_Billboards = billboards;
        // A last key of 30 gives a start from 0 to 29; the test above zero also keeps the
        // remainder from dividing by zero.
        if (bFixedPhase == 0 && head.nLastKey > 0)
            part.m_nCurrentKey = plat::CrtRand() % head.nLastKey;
    }
    m_nDistanceRule = g_ObjManager.GetDistanceRule(m_nId);
    m_byLightRule = g_ObjManager.GetLightRule(m_nId);
    m_fKeyDuration = head.fSecondsPerKey * 1000.0f;
    m_nSound = nSound;
    // Multiplied in 64 bits and then clamped: 3,000,000 seconds would be 3,000,000,000 ms, past
    // the 32-bit limit, and become 2,147,483,647.
    m_nSoundInterval =
        static_cast<int32_t>(std::clamp<int64_t>(int64_t{nSoundInterval} * 1000, INT32_MIN, INT32_MAX));
    m_bLoaded = 1;
    return true;
}
