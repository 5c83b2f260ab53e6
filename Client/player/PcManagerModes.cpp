// Mode switches: the own character's requests and the server's answers for
// every player.
#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/GameFunctions.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "net/ClientSession.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/SkillManager.h"

#include <cstring>

namespace {

// Turns the own character's wish to change a mode into a request and applies the server's answers.
// RequestModeChange first looks at the running action, then at the mode's own conditions, and
// sends or queues the change without touching the state flags. OnModeChange sets the flag on the
// named player, chooses effects from the resulting state, and for the own character also updates
// options, the timed window and lasting skills. The flag has to be set before anything reads it
// back through StateByte.
constexpr int kModeActionChange = 407;
constexpr int kModeActionDeath = 312;
constexpr int kModeActionMove = 257;
constexpr int kModeActionAttack = 294;
constexpr int kWindowTimedBar = 77;

// State byte k (1..16) of a player's state: state flag k - 1; 0 without a state.
uint8_t StateByte(const CCharacter& chr, int k) {
    const CharPcState* s = chr.m_pPcState.get();
    return s != nullptr && k >= 1 && k <= CCharacter::kStateFlagCount ? s->flags[k - 1] : 0;
}

// The item type (attribute 4) of the item model held in hand n, -1 none.
int HeldItemType(const CCharacter& chr, int nHand) {
    const int model = chr.GetHeldItem(nHand);
    if (model < 0 || model >= Player_Manager::kItemModelCount)
        return -1;
    return g_Player_Manager.m_ItemModels[model].m_Attr[CItemModel::kAttrType];
}

void QueueModeChange(CharAction& queued, int nMode) {
    // Clearing first keeps fields of an earlier queued action from leaking into this one.
    queued.Clear();
    queued.code = kModeActionChange;
    queued.kind = nMode;
}

// Stops a lasting skill when it is on.
void StopLastingSkill(int nSkill) {
    // Without this test a skill that is not on would still be put on cooldown.
    if (!g_SkillManager.IsSkillOn(nSkill))
        return;
    g_SkillManager.StartSkillCooldown(nSkill);
    g_SkillManager.SetSkillOff(nSkill);
}

} // namespace

void CPcManager::RequestModeChange(int nMode) {
    if (g_App.m_nGameMode != CClientApp::kModeWorld)
        return;
    CMyCharacter& me = m_MyCharacter;
    switch (me.m_Action.code) {
    case kModeActionChange:
    case kModeActionDeath:
        return;
    case kModeActionMove:
        // Sent when the walk ends.
        QueueModeChange(me.m_NextAction, nMode);
        return;
    case kModeActionAttack:
        // During an attack only modes 1 and 15 are accepted; other requests are dropped, not
        // queued.
        if (nMode != 1 && nMode != 15)
            return;
        // Unlike the walk case, this goes on to the checks below. If they pass, the request is
        // sent at once and the marker replaces this entry; if they fail, the queued mode stays.
        QueueModeChange(me.m_NextAction, nMode);
        break;
    case 0:
    case 5000:
    case 5002:
        break;
    default:
        // During any other action the request passes only if the action code equals the mode.
        if (me.m_Action.code != nMode)
            return;
        break;
    }

    bool bSend = false;
    switch (nMode) {
    case 1:
        bSend = m_MyEntry.nIndex != 2 && !IsRidingHorse(kOwnIndex) && HeldItemType(me, 1) == 3;
        break;
    case 2: {
        const HorseInfo* horse = g_HorseList.Current();
        // Refused only when linked to a current horse of pace 80 or more: pace 79 passes, 80 does
        // not.
        bSend = me.m_LinkInfo.link != 1 || horse == nullptr || horse->pace < 80;
        break;
    }
    case 3:
        // The level is checked only once the timer has passed; either refusal shows the same
        // message.
        bSend = CheckModeThreeTimer() && CheckModeThreeLevel();
        if (!bSend)
            g_InterfaceManager.ShowSystemMessage(166);
        break;
    case 4:
        bSend = g_Player_Manager.CanUseModeFour() && !me.IsActionLocked(1, 0);
        break;
    case 5: {
        // A united character passes only while state byte 2 is set, the byte OnModeChange reports
        // as option 5.
        const bool bUnited = me.GetUniteKind() != 0 && me.m_LinkInfo.unite == 1;
        bSend = g_InterfaceManager.m_bRestModeRefused != 1 && !IsRidingHorse(kOwnIndex) &&
                (!bUnited || StateByte(me, 2) != 0) && m_MyEntry.byState != 6 && m_MyEntry.byState != 19;
        break;
    }
    case 15:
        bSend = true;
        break;
    default:
        break;
    }
    if (!bSend)
        return;
    // Only modes 1 to 5 and 15 get here, so the cast to a byte loses nothing.
    g_Session.SendModeChange(static_cast<uint8_t>(nMode));
    // The request is under way; the marker names no mode, so that nothing
    // sends it a second time when the queue is taken up.
    QueueModeChange(me.m_NextAction, -1);
}

void CPcManager::OnModeChange(const uint8_t* pMsg) {
    int32_t id = 0;
    // The id is at byte 8, the mode at 12 and the flag at 13, so the caller must supply at least
    // 14 bytes.
    std::memcpy(&id, pMsg + 8, sizeof(id));
    const int mode = pMsg[12];
    const int flag = pMsg[13] != 0 ? 1 : 0;
    g_DebugConsole.Log("\n ModeChange : Mode(%d), Flag(%d)", mode, flag);

    const bool bOwn = id == m_MyEntry.nUnique;
    CCharacter* chr = nullptr;
    int model = -1;
    if (bOwn) {
        chr = &m_MyCharacter;
        model = m_MyEntry.nIndex;
    } else if (const int i = FindPresent(id); i >= 0) {
        chr = &m_PcCharacter[i];
        model = m_PcTable[i].nIndex;
    } else {
        return;
    }
    // Must precede the effects and options below, which read the new state.
    chr->SetStateFlag(mode, flag);
    if (bOwn && mode == 18) {
        if (flag == 1)
            g_InterfaceManager.OpenWindow(kWindowTimedBar);
        else
            g_InterfaceManager.CloseWindow(kWindowTimedBar);
    }

    // Effects by the state after the change.
    if (mode == 1 && StateByte(*chr, 6) == 1) {
        if (bOwn)
            g_InterfaceManager.m_SkillNameStrip.Show(0.0f, 1);
        g_BillboardManager.AddBillboard(0.0f, 7, id, -1, -1);
    } else if (mode == 4 && model == 2 && StateByte(*chr, 5) == 1) {
        g_EffectManager.AddEffect(2.0f, 59, 0, 101.0f, id, -1);
    } else if (mode == 15 && StateByte(*chr, 7) == 1) {
        if (bOwn)
            g_InterfaceManager.m_SkillNameStrip.Show(0.0f, 12);
        g_EffectManager.AddEffect(2.0f, 175, 0, 101.0f, id, -1);
    }
    if (!bOwn)
        return;

    // The own server options.
    CInterfaceManager& ui = g_InterfaceManager;
    switch (mode) {
    case 2:
        ui.SetServerOption(2, flag);
        break;
    case 3: {
        // Mode numbers and state bytes differ: mode 3 reads byte 1, mode 4 byte 5 and mode 5 byte
        // 2.
        const uint8_t on = StateByte(*chr, 1);
        ui.SetServerOption(3, on);
        ui.PostNotice(plat::Cp949Literal(on == 1 ? "대전 모드를 켰습니다." : "대전 모드를 껐습니다.").c_str(),
                      0);
        g_dwPlayerCombatTime = 0;
        break;
    }
    case 4:
        ui.SetServerOption(4, StateByte(*chr, 5));
        break;
    case 5:
        ui.SetServerOption(5, StateByte(*chr, 2));
        break;
    case 10:
    case 11:
    case 12:
    case 16:
        // These four flip the interface's current flag and ignore the flag in the message.
        ui.SetServerOption(mode, ui.m_byModeFlag[mode] == 0 ? 1 : 0);
        break;
    case 6:
        m_bOperatorMode = 1;
        break;
    default:
        break;
    }
    // Switching mode 1 or 15 off also ends its lasting skill, 1 or 12, if that is still on.
    if (flag == 0) {
        if (mode == 1)
            StopLastingSkill(1);
        else if (mode == 15)
            StopLastingSkill(12);
    }
}
