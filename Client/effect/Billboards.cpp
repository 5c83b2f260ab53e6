// The running billboards of the billboard manager.
#include "effect/BillboardManager.h"

#include "app/Placeholder.h"

// TODO: placeholders until the billboards are built.

void CBillboardManager::AddBillboard(float fDelay, int nType, int lTargetUnique, int nTargetIndex,
                                     int nOwner) {
    PlaceholderCall("CBillboardManager::AddBillboard(%.2f,%d,%d,%d,%d)", fDelay, nType, lTargetUnique,
                    nTargetIndex, nOwner);
}

void CBillboardManager::AddBillboard(float fDelay, int nType, const plat::Vec3& vPos, int nOwner) {
    PlaceholderCall("CBillboardManager::AddBillboardAt(%.2f,%d,%.1f,%.1f,%.1f,%d)", fDelay, nType, vPos.x,
                    vPos.y, vPos.z, nOwner);
}

void CBillboardManager::RemoveBillboard(int nType, int lTargetUnique, int nTargetIndex, int nOwner,
                                        float fLife) {
    PlaceholderCall("CBillboardManager::RemoveBillboard(%d,%d,%d,%d,%.2f)", nType, lTargetUnique,
                    nTargetIndex, nOwner, fLife);
}

void CBillboardManager::RemoveBillboardAt(int nType, const plat::Vec3& vPos, int nOwner, float fLife) {
    PlaceholderCall("CBillboardManager::RemoveBillboardAt(%d,%.1f,%.1f,%.1f,%d,%.2f)", nType, vPos.x, vPos.y,
                    vPos.z, nOwner, fLife);
}

void CBillboardManager::RemoveBillboardsOfTarget(int lTargetUnique, int nTargetIndex, float fLife) {
    PlaceholderCall("CBillboardManager::RemoveBillboardsOfTarget(%d,%d,%.2f)", lTargetUnique, nTargetIndex,
                    fLife);
}

void CBillboardManager::FrameMove(float fElapsed) {
    m_fElapsed = fElapsed;
}
