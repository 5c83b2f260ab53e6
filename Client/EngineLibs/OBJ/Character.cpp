#include "EngineLibs/OBJ/Character.h"

int CCharacter::SetMotion(int nMotion) {
    // TODO: the motion choice picks the animation and its frame timing.
    m_nMotion = nMotion;
    return 0;
}
