#include "EngineLibs/OBJ/Character.h"

#include "app/Placeholder.h"

// TODO: the NPC's parts, meshes, textures, motion and scale from the model
// tables; until then set-up succeeds and marks the character in use.
bool CCharacter::CreateNonPlayer() {
    PlaceholderCall("CCharacter::CreateNonPlayer(%d)", m_nTableIndex);
    m_bActive = 1;
    return true;
}

void CCharacter::EquipFromTableEntry() {
    PlaceholderCall("CCharacter::EquipFromTableEntry(%d)", m_nTableIndex);
}

void CCharacter::DieAtOnce() {
    PlaceholderCall("CCharacter::DieAtOnce(%d)", m_nTableIndex);
}

void CCharacter::SetupHorseGear() {
    PlaceholderCall("CCharacter::SetupHorseGear(%d)", m_nTableIndex);
}

void CCharacter::SetupSelectHorseGear() {
    PlaceholderCall("CCharacter::SetupSelectHorseGear(%d)", m_nTableIndex);
}

void CCharacter::SetHorsePart(int nSlot, int nValue) {
    PlaceholderCall("CCharacter::SetHorsePart(%d,%d,%d)", m_nTableIndex, nSlot, nValue);
}
