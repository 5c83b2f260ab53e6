// The running particle systems of the particle manager.
#include "effect/ParticleManager.h"

#include "EngineLibs/OBJ/Character.h"
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cmath>

namespace {

// The index that FindPcIndex and FindNpc results are compared with to tell that the id is not in
// the table.
constexpr int kAbsent = 256;
// Reports of bad types stop after this many different ones.
constexpr size_t kMaxReportedTypes = 256;

// The own character or a player of the table.
bool IsPlayerPresent(int nId) {
    return nId == g_Pc.m_MyEntry.nUnique || g_Pc.FindPcIndex(nId) != kAbsent;
}

} // namespace

// Gives null for a type at or past the data count or one without data, and the callers then add
// nothing. A bad type is logged once, as the insert succeeds only the first time; the size test
// comes first, so a full set takes and logs no further types.
CParticleData* CParticleManager::CheckAddType(int nType) {
    CParticleData* pData = nType < m_iParticle_Data_Count ? GetData(nType) : nullptr;
    if (pData == nullptr && m_ReportedTypes.size() < kMaxReportedTypes &&
        m_ReportedTypes.insert(nType).second) {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("AddParticleSys: error _nType values [%d]", nType);
    }
    return pData;
}

// Compacts the list in place and keeps its order. The test runs once per system, front to back,
// which matters because FrameMove passes the step itself as the test. With A, B, C and B deleted,
// C moves to slot 1 and the list shrinks to 2. During the pass the slots from kept up to i are
// null, so a test must not walk or clear the list.
template <typename Test> void CParticleManager::DeleteWhere(Test test) {
    size_t kept = 0;
    for (size_t i = 0; i < m_vecParticleSystem.size(); ++i) {
        if (test(*m_vecParticleSystem[i]))
            m_vecParticleSystem[i].reset();
        else
            m_vecParticleSystem[kept++] = std::move(m_vecParticleSystem[i]);
    }
    m_vecParticleSystem.resize(kept);
}

// Fills in the fields that Init leaves to the creator. The system lives on the heap, so the
// returned reference survives growth of the list and ends only when the system is deleted.
CParticleSystem& CParticleManager::AppendSystem(CParticleData* pData, int lTargetUnique, int nTargetIndex,
                                                int nOwner, float fDelay, float fLife, float fScale) {
    auto sys = std::make_unique<CParticleSystem>();
    sys->m_bEnding = 0;
    sys->m_bActive = 1;
    sys->m_pData = pData;
    sys->m_lTargetUnique = lTargetUnique;
    sys->m_nTargetIndex = nTargetIndex;
    sys->m_nOwner = nOwner;
    sys->m_fDelay = fDelay;
    sys->m_fLife = fLife;
    sys->m_fScale = fScale;
    m_vecParticleSystem.push_back(std::move(sys));
    return *m_vecParticleSystem.back();
}

void CParticleManager::AddParticleSys(int nType, int lTargetUnique, int nTargetIndex, int nOwner,
                                      float fDelay, float fLife, float fScale, int16_t nEntryIndex) {
    CParticleData* pData = CheckAddType(nType);
    if (pData == nullptr)
        return;
    float scale = fScale;
    // A scale of 0 with a target asks for one derived from the target's size; any other scale is
    // taken as given, without checking that the target is there.
    if (lTargetUnique != -1 && fScale == 0.0f) {
        // Target index -1 means a player, otherwise an NPC. A missing player cancels the effect,
        // while a missing NPC still gets a system. A player radius of 10 gives about 1.2.
        if (nTargetIndex == -1) {
            if (!IsPlayerPresent(lTargetUnique))
                return;
            scale = g_Pc.GetPcBoxRadius(lTargetUnique) * 0.1200708f;
        } else if (g_Map.FindNpc(nTargetIndex, lTargetUnique, -1) == kAbsent) {
            scale = 1.0f; // the system ends on its first step if the NPC stays away
        } else if (nType == 53) {
            // The root flattens growth with size: radius 100 gives about 3.5, and radius 5 gives
            // 0.77, raised to 1.
            scale = std::sqrt(g_Map.GetNpcBoundsRadius(nTargetIndex, lTargetUnique) * 0.1200708f);
            // Written as a negated test so that a NaN also becomes 1.
            if (!(scale > 1.0f))
                scale = 1.0f;
        } else {
            // About half the player factor: radius 100 gives about 6.
            scale = g_Map.GetNpcBoundsRadius(nTargetIndex, lTargetUnique) * 0.06010757f;
        }
    }
    AppendSystem(pData, lTargetUnique, nTargetIndex, nOwner, fDelay, fLife, scale).m_nEntryIndex =
        nEntryIndex;
}

void CParticleManager::AddParticleSys(int nType, const plat::Vec3& vPos, int nOwner, float fDelay,
                                      float fLife) {
    CParticleData* pData = CheckAddType(nType);
    if (pData == nullptr)
        return;
    // Both target ids are -1, so the system has no actor and takes its place from m_vPos.
    AppendSystem(pData, -1, -1, nOwner, fDelay, fLife, 1.0f).m_vPos = vPos;
}

void CParticleManager::AddParticleSys(int nType, const plat::Vec3& vPos, int nLinkedId) {
    CParticleData* pData = CheckAddType(nType);
    if (pData == nullptr)
        return;
    CParticleSystem& sys = AppendSystem(pData, -1, -1, -1, 0.0f, 100.0f, 1.0f); // never runs out
    sys.m_vPos = vPos;
    sys.m_nLinkedId = nLinkedId;
}

void CParticleManager::RemoveParticleSys(int nType, int lTargetUnique, int nTargetIndex, int nOwner,
                                         float fLife) {
    m_RemoveRequest.nType = nType;
    m_RemoveRequest.lTargetUnique = lTargetUnique;
    m_RemoveRequest.nTargetIndex = nTargetIndex;
    m_RemoveRequest.nOwner = nOwner;
    m_RemoveRequest.fLife = fLife;
    // The matcher is true only for a system without data, so just those are deleted in this pass;
    // the others stay in the list.
    DeleteWhere([](CParticleSystem& s) { return s.MatchRemoveRequest(); });
}

// Leaves the target ids in the shared request as an earlier call set them.
void CParticleManager::RemoveParticleSysAt(int nType, const plat::Vec3& vPos, int nOwner, float fLife) {
    m_RemoveRequest.nType = nType;
    m_RemoveRequest.vPos[0] = vPos.x;
    m_RemoveRequest.vPos[1] = vPos.y;
    m_RemoveRequest.vPos[2] = vPos.z;
    m_RemoveRequest.nOwner = nOwner;
    m_RemoveRequest.fLife = fLife;
    DeleteWhere([](CParticleSystem& s) { return s.MatchRemoveRequestAt(); });
}

void CParticleManager::RemoveParticleSysOfTarget(int lTargetUnique, int nTargetIndex, float fLife) {
    m_RemoveRequest.lTargetUnique = lTargetUnique;
    m_RemoveRequest.nTargetIndex = nTargetIndex;
    m_RemoveRequest.fLife = fLife;
    // The results are ignored, so nothing leaves the list here.
    for (const auto& s : m_vecParticleSystem)
        s->MatchRemoveRequestOfTarget();
}

// Index and unique id must both match, so a system that shares only one of them keeps its target.
void CParticleManager::ChangeTargetUnique(int nTargetIndex, int lOldUnique, int lNewUnique) {
    m_TargetChange = {nTargetIndex, lOldUnique, lNewUnique};
    for (const auto& s : m_vecParticleSystem)
        if (s->m_nTargetIndex == nTargetIndex && s->m_lTargetUnique == lOldUnique)
            s->m_lTargetUnique = lNewUnique;
}

void CParticleManager::RemoveAllParticleSys() {
    m_vecParticleSystem.clear();
}

// The elapsed time is stored before any system steps. The batch stays open around the whole pass
// because each step also draws, and a system whose step returns true is deleted at once.
void CParticleManager::FrameMove(float fElapsed) {
    m_fElapsed = fElapsed;
    m_Batch.Begin(g_pDevice);
    DeleteWhere([](CParticleSystem& s) { return s.FrameMove(); });
    m_Batch.End();
}
