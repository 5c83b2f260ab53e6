#pragma once

#include "effect/CombatText.h"
#include "effect/SkillNameStrip.h"
#include "platform/Result.h"
#include "platform/TextFont.h"
#include "ui/AutoPlay.h"
#include "ui/DbcsWrap.h"
#include "ui/DigitCounter.h"
#include "ui/InterfaceEditBoxes.h"
#include "ui/InterfaceMenu.h"
#include "ui/InterfaceState.h"
#include "ui/InterfaceTextTables.h"
#include "ui/ItemCodeLookup.h"
#include "ui/ItemContainers.h"
#include "ui/ItemTooltip.h"
#include "ui/NoticePanel.h"
#include "ui/QuestLists.h"
#include "ui/ServerList.h"
#include "ui/ServiceWindows.h"
#include "ui/windows/IntervalTimer.h"
#include "ui/windows/ItemSlot.h"
#include "ui/windows/ListWindows.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

namespace plat {
class CursorImage;
class GfxFont;
class GfxSprite;
class GfxTexture;
} // namespace plat

class CGameOptions;
class CGuildUI;
class CListScrollBars;
class CPackFile;
struct ItemIndexRecord;

// Interface texts that the application's frame shows.
enum class AppText {
    RemainingTime,   // label of a remaining time
    Seconds,         // unit after the seconds
    Minutes,         // unit after the minutes
    ScreenshotSaved, // first line of a saved screenshot
};

// The interface manager: the 91 windows (numbers 0 to 90), the text boxes,
// the interface sprite and font, the item containers the windows show and
// the state of the windows (InterfaceState).
class CInterfaceManager : public CInterfaceEditBoxes, public CInterfaceTextTables, public InterfaceState {
public:
    static constexpr int kWindowCount = 91;
    static constexpr int kTimedStates = 63;
    static constexpr int kLevelCount = 501;
    static constexpr int kMaxAutoBuffItems = 64;

    CInterfaceManager();
    ~CInterfaceManager();
    CInterfaceManager(const CInterfaceManager&) = delete;
    CInterfaceManager& operator=(const CInterfaceManager&) = delete;

    // Every state member to its start value (InterfaceState), textures of
    // the set-up released.
    void Reset();
    // Start-up on the menu loader: sprite, shared textures, the first
    // windows (0, 4, 12), the font, the text tables and the remembered id.
    // kFail when the sprite or the font cannot be made.
    plat::HResult Init(const char* pszGameDir);
    // Across a device reset: the sprite, and the font from its text font,
    // made again (kFail when one cannot be); released before the reset and
    // before the device goes.
    plat::HResult RestoreDeviceObjects(plat::GfxDevice* pDevice);
    void InvalidateDeviceObjects();
    // Windows 5..90 and 1..3 (29, 41 and 44 are never made), the warehouse
    // pages emptied, the item table, the loading picture and the list scroll
    // bars' layout; each step's time goes to the debug console.
    void CreateInterface(const char* pszGameDir);
    // Windows 0, 1, 2, 18 and 3 again (the return to the login screens).
    void RecreateLoginWindows();
    // Releases the first texture of windows 0, 1, 2, 18 and 3 (the game is entered).
    void ReleaseLoginWindowTextures();
    // The interface resources the object loader reads before the world: the
    // item containers emptied, the tables, then the seven pictures. 0, or
    // kFail at the first picture that does not load (the later ones stay null).
    plat::HResult LoadInterfaceResources();

    // The hover over the item grids (InterfaceHover.cpp), steps of
    // UpdateHover. HoverEquipment: the inventory, equipment, booster and
    // horse slot under the mouse into m_nHoverItemSlot and m_nHoverItemKind
    // (-1 none). The grid hovers: their cell under the mouse (-1 none),
    // kept while the left button is held.
    void HoverEquipment();
    void HoverNpcShop();
    void HoverTrade();
    void HoverWarehouse();
    void HoverServiceGrid();
    void HoverOwnShop();
    void HoverVisitedShop();
    // The tooltip kind of a hovered pair (-1 none) into m_nTooltipKind, and
    // the item it names into m_TooltipItem and m_TooltipCompare.
    void SelectTooltipKind(int nWindow, int nControl);
    void SetTooltipItem();
    // The price the own private shop's sale list holds for the item of the
    // serial, 0 when no entry holds it.
    int GetJenyItemValue(int nSerial) const;

    // The item table "interface\item\Item_Index.dat": true when read to its
    // end; false when missing, when its count line is empty or its count is
    // outside 1..32767, or at a line without a field (the records read stay).
    bool Open_Item(const char* pszGameDir);
    bool ReadItemIndex(CPackFile& file);
    // The item table's record of an item code (the first in file order);
    // null when it has none. FindItemIndexNumber: its index, -1 none.
    const ItemIndexRecord* FindItemIndex(int nItemCode) const;
    int FindItemIndexNumber(int nItemCode) const;
    // Frees the item table and its lookup (the icons go with the records).
    void ReleaseItemTable();
    // Whether the own job belongs to a job class code (0, 4, 30, 200, 201 or
    // a single job).
    bool IsJobClassMatch(int nClass) const;
    // "None", "Pow", "Dex" or "Wiz" for the types -1..2, else empty.
    const char* GetStatTypeName(int nType);
    // The level table "nb.dat" (the second field of each line, at most 501
    // lines): true, or false when it has no line.
    bool LoadLevelTable(const char* pszGameDir);
    bool ReadLevelTable(CPackFile& file);
    // The three NPC shop pages emptied.
    void ClearNpcShopPages();
    // Fills the NPC shop pages of shop nShop from the stock table: one cell
    // per item; a slot that holds an item keeps it.
    void FillNpcShopGrid(int nShop);
    // "interface\item\AutoBuffItem.dat": 1 when read to its end, 0 when
    // missing or a line has no token.
    int LoadAutoBuffItems(const char* pszGameDir);
    // True when the code is on the automatic-buff list.
    bool IsAutoBuffItem(int nItemCode) const;
    // Window 12 hidden with all its controls, notice channels 0..4 cleared.
    void HideMessageBox();

    // True while window nWindow is shown.
    bool IsWindowShown(int nWindow) const;
    // The first shown window from nWindow on; kWindowCount when none is.
    int NextShownWindow(int nWindow) const;
    // The party: whether player-table entry nIndex is a member, and the
    // member with that unique id (null when none).
    bool IsInMyParty(int nIndex) const;
    const PartyMember* FindPartyMember(int nId) const;
    // True when the leader (entry 0) has the unique id.
    bool IsPartyLeader(int nId) const;
    // The party window's icon (0..18) of a job.
    static int GetPartyJobIcon(int nJob);
    // Window 7 shows one row per member, the leader in the highest row.
    void RefreshPartyWindow();
    // Entries after nIndex move up and the last one in use is emptied; the
    // caller lowers the count.
    void RemovePartyMemberAt(int nIndex);
    // Every entry emptied, the party's quests given up, window 7 refreshed.
    void ClearParty();
    // The party quests given up for a party of nCount members.
    void AbandonPartyQuests(int nCount);

    // Window moves: every control by (dx, dy), or the window so that its
    // control 0 lands on (x, y).
    void MoveWindowBy(int nWindow, int dx, int dy);
    void MoveWindowControls(int nWindow, int x, int y);
    // The actions popup for a character clicked (player table entry, 256
    // the own one): window 22 for the own character, window 23 for another
    // player while no request is pending. Always false.
    bool OpenPlayerPopup(int nIndex);
    // Window n, or null outside 0..90.
    CInterfaceMenu* Menu(int nWindow) {
        return nWindow >= 0 && nWindow < kWindowCount ? &m_pInterfaceMenu[nWindow] : nullptr;
    }

    // Windows and screen modes. Window numbers outside 0..90 are ignored.
    void OpenWindow(int nWindow);
    void CloseWindow(int nWindow);
    // The quest state a conversation with the NPC kind starts in: 0 no quest,
    // 1 one on offer, 2 one in progress, 3 one ready to hand in.
    int GetNpcTalkQuestState(int nNpcKind);
    // The hotkeys and bar buttons: open when hidden, close when shown (6
    // and 28 as a pair).
    void ToggleWindow(int nWindow);
    // Closes the open work windows when the own character is placed anew;
    // window 31 stays open when bKeep31 is 1.
    void CloseGameWindows(uint8_t bKeep31);
    // The connection is gone: the item on the cursor goes back where it was
    // taken from, the windows that wait on the server close (the trade's
    // items show in the inventory again) and no reply is awaited.
    void CloseWindowsWaitingOnServer();
    // The window under the point: the hovered window and control by the
    // smallest-extent rule, the window drawn on top winning (the message
    // box keeps the hover once it has it).
    void FindHover(int x, int y, int& nWindow, int& nControl);
    // The shown windows 4..90 that the game draws in its window pass, bottom
    // first: the windows of the screen by number, then the dialogs a window
    // or key opens (amounts, text boxes, popups, the game menu) above all of
    // them, the last opened on top. The message box (12), the help over the
    // darkened screen (15), the password check (18) and the server list (47)
    // are drawn apart. Returns the count written.
    int StackedWindows(std::array<int, kWindowCount>& order);
    // True for the windows that open over another window as dialogs.
    static bool IsDialogWindow(int nWindow);
    // Window n becomes the last opened: a dialog goes on top of the others.
    void RaiseWindow(int nWindow);
    // The mouse lies on the message box's text strip (no control of a
    // window, but drawn over the world).
    bool IsMouseOnMessageStrip() const { return m_bMouseOnMessageStrip != 0; }
    // The mouse lies on something the interface drew: a window's control
    // or the message box's strip. The world and the NPCs behind it take no
    // press or release then.
    bool IsMouseOnInterface() const { return m_nHoverWindow != -1 || m_bMouseOnMessageStrip != 0; }
    // An item of the shown inventory page is drawn at the point (its cell
    // of the grid, over the window's other controls).
    bool IsInventoryItemDrawnAt(int x, int y) const;

    // The mouse on the interface (InterfaceManagerInput.cpp). Once per input
    // update: the hovered window and control, the cursor-on-interface flag
    // and the hovered control's look.
    void UpdateHover();
    // A window's hovered-control index: the control when it has a hover
    // look, else none; nothing for window -1.
    void UpdateHoverControl(int nWindow, int nControl);
    // The left button went down on the pair: it becomes the pressed pair (the
    // old one the previous pair); a toggle control flips, a push control is set.
    void PressControl(int nWindow, int nControl);
    // Every poll while the left button stays down on the pair.
    void OnWindowScroll(int nWindow, int nControl);
    // Window 4's held arrows (5, 6: a line up or down while one of controls
    // 5..8 is pressed) and thumb (7, 8: to the mouse, kept in m_nChatThumb).
    void ScrollChatLog(int nControl);
    int m_nChatThumb = 0;
    // The left button came up on the pair. A pair outside the windows and
    // their controls counts as a click on no window (-1).
    void OnControlClick(int nWindow, int nControl);
    // True while the map-name banner is shown (a click then does nothing);
    // it runs kMapNameBannerMs from its start.
    static constexpr uint32_t kMapNameBannerMs = 4000;
    bool IsMapNameBannerDue() const;
    // The whole seconds until the banner ends.
    int MapNameBannerSecondsLeft() const;
    // Stores a per-type setting and refreshes what shows it.
    void SetServerOption(int nType, int nValue);
    // The screen modes (m_nScreenMode): the forward and back steps, and the
    // per-frame step of the login, creation, game and countdown screens.
    void AdvanceScreenMode();
    void BackScreenMode();
    void UpdateLoginScreens();
    // Mode 6 of UpdateLoginScreens: the chat line, window 33's boxes and the
    // game windows that follow other windows.
    void UpdateGameScreen();
    // Tab typed into a focused text box, taken when it comes, before the
    // text typed after it: the focus steps of the login window and of
    // window 33. True when it took the Tab (the frame's key step then no
    // longer sees that press).
    bool OnEditBoxTab();
    // The own character's items into the inventory and equipment grids.
    void RefillItemGrids();

    // Messages to the player.
    void ShowSystemMessage(int nEntry);
    void PostNotice(const char* pszText, int nChannel);
    // The timed banner across the top of the screen: at most 63 bytes of
    // text, shown ten seconds while the band slides in and out.
    void SetBannerText(const char* pszText);
    // Draws and ages the banner by the seconds since the last frame.
    void DrawBannerText(float fDelta);

    // The remembered login id file "User\\Init.chr": 1 writes the remember
    // flag and box 0's text, 0 reads them back into the login window.
    void RememberAccountId(int nWrite);
    // One of the pictures "Interface\Etc\maploading0.jpg" .. 4 at random
    // into m_pLoadingTex; kFail (and null) when it does not load.
    plat::HResult CreateLoadingTex(const char* pszGameDir);
    void PutInventoryItem(const ItemRecord& item);
    // A storage item into cell nCell (page * 96 + cell) of the warehouse pages.
    void PutWarehouseItem(const ItemRecord& item, int nCell);
    // An item into slot nSlot of equipment group 1, 2 or 3.
    void SetEquipItem(const ItemRecord& item, int nSlot);
    void SetEquipItem2(const ItemRecord& item, int nSlot);
    void SetEquipItem3(const ItemRecord& item, int nSlot);
    // Consumable family of an item code: 1 for booster slot 0, 2 for booster
    // slot 1, 0 for any other code.
    int GetPotionKind(int nItemCode) const;
    // The uses a booster kind gives in booster slot 0 or 1.
    static int GetBoosterMaxUses(int nSlot, int nKind);
    // A booster slot from the character record at world entry: the kind
    // and its spent uses.
    void SetBoosterSlot(int nSlot, int nKind, int nSpent);
    // Both booster slots from the character record's kind and used bytes.
    void SetBoostersFromRecord(const uint8_t (&byBooster)[2][2]);
    // The remaining capacity of booster slot 0 or 1, shown by counter A or B.
    void SetBoosterCounter(int nSlot, int nValue);
    // Lifts the first inventory item of consumable family 1 or 2 that the
    // own character may use into the held item; false when none.
    bool LiftConsumable(int nFamily, int& nCode, int& nSerial);
    bool IsUsableConsumable(const CItemSlot& slot, int nFamily) const;
    // A consumable of family 1 (flag 0) or 2 (flag 1) from the inventory
    // into its booster slot; message 45 or 46 when there is none.
    void AutoUsePotion(int nFlag);
    // The potion in booster slot 0 or 1 (the quick potion slots of keys 1
    // and 2 and of the automatic play): whether it holds one, and its use,
    // message 319 of kind nSlot with the slot's serial; nothing is sent
    // while a potion is on the cursor.
    bool HasBoosterPotion(int nSlot) const;
    void UseBoosterPotion(int nSlot);
    // A special-grade item from the inventory into booster slot 1; without
    // one the mode's skill, message 115 and the automatic play stopped.
    void AutoUseConsumable();
    // The two blinking indicators of window 5 by the own character's
    // indicator bytes, and their blink.
    void UpdateBoosterTimers();
    void TickBoosterTimers(float fDelta);
    // The reset at every zone log-in: window 4 shown with its control 0 and
    // control 9 pressed, window 5's controls 43..45 released, the shop view done.
    void ResetSm449Window();

    // The own money during a session. No reply carries the new amount, so
    // each confirmed change applies what it implies: a purchase its shop
    // price, a sale the item's selling value, a finished trade the two
    // offers, a warehouse transfer the stored amount's change, a sent letter
    // its money and fee, a taken letter its money, an amount notice its
    // amount, a private shop's sale its price (to the owner and from the
    // buyer). The amount stays within 0..4294967295.
    void ChangeOwnMoney(int64_t llDelta);
    void OnSaleConfirmed(const ItemRecord& sold);
    // What sending the letter being written costs: its money and the fee.
    int MailFee() const;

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
    // A server message by id (0..1023), or the given text for id -1; with
    // nNoRepeatCheck 0 a message still on notice channel 0 is not shown again.
    void OnSM_415(int nId, const char* pszText, int nNoRepeatCheck);
    // Window 26 on the NPC's skill-learning list (0..52).
    void OpenNpcServicePage(int nList);
    // The serial of the first horse code in the inventory, -1 none.
    int FindSpecialInventoryItem() const;
    void OnSM_426(const uint8_t* pBody);
    // The message of an item-operation result code (201..205; others none).
    void ShowItemResultMessage(int nCode);
    // The slot checks of the upgrade windows (slot 0 the target, 1..6 the
    // materials) and of the charm windows 35 (slots 0..8) and 36.
    bool CheckUpgradeSlotClass(int nSlot, int nItemCode) const;
    bool CheckCharmSlotItem(int nSlot, int nItemCode) const;
    bool CheckCharmMaterial(int nSlot, int nItemCode) const;
    // After an item-operation result: the charm window's first two slot
    // groups and its product emptied, then its slots and counters reset.
    void ClearCharmWindow();
    void ResetCharmWindow();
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
    // Empties the service grid, keeps the service money of an SM_449 and
    // places its packed items with a code at cells 0..95.
    void FillServiceGrid(const uint8_t* pMsg);

    // Renames in the friend list (100) and the guild member list (101), each
    // with the party list entries of that id.
    void RenameFriend(int nId, const char* pszName);
    void RenameGuildMember(int nId, const char* pszName);
    // The interface text that name-change answers of kinds 2 and 12 post.
    const char* GetNameChangeText(int nKind) const;

    // Requests of the windows.
    void SendCP_Item_Billing(uint8_t byCmd, int nAcc);

    // Steps of the windows that opening and closing call.
    void ResetServerList();
    void ResetCreateCharState();
    void FreeCreateCharState();
    void SelectInventoryPage(int nPage);
    void SelectWarehousePage(int nPage);
    void ShowCommunityMainTab();
    void ShowGuildTab();
    void ShowFriendTab();
    void HideCommunityMainTab();
    void HideGuildTab();
    void HideFriendTab();
    // Window 19's controls for the list or detail view (bDetail) of tab 1
    // (accepted quests) or tab 2 (available quests), and its tab buttons.
    void ShowQuestWindowTab(uint8_t bDetail, int nTab);
    void UpdateHorseButtons();
    void ClearPrivateShop();
    // The list scroll bar of a window (17 skills, 49 mail, 71 guild members)
    // refreshed for a number of entries.
    void RefreshListScrollBar(int nWindow, int nCount);
    // The thumb of a scrolled list follows the mouse while the left button
    // holds it (the list rows of the held repeats).
    void DragListThumb(int nWindow, int nControl);
    // Guild-mark editor and colour picker (windows 64..66,
    // InterfaceGuildMarks.cpp). m_pMarkTextures[0] is the canvas (256 x 256:
    // the mark enlarged 9 times at (0, 0), the mark at (150, 0), the chosen
    // colour's swatch at (199..201, 0..2)), m_pMarkTextures[1] the 128 x 128
    // colour gradient.
    static constexpr int kMarkCanvas = 0;
    static constexpr int kMarkGradient = 1;
    // The missing textures made; kFail when one cannot be (the rest is skipped).
    plat::HResult CreateMarkTextures();
    // The hue bar's colours from window 66's picture; 1.
    int BuildHueStrip();
    // The gradient for a base colour; 0 without the gradient texture, else 1.
    int BuildColourGradient(uint32_t dwColour);
    // Window 65's list: 0 new from slot 0 (the blank cell chosen), 1 back, 2 on.
    void FillMarkList(int nHow);
    // The chosen cell's mark into the canvas and both pixel tables (a cell
    // without a mark gives the blank canvas).
    void LoadChosenMark();
    // A point relative to window 65's list (control 8) chooses its cell.
    void PickMarkListCell(int x, int y);
    // The blank mark (white), the chosen colour black.
    void ClearMarkCanvas();
    // Paints the cell under a point relative to the canvas.
    void PaintMarkCell(int x, int y);
    // While the left button is held over window 66's canvas: the cell
    // under the cursor painted once until another cell is entered.
    void PaintMarkAtMouse();
    void UpdateColourSwatch();
    // The gradient colour of column x, row y (each limited to 0..127).
    uint32_t GetGradientColour(int x, int y) const;
    // The hue bar's colour at row y (below 0 as 0, above 127 as 127).
    uint32_t GetHueStripColour(int x, int y) const;
    // The cursor point inside the shown gradient, kept.
    void HoverGradient();
    // Sends the mark of the guild slot / the edited mark as CM_432.
    void SendGuildMarkOfSlot(int nSlot);
    void SendEditedMark();
    // Clicks of the NPC service, quest and item-service windows (13, 19,
    // 22, 26..33, 45, 46, 62, 63), of the upgrade and charm windows (24,
    // 35, 36, 53..56) and of the mail windows (48..52). True when the
    // clicked button stays pressed (the click ends there).
    bool OnServiceWindowClick(int nWindow, int nControl);
    void OnUpgradeWindowClick(int nWindow, int nControl);
    void OnCharmWindowClick(int nWindow, int nControl);
    bool OnMailWindowClick(int nWindow, int nControl);
    // Steps of those clicks.
    void OnUpgradeTargetClick(int nWindow, int nControl);
    void OnUpgradeMaterialClick(int nWindow, int nSlot, int nControl);
    void SendUpgradeRequest(uint8_t byKind, int nMaterials);
    void OnCharmSlotClick(int nWindow, int nSlot);
    void AutoFillCharmSlots(int nControl, bool bEnabled);
    void SetCharmFeeFromFirstSlot();
    void ChooseCharmProduct(int nLine);
    void OnAutoPlayPotionClick(int nSlot);
    void StartAutoPlay();
    void SendMailLetter();
    void SendMailCommand(int nCommand, int nMailId);
    // The item held on the cursor when it came from the inventory, else null.
    const ItemRecord* HeldInventoryItem() const;
    // The held inventory item back into its inventory slot; the cursor empties.
    void ReturnHeldToInventory();
    // True while nothing is held from the shop or the warehouse.
    bool HoldsNoShopItem() const { return m_bHeldFromShop == 0 && m_bHeldFromWarehouse == 0; }
    ServiceWindowState m_Service;
    // Clicks and contents of the guild windows (64..76).
    void OnGuildWindowClick(int nWindow, int nControl);
    // Clicks of the chat log (4) and the main bar (5), InterfaceClicksBar.cpp.
    void OnChatLogClick(int nControl);
    void OnMainBarClick(int nControl);
    // The chat mode: flag 1 whisper, flag 0 the next mode of the chosen
    // tabs (in the world only).
    void SwitchChatTab(int nFlag);
    // The main bar shows the indicator of the current chat mode alone.
    void ShowChatModeIndicator();
    // The chat log's size level 0 -> 1 -> 2 -> 3 -> 0 (6, 8, 10, 12 lines).
    void StepChatLogSize();
    // Clicks of the character (8), stat split (86), skill (17), options
    // (40) and billing (42) windows, InterfaceClicksCharacter.cpp. The
    // billing list's answer is true when the click ends there.
    void OnCharacterClick(int nControl);
    void OnStatSplitClick(int nControl);
    void OnSkillWindowClick(int nControl);
    void OnOptionsClick(int nControl);
    bool OnBillingListClick(int nControl);
    // Clicks of the cash shop (81), its purchase window (82) and the friend
    // list beside it (83), InterfaceClicksCashShop.cpp.
    void OnCashShopClick(int nControl);
    void OnCashPurchaseClick(int nControl);
    void OnGiftFriendClick(int nControl);
    void DrawGuildWindowContents(int nWindow);
    // Contents of the combination services (35, 36), the timed item list
    // (42), the catalogue (81), its chosen goods (82), the gift recipients
    // (83) and the reward board (84), CatalogWindowContents.cpp.
    void DrawCharmServiceContents();
    void DrawRecipeServiceContents();
    void DrawBillingListContents();
    void DrawCatalogueContents();
    void DrawChosenGoodsContents();
    void DrawGiftFriendContents();
    void DrawRewardBoardContents();
    // The ten option lines of window 35 or 36 from the item-table records
    // known for the group, sub-mode and grade; none for another combination.
    void DrawOptionLines(int nWindow, int nGroup, int nSubMode, int nGrade);
    // Whether the catalogue's category and own-job filters show the goods entry.
    bool CatalogueEntryShown(int nEntry) const;
    // The display slots of the catalogue's goods (parallel to the goods
    // records; slot 0 also shows window 82's goods) and of the reward board.
    CItemSlot m_CatalogueSlots[ListWindows::kMaxValueRecords] = {};
    CItemSlot m_RewardSlots[10] = {};
    // Clicks of the windows between players (InterfaceCommunityClicks.cpp):
    // the community window (14), the party list (7), the invitation (16), the
    // actions on a player (23), the friend name box (43) and the name popups
    // (84, 88).
    void OnCommunityClick(int nControl);
    void OnPartyListClick(int nControl);
    void OnInvitationClick(int nControl);
    void OnPlayerActionClick(int nControl);
    void OnFriendNameClick(int nControl);
    void OnNamePopupClick(int nWindow, int nControl);
    // The friend tab shown, then the name checked (list full 219, empty 218,
    // listed already 217, the own name 216) and asked for with CM_458 0; true
    // when asked. The name is cut to 11 bytes at a character boundary.
    bool AddFriendByName(const char* pszName);
    // The own guild member's grade (100, 90, 80, 70), 0 outside a guild list.
    int GetOwnGuildGrade() const;
    // Contents of the community windows (InterfaceCommunityContents.cpp): the
    // three tabs of window 14 with the right click on a name, the invitation
    // (16) with its time-out, and the plain name lists (50 friends, 52 guild).
    void DrawCommunityLists();
    void DrawInvitationContents();
    void DrawNameListContents(int nWindow);
    // Window 43's name box (edit box 9) at control 0 + (14, 48); its text
    // is kept in m_szEntryField, cut to the field, and given back to the box.
    void DrawFriendNameBox();
    // The last cell PaintMarkAtMouse painted (column, row); kept for the run.
    int m_nLastPaintedCell[2] = {};
    // The skill of a row (0..4) of the learning page, -1 for an empty row.
    int GetLearnRowSkill(int nRow) const;
    // The filled entries of the learning page's list.
    int GetLearnListLength() const;
    // Windows 25 (a skill's details), 26 (the learning page), 27 (the
    // learning confirmation) and 29 (the own horses).
    void DrawSkillDetailContents();
    void DrawLearnPageContents();
    void DrawLearnConfirmContents();
    void DrawHorseDetailContents();
    void DrawHorseListContents();
    // Shows page 0 or 1 of the quick bar; window 5's page buttons follow.
    void SelectQuickSlotPage(int nPage);

    // Window utilities. The horse icon and its detail popup (n = 1) of the
    // own horse, the horse's level buttons of window 28, the equipment slot
    // the held item would go to, the choose-an-item window 32 (modes 1..3),
    // its repair cost and request, the durability warning of window 5.
    void DrawHorseIcon();
    void DrawHorseDetails(int n);
    void DrawEquipSlotHint();
    void SetChooseItemMode(int nMode);
    int CalcRepairCost();
    void SendChooseItemRequest();
    // Request 150 from the two texts of window 33: the first must be of 16
    // characters (any other length shows system message 164 and sends
    // nothing) and is what the request carries; the request has no room for
    // the second.
    void SendCM_150(const char* pszText, const char* pszSecond = nullptr);
    // The NPC request 359: choice 0, or 1 unless the own character is blocked.
    void SendCM_359(uint8_t byChoice);
    // The durability warning: the worst level (0..3) over the first nSlots
    // equipment slots; drawn from the hammer picture (three rows of two
    // 64 x 64 cells, one row per level).
    int DurabilityWarningOver(int nSlots) const;
    void UpdateDurabilityWarning();
    void DrawDurabilityWarning();
    // An item the server gave: into the inventory, with a chat line.
    void OnItemGranted(int nItemCode, int nSerial, int nPosition, int nPacked);

    // Interface state operations.
    // The OK of the text-input popup (window 30), by m_nTextInputPurpose.
    void ConfirmTextInput();
    // 1 hides the controls of windows 5 and 4 in the lower half of the
    // screen, 0 shows them again.
    void HideLowerInterface(int nMode);
    // Window 47's lines of server group nGroup (0..9).
    void SelectServerGroup(int nGroup);
    // Learns the skill chosen on the learning page by using its book item.
    void UseSelectedQuickItem();
    // The first shown line of the guild list.
    void SetListTopIndex(int nLine);
    // The serial of the first inventory item of the code, -1 when none.
    int FindInventoryItemSerial(int nItemCode) const;
    // True when the inventory has n (1..3) empty slots.
    bool HasFreeInventorySlots(int n) const;
    // True when the code and serial lie in the equipment or the 8-slot set.
    bool IsItemEquipped(int nItemCode, int nSerial) const;

    // Item operations of the game windows that the replies call.
    void RemoveInventoryItem(int nItemCode, int nSerial);
    void ReturnHeldItem(const ItemRecord& record);
    void UpdateHeldItem(int nSerial, int nDurability, int nValue);
    int GetItemDurability(int nItemCode, int nSerial) const;
    int GetItemUpgradeLevel(int nItemCode, int nSerial) const;
    // The equipment group of an item type (bits 12..15 of a code): 0 for a
    // type without one.
    int GetItemTypeGroup(int nItemType) const;
    // The item-table index of the horse item of a kind and grade for the
    // own job's group, -1 when none (grade 255: an empty slot).
    int FindHorseItemIndex(int nKind, uint8_t byGrade) const;
    // The bonus of the first two equipment slots of horse nIndex.
    int GetHorseEquipBonus(int nIndex) const;
    int CountInventoryItems(int nItemCode, bool bFirst) const;
    // The held item's record emptied (code and serial 0, no slot), nothing held.
    void ClearHeldItem();
    // The two progress counters show m_nProgress and m_nProgressNext.
    void ShowProgressCounters();
    int SlotNumberToItemCode(int nSkillCode) const;
    int ItemCodeToSlotNumber(int nItemCode) const;
    // The eleven derived values from the own three main stats and job.
    void RecalcBonusStats();
    // Derived value n (1..11); 0 for any other n. Set ignores other n.
    int GetBonusStat(int n) const;
    void SetBonusStat(int n, int nValue);

    // The item containers (ItemContainers.cpp, ItemHeld.cpp). Every Put
    // ignores a position outside its container; every cell-to-slot query
    // answers CItemSlot::kNoSlot for a free or outside cell.
    struct GridPos {
        int col;
        int row;
        int page;
    };
    struct ScreenPos {
        int x;
        int y;
    };
    void ClearInventoryPages(); // and the equipment groups
    void ClearWarehousePages();
    void ClearTradeGrids(); // both drawn
    // The world reset's item half: inventory, equipment, NPC shop and
    // warehouse pages.
    void ClearItemContainers();
    void PutTradeItem(const ItemRecord& item);
    void PutPartnerTradeItem(const ItemRecord& item);
    void PutServiceItem(const ItemRecord& item, int nPosition);
    void PutPrivateShopGridItem(const ItemRecord& item, int nCell);
    // A 12-byte packed item: code, serial, four value bytes.
    void PutPrivateShopPackedItem(const uint8_t* pPacked, int nCell);
    void SetBoosterSlotPosition(int nSlot);
    void SetEquipSlotPosition(int nGroup, int nSlot);
    int InventoryCellToSlot(int n) const;
    int NpcShopCellToSlot(int n) const;
    int TradeCellToSlot(int n, int nSide) const;
    int WarehouseCellToSlot(int n) const;
    int ServiceCellToSlot(int n) const;
    int PrivateShopCellToSlot(int n) const;
    // Position code -> (col, row, page) and (col, row, page) -> screen.
    static GridPos InventorySlotToGrid(int n);
    ScreenPos InventoryGridToScreen(int nCol, int nRow) const;
    static GridPos TradeSlotToGrid(int n);
    ScreenPos TradeGridToScreen(int nCol, int nRow, int nSide) const;
    static GridPos WarehouseSlotToGrid(int n);
    ScreenPos WarehouseGridToScreen(int nCol, int nRow) const;
    ScreenPos ServiceGridToScreen(int nCol, int nRow) const;
    static GridPos PrivateShopSlotToGrid(int n);
    ScreenPos PrivateShopGridToScreen(int nCol, int nRow) const;
    // The cell under the mouse into m_nCellCol and m_nCellRow (-1, -1
    // outside); true when inside.
    bool GetInventoryCellAtMouse();
    bool GetTradeCellAtMouse();
    bool GetPrivateShopCellAtMouse();
    bool GetWarehouseCellAtMouse();
    bool GetServiceCellAtMouse();
    // What a dragged item would meet at cell n: state 1 free, else the
    // item there (code and serial 0 when it is in use elsewhere).
    void QueryInventoryCell(int nCode, int n, int& nOutCode, int& nOutSerial, int& nState) const;
    void QueryTradeCell(int nCode, int n, int& nOutCode, int& nOutSerial, int& nState) const;
    void QueryWarehouseCell(int nCode, int n, int& nOutCode, int& nOutSerial, int& nState) const;
    void QueryServiceCell(int nCode, int n, int& nOutCode, int& nOutSerial, int& nState) const;
    void QueryPrivateShopCell(int nCode, int n, int& nOutCode, int& nOutSerial, int& nState) const;
    static bool ItemFitsAt(int nCell, int nSizeKind, int nCols, int nRows);
    // Searches by item key.
    const CItemSlot& GetItemSlotByKey(int nItemCode, int nSerial);
    bool InventoryHasItemKey(int nItemCode, int nSerial) const;
    uint8_t CountInventoryItem(int nItemCode) const;
    int GetInventoryItemSerial(int nItemCode) const;
    void FindInventoryItem(int& nPage, int& nSlot, int nItemCode, int nSerial) const;
    int GetItemNibbleHigh(int nItemCode, int nSerial) const;
    bool RemoveEquippedItem(int nItemCode, int nSerial);
    void SetEquipDurability(int nItemCode, int nValue);
    void SetEquipUpgradeLevel(int nItemCode, int nValue);
    static int GetBoosterCapacity(int nKind);
    static int BoosterKindToItemCode(int nKind);
    // The held item.
    bool IsHeldItem(int nItemCode, int nSerial) const;
    bool ReleaseHeldIfKey(int nItemCode, int nSerial);
    void SetHeldDurabilityIfKey(int nItemCode, int nSerial, int nValue);
    void PlaceHeldInWarehouse(const ItemRecord& record, int nPosition);
    void DropHeldItem(int nBack);
    void EquipHeldItem(int nItemCode, int nSerial, int nReturnPosition, int nSlot);
    void RemovePrivateShopItemAtCell(int nCell);
    void RemovePrivateShopItemBySerial(int nSerial);
    // The equipment group (0..2) an item code goes to.
    static int EquipGroupOf(int nItemCode);

    CItemSlot m_KeySlot = {}; // the last GetItemSlotByKey answer
    uint8_t m_bHeldFromWarehouse = 0;
    uint8_t m_bShopEditPristine = 1; // the shop title and message boxes are untouched
    int m_nCellCol = -1;
    int m_nCellRow = -1;

    // The tooltip's one-shot items that the drawing of windows 81 and 84
    // leaves (code -1 none; window 84 also the upgrade level), taken by
    // SetTooltipItem; and the charge value the tooltip's first line shows.
    int m_nWindow81TooltipCode = -1;
    int m_nWindow84TooltipCode = -1;
    int m_nWindow84TooltipUpgrade = 0;
    uint8_t m_byTooltipCharge = 0;

    // Members in the order of their construction.
    uint8_t m_TimedStateCode[kTimedStates] = {};
    uint8_t m_TimedStateShowTime[kTimedStates] = {};
    int32_t m_TimedStateTime[kTimedStates] = {};
    uint32_t m_dwLastClickTime = 0;
    std::unique_ptr<plat::GfxSprite> m_pSprite;
    std::unique_ptr<plat::TextFont> m_hFont; // 12 x 6 pixels, fixed pitch
    std::unique_ptr<plat::GfxFont> m_pFont;
    struct {
        int x = 0;
        int y = 0;
    } m_ptMouse;
    CInterfaceMenu m_pInterfaceMenu[kWindowCount];
    int m_nItemIndexCount = 0;
    std::unique_ptr<ItemIndexRecord[]> m_pItemIndex; // m_nItemIndexCount records
    ItemCodeLookup m_ItemLookup;
    CItemSlot m_Message461Slot = {};
    CInventoryPage m_Inventory[3];
    CEquipGroup m_Equipment[3];
    CBoosterSlots m_BoosterSlots;
    CWarehousePage m_Warehouse[4];
    CWarehousePage m_ServiceGrid;
    CNpcShopPage m_NpcShop[3];
    CNpcShopPage m_ShopPages5[5];
    CNpcShopPage m_ShopPages10[10];
    CTradeGrid m_TradeOwn;
    CTradeGrid m_TradePartner;
    CItemUpgradeWindow m_UpgradeWindow;
    CharmBlock m_Charm;
    PrivateShopBlock m_PrivateShop;
    CAutoPlay m_AutoPlay;
    InterfaceStatus m_Status;
    int32_t m_ValuePairs[3][2] = {};
    std::unique_ptr<plat::GfxTexture> m_pInvenTex[3];
    TooltipItem m_TooltipItem;
    int m_nHoverShopCell = 0;
    int m_nHoverTradeCell = 0;
    int m_nHoverTradeSide = 0;
    int m_nHoverWarehouseCell = 0;
    int m_nHoverServiceCell = 0;
    uint8_t m_GuildDungeonRate[9] = {};
    uint8_t m_GuildDungeonSecond[9] = {};
    int m_nHoverOwnShopCell = 0;
    int m_nHoverVisitShopCell = 0;
    TooltipCompare m_TooltipCompare;
    int m_nTooltipKind = 0;
    int m_nTooltipCompareMode = 0; // not 0 while the tooltip compares two items
    uint8_t m_bTooltipPreview = 0; // the compared item shows its upgrade line
    char m_szStatTypeName[100] = {};
    float m_fFrameDelta = 0.0f;
    uint32_t m_dwLastFrameTime = 0;
    CNoticePanel m_NoticePanel;
    struct {
        char szText[64] = {};    // empty: no banner
        float fTime = -1.0f;     // seconds the text is still drawn
        float fBandTime = -1.0f; // seconds the band is still shown
    } m_BannerText;
    int64_t m_LevelTable[kLevelCount] = {};
    int m_nNpcShopId = -1; // the open NPC shop, -1 none
    // The NPC kind of the last conversation (two copies), -1 none.
    int m_nTalkNpcKind[2] = {-1, -1};
    int m_nStorageMoney = 0; // the warehouse's money (the storage pages at login, SM_413)
    int m_nTradeCheck[2] = {};
    std::unique_ptr<plat::GfxTexture> m_pChangedTex;
    uint32_t m_dwChangedNoticeEnd = 0;
    std::unique_ptr<plat::GfxTexture> m_pChgExtTex;
    std::unique_ptr<plat::GfxTexture> m_pLoadingTex;
    uint8_t m_bLoadingScreen = 0;
    std::unique_ptr<plat::GfxTexture> m_pMapNameTex;
    std::unique_ptr<plat::GfxTexture> m_pAreaMapTexture; // the shown area map's image, null when none
    uint8_t m_byServerOption = 1;
    std::unique_ptr<plat::GfxTexture> m_pHammerTex;
    uint8_t m_bMapNameBanner = 0;
    std::unique_ptr<plat::GfxTexture> m_pBackTex;
    uint8_t m_bCursorOnInterface = 0;
    uint8_t m_bSlotHoverEnabled = 1;
    // A skill icon on the cursor holds the mouse while it is dragged; with
    // a captured press (m_bMouseCaptured) the interface holds the mouse.
    bool IsMouseDragged() const;
    bool HoldsMouse() const { return m_bMouseCaptured != 0 || IsMouseDragged(); }
    // The select scene's picking waits while a request is out (the start
    // or the deletion) and while the deletion check or a message box is
    // open, so that the chosen character stays the one they are about (as
    // the slot buttons wait).
    bool IsSelectSceneBlocked() const;
    // No walking by a ground click while the own private shop is open.
    bool IsMoveForbidden() const;
    // The server-select window's state.
    struct {
        uint8_t byMode = 2;
        int nValue0 = 0;
        int nValue1 = 1;
        int nValue2 = 1;
        uint8_t byLimit0 = 40;
        uint8_t byLimit1 = 40;
        int nValue3 = 1;
        uint8_t byFlag0 = 1;
        int nValue4 = 1;
        uint8_t byFlag1 = 0;
    } m_ServerSelect;
    std::string m_strTexts[2];
    // The login id and password, zero-terminated. The password is never
    // logged or shown.
    char m_szAccountId[33] = {};
    char m_szPassword[33] = {};
    uint8_t m_bFadeIn = 0;
    uint8_t m_bLastFlag = 0;

    // Set-up members: the textures "interface\tex\img_bg.tga" (drawn
    // behind the select slots) and "interface\tex\ExplanTex.tga", the two
    // guild-mark textures, the automatic-buff list.
    std::unique_ptr<plat::GfxTexture> m_pBackTexture;
    std::unique_ptr<plat::GfxTexture> m_pExplanTexture;
    std::unique_ptr<plat::GfxTexture> m_pMarkTextures[2];
    int32_t m_AutoBuffItems[kMaxAutoBuffItems] = {};
    std::unique_ptr<CGuildUI> m_pGuildUI;
    CCombatText m_CombatText;
    CDigitCounterSet m_DigitCounters;
    // The options window's copy of the settings (made by Init).
    std::unique_ptr<CGameOptions> m_pGameOptions;
    // The list windows' scroll bars (made by Init).
    std::unique_ptr<CListScrollBars> m_pScrollBars;

    int m_nPlaySlot = -1;   // the slot that was started, -1 none
    uint32_t m_nPoints = 0; // the running total of message 317
    CItemSlot m_HeldItem = {};
    uint8_t m_bItemHeld = 0;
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
    int RenderInterfaceOverlay();
    // Says the due line of the operator's timed chat lines (one every 3.5 s).
    void SendTimedChatLines(uint32_t dwFrameTime);
    // The loading picture and the map-name banner: the banner picture
    // "Interface\Etc\mapname_NN.tga" holds the names of maps 10 * NN ..
    // 10 * NN + 9; a negative map loads nothing (kFail).
    void ReleaseLoadingTex();
    plat::HResult LoadMapNameTex(const char* pszGameDir);
    void StartMapNameBanner();
    void ReleaseMapNameTex();
    // The trade window's "changed" notice: shown while its end lies ahead of
    // the frame clock; drawn opaque, fading out over its last second.
    bool IsChangedNoticeShown() const;
    int DrawChangedNotice();
    // The quest window's accepted-quest list rebuilt, and its available-quest
    // list (after the own level or class changed).
    void BuildAcceptedQuestList();
    void BuildAvailableQuestList();
    // The quest window (QuestWindow.cpp): its contents by tab and view, the
    // two lists, a left click on a list line; the mark an NPC kind shows
    // (2 a quest in progress, 3 one ready, 1 one on offer, 0 none).
    void DrawQuestWindowContents();
    void DrawAcceptedQuests();
    void DrawAvailableQuests();
    void SelectTrackedQuest();
    int GetNpcQuestMark(int nNpcKind);
    // The area map of an NPC's place (QuestPanels.cpp): opened, shown
    // again or closed; nRecord is an accepted quest record (0..2) or -1.
    void OpenAreaMap(int nNpc, int nRecord);
    // The two quest panels beside the minimap, drawn and hit-tested.
    void DrawAvailableQuestPanel();
    void DrawAcceptedQuestPanel();
    uint32_t m_dwAreaMapClickTime = 0;
    uint8_t m_bAvailPanelShown = 1;
    uint8_t m_bAcceptPanelShown = 1;
    uint8_t m_bAvailPanelHover = 0;
    uint8_t m_bAcceptPanelHover = 0;
    QuestPanelLines m_AvailLines;
    QuestPanelLines m_AcceptLines;
    int m_nAvailPanelBottom = 0;
    uint32_t m_dwAcceptPanelClickTime = 0;
    // True when an item of the code lies in the inventory / the warehouse pages.
    bool InventoryHasItem(int nItemCode) const;
    bool WarehouseHasItem(int nItemCode) const;
    // The slot-code tables filled at start-up.
    void InitSlotCodeTables();
    // The list windows' scroll bars placed.
    void LayoutListScrollBars();
    // Message 413 in its world-entry form (form byte 5), once per login;
    // message 401, the state request.
    void SendCM_413();
    void SendCM_401();
    uint8_t m_bWorldEntryNoticeSent = 0; // message 413's world-entry form went out
    // The item that gives a timed state (50..125); 0 for none.
    static int32_t ItemCodeOfListChar(int nCode);
    // The buff items in use: added to the first free entry (false when all
    // are used), asked for, and removed from the first entry holding it.
    bool AddBuffItemCode(uint32_t dwCode);
    bool HasBuffItemCode(uint32_t dwCode) const;
    bool RemoveBuffItemCode(uint32_t dwCode);
    // A timed state of the own character switched on or off.
    void SetTimedState(int nCode, bool bOn);
    // The software cursor's held item drawn at the cursor (true when the
    // interface drew one).
    bool DrawHeldItemAtCursor();
    // A text of the interface's text tables (code page 949).
    const char* GetAppText(AppText text) const;

    uint8_t m_bInWorld = 0; // the world has started
    // The party list (window 7) is to be shown in the game: set when the
    // first member joins, cleared when the party ends; the screen steps
    // show the window again after the windows that hide it close.
    uint8_t m_bShowWindow7 = 0;

    // Steps of OnControlClick: the buttons of the login screens and the
    // message box (true when the click ends there, before the release rule
    // and the stages), the grid pick-up and the skill-slot drag.
    bool OnLoginClick(int nControl);           // window 0
    bool OnSecondFactorClick(int nControl);    // window 59
    bool OnServerSelectClick(int nControl);    // window 1
    bool OnServerListClick(int nControl);      // window 47
    bool OnCharacterSelectClick(int nControl); // window 2
    bool OnDeleteCheckClick(int nControl);     // window 18
    bool OnCreationClick(int nControl);        // window 3
    bool OnMessageBoxClick(int nControl);      // window 12
    bool OnGameMenuClick(int nControl);        // window 11
    // The message box's confirmations (actions 3..24 of m_nMessageBoxAction):
    // OK sends what the box asked; Cancel undoes what the asking step did
    // and sets the windows' ready flags back.
    void RunConfirmation(int nAction);
    void UndoConfirmation(int nAction);
    // The item mall's page window made (first use) or shown again and sent to
    // the login page of the setting ItemMallAddress; nothing opens for an
    // empty address or one that is neither https nor loopback http.
    void ShowItemMallPage();
    // Over the mall page's rectangle while its web view starts or loads.
    void DrawItemMallLoading();
    // True when none of the 30 sale-list entries holds an item (serial 0).
    bool IsPrivateShopEmpty() const;
    // Window 3's held turn buttons (controls 1 and 2).
    void TurnCreationPreview(int nControl);
    // The pick-up stage after a left click (InterfaceItemPickUp.cpp): the
    // lift from the grid under the mouse, the emptying of a held shop item
    // and the lifts from the shop, trade, warehouse and service grids.
    void PickUpFromGrids();
    // The skill icon lifted from, dropped on or swapped with the quick bar.
    void DragSkillSlot();
    // A left press on a skill-window row or a filled quick slot lifts its
    // skill at once, so that the release over another slot drops it there
    // (a drag with the button held); a release on the place pressed leaves
    // it lifted for the next click.
    void BeginSkillDrag();
    // The release of such a press elsewhere than pressed: the skill lands
    // under the mouse, or is let go over nothing.
    void FinishSkillDrag();
    uint8_t m_bSkillPressDrag = 0;
    int32_t m_nSkillPressKind = -1;
    // The lifts. Each plays sound 47 when it lifts and lifts nothing while an
    // inventory or shop item is held. PickUpItem by the hover's grid kind
    // (0 inventory cell, 1, 4, 5 the equipment groups, 2 the booster slots,
    // 3 a slot of the current horse) and cell or slot.
    void PickUpItem(int nKind, int nCell);
    // An inventory item lifted for a drop handler: true when lifted; a kind
    // other than 0 (-1 included) lifts nothing.
    bool PickUpInventoryItem(int nKind, int nCell);
    void PickUpShopItem(int nCell);
    // An own item of the trade offer (side 0) taken back: the mark cleared
    // when it is the marked item, else CM_271 sub-command 2.
    void TakeBackTradeItem(int nSide, int nCell);
    void PickUpWarehouseItem(int nCell);
    void PickUpServiceItem(int nCell);
    // True when the inventory item is also placed in the open trade offer,
    // the upgrade slots, the lists of windows 35, 36, 37, 39, 48, 55 and 62,
    // or is the value item of the own private shop.
    bool IsItemPlacedElsewhere(int nItemCode, int nSerial) const;
    // The held inventory item released over no window: the destroy question
    // (confirmation 13) with nobody selected, else CM_423 to the selected
    // character; a horse item goes back onto the current horse.
    void DropHeldOnNoWindow();
    // The right release over an inventory item while another item window is
    // open beside the inventory (InterfaceItemDrops.cpp), tried in this order
    // until one answers true: the item moves towards that window.
    bool DropOnWarehouse();
    bool MoveWarehouseItem(); // a warehouse item back into the inventory
    bool DropOnWindow35();
    bool DropOnPrivateShop();
    bool DropOnTrade();
    bool DropOnWindow24();
    bool DropOnWindow54();
    bool DropOnWindow55();
    bool DropOnWindow56();
    bool DropOnWindow48();
    bool DropOnWindow62();
    bool DropOnWindow9();
    bool DropOnWindow36();
    // The inventory item under the mouse: (slot, page) of an occupied cell,
    // (-1, -1) for a free cell or one outside the grid, (255, 255) when no
    // page tab is pressed. Sets m_nHoverItemSlot and m_nHoverItemKind to the
    // cell (kind 0), or both to -1 without a pressed tab.
    void GetInventoryItemAtMouse(int& nSlot, int& nPage);
    // OK and Cancel of the message box as the Y and N keys answer it; the
    // cancel also puts an inventory item on the cursor back into its slot.
    void ConfirmMessageBox();
    void CancelMessageBox();
    // The right-click use (InterfaceItemUse.cpp): refused (false) while a
    // shop item is held, while the own character is dead and while window
    // 10, 37, 39, 62 or 63 is shown, else UseInventoryItem.
    bool TryUseInventoryItem(int nKind, int nCell);
    // The item-use table of the inventory item at the cell (grid kind 0
    // only): true when the click was taken; false for a code outside the
    // table, so that the purchase may run.
    bool UseInventoryItem(int nKind, int nCell);
    // The right-click purchase from the NPC shop: CM_290 for the item of the
    // cell; true when sent.
    bool BuyShopItem(int nCell);
    // The shop licence's use: the own private shop's set-up opened.
    void OpenOwnPrivateShop(int nSerial);
    // Window 37's set-up view: the preset texts, the boxes emptied, the
    // set-up buttons shown.
    void ResetPrivateShopState();
    // Window 37's view of another player's shop: the set-up buttons hidden.
    void SetPrivateShopVisitorView();
    // The held item's icon as the device cursor: set while an item of any
    // of the four held states is on the cursor, cleared otherwise; the
    // device cursor follows when the system mouse is on.
    void UpdateHeldItemCursor();
    // The trade window's offer buttons while the own offer is locked.
    bool IsTradeLockExempt(int nWindow, int nControl) const;

    // The clicks on the item windows (InterfaceClicksItems.cpp), cases of
    // OnControlClick; those answering bool are true when the click ends
    // there. Drops take their target from the hover cells only.
    bool OnInventoryClick(int nWindow, int nControl);   // windows 6 and 90
    void OnNpcShopClick(int nControl);                  // window 9
    bool OnTradeClick(int nControl);                    // window 10
    void OnAmountClick(int nControl);                   // window 20
    bool OnWarehouseClick(int nControl);                // window 21
    void OnPrivateShopClick(int nWindow, int nControl); // windows 37, 38 and 39
    // The refusals that come before every click on window 6 (and every
    // held poll of window 90): true when the click is refused.
    bool InventoryClickRefused(int nControl);
    // Window 20's amount: box 0's number limited to the money it may move
    // (the warehouse's while its withdrawal is asked, the item service's
    // while window 45 is shown, else the own), written back into the box
    // and kept in m_nEnteredAmount. A negative number clears the box.
    int UpdateEnteredAmount();
    // Window 20 every frame: the amount kept in step with its box, the box
    // drawn at control 0 + (10, 29) in the amount's money colour.
    void DrawAmountWindow();
    // Window 20's OK (its control 2 and Enter): the amount to whoever asked.
    void ConfirmAmountWindow();
    // The contents of the input, repair, options, mail and stat-point
    // windows, every frame (MailWindowContents.cpp, InputWindowContents.cpp).
    void DrawPriceAmountWindow();  // 38: box 0's number kept as m_nSecondAmount
    void DrawPointAmountWindow();  // 46: box 10's number kept as 0..255
    void DrawTextInputWindow();    // 30: box 4
    void DrawRepairCostContents(); // 32
    void DrawOptionsContents();    // 40
    void DrawStatSplitContents();  // 86
    void DrawMailWriteContents();  // 48: fee, recipient, boxes, attachment
    void DrawMailboxContents();    // 49: the ten newest letters from m_nMailFirstRow
    void DrawLetterContents();     // 51: the letter read; window 5's unread mark
    // The recipient line of window 48 by m_byMailMode; empty when the
    // chosen entry lies outside its list.
    std::string MailRecipientName() const;
    void AddNoRoomLine();
    void EquipFromCursor();
    void DropOnInventoryGrid();
    void OnHorseButton();
    void OfferTradeItem();
    void DropOnWarehouseGrid();
    void PlaceOnOwnShop();
    void ClickShopGrid();
    void OnPriceWindowClick(int nControl);

    // Sets the radio state of control nControl of window nWindow.
    void SetControlState(int nWindow, int nControl, bool bOn);
    // The message box (window 12) as the message texts set it: shown or
    // hidden without the open and close steps, and the hidden flag of its
    // control nControl (-1: every control).
    void SetMessageBoxShown(bool bShown);
    void SetMessageBoxControlHidden(int nControl, bool bHidden);
    bool IsMessageBoxControlHidden(int nControl) const;

    // An item is on the cursor (any of the four held-item states) and has a
    // cursor picture; its icon is then the device cursor.
    bool IsItemOnCursor() const { return m_pHeldItemCursor != nullptr; }
    const plat::CursorImage* HeldItemCursor() const { return m_pHeldItemCursor; }
    // True while an item of one of the four held states is on the cursor.
    bool IsAnyItemHeld() const;

    // Set by UpdateHeldItemCursor.
    const plat::CursorImage* m_pHeldItemCursor = nullptr;

    // The creation preview's turn counter (degrees), made when window 3
    // opens; null before.
    std::unique_ptr<int> m_pPreviewTurn;

    // The render pass (InterfaceManagerRender.cpp) and its state.
    static constexpr int kCooldownTimers = 4;
    // The strip of timed-state icons: its right end and its first row, at
    // the minimap's frame (PlaceTimedStateStrip, every frame it is drawn).
    float m_fTimedStateAnchorX = 0.0f;
    float m_fTimedStateAnchorY = 0.0f;
    CIntervalTimer m_HourTimer;
    uint8_t m_bHourReminder = 0; // window 75 is up for its three seconds
    float m_fBlinkTimer = 0.0f;
    float m_fFade = 0.0f;
    int m_nFadeAlpha = 0;
    // Set by the servers' messages: 201 in the first and 250 in the second
    // start the two timed progress windows (58 and 61).
    uint8_t m_byProgressTrigger[2] = {};
    // The cooldown timers (0 stopped) and the limit of timers 0 and 1.
    float m_fCooldown[kCooldownTimers] = {};
    uint32_t m_dwCooldown3Base = 0; // seconds already run of timer 3's limit
    uint8_t m_byCooldownLimit = 0;  // 1 while timed state 117 is in force, else 2
    // The servers' state switches: the status bonus levels of two sets of
    // skills, the own item bonus and the item codes of the buff items in use
    // (0 free).
    static constexpr int kBuffItemCodes = 5;
    uint8_t m_nSkillBonusA = 0;
    uint8_t m_nSkillBonusB = 0;
    uint8_t m_nItemBonus = 0;
    uint32_t m_BuffItemCodes[kBuffItemCodes] = {};
    // The progress windows' caption, amount (window 58) and count and
    // fraction (window 61).
    char m_szProgressCaption[20] = {};
    uint32_t m_dwProgressAmount = 0;
    int32_t m_nProgressCount = 0;
    float m_fProgressFraction = 0.0f;
    float m_fMapNameBannerTime = 0.0f;
    CSkillNameStrip m_SkillNameStrip;

    void TickCooldowns(float fDelta);
    void StartCooldown(int n);
    float GetCooldown(int n) const;
    void UpdateEquipmentWarning();
    void DrawHeldItemPlacement();
    // The login screens' contents (InterfaceLoginContents.cpp): the server
    // groups and the notice (window 1), the chosen group's servers (47), the
    // three character slots (2) and the password box (18).
    void DrawServerGroupContents();
    void DrawServerListContents();
    void DrawCharacterSlotContents();
    void DrawPasswordBoxContents();

private:
    // The shown windows as bits (window n is bit n % 64 of word n / 64) as of
    // m_nShownChanges shown-flag changes; refreshed by a walk of the windows.
    static_assert(kWindowCount <= 128);
    mutable uint64_t m_ShownBits[2] = {};
    mutable uint64_t m_nShownChanges = ~uint64_t{0};
    // The order the dialogs were opened in: a count per window, the highest
    // the last; the dialogs seen shown at the last look (a dialog shown by
    // its flag alone is raised when first seen).
    uint32_t m_dwWindowRaised[kWindowCount] = {};
    uint32_t m_dwRaiseCount = 0;
    uint64_t m_DialogsSeen[2] = {};
    // The last order StackedWindows built, kept while no shown flag changed
    // (the shared count) and no window was raised (m_dwRaiseCount): with
    // both still, a new walk gives the same order and changes nothing.
    std::array<int, kWindowCount> m_StackedOrder{};
    int m_nStackedCount = 0;
    uint64_t m_nStackedShownChanges = ~uint64_t{0};
    uint32_t m_dwStackedRaiseCount = 0;
    uint8_t m_bMouseOnMessageStrip = 0;
    // True when the bits are current.
    bool AreShownBitsCurrent() const { return m_nShownChanges == ShownFlag::Changes(); }
    void RefreshShownBits() const;
    // StackedWindows' walk of the windows, into order.
    int BuildStackedOrder(std::array<int, kWindowCount>& order);
    // The extra drawing of window n after its controls.
    void DrawWindowExtras(int nWindow);
    // Steps of RenderInterface.
    void PlaceTimedStateStrip();
    void DrawTimedStateStrip();
    void UpdateHourReminder();
    void UpdateBlinkingControls();
    void UpdateFade();
    void StartTriggeredProgress();
    void DrawLoginWindow(int nWindow);
    void DrawGameWindows();
    void DrawWindowContents(int nWindow);
    void DrawModalWindow();
    void ShowSkillTooltips();
    void DrawCooldownCovers();
    void DrawProgressWindow(int nWindow, int nPictureWindow);
    void DrawLoadingPicture();
    void DrawMapNameBanner();
    void DrawHoverBox(const char* pszText, uint32_t dwTextColour);
    // The status windows' contents (InterfaceStatusContents.cpp).
    void DrawQuickBarContents();
    void DrawPartyNames();
    void DrawCharacterStatus();
    // The item windows' contents (InterfaceItemContents.cpp).
    void DrawInventoryContents();
    void DrawEquipmentMarks();
    void DrawNpcShopContents();
    void DrawTradeContents();
    void DrawWarehouseContents();
    void DrawServiceContents();
    void DrawUpgradeContents(int nWindow);
    void DrawAutoPlayContents();
    void DrawStripContents();
    void DrawOwnShopContents();
    void DrawVisitedShopContents();
};

// The decimal value of a typed amount: leading blanks, an optional sign,
// the digits up to the first other character (none: 0); held to the int range.
int ParseAmountText(const char* pszText);

// The progress percentage of windows 5 and 8: the halves of the two
// (unsigned) values as a percentage; 0 when the half of the target is 0.
float ProgressPercent(int64_t llProgress, int64_t llTarget);

// The kind group of a horse kind (low 5 bits of its kind byte): 1 for 3..5,
// 2 for 6..8, 3 for 9..11, 4 for 13, 5 for 14, 0 otherwise.
int HorseKindGroup(int nKind);
// Line 4 of the horse detail popup: its format and up to three entries of
// section 0 of the interface strings (-1 unused).
struct HorseDetailLine {
    const char* pszFormat;
    int nEntries[3];
};
HorseDetailLine HorseDetailLine4(int nGroup, int nKind, int nVariant);
// The entry of line 3 for kind groups 4 and 5 by the unreduced state byte;
// -1 for a state byte that none lists.
int HorseStateEntry(int nStateRaw);
// The repair cost of one item and the clamped total of several.
int64_t RepairCostOf(int nCostLevel, int nDurability, int nUpgradeLevel, int nRequiredLevel);
int ClampRepairTotal(int64_t llTotal);
// Four packed item bytes into a record: durability (byte 0), upgrade level
// (byte 1), fifth and seventh field (high and low nibble of byte 2).
void UnpackItemBytes(uint32_t dwBytes, ItemRecord& item);
// True when the item kind (bits 12..15) of the code is 12..15 (horse equipment).
bool IsItemKind12To15(int nItemCode);
// The upgrade bonus table: the four bonus values of an item category (a
// horse's state byte for horses) at an upgrade level (limited to 40; 0
// gives 0). A category without a row writes 0 into the first two and leaves
// the last two. Returns the fourth value.
int EnchantBonus(uint8_t byCategory, uint8_t byLevel, int out[4]);
// The horse level bonus (levels 15 and above; below, nothing is written):
// two values by horse kind and item category.
void HorseLevelBonus(uint8_t byKind, uint8_t byCategory, uint8_t byLevel, int out[2]);

extern CInterfaceManager g_InterfaceManager;
