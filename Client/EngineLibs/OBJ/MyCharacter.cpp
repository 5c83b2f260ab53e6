#include "EngineLibs/OBJ/MyCharacter.h"

void CMyCharacter::UpdateAutoAction() {
    // TODO: the own character's action queue and the automatic hunting tick.
}
