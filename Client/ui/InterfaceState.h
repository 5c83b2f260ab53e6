#pragma once

#include <cstdint>
#include <vector>

namespace plat {
class GfxTexture;
}

// One entry of the party list: -1 for an empty entry; the state byte is the
// member's health in percent.
struct PartyMember {
    char szName[12] = {};
    int32_t nId = -1;
    uint8_t byJob = 0;
    uint8_t byState = 0;
};

// One row of the community window's friend tab: state 255 and id -1 when empty.
struct FriendRow {
    char szName[12] = {};
    uint8_t byState = 255;
    uint32_t dwId = 0xFFFFFFFFu;
};

// The player whose friend request the invitation popup shows.
struct FriendRequester {
    char szName[12] = {};
    uint32_t dwId = 0xFFFFFFFFu;
};

// The own character's values as the interface keeps them.
struct InterfaceStatus {
    int32_t nLevel = 0; // the stats live in InterfaceState::m_StatusValues
    uint32_t dwMoney = 0;
    int32_t nLevelValue = 0; // the value of the last own level change
    // Values of the character record at world entry that nothing draws yet.
    uint16_t wRecordValue18 = 0;
    int32_t nRecordValue2600 = 0;
    int32_t nGauge1 = 0;  // the first status gauge's value
    uint16_t wGauge2 = 0; // the second status gauge's value (its start value from the record)
};

// The state members of the interface windows, with their start values:
// CInterfaceManager::Reset gives every one of them its value below.
struct InterfaceState {
    static constexpr int kPartySize = 8;
    static constexpr int kFriendRows = 20;

    // Screens and selection.
    int m_nScreenMode = 0;
    uint8_t m_bIdBoxActive = 1;
    int m_nSelectedSlot = -1; // the chosen character-select slot, -1 none
    int m_nDeleteSlot = -1;
    int m_nServerIndex = -1;
    int m_nServerGroup = 0;
    uint8_t m_nServerLine = 0; // line 1..10 of window 47 taken at the last connect

    // The area map of a quest NPC (drawn by the minimap) and the minimap's
    // enlarged area view.
    uint8_t m_bAreaMapShown = 0;
    uint8_t m_bMiniMapEnlarged = 0;
    int m_nServerListValues[3] = {-1, -1, -1};
    uint8_t m_bWaitingReply = 0; // 1 while a login, lobby or naming request waits
    uint8_t m_bStartPressed = 0; // Start was pressed on the character-select screen
    uint8_t m_bLoginPending = 0; // 1 while the account check is out
    uint8_t m_bReturnFlag = 0;   // set: the login errors' back steps are skipped
    uint8_t m_bBackTwice = 0;    // 1: the login errors' back steps go two screens back
    // Character select: the highlight the scene stretches over the chosen
    // slot, and the picture frame of the start fade (tenths of a second).
    uint8_t m_bSelectHighlight = 0;
    int m_nHighlightWidth = 0;
    int m_nHighlightHeight = 0;
    plat::GfxTexture* m_pHighlightTexture = nullptr;
    int m_nSelectFadeFrame = 0;
    // A left press that began on the interface holds the mouse until the
    // button is released: the world neither picks nor walks meanwhile.
    uint8_t m_bMouseCaptured = 0;

    // Hover and press.
    int m_nHoverWindow = -1;
    int m_nHoverControl = -1;
    int m_nPrevHoverWindow = 0;
    int m_nPrevHoverControl = 0;
    int m_nHoverItemSlot = 0;
    int m_nHoverItemKind = 0;
    int m_nPressedWindow = -1;
    int m_nPressedControl = -1;
    int m_nPrevPressedWindow = -1;
    int m_nPrevPressedControl = -1;

    // Chat (window 4 and the main bar's chat buttons).
    uint8_t m_nChatFilter = 0x3F;
    uint8_t m_bChatTabs[6] = {1, 1, 1, 1, 1, 1};
    int m_nChatOpacity = 0; // 0..255, faded in and out by the render
    // The chat name popup (window 88): the name it holds, the time of the
    // last name click (0 or 1: none) and whether the mouse is over a name.
    char m_szChatPopupName[16] = {};
    uint32_t m_dwChatNameClickTime = 0;
    uint8_t m_bMouseOverChatName = 0;
    // The main bar's two chat-box toggles: the whisper-name box (text box 2)
    // and the chat line (text box 3) are armed to take the keyboard.
    uint8_t m_bChatNameBoxArmed = 0;
    uint8_t m_bChatLineArmed = 0;
    // The level-0 places and height scales of the chat window's resized
    // controls (control n at index n), taken at the first resize.
    static constexpr int kChatResizedControls = 17;
    uint8_t m_bChatBaseKept = 0;
    float m_fChatBaseY[kChatResizedControls] = {};
    float m_fChatBaseScaleY[kChatResizedControls] = {};

    // Main bar (window 5).
    uint8_t m_bLowerInterfaceShown = 1; // 0 while the player has hidden the lower interface
    // The controls of windows 5 and 4 that hiding the lower interface hid.
    std::vector<int> m_HiddenLower5;
    std::vector<int> m_HiddenLower4;
    int m_nSegmentValue[2] = {};     // the two five-segment bars (controls 5..9 and 10..14)
    float m_fSegmentFlash[2] = {};   // non-zero while a bar flashes
    int m_nSegmentFlashStep[2] = {}; //

    // Inventory, shops and trade.
    uint8_t m_nInventoryViewMode = 0; // 0 closed, 1 inventory alone, 2 with equipment (28)
    int m_nInventoryPage = 0;
    uint8_t m_bInventoryOpen[2] = {};
    uint8_t m_bInventoryUnlocked = 1;
    uint8_t m_bShopViewDone = 1;
    uint8_t m_bShopPage[3] = {};
    int m_nShopRow = 0;
    // The trade partner's unique id (-1 none), kept from the trade's start
    // until window 10 closes (closing the trade popup forgets it only while
    // no trade runs); and the money offers, own then partner's.
    int m_nTradePartner = -1;
    int m_nTradeValues[2] = {};
    int m_nEnteredAmount = 0;
    uint8_t m_nTextInputPurpose = 0xFF;
    int m_nTextInputTarget = 0;

    // Window utilities and small server replies: the gauges of window 5
    // (the second pair is the mana), the progress counters, server values,
    // the status values of message 318 and the durability warning.
    int32_t m_nGauge1Cur = 0;
    int32_t m_nGauge1Max = 0;
    int32_t m_nGauge2Cur = 0;
    int32_t m_nGauge2Max = 0;
    int64_t m_nProgress = 0;
    int64_t m_nProgressNext = 0;
    int32_t m_nServerValueA = 0;
    int32_t m_nServerValueB = 0;
    // The own stats as message 318 and world entry give them: Pow, Dex, Wis,
    // the fourth stat (the items' extra requirement), the free stat points
    // and two further values of window 8.
    int32_t m_StatusValues[7] = {};
    uint8_t m_StatusBlock[56] = {};
    int32_t m_nBonusStat[11] = {};    // the derived values 1..11
    uint8_t m_nDurabilityWarning = 0; // 0 none, 1..3 worse and worse
    uint8_t m_byDurabilityPhase = 0;
    uint32_t m_dwDurabilityBlink = 0;  // frame clock of the last blink
    uint8_t m_bWaiting150 = 0;         // request 150 waits for its reply
    uint8_t m_bHeldFromShop = 0;       // the held item came from a shop page
    int m_nHeldFromPosition = 0;       // where the held item was taken
    uint8_t m_bHeldFromService = 0;    // the held item came from the service grid
    uint8_t m_byHeldWarehousePage = 0; // the warehouse page a held warehouse item came from
    // The attachment of the mail being written (window 48), code 0 none;
    // window 48's slot click keeps it with the slot (m_Service.MailAttachment).
    int32_t m_MailAttachment[2] = {}; // item code, serial
    int64_t m_llMailCost = 0;         // money and fee of the letter sent, paid when the server confirms it
    int32_t m_nAutoPlayTicket = 0;    // serial of the ticket item that opened window 62
    int32_t m_nShopOwnerLevel = 0;    // the own level when the own shop's set-up opened

    // Party, community, invitations and player actions. Entry 0 of the
    // party list is the leader; entries 0..m_nPartyCount-1 are in use.
    PartyMember m_PartyList[kPartySize];
    int m_nPartyCount = 0;
    uint8_t m_bInParty = 0;    // set by the first member, cleared with the party
    int m_nPartySelected = -1; // the selected row of the party and community lists
    // The community window's tabs: the party tab shown, and the friend rows
    // with their count, selected row (255 none) and first shown row.
    uint8_t m_bPartyTabShown = 0;
    FriendRow m_FriendRows[kFriendRows];
    uint8_t m_nFriendCount = 0;
    uint8_t m_nFriendSelected = 255;
    uint8_t m_nFriendTop = 0;
    FriendRequester m_FriendRequester;
    uint8_t m_bCommunityPending = 0;
    // 1 while window 14 picked the whisper target (its close then switches
    // the chat tab back); the time of the last right click on a list name
    // (0 none); the mouse is over a list name.
    uint8_t m_bWhisperFromCommunity = 0;
    uint32_t m_dwListRightClickTime = 0;
    uint8_t m_bMouseOverListName = 0;
    int m_nInviteValues[4] = {-1, -1, -1, -1}; // popup inviters: party, unite, trade, guild
    uint32_t m_dwInviteDeadline = 0;
    // The player popup (window 23): the player table entry and unique id of
    // the character it is about, -1 both when free.
    int m_nTargetValues[2] = {-1, -1};
    uint8_t m_bPlayerPopupPending = 0;
    // Uniting and the rider's link mode: 1 from sending a unite request
    // until its answer; the unite display value (0 while the own character
    // is in a unite); 1 while the own character is in the second link mode;
    // the frame clock before which no further link request goes out.
    uint8_t m_bUniteRequestPending = 0;
    int m_nUniteDisplay = 1;
    int m_nLinkMode = 0;
    uint32_t m_dwNextLinkRequest = 0;

    // Skills and quests.
    uint8_t m_bSkillWindowOpen = 0;
    int m_nChosenSkill = -1;
    int m_nLearnPage = -1;
    int m_nLearnRow = 0;
    int m_nLearnChoice = -1;
    int m_nSelectedLearnSkill = -1; // the skill chosen on the learning page, -1 none
    // The learnable-skill lists of the learning page (window 26): m_nLearnPage
    // is the list shown, m_nLearnRow its first entry shown; -1 ends a list.
    static constexpr int kLearnLists = 53;
    static constexpr int kLearnListSize = 11;
    static constexpr int kLearnRowsShown = 5;
    int32_t m_LearnLists[kLearnLists][kLearnListSize] = {};

    // The booster slots' state: the item code, the serial and the spent
    // uses of slot 0 and slot 1; the remaining capacity counters A and B
    // show; the two blinking indicators of window 5 (timer 0 off, and the
    // count of 0.2-second ticks).
    struct BoosterSlotState {
        int32_t nItemCode = 0;
        int32_t nSerial = 0;
        int32_t nSpent = 0;
    };
    BoosterSlotState m_BoosterState[2] = {};
    int32_t m_nBoosterCounter[2] = {};
    float m_fIndicatorTimer[2] = {};
    int32_t m_nIndicatorStep[2] = {};

    // Upgrade (24, 54..56) and charm making (35, 36).
    int m_nUpgradeLists[7 + 6 * 7] = {};
    int m_nUpgradeChoice = 0;
    int m_nUpgradeNextSlot = 0;    // the material slot an item released over window 24 goes to
    uint8_t m_bUpgradePending = 0; // an upgrade request waits for its result
    uint8_t m_byWindow24Rows = 0;  // the rows of window 24's scrolled list
    int m_nWindow24Top = 0;        // and its first visible row
    int m_nCharmChosenSlot = 0;
    uint8_t m_bCharmSecondMark = 0;
    int m_nCharmResult = 0;
    int m_nWindow32Values[2] = {-1, -1};

    // The warehouse cell under the mouse (page * 96 + row * 8 + col, -1 none).
    int m_nMouseWarehouseCell = -1;

    // Private shops (37..39).
    // The own shop's two title lines (shown while selling and in window
    // 39), then the two lines its set-up boxes hold.
    char m_szShopTexts[4][27] = {};
    char m_szShopOwnerName[12] = {};     // the shop's owner, cleared when window 37 closes
    uint8_t m_byShopTitleFilter[2] = {}; // the word filter's result of each set-up box
    int m_nShopBuySerial = 0;
    int m_nShopPaySerial = 0; // the purchase sent, paid when its item is reported sold
    int m_nShopPayPrice = 0;
    uint8_t m_byShopSign = 0;
    int m_nShopValues[3] = {};
    uint8_t m_bShopClosedByGame = 0;
    uint8_t m_bShopVisit = 0;
    // The own shop: the value word kept with the sale list and the
    // first-opening flag; the shop windows' ready flag (1: a click may act).
    int32_t m_nShopValueWord = 0;
    uint8_t m_bShopFirstOpen = 0;
    uint8_t m_bShopWindowSet = 1;
    uint32_t m_nVisitedShopOwner = 0; // unique id of the owner of the shop being visited
    uint8_t m_bShopOpenFlag = 0;      // set when window 37 opens, cleared by the two shop views

    // What the message box's confirmations send: the use of confirmation 9
    // (kind and value), the amount typed into window 46, the NPC kind of the
    // last conversation (-1 none), the charm product chosen in window 35 and
    // the ready flags of the upgrade window and of the item operation.
    // Window 46 sets the amount, the charm windows' make button the product
    // and the item use the use.
    uint8_t m_PendingUseKind = 0;
    int32_t m_PendingUseValue = 0;
    int32_t m_nPointAmount = 0;
    int32_t m_nCharmProduct = 0;
    int32_t m_nCharmMaterial = 0; // the material code the chosen product asks for, 0 none
    uint8_t m_bUpgradeReady = 1;
    uint8_t m_bItemOpReady = 1;
    // The game menu (window 11) open: one state for screen settings below 2,
    // one for the others.
    uint8_t m_bySystemMenuState[2] = {};

    // Item billing (42), item service (45) and mail (48..52).
    int m_nBillingCount = 0;
    int m_nBillingTop = 0;
    uint8_t m_bBillingListDone = 0;
    uint32_t m_dwBillingDeadline = 0;
    uint8_t m_byBillingChoice = 0;    // the list's choice byte, 0 none
    uint8_t m_byItemServiceState = 0; // the item service's kind (SM_449 0)
    uint32_t m_dwServiceMoney = 0;    // money held by the item service
    // The dungeon names of SM_448 6 (11 bytes and a NUL; empty ones stay in
    // their place) and how many are not empty.
    char m_DungeonNames[10][12] = {};
    uint8_t m_nDungeonNameCount = 0;
    uint32_t m_dwServicePrice = 0; // the item-service price window 45 shows
    int m_nMailValues[2] = {};
    int m_nMailSelection = 0;
    int m_nMailCount = 0;
    uint8_t m_byMailMode = 0;
    int m_nMailFirstRow = 0; // the first visible row of window 49's list
    // Window 38's amount, and the name typed into window 43 (19 bytes and a NUL).
    int m_nSecondAmount = 0;
    char m_szEntryField[20] = {};

    // The NPC action last run by the conversation.
    int m_nLastNpcAction = -1;

    // Guild windows (64..76), timed bar (77), cash shop (81..83), stat split (86).
    uint8_t m_byGuildCreateMode = 0; // window 64: 0 founding, 1 guild master
    uint8_t m_bNoticeEditing = 0;
    uint8_t m_byGradeMember = 255; // the member of the grade window (72), 255 none
    // The guild-mark editor (64..66): the mark list of window 65 (guild slot
    // of cell i, -1 empty; cell 0 the blank mark) and its chosen cell, the
    // chosen mark as loaded and the mark being edited (ARGB, index x * 16 +
    // y), the gradient's base colour, the last cursor point in the gradient,
    // the chosen colour and the hue bar's 128 colours.
    int32_t m_MarkList[55] = {};
    int m_nMarkListChoice = 0;
    uint32_t m_ChosenMarkPixels[256] = {};
    uint32_t m_MarkPixels[256] = {};
    uint32_t m_nGradientBase = 0;
    int m_nGradientHoverX = 0;
    int m_nGradientHoverY = 0;
    uint32_t m_nChosenColour = 0;
    uint32_t m_HueStrip[128] = {};
    uint32_t m_dwTimedBarStart = 0;
    // The cash shop's catalogue (81): the drawing records the first entry of
    // the lines three back and the entry of its fourth line (the scroll
    // targets) and how many lines it filled; the page is the first entry
    // shown. The category (0 all), the own-job filter and the entry that
    // window 82 buys (-1 none).
    int m_nCashServiceValues[2] = {};
    int m_nCashServicePage = 0;
    int m_nCashLinesDrawn = 0;
    int m_nCashCategory = 0;
    uint8_t m_byCashOwnJob = 0;
    int m_nCashChosenEntry = -1;
    int m_nCashChosenCode = 0;      // the item code of the goods window 82 shows
    uint8_t m_bCashListAsked = 0;   // the main bar's button asked for the goods already
    char m_szGiftName[12] = {};     // the chosen recipient of a gift
    int m_nGiftFriend = 0;          // the row of window 83 it was chosen on
    int m_nStatSplit[4] = {};       // the chosen stat (1..3, 0 none), then the three amounts
    uint8_t m_bCharacterDetail = 0; // window 8 shows its details

    // Mode switches: the mode flags the server options keep (modes 3, 10,
    // 11, 12 and 16 by number) and the flag that refuses the resting mode
    // (mode 5) while it is 1.
    uint8_t m_byModeFlag[17] = {};
    uint8_t m_bRestModeRefused = 0;
};
