// Per-frame effects of a character.
#include "EngineLibs/OBJ/Character.h"

#include "app/Placeholder.h"

void CCharacter::UpdateFrameEffects() {
    // TODO: dust or splash under a running horse, the marker over horses in
    // their areas and the 100 ms tick of the weapon glow.
    PlaceholderCall("CCharacter::UpdateFrameEffects(%d)", m_nTableIndex);
}

void CCharacter::ComputeTrailAnchors(int nHand, int nItemModel, float fFactor) {
    // TODO: the blade's trail anchors from the item's mesh; until the trail
    // is drawn the hand, the item and the factor are only reported.
    PlaceholderCall("CCharacter::ComputeTrailAnchors(%d,%d,%d,%.2f)", m_nTableIndex, nHand, nItemModel,
                    fFactor);
}

void CCharacter::UpdateWeaponTrail() {
    // TODO: the trail strip behind the blade.
}
