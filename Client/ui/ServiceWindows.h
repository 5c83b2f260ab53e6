#pragma once

#include "ui/windows/ItemSlot.h"

#include <cstdint>

// The state of the NPC service, quest, charm, mail and item-service windows
// that their clicks keep; CInterfaceManager::Reset gives each member the
// value below.
struct ServiceWindowState {
    // The code kind of the item-service window's item (217, 218, 219, 359)
    // and the money of the mail being written (window 48).
    int nServiceItemKind = 0;
    int nMailMoney = 0;
    // The kind byte that the service's amount requests carry for that code kind.
    uint8_t AmountKind() const {
        switch (nServiceItemKind) {
        case 217:
            return 1;
        case 218:
            return 2;
        case 219:
            return 3;
        case 359:
            return 8;
        default:
            return 0;
        }
    }
    // Window 19: the quest tracker is shown.
    uint8_t bQuestTracker = 0;
    // Windows 35 and 36 (index 0 and 1): the page shown and the product
    // chosen (its code and the material code it asks for, 0 none). The NPC
    // kind of the conversation and its action (the category, 31..36, 41, 42)
    // choose the service.
    uint8_t byCharmPage[2] = {};
    int nCharmProduct[2] = {};
    int nCharmMaterial[2] = {};
    // Window 36's fee, set from its first material's level.
    int nCharmFee = 10000;
    // Window 49: the chosen letter (count - 1 - line), 255 none.
    uint8_t byMailChosen = 255;
    // The attachment of the mail being written (code 0 none), drawn at
    // window 48's control 11.
    CItemSlot MailAttachment = {};
    // Window 62: the start position of the automatic play (cell column and row).
    int nAutoStart[2] = {};
};

// The product of a known line (control 21..30) of window 35 by charm service
// group, category (the NPC action that opened the window) and page; 0 when
// the line chooses none.
int CharmLineProduct(int nGroup, int nCategory, int nPage, int nLine);

// The charm service group of a conversation's NPC kind (137, 138 or 143), 0
// for another.
inline int CharmServiceGroup(int nNpcKind) {
    switch (nNpcKind) {
    case 137:
    case 344:
    case 345:
        return 137;
    case 138:
    case 346:
    case 347:
        return 138;
    case 143:
    case 350:
        return 143;
    default:
        return 0;
    }
}
