#pragma once

#include "effect/BillboardData.h"
#include "effect/BillboardMeshes.h"
#include "effect/ParticleManager.h"
#include "platform/GfxBuffer.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>

class CCharacter;

// The billboard definitions, the ten shared meshes and the running
// billboard effects.
// TODO: the billboards; until then there are none.
class CBillboardManager {
public:
    CBillboardManager() = default;
    ~CBillboardManager();
    CBillboardManager(const CBillboardManager&) = delete;
    CBillboardManager& operator=(const CBillboardManager&) = delete;

    // Removes every billboard (a map load).
    void RemoveAllBillboards();
    // Billboard nKind on a character.
    void AddBillboard(int nKind, const CCharacter* pChr, float fValue);
    // A billboard bound to an actor and one at a world point.
    void AddBillboard(float fDelay, int nType, int lTargetUnique, int nTargetIndex, int nOwner);
    void AddBillboard(float fDelay, int nType, const plat::Vec3& vPos, int nOwner);
    void RemoveBillboard(int nType, int lTargetUnique, int nTargetIndex, int nOwner, float fLife);
    void RemoveBillboardAt(int nType, const plat::Vec3& vPos, int nOwner, float fLife);
    void RemoveBillboardsOfTarget(int lTargetUnique, int nTargetIndex, float fLife);
    // Moves and draws the billboards (fElapsed in seconds).
    void FrameMove(float fElapsed);

    // The ten meshes, then "Effect\\%d.eb" for every definition and their
    // textures "Effect\\tex\\%s" (one level; none for animated kinds).
    // kFail for a mesh not made or a count below 1. A missing definition
    // file is logged and leaves that kind absent.
    plat::HResult LoadData(const char* pszGameDir);
    // The definition of a kind, null outside the loaded ones or when its
    // file was missing.
    CBillboardData* GetData(int nType) const;
    // Frees the definitions and meshes; the count becomes 0.
    void ReleaseData();

    std::unique_ptr<CBillboardData[]> m_BillboardData;
    std::unique_ptr<plat::GfxVertexBuffer> m_pVB[kBillboardMeshTypes];
    std::unique_ptr<plat::GfxIndexBuffer> m_pIB[kBillboardMeshTypes];
    int32_t m_iBillboard_Data_Count = 0;
    // Definitions made by the last LoadData.
    int32_t m_nDataCount = 0;
    EffectRemoveRequest m_RemoveRequest;
    float m_fElapsed = 0.0f;

private:
    plat::HResult CreateMeshes();
};

extern CBillboardManager g_BillboardManager;
