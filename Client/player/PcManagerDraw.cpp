// Drawing and visibility of the world's characters.
#include "player/PcManager.h"

#include "app/Placeholder.h"

// TODO: placeholders until the characters are drawn.

void CPcManager::UpdatePcMotions() {}

void CPcManager::UpdatePcVisibility() {
    PlaceholderCall("CPcManager::UpdatePcVisibility()");
}

void CPcManager::UpdateOnePcVisibility(int nIndex) {
    PlaceholderCall("CPcManager::UpdateOnePcVisibility(%d)", nIndex);
}

void CPcManager::RenderCharacters() {
    PlaceholderCall("CPcManager::RenderPlayers()");
}

void CPcManager::RenderPcShadows() {
    PlaceholderCall("CPcManager::RenderPcShadows()");
}

void CPcManager::GetPointInFront(plat::Vec3& out, int nId, float fDist, float fAngle) const {
    PlaceholderCall("CPcManager::GetPointInFront(%d,%.2f,%.2f)", nId, fDist, fAngle);
    out = plat::Vec3{0.0f, 0.0f, 0.0f};
}

void CPcManager::GetNpcPointInFront(plat::Vec3& out, int nId, int nKind, float fDist, float fAngle) const {
    PlaceholderCall("CPcManager::GetNpcPointInFront(%d,%d,%.2f,%.2f)", nId, nKind, fDist, fAngle);
    out = plat::Vec3{0.0f, 0.0f, 0.0f};
}
