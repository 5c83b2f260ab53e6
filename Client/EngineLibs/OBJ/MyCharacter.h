#pragma once

#include "EngineLibs/OBJ/Character.h"

#include <cstdint>

// The own character (and the characters of the select and creation screens):
// a character that turns the player's input into requests.
class CMyCharacter : public CCharacter {
public:
    CMyCharacter();
    ~CMyCharacter();

    // The automatic action tick of every world update.
    void UpdateAutoAction();
    // Sets the character up from its record: mode 0 the own character, 1 a
    // select-screen character (table index = slot), 2 the creation preview.
    void CreatePlayer(int nMode);
    // The own equipment (the third list's items in place of their parts'
    // equipment while the alternative look is on) goes on.
    void EquipOwnSlots();
    // The equipment of select slot nSlot's record goes on, in modes 1 and 2
    // the slot being set up; nothing for an empty slot or while a character
    // is being created.
    void EquipSlotRecord(int nSlot);
    // The local state, then the character is emptied.
    void Destroy();
    // Advances the motion.
    void UpdateMotionFrame();
    // Combo, step and burst state to the start, the time stamps to now and
    // the diffuse colour of every part but the hair (part 4) to white.
    void ResetLocalState();

    uint8_t m_bySpareLocal = 0;
    uint8_t m_bStepPending = 0; // a sent move waits to be walked
    uint8_t m_bStepTaken = 1;   // the path step of this walking cycle is taken
    int16_t m_nComboCount = 0;  // attack combo 0..3
    // The last try and send of skill 100, of a move and of an attack on an NPC.
    uint32_t m_dwSkillTry = 0;
    uint32_t m_dwSkillSent = 0;
    uint32_t m_dwMoveTry = 0;
    uint32_t m_dwMoveSent = 0;
    uint32_t m_dwAttackTry = 0;
    uint32_t m_dwAttackSent = 0;
    uint8_t m_nMoveBurst = 0; // move sends allowed ahead of the throttle, 0..3
    int32_t m_nSkillCode = 0; // the skill of the last skill request
    int32_t m_nLocalSpare = 0;

private:
    // Destroy's steps without the report (the destructor's).
    void Release();
};
