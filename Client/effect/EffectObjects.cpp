/*
 * Hands out, moves, frees and draws the placements of the effect models. Each model has a fixed
 * number of parts, and m_EffectObjectSlot records for each of them whether it is in use and which
 * effect instance owns it. StartEffectObject claims a placement and sets its turn;
 * RenderEffectObjects then takes the position from the owner every frame, so the instance must
 * stay valid while its placement is shown. Freeing goes through FreeEffectObjectPart, which resets
 * the part and its slot together.
 */
#include "effect/EffectManager.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "effect/EffectObjectDraw.h"
#include "platform/GfxDevice.h"
#include "platform/GfxStates.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"

#include <cstring>

namespace {

// The turn of an effect object started at a place.
constexpr float kEffectObjectPlaceYaw = 1.5705f;

} // namespace

void CEffectManager::StartEffectObject(int nModel, int nTargetUniq, int nTargetIndex, float fX, float fY,
                                       float fZ, float fYaw, int nOwner) {
    const int nModels = m_nEffectObjectCount < kResourceCount ? m_nEffectObjectCount : kResourceCount;
    for (int m = 0; m < nModels; ++m) {
        CMapObject& object = m_EffectObject[m];
        if (object.m_nId != nModel)
            continue;
        int nPart = 0;
        while (nPart < kObjectParts && m_EffectObjectSlot[m][nPart].bActive != 0)
            ++nPart;
        // With every placement busy nPart is 31, one past the last part, and the null result ends
        // the start.
        CMapObjectPart* pPart = object.GetPart(nPart);
        if (pPart == nullptr)
            return; // all in use: no other model is tried
        // The reset comes first, so that the clocks and the matrix set below stay in force.
        pPart->Init();
        // The clocks start at the frame clock, which a start within the
        // frame leaves as it is.
        pPart->m_nKeyClock = pPart->m_nSoundClock = static_cast<int32_t>(g_dwFrameTime);
        m_EffectObjectSlot[m][nPart].bActive = 1;
        m_EffectObjectSlot[m][nPart].nOwner = nOwner;

        plat::Matrix4 matrix;
        // Zero in all three coordinates stands for no place given. The coordinates serve only for
        // this choice; the position itself comes from the owner at the next render.
        if (fX == 0.0f && fY == 0.0f && fZ == 0.0f) {
            matrix = plat::RotationY(fYaw);
            const plat::Vec3 feet = g_Pc.GetActorPointAtHeight(nTargetIndex, nTargetUniq, 0.0f);
            matrix.m[3][0] = feet.x;
            matrix.m[3][2] = feet.z;
        } else {
            matrix = plat::RotationY(kEffectObjectPlaceYaw);
        }
        pPart->SetMatrix(matrix);
        return;
    }
}

// The slot keeps its old owner number. A later FreeEffectObjectsOf for that owner may therefore
// reset the placement again, which does no harm until it has a new owner.
void CEffectManager::FreeEffectObjectPart(int nModel, int nPart) {
    if (nModel < 0 || nModel >= kResourceCount || nPart < 0 || nPart >= kObjectParts)
        return;
    if (CMapObjectPart* pPart = m_EffectObject[nModel].GetPart(nPart))
        pPart->Init();
    EffectObjectSlot& slot = m_EffectObjectSlot[nModel][nPart];
    slot.bActive = 0;
    std::memset(slot.flags, 1, sizeof(slot.flags));
}

void CEffectManager::FreeEffectObjectsOf(int nOwner) {
    const int nModels = m_nEffectObjectCount < kResourceCount ? m_nEffectObjectCount : kResourceCount;
    for (int m = 0; m < nModels; ++m)
        for (int p = 0; p < kObjectParts; ++p)
            if (m_EffectObjectSlot[m][p].nOwner == nOwner)
                FreeEffectObjectPart(m, p);
}

void CEffectManager::RenderEffectObjects(float /*fElapsed*/) {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return;
    const int nModels = m_nEffectObjectCount < kResourceCount ? m_nEffectObjectCount : kResourceCount;
    for (int m = 0; m < nModels; ++m) {
        const CMapObject& object = m_EffectObject[m];
        for (int p = 0; p < kObjectParts; ++p) {
            const EffectObjectSlot& slot = m_EffectObjectSlot[m][p];
            CMapObjectPart* pPart = object.GetPart(p);
            if (slot.bActive == 0 || pPart == nullptr)
                continue;
            // A placement without a valid owner is not moved or freed here, but the second loop
            // still draws it.
            if (slot.nOwner < 0 || slot.nOwner >= kInstanceCount)
                continue;
            const CEffectInstance& owner = m_Instance[slot.nOwner];
            // Only the translation row is replaced, so the turn given at the start is kept.
            plat::Matrix4 matrix = pPart->m_matBase;
            matrix.m[3][0] = owner.m_vPos[0];
            matrix.m[3][1] = owner.m_vPos[1];
            matrix.m[3][2] = owner.m_vPos[2];
            pPart->SetMatrix(matrix);
            // The key compared is the one left by the previous draw, since the draw below advances
            // it. A nonzero m_bHoldMeshEffects keeps finished placements alive.
            if (owner.m_nKind == 0 && pPart->m_nCurrentKey == object.m_nLastKey && m_bHoldMeshEffects == 0)
                FreeEffectObjectPart(m, p);
        }
    }

    plat::GfxDevice* d = g_pDevice;
    if (d != nullptr)
        d->SetVertexShader(plat::kFvfMeshVertex);
    // A separate pass, so placements freed above are no longer drawn in this frame.
    for (int m = 0; m < nModels; ++m) {
        const CMapObject& object = m_EffectObject[m];
        for (int p = 0; p < kObjectParts; ++p) {
            CMapObjectPart* pPart = object.GetPart(p);
            if (m_EffectObjectSlot[m][p].bActive == 0 || pPart == nullptr)
                continue;
            if (d != nullptr)
                d->SetRenderState(plat::rs::kSrcBlend, plat::kBlendSrcAlpha);
            // This also steps the animation clock, so it should run once per placement and frame;
            // an untimed model would otherwise skip keys.
            DrawEffectPart(object, *pPart, 1.0f);
        }
    }
}
