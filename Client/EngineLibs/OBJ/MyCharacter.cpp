#include "EngineLibs/OBJ/MyCharacter.h"

#include "app/Placeholder.h"
#include "platform/Clock.h"
#include "player/PcManager.h"

CMyCharacter::CMyCharacter() {
    ResetLocalState();
}

CMyCharacter::~CMyCharacter() {
    Release();
}

void CMyCharacter::ResetLocalState() {
    m_nComboCount = 0;
    m_bStepPending = 0;
    m_bStepTaken = 1;
    for (int i = 0; i < kParts; ++i)
        if (i != 4)
            m_PartMtrl[i].diffuse = {1.0f, 1.0f, 1.0f, 1.0f};
    const uint32_t now = plat::TickCount();
    m_dwSkillTry = m_dwSkillSent = m_dwMoveTry = m_dwMoveSent = m_dwAttackTry = m_dwAttackSent = now;
    m_nSkillCode = 0;
    m_nLocalSpare = 0;
    m_nMoveBurst = 0;
}

void CMyCharacter::UpdateAutoAction() {
    // TODO: the own character's action queue and the automatic hunting tick.
}

void CMyCharacter::CreatePlayer(int nMode) {
    // TODO: the record's parts, materials, scale, hold bones and stand
    // motion; until then the player state, the body model, the unite effect
    // and the ready flags.
    PlaceholderCall("CMyCharacter::CreatePlayer(%d,%d)", m_nTableIndex, nMode);
    CreatePcState();
    m_nModelIndex = GetModelIndex();
    SetMotion(0);
    m_bInView = 1;
    m_bActive = 1;
    if (GetUniteKind() != 0 || GetJob() == 30)
        CreateUniteEffect();
}

void CMyCharacter::Destroy() {
    // TODO: the path lists of the step search are freed here too.
    PlaceholderCall("CMyCharacter::Destroy(%d)", m_nTableIndex);
    Release();
}

void CMyCharacter::Release() {
    ResetLocalState();
    CCharacter::Destroy();
}

void CMyCharacter::UpdateMotionFrame() {
    PlaceholderCall("CMyCharacter::UpdateMotionFrame(%d)", m_nTableIndex);
}
