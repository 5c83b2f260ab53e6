/*
 * Brings the player manager to its start state, maps jobs to body models, applies the state bytes
 * that the server switches and forwards the world's frame and mouse hooks. The constructor clears
 * the entries and numbers the character objects before Init; Init and ResetState then set the
 * counters, the own entry and the table. The own character lives outside the table, so code that
 * takes a player id checks for the own id before it searches the table.
 */
#include "player/PcManager.h"

#include "app/ClientApp.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"

#include <cstring>

CPcManager::CPcManager() {
    // The zero fill must come before InitPcEntry, which sets only some fields and would leave the
    // name, class and items undefined. m_WarpEntry is initialised right here because ResetState
    // does not cover it.
    std::memset(&m_MyEntry, 0, sizeof(m_MyEntry));
    std::memset(&m_WarpEntry, 0, sizeof(m_WarpEntry));
    std::memset(m_PcTable, 0, sizeof(m_PcTable));
    InitPcEntry(m_WarpEntry);
    // The own index 256 lies one past the last table slot, so it never equals the index of a table
    // character.
    m_MyCharacter.m_nTableIndex = kOwnIndex;
    for (int i = 0; i < kMaxPcs; ++i)
        m_PcCharacter[i].m_nTableIndex = i;
    Init();
    m_bTargetIsPc = 0;
    m_bTargetMarked = 0;
    m_nTargetIndex = -1;
    m_nTargetGauge = 100;
    // The projection used when characters draw their shadows.
    m_ShadowBlock[2] = {{{3.01883f, 0.0f, 0.0f, 0.0f},
                         {0.0f, 3.49848f, 0.0f, 0.0f},
                         {0.0f, 0.0f, 1.0f, 1.0f},
                         {0.0f, 0.0f, -1.0f, 0.0f}}};
    m_bOperatorMode = 0;
    m_nChatFilter = 0;
    m_bShowOverlayItems = 1;
    m_bShowHorseOverlay = 1;
    std::memset(m_SelectSlotUsed, 0, sizeof(m_SelectSlotUsed));
}

CPcManager::~CPcManager() {
    ReleaseCharacterTextures();
    DestroyMapNames();
    // The table characters go through Remove; the members are then destroyed
    // in reverse: preview, select characters, the table, the own character.
    for (int i = kMaxPcs - 1; i >= 0; --i)
        m_PcCharacter[i].DestroyTableElement();
}

bool CPcManager::Init() {
    return ResetState(0);
}

// Resets entries and counters only: the character objects need ResetPcCharacters, and m_WarpEntry
// and the m_nTargetIndex group keep their values.
bool CPcManager::ResetState(int /*nUnused*/) {
    m_nPcCount = 0;
    m_nMapWidth = 512;
    InitPcEntry(m_MyEntry);
    ResetPcTable();
    m_wSkillTargetPc = -1;
    m_nMyGridCell = -1;
    m_nQuestCount = 0;
    m_nPreviewKind = -1;
    for (int32_t& id : m_PendingLinkId)
        id = -1;
    m_bBonusStatFlag = 0;
    return true;
}

void CPcManager::DestroyMapNames() {
    for (int i = kMapCount - 1; i >= 0; --i)
        std::memset(m_MapName[i], 0, kMapNameSize);
}

void CPcManager::InitPcEntry(PcTableEntry& e) {
    e.nIndex = e.nUnique = e.nGuild = e.nPrevCell = e.nCell = -1;
    e.nHorseMode = e.nHorseKind = e.nHorseParamA = e.nHorseParamB = e.nHorseTamed = -1;
    e.byHorseState = 0;
    e.nHitValue = 0.0f;
    e.byShowBody = 1;
    e.byCombatFlag = e.byState = e.byMarkState = e.byAppearByte = e.byLevel = 0;
    std::memset(e.byPartLevel, 0, sizeof(e.byPartLevel));
    e.byCommonLevel = e.byMotionStage = 0;
    e.byVariant = 100;
}

void CPcManager::ResetPcTable() {
    for (PcTableEntry& e : m_PcTable)
        InitPcEntry(e);
}

void CPcManager::ResetPcCharacters() {
    for (CCharacter& c : m_PcCharacter)
        c.Remove();
}

// Gender 0 takes the first model of a pair and any other value the second: job 7 gives 0 or 1, job
// 20 gives 3 or 4. The jobs that return 2 ignore the gender.
int CPcManager::GetClassBodyModel(int nJob, int nGender, int /*nClassStep*/) {
    switch (nJob) {
    case 0:
    case 1:
    case 2:
    case 7:
    case 8:
    case 9:
    case 10:
    case 40:
    case 41:
    case 42:
    case 43:
        return nGender == 0 ? 0 : 1;
    case 4:
    case 5:
    case 6:
    case 11:
    case 12:
    case 44:
    case 45:
        return 2;
    default: // 3, 13..39, above 45 (and anything else)
        return nGender == 0 ? 3 : 4;
    }
}

void CPcManager::SetPcStateByte(int nId, int nKind, int nOn) {
    const uint8_t on = nOn != 0 ? 1 : 0;
    // Only the low byte selects the state, so 264 (0x108) acts as kind 8. Kinds 16 and 24 share
    // flag byte 12, where the later call wins.
    const int kind = nKind & 0xFF;
    int byteIndex;
    switch (kind) {
    case 8:
        byteIndex = 7;
        break;
    case 14:
        byteIndex = 8;
        break;
    case 16:
    case 24:
        byteIndex = 12;
        break;
    case 17:
        byteIndex = 13;
        break;
    case 18:
        byteIndex = 14;
        break;
    case 99:
        byteIndex = 15;
        break;
    default:
        return;
    }
    // While the own entry has no id, its nUnique is -1, and an nId of -1 then selects the own
    // character.
    const bool own = nId == m_MyEntry.nUnique;
    CCharacter* target = nullptr;
    if (own) {
        target = &m_MyCharacter;
    } else {
        const int index = FindPresent(nId);
        if (index >= 0)
            target = &m_PcCharacter[index];
    }
    if (target != nullptr) {
        // Without a state block only this flag is skipped; the link display below still changes.
        if (target->m_pPcState != nullptr)
            target->m_pPcState->flags[byteIndex] = on;
        if (kind == 8) {
            target->m_LinkInfo.byDisplay = on;
        } else if (kind == 14) {
            const uint8_t link = target->m_LinkInfo.link;
            // A character with a nonzero link is not displayed even when the state goes on: on 1
            // with link 0 gives 1, on 1 with link 1 gives 0. For the own character that second
            // case, like switching off, also sets server option 2 to 0.
            target->m_LinkInfo.byDisplay = on == 1 && link == 0 ? 1 : 0;
            if (own && (link == 1 || on == 0))
                g_InterfaceManager.SetServerOption(2, 0);
        }
    }
    // Outside the target check, so the sound plays for an absent player too, and for off as well
    // as on.
    if (kind == 8 || kind == 14)
        g_SoundSystem.PlaySound(80, 0.0f, 0.0f, 0.0f);
}

void CPcManager::UpdateFrame() {
    UpdatePcMotions();
    RequestPickedQuest();
}

// The stored byte plays no part; the reason of the last accept answer is the number handed to the
// quest pick.
void CPcManager::OnWorldFirstFrame(uint8_t /*byStored*/) {
    PickNextRepeatQuest(m_nQuestLastReason);
}

void CPcManager::ProcessPendingRemovals() {
    // The motion step of the frame update removes finished players at once;
    // nothing waits for the scene render.
}

void CPcManager::DrawOverlays() {
    // The names over the characters are the interface's name labels.
    DrawOverheadMarks();
}

// The conditions run left to right, so UseHeldItemOnHorse, which uses up the click, is reached
// only in world mode with the mouse off the interface.
bool CPcManager::OnWorldRelease() {
    // A held item released over the world on the own horse is used on it;
    // every other release goes to the interface.
    return g_App.m_nGameMode == CClientApp::kModeWorld && !g_InterfaceManager.IsMouseOnInterface() &&
           UseHeldItemOnHorse();
}
