#include "EngineLibs/OBJ/MyCharacter.h"

#include "app/Placeholder.h"

void CMyCharacter::ContinueAttack() {
    // TODO: the attack combo chain; until then an attack ends with its motion.
    m_Action.Clear();
}

void CMyCharacter::UseQueuedItem() {
    // TODO: the item use of action 403.
    PlaceholderCall("CMyCharacter::UseQueuedItem()");
}

void CMyCharacter::StartQueuedAction(const CharAction& queued) {
    // TODO: queued pick-ups, attacks, rides and skills.
    PlaceholderCall("CMyCharacter::StartQueuedAction(%d)", queued.code);
}
