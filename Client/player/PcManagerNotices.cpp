// Level changes, notice texts and the display-option question.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ErrorLog.h"
#include "effect/EffectManager.h"
#include "net/ClientSession.h"
#include "net/MsgHeader.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/Guide.h"

#include <atomic>
#include <cstring>
#include <string>

namespace {

// Handles level changes, short notice texts and the exchange of display options with the server. A
// level change refreshes the interface and guide for the own character, while the effect, sound
// and quest list follow for whichever id was named. Message 364 works both ways: its sub-command 0
// is answered at once through SendCM_364, and the others store a value that arrived.
constexpr uint16_t kCM_364 = 364;
constexpr int kLevelUpEffectSet = 195;
constexpr int kLevelUpEffectKind = 98;
constexpr float kLevelUpEffectLife = 5.0f;
constexpr int kLevelUpSound = 24;

#pragma pack(push, 1)
// Packed because the bytes are sent as they lie: header 8, sub-command 1, reserved 3 and two
// numbers of 4 make 20.
struct Cm364Msg {
    MsgHeader header;
    uint8_t bySubCommand;
    uint8_t reserved[3];
    int32_t nA;
    int32_t nB;
};
#pragma pack(pop)
static_assert(sizeof(Cm364Msg) == 20);
static_assert(offsetof(Cm364Msg, nA) == 12 && offsetof(Cm364Msg, nB) == 16);

int32_t Int32At(const uint8_t* p, size_t at) {
    int32_t v;
    std::memcpy(&v, p + at, sizeof(v));
    return v;
}

} // namespace

void CPcManager::OnSM_313(int nId, int nLevel, int nValue, uint8_t byKind) {
    if (byKind != 0)
        return;
    CInterfaceManager& ui = g_InterfaceManager;
    if (nId == m_MyEntry.nUnique) {
        InterfaceStatus& status = ui.m_Status;
        status.nLevel = nLevel;
        // A level outside the table leaves m_nProgressNext as it was; the remaining updates still
        // run.
        if (nLevel >= 0 && nLevel < CInterfaceManager::kLevelCount) {
            ui.m_nProgressNext = ui.m_LevelTable[nLevel];
        } else {
            static std::atomic<bool> s_bReported{false};
            // exchange returns the old value, so only the first such level is logged.
            if (!s_bReported.exchange(true)) {
                ErrorLogLocation(__FILE__, __LINE__);
                ErrorLogPrintf("level %d has no experience entry; the counters stay", nLevel);
            }
        }
        status.nLevelValue = nValue;
        ui.ShowProgressCounters();
        g_Guide.ResetNoticeBox(nLevel);
        g_Guide.LoadLevelNotes(nLevel, m_MyEntry.nJob);
        g_Guide.ToggleNoticeBox();
        ui.ShowSystemMessage(102);
        PickNextRepeatQuest(m_nQuestLastReason);
    }
    g_EffectManager.AddEffect(0.0f, kLevelUpEffectSet, kLevelUpEffectKind, kLevelUpEffectLife, nId, -1, 0.0f,
                              0.0f, 0.0f, 0.0f, -1);
    g_SoundSystem.PlaySound(kLevelUpSound, 0.0f, 0.0f, 0.0f);
    ui.BuildAvailableQuestList();
}

void CPcManager::OnSM_419(const uint8_t* pMsg) {
    const char* text = reinterpret_cast<const char*>(pMsg + 60);
    // The 12 bytes may lack a terminator, so the length is bounded before the text is copied.
    g_InterfaceManager.PostNotice(std::string(text, strnlen(text, 12)).c_str(), 0);
}

void CPcManager::OnSM_364(const uint8_t* pMsg) {
    const int nId = Int32At(pMsg, 12);
    const int nValue = Int32At(pMsg, 16);
    switch (pMsg[8]) {
    case 0:
        // Sends the opposite of each display flag: 1 goes out as 0, anything else as 1. The flags
        // themselves do not change here.
        SendCM_364(0, m_bShowOverlayItems != 1 ? 1 : 0, m_bShowHorseOverlay != 1 ? 1 : 0);
        break;
    case 1: {
        const int index = FindPcIndex(nId);
        // FindPcIndex returns kMaxPcs for an unknown id, which must not be used as a slot.
        if (index >= 0 && index < kMaxPcs)
            m_PcTable[index].byLevel = static_cast<uint8_t>(nValue);
        break;
    }
    case 2:
        g_Player_Manager.AddIdPair(nId, nValue);
        break;
    default:
        break;
    }
}

void CPcManager::SendCM_364(uint8_t bySubCommand, int nA, int nB) {
    if (bySubCommand != 0 && bySubCommand != 2)
        return;
    // Zeroed so that the reserved bytes go out as 0.
    Cm364Msg msg = {};
    msg.header.wType = kCM_364;
    msg.bySubCommand = bySubCommand;
    msg.nA = nA;
    msg.nB = nB;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}
