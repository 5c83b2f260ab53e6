#pragma once

#include "effect/Billboard.h"
#include "effect/BillboardData.h"
#include "effect/BillboardMeshes.h"
#include "effect/EffectBatch.h"
#include "effect/ParticleManager.h"
#include "platform/GfxBuffer.h"
#include "platform/GfxLighting.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <vector>

// The billboard definitions, the ten shared meshes and the running
// billboards.
class CBillboardManager {
public:
    CBillboardManager() = default;
    ~CBillboardManager();
    CBillboardManager(const CBillboardManager&) = delete;
    CBillboardManager& operator=(const CBillboardManager&) = delete;

    // Removes every billboard (a map load).
    void RemoveAllBillboards();
    // A billboard bound to an actor (a player for nTargetIndex -1, else an
    // NPC of that kind) and one at a world point; nOwner is the owning
    // effect instance or -1.
    void AddBillboard(float fDelay, int nType, int lTargetUnique, int nTargetIndex, int nOwner);
    void AddBillboard(float fDelay, int nType, const plat::Vec3& vPos, int nOwner);
    void RemoveBillboard(int nType, int lTargetUnique, int nTargetIndex, int nOwner, float fLife);
    void RemoveBillboardAt(int nType, const plat::Vec3& vPos, int nOwner, float fLife);
    void RemoveBillboardsOfTarget(int lTargetUnique, int nTargetIndex, float fLife);
    // (fLife 100 deletes the matching billboards now; any other life becomes
    // their cycle clock.)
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
    // The meshes as made, for the draws in world space.
    BillboardMesh m_Meshes[kBillboardMeshTypes];
    // The pass's settings and draws during FrameMove: neighbouring
    // billboards that look alike go to the device as one draw, in order.
    CEffectBatch m_Batch;
    // One billboard's mesh in world space and its triangles (both only grow).
    std::vector<EffectLitTexVertex> m_LitVertices;
    std::vector<EffectLitTriangle> m_LitMesh;
    int32_t m_iBillboard_Data_Count = 0;
    // Definitions made by the last LoadData.
    int32_t m_nDataCount = 0;
    std::vector<std::unique_ptr<CBillboard>> m_vecBillboard;
    EffectRemoveRequest m_RemoveRequest;
    float m_fElapsed = 0.0f;
    // The camera's turns as billboards take them: facing it by its yaw
    // (RotationY(-yaw)), by its elevation (the pitch) and both (pitch after
    // yaw, for the pull), made again when the camera turned.
    struct CameraTurns {
        float fYaw, fElevation;
        plat::Matrix4 yaw, pitch, both;
    };
    const CameraTurns& CameraTurnsFor(float fYaw, float fElevation);
    // The device's lighting with lighting on, taken once in FrameMove's
    // pass (billboards change no light or ambient), afresh outside it.
    const plat::NormalFreeLighting& LitLighting();

private:
    CameraTurns m_CameraTurns{};
    std::optional<plat::NormalFreeLighting> m_PassLighting;
    bool m_bCameraTurns = false;
    plat::HResult CreateMeshes();
    // The definition a new billboard of nType takes; null (logged once for
    // a mesh type without a mesh) when none is to be added.
    CBillboardData* DataToAdd(int nType);
    // Deletes the billboards the test accepts, keeping the order.
    void RemoveMatching(bool (CBillboard::*pTest)());

    // Kinds whose bad mesh type was logged.
    std::set<int> m_BadMeshLogged;
};

extern CBillboardManager g_BillboardManager;
