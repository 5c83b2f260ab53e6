// Per-frame effects of a character.
#include "EngineLibs/OBJ/Character.h"

#include "app/Placeholder.h"

void CCharacter::UpdateFrameEffects() {
    // TODO: dust or splash under a running horse, the marker over horses in
    // their areas and the 100 ms tick of the weapon glow.
    PlaceholderCall("CCharacter::UpdateFrameEffects(%d)", m_nTableIndex);
}
