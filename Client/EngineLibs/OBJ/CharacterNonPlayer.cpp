#include "EngineLibs/OBJ/Character.h"

#include "app/Placeholder.h"

// TODO: the NPC's parts, meshes, textures, motion and scale from the model
// tables; until then set-up succeeds and marks the character in use.
bool CCharacter::CreateNonPlayer() {
    PlaceholderCall("CCharacter::CreateNonPlayer(%d)", m_nTableIndex);
    m_bActive = 1;
    return true;
}
