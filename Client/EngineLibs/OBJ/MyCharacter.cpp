/*
 * Sets up the own character and those of the select and creation screens, and hands action events
 * to their handlers. CreatePlayer makes the state and default parts before it puts equipment on,
 * with the mode choosing whose items are worn. SetActionEvent stores an event in m_EventAction,
 * and ProcessActionEvent takes it out and dispatches it by code. The step search's node pool is
 * made in mode 0 and freed by Destroy, but not by the destructor.
 */
#include "EngineLibs/OBJ/MyCharacter.h"

#include "EngineLibs/OBJ/PathFinder.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "net/ClientSession.h"
#include "platform/Clock.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

namespace {

constexpr int kEquipEntries = 10;
constexpr int kAlternativeEntries = 8;
// The interface's screen mode while a character is being created.
constexpr int kCreationScreen = 3;

constexpr int kEvMove = 257;
constexpr int kEvPickUp = 288;
constexpr int kEvAttack = 294;
constexpr int kEvDeath = 312;
constexpr int kEvCast = 341;
constexpr int kEvDismount = 351;
constexpr int kEvRide = 354;
constexpr int kEvMount = 355;
constexpr int kEvSkill = 376;
constexpr int kEvSkillAction = 377;

} // namespace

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
    // All stamps start at the present, so after a reset an NPC attack is sent only once more than
    // 250 ms have passed, and skill 100 once more than 401 ms have.
    m_dwSkillTry = m_dwSkillSent = m_dwMoveTry = m_dwMoveSent = m_dwAttackTry = m_dwAttackSent = now;
    m_nSkillCode = 0;
    m_nLocalSpare = 0;
    m_nMoveBurst = 0;
}

void CMyCharacter::CreatePlayer(int nMode) {
    // Has to come first: modes 0 and 1 write the hold bones through m_pPcState below.
    CreatePcState();
    SetupDefaultParts();
    const plat::Vec3 scale = g_Player_Manager.GetModelScale(this);
    m_vScale[0] = scale.x;
    m_vScale[1] = scale.y;
    m_vScale[2] = scale.z;
    m_nModelIndex = GetModelIndex();

    if (nMode == 0 || nMode == 1) {
        // The model index of the own entry or of the select slot.
        const int model = m_nModelIndex;
        if (model >= 0 && model < Player_Manager::kPlayerModelCount)
            for (int i = 0; i < 3; ++i)
                m_pPcState->holdBone[i] = g_Player_Manager.m_ChrAttr[model].bone[i];
    }
    if (nMode == 0) {
        EquipOwnSlots();
        // A failure is only logged; the character is still set up.
        if (!g_PathFinder.InitStepSearch())
            ErrorLogPrintf("the step search's node pool cannot be made");
    } else if (nMode == 1) {
        EquipSlotRecord(m_nTableIndex);
    } else if (nMode == 2) {
        // The slot comes from g_Pc here, not from the table index. While the creation screen is up
        // the call returns at once and the default parts stay.
        EquipSlotRecord(g_Pc.m_nSelectedPc);
    }

    SetMotion(0);
    m_dwFrameStart = m_dwIdleTime = LoadFrameTime();
    m_bInView = 1;
    m_bActive = 1;
    if ((GetUniteKind() != 0 || GetJob() == 30) && m_pUniteEffect == nullptr)
        CreateUniteEffect();
}

void CMyCharacter::EquipOwnSlots() {
    const bool bAlternative = g_Pc.m_bShowOverlayItems == 1;
    for (int i = 0; i < kEquipEntries; ++i) {
        const ItemRecord* item = &g_Pc.m_MyItem0[i];
        // Entries 8 and 9 have no alternative. With the look on, entry 3 wears m_MyItem2[3] if
        // that has a code, otherwise m_MyItem0[3].
        if (bAlternative && i < kAlternativeEntries && g_Pc.m_MyItem2[i].nItemCode != 0)
            item = &g_Pc.m_MyItem2[i];
        if (item->nItemCode != 0)
            EquipItemModel(item->nItemCode, item->nSerial, 255);
    }
}

void CMyCharacter::EquipSlotRecord(int nSlot) {
    if (nSlot < 0 || nSlot >= CPcManager::kSelectSlots || g_Pc.m_SelectSlotUsed[nSlot] == 0 ||
        g_InterfaceManager.m_nScreenMode == kCreationScreen)
        return;
    const CharacterRecord record = ReadCharacterRecord(g_Session.m_CharInfo[nSlot]);
    const bool bAlternative = g_Pc.m_bShowOverlayItems == 1;
    int code = 0;
    for (int i = 0; i < CharacterRecord::kEquipment; ++i) {
        const int ordinary = record.equipment[i].nItemCode;
        const int alternative = i < CharacterRecord::kThirdList ? record.thirdList[i].nItemCode : 0;
        // The other list fills in for an empty first choice: with the look on, ordinary 500 and
        // alternative 0 put 500 on.
        const int first = bAlternative ? alternative : ordinary;
        const int second = bAlternative ? ordinary : alternative;
        // An entry without codes puts the entry before it on again.
        if (first != 0)
            code = first;
        else if (second != 0)
            code = second;
        EquipItemModel(code, -1, 255);
    }
}

void CMyCharacter::Destroy() {
    Release();
    g_PathFinder.FreeStepSearch();
}

void CMyCharacter::ResetActions() {
    m_Action.Clear();
    m_NextAction.Clear();
    m_EventAction.Clear();
    ResetLocalState();
    SetMotion(0);
}

void CMyCharacter::SetActionEvent(const CharAction& action) {
    m_EventAction.Clear();
    m_EventAction = action;
    ProcessActionEvent();
}

void CMyCharacter::ProcessActionEvent() {
    // Copied and cleared before the dispatch, so an event is acted on once.
    const CharAction ev = m_EventAction;
    m_EventAction.Clear();
    // A handler whose false is taken over here leaves the frame clock running. Ride, death,
    // dismount, mount and unknown codes restart it whatever happens.
    bool bRestart = true;
    switch (ev.code) {
    case 0:
        return;
    case kEvMove:
        bRestart = OnMoveRequest(ev);
        break;
    case kEvPickUp:
        bRestart = OnPickUpRequest(ev);
        break;
    case kEvAttack:
        bRestart = OnAttackRequest(ev, 1);
        break;
    case kEvRide:
        OnRideRequest(ev);
        break;
    case kEvSkill:
        bRestart = RequestSkill(ev);
        break;
    case kEvDeath:
        OnDeathEvent(ev);
        break;
    case kEvCast:
        bRestart = StartCastAction(ev);
        break;
    case kEvDismount:
        Dismount(ev);
        break;
    case kEvMount:
        StartMount(ev);
        break;
    case kEvSkillAction:
        bRestart = StartSkillAction(ev);
        break;
    default:
        break;
    }
    if (bRestart)
        m_dwFrameStart = LoadFrameTime();
}

void CMyCharacter::Release() {
    ResetLocalState();
    // The qualified call bypasses virtual dispatch, so the destructor can use this path too.
    CCharacter::Destroy();
}
