#include "EngineLibs/OBJ/Character.h"

#include "app/Placeholder.h"

// TODO: placeholders until the event handlers and the motion step are built.

void CCharacter::SetActionEvent(const CharAction& action) {
    PlaceholderCall("CCharacter::SetActionEvent(%d,%d,%d,%d)", m_nTableIndex, action.code, action.cellX,
                    action.cellZ);
    m_EventAction = action;
}

void CCharacter::ProcessActionEvent() {
    PlaceholderCall("CCharacter::ProcessActionEvent(%d)", m_nTableIndex);
}

int CCharacter::UpdateMotionFrame() {
    // Until the motion step exists no motion ends.
    return -1;
}

int CCharacter::UpdateAction() {
    return 0;
}

void CCharacter::StepMove(int /*nFraction*/) {}

void CCharacter::SetStepCellFromTable() {
    PlaceholderCall("CCharacter::SetStepCellFromTable(%d)", m_nTableIndex);
}

void CCharacter::UpdateAppearFade() {}
