#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the world's keys and clicks read of windows and subsystems that are
// not built yet. Each field belongs to the window named beside it and moves
// there when that window arrives; until then tests and the windows' stand-ins
// set it.
// TODO: the chat line, message box, minimap
// and quick bar own these.
struct WorldInputPending {
    int nMessageBoxKind = 0;      // the shown message box's kind (23 asks yes or no), 0 none
    int nChatMode = 1;            // window 4's chat mode: 0 lets Up and Down step the chat history
    uint8_t bLinkModeLocked = 0;  // window 4's further state that keeps F from leaving the link mode
    uint8_t bItemPick = 0;        // the interface's item-pick flag
    uint8_t bMouseCaptured = 0;   // the interface: a control holds the mouse
    uint8_t bMouseDragged = 0;    // the interface: a drag holds the mouse
    int nServiceItemKind = 0;     // kind of the item-service window's item code (217, 218, 219, 359)
    int nWindow48Amount = 0;      // window 48's stored amount
    uint8_t bChatInputActive = 0; // the chat line is being typed
    // The quick bar's potion slots: item value (0 empty) and item code.
    int nQuickPotionValue[3] = {};
    int nQuickPotionCode[3] = {};
    // The typed-line histories of edit boxes 2 and 3 and the selected line
    // (-1 none).
    std::vector<std::string> History[2];
    int nHistoryPos[2] = {-1, -1};
    // The drop target (its placeholder's name) that accepts a held item.
    std::string strDropTaker;
};

extern WorldInputPending g_WorldInputPending;

// Placeholders of the operations those windows will have; each reports its
// call (app/Placeholder.h) and does the least.
namespace pending {
// CInterfaceManager
void ConfirmMessageBox();
void CancelMessageBox();
void SwitchChatTab(int nTab);
void SelectTrackedQuest();
// One of the drop targets of a held item (the name of the operation); true
// when it took the item.
bool OfferDrop(const char* pszTarget);
// The picks: the NPC or the dropped item (CMap) under the cursor, -1 none.
int PickNpc();
int PickDroppedItem();
// CPcManager
void UseQuickSlot(int nWindow, int nControl);
} // namespace pending
