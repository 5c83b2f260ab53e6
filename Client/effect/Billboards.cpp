// The running billboards of the billboard manager.
#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "effect/BillboardManager.h"
#include "platform/MathOps.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cmath>
#include <cstring>
#include <string>

namespace {

// Player and NPC sizes in billboard scale.
constexpr float kSizeFactor = 0.1200708f;

// The position logged is the fixed name and number handed in, not a place in this source, so
// moving code leaves the log text unchanged.
void LogRefusedTarget(int nLine, const char* pszUtf8Head, int nType, int lTargetUnique, int nTargetIndex,
                      int nOwner) {
    ErrorLogLocation("Effect", nLine);
    ErrorLogPrintf("%s_nType=[%d] _lTargetUnique=[%d] _nTargetIndex=[%d] _nEffsetcon=[%d]",
                   plat::Cp949Literal(pszUtf8Head).c_str(), nType, lTargetUnique, nTargetIndex, nOwner);
}

// Gives the billboard its own sizes, scaled by fFactor, and leaves the shared definition as read:
// a start scale of 2 with factor 0.5 becomes 1. The definition is kept as a plain pointer and must
// outlive the billboard. The caller still has to set the target or the position.
std::unique_ptr<CBillboard> NewBillboard(CBillboardData* pData, float fDelay, int nOwner, float fFactor) {
    auto p = std::make_unique<CBillboard>();
    const BillboardAttr& attr = pData->m_Attr;
    p->m_pBillboardData = pData;
    p->m_fDelay = fDelay;
    p->m_nOwner = nOwner;
    p->m_vStartScale =
        plat::Scale({attr.m_vStartScale[0], attr.m_vStartScale[1], attr.m_vStartScale[2]}, fFactor);
    p->m_vEndScale = plat::Scale({attr.m_vEndScale[0], attr.m_vEndScale[1], attr.m_vEndScale[2]}, fFactor);
    p->m_vMove = plat::Scale({attr.m_vMove[0], attr.m_vMove[1], attr.m_vMove[2]}, fFactor);
    p->m_fCameraPull = attr.m_fCameraPull * fFactor;
    return p;
}

} // namespace

CBillboardData* CBillboardManager::DataToAdd(int nType) {
    if (nType < 0 || nType >= m_iBillboard_Data_Count)
        return nullptr;
    CBillboardData* pData = GetData(nType);
    if (pData == nullptr)
        return nullptr;
    const int nMesh = pData->m_Attr.m_iType;
    if (nMesh < 0 || nMesh >= CBillboard::kMeshTypes) {
        // insert reports true only the first time a kind is entered, so an effect that repeats
        // cannot fill the log.
        if (m_BadMeshLogged.insert(nType).second) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("Billboard %d: mesh type %d has no mesh", nType, nMesh);
        }
        return nullptr;
    }
    return pData;
}

void CBillboardManager::AddBillboard(float fDelay, int nType, int lTargetUnique, int nTargetIndex,
                                     int nOwner) {
    CBillboardData* pData = DataToAdd(nType);
    if (pData == nullptr)
        return;
    if (lTargetUnique == -1) {
        LogRefusedTarget(6366, "유저가 틀린 빌보드: ", nType, lTargetUnique, nTargetIndex, nOwner);
        return;
    }
    // Stays 1 for an NPC that is not found: unlike a missing player, its billboard is still added,
    // at the definition's own size.
    float fFactor = 1.0f;
    if (nTargetIndex == -1) {
        // The own player is accepted without a lookup; for others an index of kMaxPcs or more
        // means not found.
        if (lTargetUnique != g_Pc.m_MyEntry.nUnique &&
            g_Pc.FindPcIndex(lTargetUnique) >= CPcManager::kMaxPcs) {
            LogRefusedTarget(6382, "유저를 못찾음: ", nType, lTargetUnique, nTargetIndex, nOwner);
            return;
        }
        fFactor = g_Pc.GetPcBoxRadius(lTargetUnique) * kSizeFactor;
    } else if (g_Map.FindNpc(nTargetIndex, lTargetUnique) < CMapBase::kNpcSlots) {
        const float fRadius = g_Map.GetNpcBoundsRadius(nTargetIndex, lTargetUnique);
        // This kind grows with the square root of the size and does not go below 1. A radius of
        // 33.3 gives about 2 here and about 4 for other kinds; a radius of 5 gives 0.77, which is
        // raised to 1.
        if (nType == 3) {
            fFactor = std::sqrt(fRadius * kSizeFactor);
            // Written as a negated comparison so that a NaN factor also becomes 1.
            if (!(fFactor > 1.0f))
                fFactor = 1.0f;
        } else {
            fFactor = fRadius * kSizeFactor;
        }
    }
    auto p = NewBillboard(pData, fDelay, nOwner, fFactor);
    p->m_lTargetUnique = lTargetUnique;
    p->m_nTargetIndex = nTargetIndex;
    m_vecBillboard.push_back(std::move(p));
}

void CBillboardManager::AddBillboard(float fDelay, int nType, const plat::Vec3& vPos, int nOwner) {
    CBillboardData* pData = DataToAdd(nType);
    if (pData == nullptr)
        return;
    // A bare point has no actor to measure, so the definition's sizes are taken unscaled.
    auto p = NewBillboard(pData, fDelay, nOwner, 1.0f);
    p->m_vPos = vPos;
    m_vecBillboard.push_back(std::move(p));
}

// Compacts the list in one pass and tests each billboard once, which matters because FrameMove
// passes a test that does the frame's work. If only B of A, B, C is accepted, B is freed, C moves
// to slot 1 and the list is cut to 2. During the pass, slots already visited can be null, so a
// test must not walk the list.
void CBillboardManager::RemoveMatching(bool (CBillboard::*pTest)()) {
    size_t nKept = 0;
    for (size_t i = 0; i < m_vecBillboard.size(); ++i) {
        if (((*m_vecBillboard[i]).*pTest)()) {
            m_vecBillboard[i].reset();
            continue;
        }
        if (nKept != i)
            m_vecBillboard[nKept] = std::move(m_vecBillboard[i]);
        ++nKept;
    }
    m_vecBillboard.resize(nKept);
}

// The tests take no arguments, so the request travels in m_RemoveRequest. Each of the three remove
// calls sets only its own fields and the rest keep values from earlier calls; the test paired with
// a call must not rely on those.
void CBillboardManager::RemoveBillboard(int nType, int lTargetUnique, int nTargetIndex, int nOwner,
                                        float fLife) {
    m_RemoveRequest.nType = nType;
    m_RemoveRequest.lTargetUnique = lTargetUnique;
    m_RemoveRequest.nTargetIndex = nTargetIndex;
    m_RemoveRequest.nOwner = nOwner;
    m_RemoveRequest.fLife = fLife;
    RemoveMatching(&CBillboard::MatchRemoveRequest);
}

void CBillboardManager::RemoveBillboardAt(int nType, const plat::Vec3& vPos, int nOwner, float fLife) {
    m_RemoveRequest.nType = nType;
    m_RemoveRequest.vPos[0] = vPos.x;
    m_RemoveRequest.vPos[1] = vPos.y;
    m_RemoveRequest.vPos[2] = vPos.z;
    m_RemoveRequest.nOwner = nOwner;
    m_RemoveRequest.fLife = fLife;
    RemoveMatching(&CBillboard::MatchRemoveRequestAt);
}

void CBillboardManager::RemoveBillboardsOfTarget(int lTargetUnique, int nTargetIndex, float fLife) {
    m_RemoveRequest.lTargetUnique = lTargetUnique;
    m_RemoveRequest.nTargetIndex = nTargetIndex;
    m_RemoveRequest.fLife = fLife;
    RemoveMatching(&CBillboard::MatchRemoveRequestOfTarget);
}

// Remembers one pair of angles. The returned reference is to that single entry, so a later call
// with other angles changes what an earlier caller still holds.
const CBillboardManager::CameraTurns& CBillboardManager::CameraTurnsFor(float fYaw, float fElevation) {
    CameraTurns& t = m_CameraTurns;
    // By their bits: a turn of -0 is another matrix than one of +0.
    if (!m_bCameraTurns || std::memcmp(&t.fYaw, &fYaw, sizeof(float)) != 0 ||
        std::memcmp(&t.fElevation, &fElevation, sizeof(float)) != 0) {
        t.fYaw = fYaw;
        t.fElevation = fElevation;
        t.yaw = plat::RotationY(-fYaw);
        t.pitch = plat::RotationYawPitchRoll(0.0f, fElevation, 0.0f);
        t.both = plat::Multiply(t.pitch, t.yaw);
        m_bCameraTurns = true;
    }
    return t;
}

// Outside a pass every call builds the lighting anew in the same place, so a reference from an
// earlier call must not be kept.
const plat::NormalFreeLighting& CBillboardManager::LitLighting() {
    if (!m_PassLighting || !m_Batch.InPass())
        m_PassLighting.emplace(*g_pDevice, true);
    return *m_PassLighting;
}

void CBillboardManager::FrameMove(float fElapsed) {
    m_fElapsed = fElapsed;
    // Dropped before and after the pass, so a change of lights between frames is picked up.
    m_PassLighting.reset();
    m_Batch.Begin(g_pDevice);
    // Process serves as the test: it runs on each billboard in order, and returning true removes
    // that one. It takes no arguments, so m_fElapsed and the batch must be ready before this.
    RemoveMatching(&CBillboard::Process);
    m_Batch.End();
    m_PassLighting.reset();
}
