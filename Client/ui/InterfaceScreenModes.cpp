// The screen modes' forward and back steps, and the item lists that arrive
// around the change into the game.
#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "net/ClientSession.h"
#include "platform/MessageQueue.h"
#include "platform/Window.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kStorageEntries = CClientSession::kStoragePages * 97;
constexpr int kStorageEntrySize = 12;
constexpr int kStorageCells = 96;
constexpr int kInventoryPositions = 144;

// The chat-tab mark of window 5 for each chat filter 0..4.
constexpr int kChatTabMark[5] = {35, 36, 38, 39, 37};

} // namespace

void CInterfaceManager::AdvanceScreenMode() {
    switch (m_nScreenMode) {
    case 0:
        CloseWindow(0);
        m_nScreenMode = 5;
        break;
    case 1:
        CloseWindow(1);
        OpenWindow(2);
        m_nScreenMode = 2;
        break;
    case 2:
        m_bLoadingScreen = 1;
        CloseWindow(2);
        m_nScreenMode = 7;
        break;
    case 3:
        OpenWindow(2);
        CloseWindow(3);
        m_nScreenMode = 2;
        break;
    case 5: {
        OpenWindow(1);
        m_pInterfaceMenu[14].m_Controls[16].m_nPressed = 0;
        for (int c = 0; c <= 4; ++c)
            m_pInterfaceMenu[22].m_Controls[c].m_nPressed = 0;
        for (int c = 0; c <= 6; ++c)
            m_pInterfaceMenu[23].m_Controls[c].m_nPressed = 0;
        CInterfaceMenu& bar = m_pInterfaceMenu[5];
        for (int c = 30; c <= 40; ++c)
            bar.m_Controls[c].m_bHidden = 1;
        bar.m_Controls[59].m_bHidden = 1;
        HideCommunityMainTab();
        HideGuildTab();
        m_nScreenMode = 1;
        break;
    }
    case 6:
        m_bLoadingScreen = 1;
        HideMessageBox();
        m_nScreenMode = 7;
        break;
    case 7: {
        // The game starts.
        CInterfaceMenu& bar = m_pInterfaceMenu[5];
        bar.m_bShown = 1;
        if (bar.m_Controls[28].m_bHidden == 0) {
            if (m_pInterfaceMenu[4].m_Controls[0].m_bHidden == 1) {
                // Folded, yet shown (the last stay in the world hid it).
                m_pInterfaceMenu[4].m_bShown = 1;
                CloseWindow(4);
            } else {
                OpenWindow(4);
            }
            // The mark of the chat mode (the player manager's), not the filter bits.
            if (g_ChatManager.m_bChatLineLock == 0 && g_Pc.m_nChatFilter < 5)
                bar.m_Controls[kChatTabMark[g_Pc.m_nChatFilter]].m_bHidden = 0;
            // From now on Enter opens the chat line, while a chat kind is shown.
            g_ChatManager.m_bChatLineLock = m_nChatFilter != 0 ? 1 : 0;
        }
        const int32_t nCode = m_Equipment[1].slots[1].m_Item.nItemCode;
        if (nCode != 0 && nCode != -1)
            SetServerOption(4, g_Pc.m_MyEntry.byState); // the own mode byte
        HideMessageBox();
        ReleaseLoginWindowTextures();
        if (m_bShowWindow7)
            m_pInterfaceMenu[7].m_bShown = 1;
        m_nScreenMode = 6;
        break;
    }
    case 8:
        CloseWindow(59);
        m_nScreenMode = 5;
        break;
    default: // 4 and unknown modes stay
        break;
    }
    char szLine[64];
    std::snprintf(szLine, sizeof(szLine), "\n\nMenu Mode Value:%d", m_nScreenMode);
    ErrorLogWrite(szLine);
}

void CInterfaceManager::BackScreenMode() {
    switch (m_nScreenMode) {
    case 0:
        ErrorLogWrite("\nITF_LOGIN Cancel Button");
        g_Session.m_nConnectState = CClientSession::kStateQuit;
        if (g_Session.m_NetClient.IsConnected())
            g_Session.m_NetClient.RequestClose();
        else
            plat::SendMessage(plat::kMsgClose, 0, 0);
        // The program ends at the latest two seconds from now.
        g_dwQuitTime = g_dwFrameTime + 2000;
        break;
    case 1:
        if (g_Session.m_NetClient.IsConnected())
            g_Session.m_NetClient.RequestClose();
        g_Session.m_nConnectState = CClientSession::kStateLogin;
        CloseWindow(1);
        OpenWindow(0);
        RememberAccountId(0);
        m_nScreenMode = 0;
        break;
    case 2:
        // The storage is sent again after the account check: the next set
        // starts at its first page.
        for (CWarehousePage& page : m_Warehouse)
            page = CWarehousePage{};
        std::memset(g_Session.m_Storage, 0, sizeof(g_Session.m_Storage));
        g_Session.m_nStorageCount = 0;
        g_Session.SendReloginCheck();
        g_Pc.m_bySelectedSlot = 255;
        g_Pc.m_nSelectedPc = -1;
        g_Pc.ClearSelectCharacters(1);
        // The select slots are empty: the next list is counted from its first record.
        g_Session.m_nCharCount = 0;
        CloseWindow(2);
        OpenWindow(1);
        g_Session.m_nConnectState = CClientSession::kStateReloginServers;
        g_App.m_nGameMode = CClientApp::kModeLogin;
        m_nScreenMode = 1;
        break;
    case 3:
        m_nScreenMode = 2;
        OpenWindow(2);
        CloseWindow(3);
        break;
    default:
        break;
    }
}

void CInterfaceManager::OnLSM_CHARACTER_STORAGE() {
    for (int i = 0; i < kStorageEntries; ++i) {
        const uint8_t* p = g_Session.m_Storage[i / 97] + (i % 97) * kStorageEntrySize;
        if (p[11] == 255)
            continue; // an empty entry
        ItemRecord item = {};
        std::memcpy(&item.nSerial, p, 4);
        std::memcpy(&item.nItemCode, p + 4, 4);
        item.nPosition = p[11];
        item.nDurability = p[8];
        item.nNibbleHigh = p[10] >> 4;
        item.nUpgradeLevel = p[9];
        item.nNibbleLow = p[10] & 0x0F;
        if (item.nItemCode != 0 && item.nPosition < kStorageCells)
            PutWarehouseItem(item, i / 97 * kStorageCells + item.nPosition);
    }
}

void CInterfaceManager::RefillItemGrids() {
    for (int i = 0; i < kInventoryPositions; ++i) {
        const ItemRecord& item = g_Pc.m_MyItem3[i];
        if (item.nItemCode != 0 && item.nPosition >= 0 && item.nPosition < kInventoryPositions)
            PutInventoryItem(item);
    }
    for (int i = 0; i < 10; ++i)
        if (g_Pc.m_MyItem0[i].nItemCode != 0)
            SetEquipItem(g_Pc.m_MyItem0[i], i);
    for (int i = 0; i < 8; ++i)
        if (g_Pc.m_MyItem1[i].nItemCode != 0)
            SetEquipItem2(g_Pc.m_MyItem1[i], i);
    for (int i = 0; i < 8; ++i)
        if (g_Pc.m_MyItem2[i].nItemCode != 0)
            SetEquipItem3(g_Pc.m_MyItem2[i], i);
}
