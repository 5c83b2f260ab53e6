/*
 * Helpers that drive the game's global client session from tests, without the application's own
 * main loop. ResetSession brings the session, interface, player, map and horse globals to a blank
 * starting state. From there a test can take a direct path: PatternMessage builds a message,
 * Dispatch hands it to the session, and TakeSent returns what was queued in reply. For a live
 * connection, InstallNoticeHandler routes the notices, PumpUntil plays the part of the main loop,
 * and StopSessionConnection takes everything down. All helpers work on the same globals, so
 * whatever one test leaves behind stays visible until the next reset.
 */
#include "SessionFixture.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/LoginInfo.h"
#include "app/ThreadTable.h"
#include "fixtures/ObservedCalls.h"
#include "net/MessageSizeTable.h"
#include "net/StreamCipher.h"
#include "platform/MessageQueue.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Map.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace sessiontest {

// Empties the send queue and returns the messages in the order they were taken. Each is copied out
// of the reused slot before it is decoded, so callers compare plain bytes. A second call straight
// after returns only what was queued in between.
std::vector<Bytes> TakeSent() {
    std::vector<Bytes> out;
    static NetSlot slot;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        Bytes b(slot.data, slot.data + slot.nLength);
        g_StreamCipher.Decode(b.data(), static_cast<int>(b.size()));
        out.push_back(std::move(b));
    }
    return out;
}

std::string Cp(const char* utf8) {
    return plat::Cp949FromUtf8(utf8);
}

void SetWords(const std::vector<std::string>& words) {
    g_Session.m_FilterWords.clear();
    for (const std::string& w : words) {
        // The array is one byte longer than the longest word and starts zeroed, so a word cut at
        // kFilterWordLength still ends in a zero.
        std::array<char, CClientSession::kFilterWordLength + 1> word = {};
        std::memcpy(word.data(), w.data(), std::min<size_t>(w.size(), CClientSession::kFilterWordLength));
        g_Session.m_FilterWords.push_back(word);
    }
    // The count is kept apart from the vector and has to be updated with it.
    g_Session.m_nFilterWordCount = static_cast<int>(words.size());
    static const char* kReplacements[5] = {"@", "^^", "(^o^)", "(^o^)v", "~(^o^)~"};
    for (int i = 0; i < 5; ++i)
        std::snprintf(g_Session.m_szReplaceText[i], sizeof(g_Session.m_szReplaceText[i]), "%s",
                      kReplacements[i]);
}

void JoinLoaders() {
    g_ThreadTable[kThreadObjectLoader].thread.Join();
    g_ThreadTable[kThreadMapLoader].thread.Join();
}

// Clears the character selection data along with the NPC and horse tables.
void ResetSelectScreen() {
    for (int i = 0; i < CPcManager::kSelectSlots; ++i) {
        g_Pc.m_SelectSlotUsed[i] = 0;
        g_Pc.m_SelectBodyModel[i] = 0;
        g_Pc.m_SelectCharacter[i].Init();
        // Set after Init so that each slot keeps its own index whatever Init writes.
        g_Pc.m_SelectCharacter[i].m_nTableIndex = i;
    }
    g_Pc.m_PreviewCharacter.Init();
    g_Pc.m_nPreviewKind = -1;
    g_Pc.m_bSelectDrawnOnce = 0;
    for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
        g_Map.m_NpcInfo[i] = NpcInfo{};
        g_Map.m_NpcTable[i].Init();
    }
    for (HorseInfo& horse : g_HorseList.m_Horse)
        horse = HorseInfo{};
    g_HorseList.m_nCurrent = -1;
    g_HorseList.m_byCount = 0;
    g_HorseList.m_nShownPage = -1;
    // An own horse of an earlier world entry is gone with its NPC table.
    g_Pc.m_MyCharacter.m_LinkInfo.Clear();
    g_Pc.m_MyEntry.byHorseState = 0;
    g_InterfaceManager.m_nDeleteSlot = -1;
}

// Leaves the platform message queue and its handler alone; InstallNoticeHandler sets those up.
void ResetSession() {
    // Loader threads must have ended before the globals below are rewritten, or one could still be
    // filling them.
    JoinLoaders();
    // The messages the interface shows join the placeholder calls, in order.
    g_InterfaceManager.m_pfnMessageObserver = [](const char* pszCall) { RecordObservedCall(pszCall); };
    // The result is dropped on purpose: this and the loop below discard traffic left by an earlier
    // test, which would otherwise turn up in the next one's results.
    TakeSent();
    while (g_Session.m_NetClient.PopReceived() != nullptr) {
    }
    g_Session.m_nConnectState = 0;
    g_Session.m_nPort = 0;
    std::memset(g_Session.m_szHost, 0, sizeof(g_Session.m_szHost));
    std::memset(g_Session.m_szLoginAddress, 0, sizeof(g_Session.m_szLoginAddress));
    std::memset(g_Session.m_InputLog, 0, sizeof(g_Session.m_InputLog));
    std::memset(g_Session.m_TextHistory, 0, sizeof(g_Session.m_TextHistory));
    g_Session.m_nInputLogPos = 0;
    g_Session.m_nCharCount = 0;
    std::memset(g_Session.m_CharInfo, 0, sizeof(g_Session.m_CharInfo));
    g_Session.m_nStorageCount = 0;
    g_Session.m_nStorageValue = 0;
    std::memset(g_Session.m_Storage, 0, sizeof(g_Session.m_Storage));
    // Empties the word list but also puts the five replacement texts back.
    SetWords({});
    g_Session.m_bLoggedInOnce = 0;
    g_Session.m_nHorseLoadPos = 0;
    g_Session.m_bZoneLostShown = 0;
    g_Session.m_bLoginAfterClose = 0;
    // No quest accepted, listed or waiting to be asked for.
    g_Pc.ClearAcceptedQuests();
    g_Pc.m_bRepeatQuestPending = 0;
    g_Pc.m_nQuestLastReason = 0;
    g_InterfaceManager.m_nQuestListCount = 0;

    CInterfaceManager& ui = g_InterfaceManager;
    // The text boxes as the application's start makes them (their input
    // windows and limits; no device, so no fonts).
    static const bool bBoxesMade = [] {
        g_InterfaceManager.CreateEditBoxWindows();
        g_InterfaceManager.LayoutEditBoxes(nullptr);
        return true;
    }();
    (void)bBoxesMade;
    for (CEditBox& box : ui.m_EditBox)
        box.ClearText();
    // Windows are closed before the fields below are set, so anything closing them changes there
    // is overwritten.
    for (int w = 0; w < CInterfaceManager::kWindowCount; ++w)
        if (ui.IsWindowShown(w))
            ui.CloseWindow(w);
    ui.m_bWaitingReply = 0;
    ui.m_bLoginPending = 0;
    ui.m_bReturnFlag = 0;
    ui.m_bBackTwice = 0;
    ui.m_nScreenMode = 0;
    ui.m_nSelectedSlot = -1;
    ui.m_nPlaySlot = -1;
    ui.m_nStorageMoney = 0;
    ui.m_nTalkNpcKind[0] = ui.m_nTalkNpcKind[1] = -1;
    ui.m_nPoints = 0;
    ui.m_nProgress = ui.m_nProgressNext = 0;
    ui.m_nGauge1Cur = ui.m_nGauge1Max = ui.m_nGauge2Cur = ui.m_nGauge2Max = 0;
    std::memset(ui.m_StatusValues, 0, sizeof(ui.m_StatusValues));
    ui.m_HeldItem = {};
    ui.m_bItemHeld = 0;
    ui.m_nCreateClass = ui.m_nCreateBody = 0;
    ui.m_nCreateHairColour = ui.m_nCreateHairStyle = ui.m_nCreateFace = 0;
    ui.m_nNameChangeKind = ui.m_nNameChangeId = 0;
    std::memset(ui.m_szNameChange, 0, sizeof(ui.m_szNameChange));
    ui.m_ServerList = ServerList();
    ui.m_ListWindows = ListWindows();
    ui.m_nServerGroup = 0;
    ui.m_nServerLine = 0;
    ui.m_nServerIndex = -1;
    ui.m_nDeleteSlot = -1;
    ui.m_bStartPressed = 0;
    ui.m_dwLastClickTime = 0;
    ui.m_nPressedWindow = ui.m_nPressedControl = -1;
    g_GuildManager.m_nServerGroup = 0;
    g_Pc.m_nSelectedPc = -1;
    g_dwQuitTime = 0;

    g_Pc.m_MyEntry.nUnique = -1;
    // mkdtemp replaces the X characters in the array, which is why it is a writable local. The
    // folder is made once per process, so files written in one test are still there after the next
    // reset.
    ResetSelectScreen();
    // The files the interface writes ("User\\Init.chr") go to a folder of the tests.
    static const std::string s_gameDir = [] {
        char tmpl[] = "/tmp/verholt-session-XXXXXX";
        const char* made = ::mkdtemp(tmpl);
        return std::string(made != nullptr ? made : "");
    }();
    std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", s_gameDir.c_str());
    g_LoginInfo = {};
    std::memset(g_App.m_szItemMallId, 0, sizeof(g_App.m_szItemMallId));
    std::memset(g_App.m_szItemMallPassword, 0, sizeof(g_App.m_szItemMallPassword));
    // Comes last to throw away calls recorded by the reset itself, such as those from closing
    // windows.
    TakeObservedCalls();
}

// Fills a message of the table's size so that each byte tells its own offset, modulo 256; a field
// read from the wrong place then shows a wrong value. The first two bytes are overwritten with the
// type, low byte first: 0x0123 gives 0x23, 0x01. The type needs a table size of at least 2.
Bytes PatternMessage(uint16_t type) {
    CClientSession::InitMessageSizes();
    Bytes m(static_cast<size_t>(g_MessageSizeTable[type]));
    for (size_t i = 0; i < m.size(); ++i)
        m[i] = static_cast<uint8_t>(i);
    m[0] = static_cast<uint8_t>(type);
    m[1] = static_cast<uint8_t>(type >> 8);
    return m;
}

// The text of the signed 32-bit little-endian value that PatternMessage leaves at an offset.
// Offset 4 covers bytes 4, 5, 6, 7, so 0x07060504, "117835012". Offsets 125 to 252 set the top bit
// and come out negative. Offsets 0 and 1 hold the type instead of the pattern.
std::string PI(int offset) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(offset + i);
    return std::to_string(static_cast<int32_t>(v));
}

// The same for one unsigned byte: offset 260 wraps to "4".
std::string PB(int offset) {
    return std::to_string(offset & 0xFF);
}

// The same for an unsigned 16-bit value: offset 4 gives 4 + 5 * 256, "1284".
std::string PU(int offset) {
    return std::to_string((offset & 0xFF) | ((offset + 1) & 0xFF) << 8);
}

std::string PAt(int offset) {
    return "@" + PB(offset);
}

// Goes straight to the handler, bypassing the receive queue and ProcessMessages.
bool Dispatch(const Bytes& msg) {
    return g_Session.HandleMessage(msg.data(), static_cast<int>(msg.size()));
}

namespace {
int g_nConnectedNotices = 0;
int g_nCloseRequests = 0;
} // namespace

int CloseRequestCount() {
    return g_nCloseRequests;
}

// Call before connecting. Both counters restart at zero, so CloseRequestCount covers only the time
// since the last call.
void InstallNoticeHandler() {
    plat::ResetMessageQueue();
    g_nConnectedNotices = 0;
    g_nCloseRequests = 0;
    plat::SetMessageHandler([](const plat::Message& m) -> intptr_t {
        if (m.msg == plat::kMsgClose) {
            ++g_nCloseRequests;
        } else if (m.msg == kNetMsgConnected) {
            ++g_nConnectedNotices;
            g_Session.OnConnect();
        } else if (m.msg == kNetMsgClosed) {
            ++g_App.m_nCloseNotices;
            // With lParam 1 the player sees a message that depends on the state, and the session's
            // OnDisconnect is not called; any other value goes to OnDisconnect.
            if (m.lParam == 1) {
                if (g_Session.m_nConnectState == CClientSession::kStateLogin)
                    g_InterfaceManager.ShowSystemMessage(18);
                else if (g_Session.m_nConnectState == CClientSession::kStateInWorld)
                    g_InterfaceManager.ShowSystemMessage(17);
                g_InterfaceManager.m_bWaitingReply = 0;
            } else {
                g_Session.OnDisconnect();
            }
        }
        return 0;
    });
    // Static so that the address given to the session as its window stays valid after this
    // function returns.
    static int s_window;
    g_Session.InitNetwork(&s_window);
}

// The condition is tested after each round of dispatching and before the deadline, so it is
// checked at least once even with a timeout of 0, and success in the last round still counts.
bool PumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        plat::DispatchMessages();
        g_Session.ProcessMessages();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // Connection notices wake the wait; received messages are looked
        // at again after a millisecond.
        plat::WaitForMessages(1);
    }
}

bool WaitConnected(int timeoutMs) {
    // Only a notice dispatched after this point counts, so call it before anything else pumps the
    // queue.
    const int before = g_nConnectedNotices;
    return PumpUntil([before] { return g_nConnectedNotices > before; }, timeoutMs);
}

// The order matters: the thread is told to stop before the join waits for it, and the handler is
// removed only once the thread has ended.
void StopSessionConnection() {
    g_Session.m_nConnectState = 0; // no reconnect from the close notice
    g_Session.m_NetClient.StopNetThread();
    plat::ShutdownMessageQueue();
    g_Session.m_NetClient.JoinNetThread();
    plat::SetMessageHandler(nullptr);
    plat::ResetMessageQueue();
    g_Session.m_NetClient.Init(nullptr, 0);
}

// Reads with memcpy, so the offset need not be aligned. Returns 0 when fewer than four bytes
// remain, which looks the same as a stored 0; check the size where that matters.
int32_t IntAt(const Bytes& msg, size_t nOffset) {
    int32_t v = 0;
    if (nOffset + 4 <= msg.size())
        std::memcpy(&v, msg.data() + nOffset, 4);
    return v;
}

} // namespace sessiontest
