// World entry and the normal logout's deadline and countdown.
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "app/LoaderThreads.h"
#include "app/Logout.h"
#include "net/ClientSession.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/Guide.h"
#include "ui/windows/SkillManager.h"
#include "world/Map.h"

#include <cstdio>

namespace {

constexpr int kCountdownSeconds = 5;
constexpr int kMsgLogoutClosing = 167;
constexpr int kPositionsPerMap = 10000000;

// Signed milliseconds from now to the deadline on the wrapping frame clock.
int32_t MsUntil(uint32_t dwDeadline, uint32_t dwNow) {
    // The unsigned difference wraps and the cast gives it a sign: a deadline of 5 with the clock
    // at 4294967291 gives 10, not a large negative number. This holds while the two are less than
    // 2^31 ms, about 24 days, apart.
    return static_cast<int32_t>(dwDeadline - dwNow);
}

} // namespace

void CClientApp::CheckLogoutDeadline() {
    // A remainder of exactly 0 still waits; the deadline has passed only once the difference is
    // negative.
    if (g_LogoutState != 1 || MsUntil(g_dwLogoutDeadline, g_dwFrameTime) >= 0)
        return;
    // Leaving state 1 makes the test above fail from now on, so the close message is posted once
    // for each logout.
    g_LogoutState = 2;
    // Posted: the close passes the gate after this update.
    plat::PostMessage(plat::kMsgClose, 0, 0);
}

void CClientApp::DrawLogoutCountdown() {
    if (g_LogoutState != 1 && g_LogoutState != 2)
        return;
    // Division cuts toward zero: 5999 to 5000 ms give 5, and 999 to -999 ms give 0. The closing
    // message therefore comes up in the last second before the deadline, not after it.
    const int nSeconds = MsUntil(g_dwLogoutDeadline, g_dwFrameTime) / 1000;
    // Each text once, when its second begins.
    if (nSeconds == m_nLogoutShownSecond)
        return;
    if (nSeconds > 0 && nSeconds <= kCountdownSeconds) {
        char text[16];
        std::snprintf(text, sizeof(text), "%d...", nSeconds);
        g_InterfaceManager.PostNotice(text, 0);
        m_nLogoutShownSecond = nSeconds;
    } else if (nSeconds <= 0 && m_nLogoutShownSecond != 0) {
        // The stored 0 also marks this message as shown. When nSeconds later falls to -1 it
        // differs from the stored value, but the test for 0 keeps the message from repeating.
        g_InterfaceManager.ShowSystemMessage(kMsgLogoutClosing);
        m_nLogoutShownSecond = 0;
    }
}

// Spreads the chosen character's record over the interface, the player manager and the map
// request, then loads what depends on it: skills, quick bar, guide and quest lists. A slot out of
// range is logged and skips all of that, yet the map loader is started in both cases.
void CClientApp::EnterWorld() {
    CInterfaceManager& ui = g_InterfaceManager;
    // Each stay in the world saves its user data once.
    m_bUserDataSaved = 0;
    const int slot = ui.m_nPlaySlot;
    if (slot >= 0 && slot < CClientSession::kMaxCharacters) {
        const CharacterRecord record = ReadCharacterRecord(g_Session.m_CharInfo[slot]);
        const PcTableEntry entry = CPcManager::EntryFromRecord(record, g_Pc.m_bShowOverlayItems);

        InterfaceStatus& status = ui.m_Status;
        status.nLevel = record.wLevel;
        status.wRecordValue18 = record.wStatus0;
        // The high half is widened to 64 bits before the shift, since shifting a 32-bit value by
        // 32 is undefined. High 1 and low 5 give 4294967301.
        ui.m_nProgress = static_cast<int64_t>(uint64_t{record.dwCounterHigh} << 32 | record.dwCounterLow);
        // The value the next level needs, as a level change sets it.
        const int nLevel = record.wLevel;
        // A level outside the table gives 0 instead of reading past its ends.
        ui.m_nProgressNext =
            nLevel >= 0 && nLevel < CInterfaceManager::kLevelCount ? ui.m_LevelTable[nLevel] : 0;
        ui.ShowProgressCounters();
        status.dwMoney = static_cast<uint32_t>(record.nStatus1);
        status.nRecordValue2600 = record.nValue2600;
        for (int i = 0; i < 7; ++i)
            ui.m_StatusValues[i] = record.wStatus[i];
        ui.SetBoostersFromRecord(record.byBooster);

        g_Pc.CreateMyCharacter(entry);
        // Copied after CreateMyCharacter, so it holds m_MyEntry as that call leaves it.
        g_Pc.m_WarpEntry = g_Pc.m_MyEntry;
        // The quotient is the map number: a position of 30001234 asks for map 3.
        g_Map.m_nRequestedMap = record.nPosition / kPositionsPerMap;

        ui.m_SkillNameStrip.LoadTextures();
        // A failure here is only logged; the world entry goes on without the pictures.
        if (plat::Failed(g_SkillManager.Init(m_szGameDir))) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("the skill pictures did not load");
        }
        g_SkillManager.LoadQuickBar();
        g_SkillManager.LoadLearnedSkills(slot);
        ui.SelectQuickSlotPage(0);
        g_Guide.OnLevelChange(m_szGameDir, entry.nJob);
        g_Guide.LoadLevelNotes(status.nLevel, entry.nJob);
        g_Guide.ResetNoticeBox(status.nLevel);
        ui.BuildAvailableQuestList();
        ui.BuildAcceptedQuestList();
    } else {
        ErrorLogLocation(__FILE__, __LINE__);
        ErrorLogPrintf("world entry without a chosen character (slot %d)", slot);
    }
    // The mode is set before the loader starts, so the loader finds the client already in map
    // loading.
    m_nGameMode = kModeMapLoading;
    StartMapLoader(*this);
}
