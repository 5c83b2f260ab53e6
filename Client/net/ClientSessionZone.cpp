/*
 * Handles what the zone server sends about entering the game, warps, forced closing, chat,
 * notices, returned items and points. OnLoginZone and OnWarp clear state left from before, switch
 * screen and game mode and then start a loader. The chat handlers write lines to g_ChatManager
 * whether or not their type is shown, and add a speech balloon only if it is. Notices go to the
 * interface, the chat or both. The item and point handlers compare the message with the
 * interface's present state before they hand it on.
 */
#include "net/ClientSession.h"

#include "EngineLibs/OBJ/GuildSkin.h"
#include "app/ClientApp.h"
#include "app/DebugConsole.h"
#include "app/ErrorLog.h"
#include "app/GameFunctions.h"
#include "app/LoaderThreads.h"
#include "app/Logout.h"
#include "net/DbcsText.h"
#include "net/MessageRoutes.h"
#include "net/MessageTypes.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <cstdio>
#include <cstring>

// Entering the game empties the lists that OnListMessage fills, so nothing from an earlier session
// is shown, then starts the object loader. The result is false on every call.
bool CClientSession::OnLoginZone() {
    CInterfaceManager& ui = g_InterfaceManager;
    ListWindows& lists = ui.m_ListWindows;
    // Resetting the count is enough here, because message 460 clears an entry before it fills it.
    lists.nEntryCount = 0;
    lists.byDetail452 = lists.byDetail453 = lists.byDetailHigh = lists.byDetailLow = 0;
    lists.nDetail444 = lists.nDetail448 = 0;
    // The name slots are cleared themselves, since each slot's bUsed flag, and not just the count,
    // decides whether it is free.
    std::memset(lists.names, 0, sizeof(lists.names));
    lists.byNameCount = 0;
    lists.nRecordCount = 0;
    lists.nRecordSum = 0;
    lists.bWaitFlag = 0;
    lists.nValue463 = 0;
    WriteDebugOutput("\nEnter the Game");
    g_App.m_bWorldStart = 1;
    g_Camera.m_byAutoPathId = 255;
    g_Pc.ClearSelectCharacters(1);
    ui.AdvanceScreenMode();
    ui.m_bWaitingReply = 0;
    g_App.m_nGameMode = 4;
    // The loading state is reset before the loader starts, the same order that OnWarp keeps.
    ResetLoading();
    StartObjectLoader();
    ui.ResetSm449Window();
    g_DebugConsole.Log("\n RecvMsg : SM_LOGINZONE ");
    return false;
}

// Moves the player to another map. A zero byte at 28 means that the warp failed: message 24 is
// shown, nothing else changes and the result is false. Otherwise the old map's state is cleared,
// the map loader starts and the result is true.
bool CClientSession::OnWarp(const MessageReader& m) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int map = m.Int(16);
    if (m.Byte(28) == 0) {
        g_DebugConsole.Log("\n RecvMsg : SM_WARP Error");
        ui.ShowSystemMessage(24);
        return false;
    }
    // The two arrays have different empty values: 0 for the cache and -1 for the values.
    for (int32_t& v : ui.m_nWarpCache)
        v = 0;
    for (int32_t& v : ui.m_nWarpValues)
        v = -1;
    if (ui.IsWindowShown(16))
        ui.CloseWindow(16);
    ui.AdvanceScreenMode();
    g_Map.m_nRequestedMap = map;
    g_Pc.SetMyModelScaleOnce();
    g_Pc.SetMyWarpArrival(m.Int(20), m.Byte(24));
    // Skin users, shop signs and name tags belong to characters of the map being left, so they are
    // dropped along with ClearAllPcs below.
    for (CGuildSkinSlot& slot : g_GuildSkinSlots)
        slot.ClearUsers();
    g_ChatManager.RemoveShopSign(0, 0);
    g_ChatManager.m_NameTags.ClearUsedFlags();
    g_ChatManager.m_NpcNameTags.ClearUsedFlags();
    g_Pc.OnSM_425(map, 0);
    g_Pc.ClearAllPcs();
    g_App.m_nGameMode = 6;
    ui.CreateLoadingTex(g_App.m_szGameDir);
    ResetLoading();
    StartMapLoader();
    g_App.m_MiniMap.ClearNpcLocations();
    g_DebugConsole.Log("\n RecvMsg : SM_WARP, MAP_ID(%d) ", map);
    return true;
}

void CClientSession::OnKillClient() {
    // Set before the close is posted, so the state is in place when that message is handled.
    g_LogoutState = 2;
    g_InterfaceManager.ShowSystemMessage(16);
    // Posted, not sent: the close runs after this dispatch, not inside it.
    plat::PostMessage(plat::kMsgClose, 0, 0);
    g_DebugConsole.Log("\n RecvMsg : SM_KILL_CLIENT ");
}

// Sends the input log in parts of five records, numbered from 1: part 2 carries records 5 to 9. A
// remainder of fewer than five would not be sent, so kInputLogSize should be a multiple of 5.
void CClientSession::SendInputLog() {
    constexpr int kParts = kInputLogSize / 5;
    for (int part = 1; part <= kParts; ++part) {
        InputLogMsg msg = {};
        msg.header.wType = CM_INPUT_LOG;
        msg.nPart = part;
        std::memcpy(msg.records, &m_InputLog[5 * (part - 1)], sizeof(msg.records));
        m_NetClient.Send(&msg, sizeof(msg));
    }
}

// Shows one chat message according to its type. The buffer fits the longest text read here, the 80
// bytes of type 270, and a terminator.
void CClientSession::OnChatMessage(const MessageReader& m) {
    char text[81];
    const int type = m.U16(0);
    switch (type) {
    case 266: { // a nearby speaker: emotes first, the line only when they allow it
        const int id = m.Int(8);
        m.Text(12, 64, text);
        // A false result means that the text was dealt with as an emote, so neither a line nor a
        // balloon follows.
        if (!g_Pc.PlayChatEmote(id, text))
            break;
        CheckChatKeyword(text);
        // One byte larger than szName and zeroed, so a name that fills its field is still
        // terminated. An unknown speaker gets an empty name.
        char name[sizeof(PcTableEntry::szName) + 1] = {};
        if (const PcTableEntry* speaker = g_Pc.GetPcName(id))
            std::memcpy(name, speaker->szName, sizeof(speaker->szName));
        g_ChatManager.AddNamedChatLine(name, text, CChatManager::kNormal);
        // The line has already been added; hiding this chat type suppresses just the balloon.
        if (!g_ChatManager.IsChatTypeShown(CChatManager::kNormal))
            break;
        if (id == g_Pc.m_MyEntry.nUnique)
            g_ChatManager.AddOwnSpeechBalloon(text);
        else
            g_ChatManager.AddSpeechBalloon(id, text);
        break;
    }
    case 267:
    case 270: {
        const int chatType = type == 267 ? CChatManager::kWhisper : CChatManager::kGuild;
        m.Text(8, type == 267 ? 64 : 80, text);
        if (type == 267)
            CheckChatKeyword(text);
        g_ChatManager.AddChatLine(text, chatType);
        if (g_ChatManager.IsChatTypeShown(chatType))
            g_ChatManager.AddSpeechBalloonByName(text, chatType, -1);
        break;
    }
    case 268: {
        const int scope = m.Byte(72);
        // Only scopes 0 and 1 have a chat type; other values are dropped before the text is read.
        if (scope != 0 && scope != 1)
            break;
        const int chatType = scope == 0 ? CChatManager::kChannelShout : CChatManager::kShout;
        m.Text(8, 64, text);
        CheckChatKeyword(text);
        g_ChatManager.AddChatLine(text, chatType);
        if (g_ChatManager.IsChatTypeShown(chatType))
            g_ChatManager.AddSpeechBalloonByName(text, chatType, -1);
        break;
    }
    case 269: {
        const int id = m.Int(8);
        m.Text(12, 64, text);
        // Party messages carry the speaker's id, which is passed on to the line and the balloon;
        // the other by-name balloons pass -1.
        g_ChatManager.AddPartyChatLine(id, text, CChatManager::kParty);
        if (g_ChatManager.IsChatTypeShown(CChatManager::kParty))
            g_ChatManager.AddSpeechBalloonByName(text, CChatManager::kParty, id);
        break;
    }
    default:
        break;
    }
}

void CClientSession::OnNoticeMessage(const MessageReader& m) {
    CInterfaceManager& ui = g_InterfaceManager;
    char text[132];
    switch (m.U16(0)) {
    case 382: // "/text" is a banner, anything else a notice; both go to the chat
        m.Text(8, 64, text);
        if (text[0] == '/') {
            // The text has at most 64 bytes, so 63 remain after the slash and the zeroed last byte
            // ends the banner.
            char banner[64] = {};
            std::memcpy(banner, text + 1, std::strlen(text + 1));
            ui.SetBannerText(banner);
            g_ChatManager.AddChatLine(text + 1, CChatManager::kSystem);
        } else {
            ui.PostNotice(text, 0);
            g_ChatManager.AddChatLine(text, CChatManager::kSystem);
        }
        break;
    case 416:
        m.Text(9, 131, text);
        // The byte at 8 chooses the place: nonzero posts a notice, zero adds a chat line.
        if (m.Byte(8) != 0)
            ui.PostNotice(text, 0);
        else
            g_ChatManager.AddChatLine(text, CChatManager::kSystem);
        break;
    case 420: {
        char name[13], line[65];
        m.Text(8, 12, name);
        m.Text(20, 64, text);
        char joined[160];
        // At most 12 + 3 + 64 = 79 characters, so joined never cuts the text and n is its real
        // length.
        const int n = std::snprintf(joined, sizeof(joined), "%s : %s", name, text);
        std::memset(line, 0, sizeof(line));
        if (n < 64) {
            std::memcpy(line, joined, static_cast<size_t>(n));
        } else {
            // The first 63 bytes (whole characters) and a line feed fill the field.
            const int keep = DbcsCutLength(joined, n, 63);
            std::memcpy(line, joined, static_cast<size_t>(keep));
            // With n at 79, keep is 63, or 62 if a two-byte character crosses the limit. The line
            // feed goes behind it, and the zeroed byte 64 still ends the line.
            line[keep] = '\n';
        }
        ui.SetBannerText(line);
        g_ChatManager.AddChatLine(line, CChatManager::kSystem);
        break;
    }
    case 450: {
        // TODO: which entries of the string table the three texts are.
        const char* first = ui.GetInterfaceText(1, 0);
        const char* second = ui.GetInterfaceText(1, 0);
        const char* third = ui.GetInterfaceText(1, 0);
        std::snprintf(text, sizeof(text), "%s %s : %d %s %s", first, second, m.Int(8), second, third);
        ui.PostNotice(text, 0);
        break;
    }
    default:
        break;
    }
}

// Settles an equip or use request by the item code at offset 12. Zero returns the held item, a
// potion code goes to the interface and other codes go to g_Pc. Each way ends with the cursor
// reset and the wait released.
void CClientSession::OnItemReturn(const MessageReader& m) {
    CInterfaceManager& ui = g_InterfaceManager;
    const int code = m.Int(12);
    if (code == 0) {
        // Nothing was equipped: the held item goes back to the inventory.
        if (ui.m_bItemHeld) {
            // Put back before the fields are cleared, because the inventory takes the item from
            // this same slot.
            ui.PutInventoryItem(ui.m_HeldItem.m_Item);
            ui.m_HeldItem.m_Item.nItemCode = 0;
            ui.m_HeldItem.m_Item.nSerial = 0;
            ui.m_HeldItem.m_Item.nPosition = CItemSlot::kNoSlot;
            ui.m_bItemHeld = 0;
        }
    } else if (ui.GetPotionKind(code) != 0) {
        ui.OnSM_283(m.Int(8), code, m.Int(16), m.Int(20));
    } else {
        g_Pc.OnSM_283(m.Msg());
    }
    ResetCursor();
    ui.m_bWaitingReply = 0;
}

// Takes the new point total and announces a gain in the chat with a sound. An equal or lower total
// is passed on silently.
void CClientSession::OnPointTotal(const MessageReader& m) {
    CInterfaceManager& ui = g_InterfaceManager;
    const uint32_t total = m.UInt(8);
    // The values are unsigned, so the difference is formed only for a larger total: going from 120
    // to 150 reports 30, while a loss would wrap to a huge number.
    if (total > ui.m_nPoints) {
        char line[160];
        std::snprintf(line, sizeof(line), "%u %s %s.", total - ui.m_nPoints, ui.GetInterfaceText(1, 50),
                      ui.GetInterfaceText(1, 48));
        g_ChatManager.AddChatLine(line, CChatManager::kSystem);
        g_SoundSystem.PlaySound(71, 0.0f, 0.0f, 0.0f);
    }
    // Called last, since the gain above is reckoned from the former total in m_nPoints.
    ui.OnSM_317(total);
}
