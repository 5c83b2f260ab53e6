#pragma once

#include "ui/DbcsWrap.h"
#include "ui/InterfaceEditBoxes.h"
#include "ui/InterfaceTextTables.h"
#include "ui/NoticePanel.h"
#include "ui/ServerList.h"
#include "ui/windows/ItemSlot.h"
#include "ui/windows/ListWindows.h"

#include <cstdint>

namespace plat {
class CursorImage;
}

// Interface texts that the application's frame shows.
enum class AppText {
    RemainingTime,   // label of a remaining time
    Seconds,         // unit after the seconds
    Minutes,         // unit after the minutes
    ScreenshotSaved, // first line of a saved screenshot
};

// The interface manager with its 91 windows (numbers 0 to 90).
// TODO: the windows, the system-message table, the string table and the
// item grids. Until they exist the operations below are placeholders that
// keep the least state their callers read (shown windows, the records the
// dispatcher fills) and report every call (app/Placeholder.h).
class CInterfaceManager : public CInterfaceEditBoxes, public CInterfaceTextTables {
public:
    static constexpr int kWindowCount = 91;

    // Start-up on the menu loader: sprite, font, shared textures, sub-objects,
    // the first windows, the text tables and the remembered id.
    void Init(const char* pszGameDir);
    // The windows' resources of the menu loader's second step.
    void CreateInterface(const char* pszGameDir);
    // The interface resources the object loader reads before the world.
    void LoadInterfaceResources();

    // True while window nWindow is shown.
    bool IsWindowShown(int nWindow) const;

    // Windows and screen modes.
    void OpenWindow(int nWindow);
    void CloseWindow(int nWindow);
    // Stores a per-type setting and refreshes what shows it.
    void SetServerOption(int nType, int nValue);
    void AdvanceScreenMode();
    void BackScreenMode();

    // Messages to the player.
    void ShowSystemMessage(int nEntry);
    void PostNotice(const char* pszText, int nChannel);
    // The timed banner (a 64-byte text).
    void SetBannerText(const char* pszText);

    // The remembered login id file: 0 reads it, 1 writes it.
    void RememberAccountId(int nWrite);
    void CreateLoadingTex(const char* pszGameDir);
    void PutInventoryItem(const ItemRecord& item);
    // Consumable kind 1..3 of an item code, 0 for other codes.
    int GetPotionKind(int nItemCode) const;
    void ResetSm449Window();

    // Handlers of received messages.
    void OnLSM_CHARACTER_STORAGE();
    void OnLSM_139(const uint8_t* pMsg);
    void OnSM_258(uint8_t bySubType, int nValue);
    void OnSM_271(uint8_t byOp, int nValue, const uint8_t* pItem, uint8_t byValue);
    void OnSM_281(int nId, int nItemCode, int nSerial);
    void OnSM_283(int nId, int nItemCode, int nValue1, int nValue2);
    void OnSM_285(int nItemCode, int nSerial);
    void OnSM_288(uint8_t bySubType, int nItemCode, int nSerial, int nValue, uint8_t byValue, int nPacked);
    void OnSM_291(int nItemCode, int nSerial, int nZero, int nPosition, uint8_t byDurability,
                  uint8_t byUpgrade, uint8_t byNibbles);
    void OnSM_292(uint8_t byResult);
    void OnSM_300();
    void OnSM_301();
    void OnSM_311(int nId, int nValueA, int nValueB);
    void OnSM_315(int nValue);
    void OnSM_316(const uint8_t* pMsg);
    void OnSM_317(uint32_t dwTotal);
    void OnSM_318(const uint8_t* pMsg);
    void OnSM_332(uint8_t byEvent, int nValue);
    void OnSM_333(const uint8_t* pName, int nId, uint8_t byValue1, uint8_t byValue2);
    void OnSM_334(int nId, uint8_t byState);
    void OnSM_336(int nSerial, uint8_t byDurability, uint8_t byValue);
    void OnSM_337(uint8_t byValue);
    void OnSM_359(uint8_t byResult);
    void OnSM_363(int nItemCode, int nSerial, int nBytes);
    void OnSM_378(const uint8_t* pMsg);
    void OnSM_380(uint8_t byFlag);
    void OnSM_385(uint8_t byValue0, uint8_t byValue1, uint8_t byValue2, uint8_t byValue3);
    void OnSM_401(const uint8_t* pMsg);
    void OnSM_404(int nItemCode, int nSerial, int nValue);
    void OnSM_413(const uint8_t* pMsg);
    void OnSM_415(int nValue, const int32_t* pRecord, int nFlag);
    void OnSM_426(const uint8_t* pBody);
    void OnSM_439(const uint8_t* pMsg);
    void OnSM_440(const uint8_t* pMsg);
    void OnSM_442(const uint8_t* pMsg);
    void OnSM_443(const uint8_t* pMsg);
    void OnSM_448(const uint8_t* pMsg);
    void OnSM_449(const uint8_t* pMsg);
    void OnSM_458(const uint8_t* pMsg);
    void OnSM__PRIVATESHOPCONNECT(const uint8_t* pMsg);
    void OnSM_PRIVATESHOP(const uint8_t* pMsg);
    void OnSP_Item_Billing(const uint8_t* pMsg);

    // Renames in the friend list (100) and the guild member list (101), each
    // with the party list entries of that id.
    void RenameFriend(int nId, const char* pszName);
    void RenameGuildMember(int nId, const char* pszName);
    // The interface text that name-change answers of kinds 2 and 12 post.
    const char* GetNameChangeText(int nKind) const;

    CNoticePanel m_NoticePanel;
    uint8_t m_bWaitingReply = 0; // 1 while a login, lobby or naming request waits
    uint8_t m_bLoginBusy = 0;    // the login window's busy state
    uint8_t m_bReturnFlag = 0;   // set: the login errors' back steps are skipped
    uint8_t m_bBackTwice = 0;    // 1: the login errors' back steps go two screens back
    int m_nScreenMode = 0;
    int m_nSelectedSlot = -1; // the chosen character-select slot, -1 none
    int m_nPlaySlot = -1;     // the slot that was started, -1 none
    int m_nStorageValue = 0;
    uint32_t m_nPoints = 0; // the running total of message 317
    CItemSlot m_HeldItem = {};
    uint8_t m_bItemHeld = 0;
    // The two records that message 273 passes to OnSM_415 (kinds 1 and 2).
    int32_t m_TeleportRecord[2][4] = {};
    // Interface values that a successful warp resets.
    int32_t m_nWarpCache[2] = {};
    int32_t m_nWarpValues[4] = {};
    // The character-creation window's choices: the class button (1..3, 0
    // none), the body button (1..2, 0 none) and the three style numbers.
    int m_nCreateClass = 0;
    int m_nCreateBody = 0;
    int m_nCreateHairColour = 0;
    int m_nCreateHairStyle = 0;
    int m_nCreateFace = 0;
    // Kept from the name-change answers of kinds 201 and 250.
    int m_nNameChangeKind = 0;
    int m_nNameChangeId = 0;
    char m_szNameChange[13] = {};
    ServerList m_ServerList;
    ListWindows m_ListWindows;

    // Cuts the text into m_szWrapLines at nWidth bytes per line (WrapDbcsLines).
    void WrapDbcsText(int nWidth, const char* pszText);
    // The lines of the last WrapDbcsText; lines after the last used one are empty.
    char m_szWrapLines[kWrapLineCount][kWrapLineSize] = {};

    // The per-frame passes.
    void RenderInterface();
    void RenderInterfaceOverlay();
    void SendTimedChatLines(uint32_t dwFrameTime);
    // The loading picture and the map-name banner.
    void ReleaseLoadingTex();
    void LoadMapNameTex(const char* pszGameDir);
    void StartMapNameBanner();
    // Messages 413 and 401, each sent once.
    void SendCM_413();
    void SendCM_401();
    // The software cursor: true while the special cursor is on; the held
    // item drawn at the cursor (true when the interface drew one).
    bool IsSpecialCursor() const;
    bool DrawHeldItemAtCursor();
    // A text of the interface's text tables (code page 949).
    const char* GetAppText(AppText text) const;

    uint8_t m_bInWorld = 0; // the world has started

    // Sets the radio state of control nControl of window nWindow.
    void SetControlState(int nWindow, int nControl, bool bOn);
    // The message box (window 12) as the message texts set it: shown or
    // hidden without the open and close steps, and the hidden flag of its
    // control nControl (-1: every control).
    void SetMessageBoxShown(bool bShown);
    void SetMessageBoxControlHidden(int nControl, bool bHidden);
    bool IsMessageBoxControlHidden(int nControl) const;

    // An item is on the cursor (any of the four held-item states); its icon
    // is then the device cursor.
    bool IsItemOnCursor() const { return m_pHeldItemCursor != nullptr; }
    const plat::CursorImage* HeldItemCursor() const { return m_pHeldItemCursor; }
    // The special cursor: its owner set and its flag clear.
    bool IsSpecialCursorOn() const { return m_pSpecialCursorOwner != nullptr && m_bSpecialCursorOff == 0; }

    // TODO: the item grids set the held item's icon and the windows with a
    // special cursor set its owner; until they exist nothing does.
    const plat::CursorImage* m_pHeldItemCursor = nullptr;
    const void* m_pSpecialCursorOwner = nullptr;
    uint8_t m_bSpecialCursorOff = 0;

private:
    uint8_t m_bShown[kWindowCount] = {};
    // TODO: window 12's controls keep these once the windows are built.
    static constexpr int kMessageBoxControls = 8;
    uint8_t m_bMessageBoxHidden[kMessageBoxControls] = {};
};

extern CInterfaceManager g_InterfaceManager;
