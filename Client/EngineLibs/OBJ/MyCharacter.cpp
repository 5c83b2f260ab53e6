#include "EngineLibs/OBJ/MyCharacter.h"

#include "app/Placeholder.h"
#include "player/PcManager.h"

void CMyCharacter::UpdateAutoAction() {
    // TODO: the own character's action queue and the automatic hunting tick.
}

void CMyCharacter::CreatePlayer(int nMode) {
    // TODO: the record's parts, materials, scale, stand motion and unite
    // effect; until then the body model and the ready flag only.
    PlaceholderCall("CMyCharacter::CreatePlayer(%d,%d)", m_nTableIndex, nMode);
    switch (nMode) {
    case 1:
        if (m_nTableIndex >= 0 && m_nTableIndex < 3)
            m_nModelIndex = g_Pc.m_SelectBodyModel[m_nTableIndex];
        break;
    case 2:
        m_nModelIndex = g_Pc.m_nPreviewKind;
        break;
    default:
        m_nModelIndex = g_Pc.m_MyEntry.nIndex;
        break;
    }
    m_bActive = 1;
}

void CMyCharacter::Destroy() {
    // TODO: the local state and the path lists.
    PlaceholderCall("CMyCharacter::Destroy(%d)", m_nTableIndex);
    Remove();
}

void CMyCharacter::UpdateMotionFrame() {
    PlaceholderCall("CMyCharacter::UpdateMotionFrame(%d)", m_nTableIndex);
}

void CMyCharacter::ResetLocalState() {
    // TODO: the pending moves, the path list and the requests of the own character.
    PlaceholderCall("CMyCharacter::ResetLocalState(%d)", m_nTableIndex);
}
