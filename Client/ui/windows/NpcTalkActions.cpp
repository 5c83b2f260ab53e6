// The actions of the conversation's options: service requests, windows and
// pages that depend on the own character.
#include "EngineLibs/OBJ/HorseList.h"
#include "app/DebugConsole.h"
#include "net/ClientSession.h"
#include "net/MessageTypes.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/InterfaceRequests.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/NpcRequests.h"
#include "ui/windows/NpcTalkWindow.h"
#include "world/Map.h"

#include <cstring>
#include <initializer_list>

namespace {

// What a plain row of the action table does.
enum class Act : uint8_t {
    // Sends and opens nothing; the row's closes flag still applies.
    None,
    Svc,      // OpenNpcServicePage(a)
    Open,     // OpenWindow(a), then OpenWindow(b) when b is set
    Teleport, // CM_TELEPORTER kind a, index b, value -1
    Use,      // CM_319 code a, value b
    Service,  // CM_272 sub-code a, b and -1 (b = -1: the conversation's kind index)
    Dungeon,  // CM_448 operation a, dungeon b
    // CM_449 for dungeon b; a is not read.
    DungeonItem,
    ItemService, // 426 service a, choice b
    Message,     // system message a
};

// One action that needs no condition. DoServiceAction takes the first row with a matching code and
// then returns, so a code listed here never reaches its switch, and a second row with the same
// code would have no effect. An Open row with a single window must give b as -1, because the
// default 0 would open window 0 as well.
struct ActionRow {
    int16_t code;
    bool closes;
    Act act;
    int16_t a = 0;
    int16_t b = 0;
};

// clang-format off
constexpr ActionRow kActionRows[] = {
    {0, true, Act::None},
    {3, true, Act::Svc, 0}, {4, true, Act::Svc, 1}, {9, true, Act::Svc, 2}, {10, true, Act::Svc, 3},
    {15, true, Act::Message, 294}, {16, true, Act::Open, 29, -1},
    {27, true, Act::Teleport, 255, 0}, {44, true, Act::Teleport, 255, 1}, {45, true, Act::Teleport, 255, 2},
    {69, true, Act::Teleport, 255, 3},
    {31, true, Act::Open, 35, 6}, {32, true, Act::Open, 35, 6}, {33, true, Act::Open, 35, 6},
    {34, true, Act::Open, 35, 6}, {35, true, Act::Open, 35, 6}, {36, true, Act::Open, 35, 6},
    {41, true, Act::Open, 35, 6}, {42, true, Act::Open, 35, 6},
    {37, true, Act::Open, 36, 6}, {38, true, Act::Open, 36, 6}, {43, true, Act::Open, 31, -1},
    {47, true, Act::Svc, 4}, {48, true, Act::Svc, 6}, {49, true, Act::Svc, 7}, {50, true, Act::Svc, 5},
    {51, true, Act::Svc, 8}, {52, true, Act::Svc, 9},
    {53, true, Act::Service, 1, 13},
    {54, true, Act::Dungeon, 0, 0}, {59, true, Act::Dungeon, 0, 1}, {64, true, Act::Dungeon, 0, 2},
    {70, true, Act::Dungeon, 0, 3}, {215, true, Act::Dungeon, 0, 8},
    {55, true, Act::Dungeon, 1, 0}, {60, true, Act::Dungeon, 1, 1}, {65, true, Act::Dungeon, 1, 2},
    {71, true, Act::Dungeon, 1, 3}, {216, true, Act::Dungeon, 1, 8},
    {56, true, Act::DungeonItem, 0, 0}, {61, true, Act::DungeonItem, 0, 1}, {66, true, Act::DungeonItem, 0, 2},
    {72, true, Act::DungeonItem, 0, 3}, {217, true, Act::DungeonItem, 0, 8},
    {57, true, Act::Teleport, 254, 0}, {62, true, Act::Teleport, 254, 1}, {67, true, Act::Teleport, 254, 2},
    {73, true, Act::Teleport, 254, 3}, {218, true, Act::Teleport, 254, 8},
    {58, true, Act::Dungeon, 4, 0}, {63, true, Act::Dungeon, 4, 1}, {68, true, Act::Dungeon, 4, 2},
    {74, true, Act::Dungeon, 4, 3}, {219, true, Act::Dungeon, 4, 8},
    {75, true, Act::Service, 0, -1}, {76, true, Act::Service, 0, -1}, {77, true, Act::Service, 0, -1},
    {78, true, Act::Service, 0, -1},
    {80, false, Act::Dungeon, 2, 0}, {81, false, Act::Dungeon, 2, 1}, {82, false, Act::Dungeon, 2, 2},
    {83, false, Act::Dungeon, 2, 3}, {220, false, Act::Dungeon, 2, 8},
    {84, true, Act::Use, 92, 0},
    {95, false, Act::Use, 99, 0}, {96, false, Act::Use, 100, 0}, {97, false, Act::Use, 101, 0},
    {98, true, Act::Teleport, 200, 0},
    {200, true, Act::Svc, 17}, {201, true, Act::Svc, 18}, {202, true, Act::Svc, 16}, {203, true, Act::Svc, 19},
    {204, true, Act::Svc, 20}, {205, true, Act::Svc, 21}, {206, true, Act::Svc, 22}, {207, true, Act::Svc, 23},
    {208, true, Act::Svc, 24}, {209, true, Act::Svc, 25}, {210, true, Act::Svc, 26}, {211, true, Act::Svc, 27},
    {212, true, Act::Svc, 28},
    {213, false, Act::Use, 123, 0}, {214, true, Act::Teleport, 255, 8}, {222, true, Act::Use, 127, 0},
    {229, true, Act::Use, 136, 0}, {230, true, Act::Use, 137, 0}, {231, true, Act::Use, 139, 0},
    {232, true, Act::Use, 140, 0}, {233, true, Act::Use, 141, 0}, {234, true, Act::Use, 142, 0},
    {236, true, Act::Use, 138, 0}, {237, true, Act::Use, 149, 0}, {238, false, Act::Use, 150, 0},
    {239, true, Act::Use, 150, 1}, {240, true, Act::Use, 150, 2}, {241, true, Act::Use, 150, 3},
    {242, true, Act::Use, 151, 0}, {252, true, Act::Use, 151, 0}, {253, true, Act::Use, 151, 0},
    {243, false, Act::Use, 152, 0}, {246, true, Act::Use, 290, 0},
    {247, false, Act::Use, 161, 0}, {248, false, Act::Use, 162, 0}, {249, false, Act::Use, 163, 0},
    {250, true, Act::Teleport, 201, 4}, {251, true, Act::Teleport, 201, 5},
    {254, true, Act::Use, 166, 0}, {255, true, Act::Use, 168, 0}, {257, true, Act::Use, 171, 0},
    {256, true, Act::Open, 53, -1},
    {258, true, Act::Use, 202, 0}, {259, true, Act::Use, 203, 0}, {260, true, Act::Use, 214, 0},
    {261, true, Act::Use, 215, 0}, {262, true, Act::Use, 216, 0},
    {264, true, Act::Teleport, 202, 6}, {265, true, Act::Use, 212, 0}, {266, true, Act::Use, 213, 0},
    {279, true, Act::Use, 228, 0}, {280, true, Act::Use, 222, 0}, {281, true, Act::Use, 223, 0},
    {282, true, Act::Use, 224, 0}, {283, true, Act::Use, 229, 0}, {284, true, Act::Use, 239, 0},
    {285, true, Act::Service, 1, 575}, {286, true, Act::Use, 278, 0},
    {287, true, Act::ItemService, 4, 0}, {288, true, Act::ItemService, 4, 1}, {289, false, Act::Use, 284, 0},
    {290, true, Act::ItemService, 5, 0}, {291, true, Act::ItemService, 5, 1},
    {292, true, Act::Use, 285, 0}, {293, true, Act::Use, 286, 0},
    {298, true, Act::Use, 293, 0}, {299, true, Act::Use, 294, 0}, {300, true, Act::Use, 295, 0},
    {301, true, Act::Use, 301, 0},
    {302, true, Act::Use, 306, 0}, {303, true, Act::Use, 306, 0}, {304, true, Act::Use, 306, 0},
    {305, true, Act::Use, 306, 0}, {306, true, Act::Use, 307, 0}, {307, true, Act::Use, 311, 0},
    // The code window (request 150) has no other way in.
    {308, true, Act::Open, 33, -1},
};
// clang-format on

bool IsActAnyOf(int n, std::initializer_list<int> values) {
    for (int v : values)
        if (v == n)
            return true;
    return false;
}

// Taking the struct by reference keeps its type, so sizeof gives the full message size with the
// header rather than that of a pointer.
template <typename Msg> void SendNpcRequest(uint16_t wType, Msg& msg) {
    g_Session.SendRequest(wType, reinterpret_cast<uint8_t*>(&msg), sizeof(msg));
}

// Sends CM_272. Callers pass -1 as nSecond when they have no NPC id to give, except for kind 575,
// which goes out with 0.
void SendService(uint8_t bySubCode, int nFirst, int nSecond) {
    NpcServiceMsg msg = {};
    msg.bySubCode = bySubCode;
    msg.nFirst = nFirst;
    msg.nSecond = nSecond;
    SendNpcRequest(CM_272, msg);
}

void SendUse(uint32_t dwCode, uint32_t dwValue) {
    NpcUseMsg msg = {};
    msg.dwCode = dwCode;
    msg.dwValue = dwValue;
    SendNpcRequest(CM_319, msg);
}

void SendDungeon(uint8_t byOperation, int nDungeon) {
    DungeonRequestMsg msg = {};
    msg.byOperation = byOperation;
    msg.byDungeon = static_cast<uint8_t>(nDungeon);
    SendNpcRequest(CM_448, msg);
}

// byZero is not set because the zero initialisation already gives its value.
void SendDungeonItem(int nDungeon) {
    DungeonItemMsg msg = {};
    msg.byDungeon = static_cast<uint8_t>(nDungeon);
    SendNpcRequest(CM_449, msg);
}

void SendClassRequest(int nClass) {
    ClassChangeMsg msg = {};
    msg.byClass = static_cast<uint8_t>(nClass);
    SendNpcRequest(CM_356, msg);
}

// Sends a teleport with -1 in the place where ChooseServiceLine passes the id of the service NPC.
void SendTeleport(int nKind, int nIndex) {
    g_Session.SendTeleport(static_cast<uint8_t>(nKind), static_cast<uint8_t>(nIndex), -1);
}

// The index (0..5) of the class pairs 7/40 .. 12/45, -1 none.
int ClassPairIndex(int nClass) {
    // Both ranges map to the same index: classes 9 and 42 each give 2. Callers add the index to
    // the first page or NPC kind of a run of six.
    if (nClass >= 7 && nClass <= 12)
        return nClass - 7;
    if (nClass >= 40 && nClass <= 45)
        return nClass - 40;
    return -1;
}

// The page of action 263 by class and level; nPage when no step matches.
int ClassPage(int nClass, int nLevel, int nPage) {
    // Works in two passes. This chain picks the page for level 250 and above, and the tests after
    // it replace that page for some classes below 250. Class 8 gets 338 at level 250 but 337 at
    // level 100, while classes 40 to 51 keep the page chosen here at any level.
    if ((nClass >= 40 && nClass <= 43) || nClass == 50 || nClass == 51)
        nPage = 336;
    else if (nClass == 44 || nClass == 45)
        nPage = 344;
    else if (nClass >= 46 && nClass <= 49)
        nPage = 352;
    else if (nClass >= 7 && nClass <= 10)
        nPage = 338;
    else if (nClass == 11 || nClass == 12)
        nPage = 346;
    else if (nClass >= 31 && nClass <= 34)
        nPage = 354;
    else if (nClass == 35 || nClass == 36)
        nPage = 362;
    // Classes that the chain does not name, such as 0 or 30, keep the caller's page from this
    // level on.
    if (nLevel >= 250)
        return nPage;
    if (IsActAnyOf(nClass, {0, 1, 2}) || (nClass >= 7 && nClass <= 10))
        nPage = 337;
    if (IsActAnyOf(nClass, {4, 5, 6, 11, 12}))
        nPage = 345;
    if (nClass >= 30 && nClass <= 34)
        nPage = 353;
    // Must follow the range test above: class 30 matches both and has to end with 361, not 353.
    if (IsActAnyOf(nClass, {30, 35, 36}))
        nPage = 361;
    return nPage;
}

} // namespace

bool IsStandingBelow(int nLimit) {
    // The limit itself is refused: with a limit of 30, a value of 29 passes and 30 does not. The
    // message is shown here, so callers only have to skip their request.
    if (g_Pc.m_MyEntry.byPkValue < nLimit)
        return true;
    g_InterfaceManager.ShowSystemMessage(154);
    return false;
}

// Records the number before the page is shown. DoHorseAction uses this for pages 32, 100 and 257
// and calls ShowTalkPage directly for its others.
void CNpcTalkWindow::ShowPageNumbered(int nPage) {
    m_nCurrentPageNumber = nPage;
    ShowTalkPage(nPage);
}

// Runs the action behind a conversation option. Fixed actions come from kActionRows; the switch
// below handles those that depend on the character, the NPC or nParam. nParam has no effect on a
// table row.
void CNpcTalkWindow::DoServiceAction(int nCode, int nParam) {
    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_nLastNpcAction = nCode;
    g_DebugConsole.Log("\n NpcTalk : action(%d,%d)", nCode, nParam);
    for (const ActionRow& row : kActionRows) {
        if (row.code != nCode)
            continue;
        // Closing comes before the action, so a window or page opened by the row appears after the
        // conversation is gone. The kind members are read after Close() here and in the switch, so
        // a Close() that reset them would change what the requests carry.
        if (row.closes)
            Close();
        switch (row.act) {
        case Act::None:
            break;
        case Act::Svc:
            ui.OpenNpcServicePage(row.a);
            break;
        case Act::Open:
            ui.OpenWindow(row.a);
            // -1 means there is no second window.
            if (row.b >= 0)
                ui.OpenWindow(row.b);
            break;
        case Act::Teleport:
            SendTeleport(row.a, row.b);
            break;
        case Act::Use:
            SendUse(static_cast<uint32_t>(row.a), static_cast<uint32_t>(row.b));
            break;
        case Act::Service:
            // Code 53 sends 1, 13, -1 and code 285 sends 1, 575, 0. Codes 75 to 78 have b = -1 and
            // send the kind index of the current conversation instead.
            SendService(static_cast<uint8_t>(row.a), row.b == -1 ? m_nNpcKindIndex : row.b,
                        row.b == 575 ? 0 : -1);
            break;
        case Act::Dungeon:
            SendDungeon(static_cast<uint8_t>(row.a), row.b);
            break;
        case Act::DungeonItem:
            SendDungeonItem(row.b);
            break;
        case Act::Message:
            ui.ShowSystemMessage(row.a);
            break;
        case Act::ItemService: {
            ItemServiceChoiceMsg msg = {};
            msg.byService = static_cast<uint8_t>(row.a);
            msg.nChoice = row.b;
            SendNpcRequest(CM_426, msg);
            break;
        }
        }
        return;
    }

    // Only codes without a table row get here.
    const PcTableEntry& own = g_Pc.m_MyEntry;
    const int nClass = own.nJob;
    const int nBody = own.nIndex;
    switch (nCode) {
    case 1:
    case 2:
    case 7:
    case 8:
        DoClassAction(nCode);
        break;
    case 5:
        // The conversation ends even if the standing check then refuses the service. Cases 11, 12
        // and 13 do the same with their own limits.
        Close();
        if (IsStandingBelow(30))
            SendService(0, m_nNpcKindIndex, -1);
        break;
    case 6:
        // A held item blocks the action before Close(), so the conversation stays open and the
        // player can put the item down and choose again.
        if (ui.m_bItemHeld != 0) {
            ui.ShowSystemMessage(119);
            break;
        }
        Close();
        ui.OpenWindow(24);
        if (!ui.IsWindowShown(6))
            ui.OpenWindow(6);
        break;
    case 11:
        Close();
        if (IsStandingBelow(10)) {
            MapServiceMsg msg = {};
            // Only the low byte fits the message, so a map number of 300 would go out as 44.
            msg.byMap = static_cast<uint8_t>(g_Map.m_nLoadedMap);
            SendNpcRequest(CM_425, msg);
        }
        break;
    case 12:
        Close();
        // Uses the kind and id of the last service NPC, whereas case 5 sends the conversation's
        // kind index and -1.
        if (IsStandingBelow(30))
            SendService(1, g_nLastServiceNpcKind, g_nLastServiceNpcId);
        break;
    case 13:
        Close();
        if (IsStandingBelow(20)) {
            NpcTradeMsg msg = {};
            msg.nNpcKind = g_nLastServiceNpcKind;
            msg.nNpcId = g_nLastServiceNpcId;
            msg.byFour = 4;
            SendNpcRequest(CM_413, msg);
        }
        break;
    case 14:
    case 17:
    case 18:
    case 19:
    case 20:
    case 29:
    case 30:
        DoHorseAction(nCode);
        break;
    case 21:
    case 22:
        Close();
        ui.SendCM_359(nCode == 21 ? 0 : 1);
        break;
    case 28:
        Close();
        g_Session.SendModeChange(14);
        break;
    case 46:
        // Chooses a page by the character's body index and keeps the conversation open. An index
        // outside 0 to 4 changes nothing.
        if (nBody == 0 || nBody == 1)
            ShowTalkPage(28);
        else if (nBody == 2)
            ShowTalkPage(114);
        else if (nBody == 3 || nBody == 4)
            ShowTalkPage(255);
        break;
    case 79:
        Close();
        // Sends the NPC kind itself, not the kind index that case 5 uses.
        SendService(1, m_nNpcKind, -1);
        break;
    case 85:
    case 86: {
        // An NPC serves only its own class pair. Class 9 gives index 2 and so needs NPC kind 247,
        // where code 85 opens service page 12 and code 86 shows talk page 285. Another class or
        // NPC leads to page 287, and bodies 3 and 4 get page 262 before the pair is looked at.
        const int nPair = ClassPairIndex(nClass);
        if (nBody == 3 || nBody == 4) {
            ShowTalkPage(262);
        } else if (nPair >= 0 && m_nNpcKind == 245 + nPair) {
            if (nCode == 85) {
                Close();
                ui.OpenNpcServicePage(10 + nPair);
            } else {
                ShowTalkPage(285);
            }
        } else {
            ShowTalkPage(287);
        }
        break;
    }
    case 87: {
        Close();
        const int nPair = ClassPairIndex(nClass);
        // Class 9 or 42 opens page 31. A class outside the pairs only has the conversation closed.
        if (nPair >= 0)
            ui.OpenNpcServicePage(29 + nPair);
        break;
    }
    case 88: {
        Close();
        // Does for classes 31 to 36 and 46 to 51 what ClassPairIndex does for the other pairs:
        // class 48 gives 2 and opens page 37.
        int nPair = -1;
        if (nClass >= 31 && nClass <= 36)
            nPair = nClass - 31;
        else if (nClass >= 46 && nClass <= 51)
            nPair = nClass - 46;
        if (nPair >= 0)
            ui.OpenNpcServicePage(35 + nPair);
        break;
    }
    case 91:
    case 92:
        Close();
        // The table rows name dungeons 0 to 3 and 8 directly; here the option's parameter counts
        // from dungeon 4, so nParam 1 means dungeon 5.
        SendDungeon(nCode == 91 ? 0 : 1, nParam + 4);
        break;
    case 93:
        Close();
        SendTeleport(255, nParam + 4);
        break;
    case 94:
        // Like the table rows for operation 2, this one leaves the conversation open.
        SendDungeon(2, nParam + 4);
        // Only a dungeon index the conversation knows is kept.
        if (nParam + 4 >= 4 && nParam + 4 <= 8)
            m_byDungeon = static_cast<uint8_t>(nParam + 4);
        break;
    case 221: {
        // Cleared before the request goes out, so that entries from an earlier request do not
        // remain. This happens even if no NPC kind below matches.
        std::memset(g_GuildManager.m_DungeonSchedule, 0, sizeof(g_GuildManager.m_DungeonSchedule));
        static constexpr int kKinds[] = {216, 217, 218, 219, 359};
        // Runs parallel to kKinds, so both must keep the same order and length: NPC kind 359 asks
        // for dungeon 8. The kinds differ, so at most one request is sent.
        static constexpr uint8_t kDungeons[] = {0, 1, 2, 3, 8};
        for (int i = 0; i < 5; ++i) {
            if (m_wServiceNpcKind != kKinds[i])
                continue;
            DungeonScheduleMsg msg = {};
            msg.byDungeon = kDungeons[i];
            SendNpcRequest(CM_339, msg);
        }
        break;
    }
    case 223:
    case 224:
    case 225:
    case 226:
    case 227:
    case 228:
        // Each code stands for one class, counted from 31: code 225 needs class 33 and then shows
        // page 286. Any other class gets page 287.
        ShowTalkPage(nClass == 31 + (nCode - 223) ? 286 : 287);
        break;
    case 235:
        Close();
        // The table has fixed rows for the same kind 201 with indexes 4 and 5; here the index
        // comes from the option.
        SendTeleport(201, nParam);
        break;
    case 244:
        Close();
        ui.m_byMailMode = 0;
        // Exactly 10000 is enough. With less, window 48 is closed in case it was already open, and
        // a message is shown instead.
        if (ui.m_Status.dwMoney < 10000) {
            ui.ShowSystemMessage(9);
            ui.CloseWindow(48);
        } else {
            ui.OpenWindow(48);
            ui.OpenWindow(6);
        }
        break;
    case 245:
        Close();
        // Set before the window opens, so that the list starts at its first row. EndService reads
        // the same value when it hides mail rows.
        ui.m_nMailFirstRow = 0;
        ui.OpenWindow(49);
        break;
    case 263:
        // The current page's number is its distance from the start of m_Pages, or -1 without a
        // page. ClassPage returns it unchanged for a class that no step matches, which shows the
        // same page again.
        ShowTalkPage(ClassPage(nClass, ui.m_Status.nLevel,
                               m_pCurrentPage != nullptr ? static_cast<int>(m_pCurrentPage - m_Pages) : -1));
        break;
    case 294:
    case 295:
    case 296:
    case 297:
        DoGuildAction(nCode);
        break;
    default:
        if (nCode >= 267 && nCode <= 278) {
            // A class that the row does not serve stays in the conversation.
            if (nClass == 40 + (nCode - 267)) {
                Close();
                ui.OpenNpcServicePage(41 + (nCode - 267));
            } else {
                ShowTalkPage(334);
            }
        }
        break;
    }
}

// Codes 1 and 2 form the first choice and 7 and 8 the second. The refusals come before Close(), so
// they appear as pages of the conversation; only an accepted request closes it.
void CNpcTalkWindow::DoClassAction(int nCode) {
    const int nClass = g_Pc.m_MyEntry.nJob;
    const int nLevel = g_InterfaceManager.m_Status.nLevel;
    const bool bFirst = nCode == 1 || nCode == 2;
    // A character that already has one of the two classes of this choice is turned away before the
    // level is looked at.
    if (bFirst ? (nClass == 1 || nClass == 2) : (nClass == 5 || nClass == 6)) {
        ShowTalkPage(bFirst ? 2 : 14);
        return;
    }
    if (nLevel < 10) {
        ShowTalkPage(bFirst ? 6 : 18);
        return;
    }
    Close();
    switch (nCode) {
    case 1:
        // Puts the current class above the low four bits and the choice into them: class 0 sends
        // 1, and class 4 would send 65. Codes 7 and 8 send the plain number 5 or 6 without the
        // current class.
        SendClassRequest(nClass * 16 + 1);
        break;
    case 2:
        SendClassRequest(nClass * 16 + 2);
        break;
    default:
        SendClassRequest(nCode == 7 ? 5 : 6);
        break;
    }
}

// Handles the horse options. Requests name a horse by its index in the horse list, which
// FindByOwner looks up by the character's unique id and reports as -1 when there is none.
void CNpcTalkWindow::DoHorseAction(int nCode) {
    CInterfaceManager& ui = g_InterfaceManager;
    CHorseList& horses = g_HorseList;
    const int nOwnId = g_Pc.m_MyEntry.nUnique;
    switch (nCode) {
    case 14:
        Close();
        if (horses.FindByOwner(nOwnId) == -1) {
            // The purpose is set before the input window opens, and only a character without a
            // horse gets this far.
            ui.m_nTextInputPurpose = 0;
            ui.OpenWindow(30);
        } else {
            ui.ShowSystemMessage(140);
        }
        break;
    case 17: {
        Close();
        if (g_Pc.m_MyCharacter.m_LinkInfo.link == 0) {
            ui.ShowSystemMessage(156);
            break;
        }
        const int nHorse = horses.FindByOwner(nOwnId);
        // The index is checked before it is used on the array, and the owner is compared again.
        // Nothing is sent, and no message appears, if the horse's state is 2 or higher.
        if (nHorse >= 0 && horses.m_Horse[nHorse].ownerId == static_cast<uint32_t>(nOwnId) &&
            GetHorseState(nHorse) < 2)
            horses.RequestHorseAction(0, nHorse);
        break;
    }
    case 18: {
        Close();
        // The item is required before the horse is looked up; without it the player gets message
        // 157. After that, only a horse in state 4 or 5 leads to a request.
        if (ui.FindSpecialInventoryItem() == -1) {
            ui.ShowSystemMessage(157);
            break;
        }
        const int nHorse = horses.FindByOwner(nOwnId);
        if (nHorse >= 0 && (GetHorseState(nHorse) == 4 || GetHorseState(nHorse) == 5))
            horses.RequestHorseAction(1, nHorse);
        break;
    }
    case 19: {
        const int nRide = horses.GetRideState();
        if (nRide == 2 || nRide == 3) {
            ShowPageNumbered(32);
        } else {
            // Has to come before page 33, which is shown for any ride state other than 2 and 3.
            horses.CollectOwnHorses();
            ShowTalkPage(33);
        }
        break;
    }
    case 20: {
        Close();
        int nHorse = horses.m_nCurrent;
        // Without a current horse the first listed one is used. The count is checked first because
        // m_nListed[0] means nothing when the list is empty.
        if (nHorse < 0 && horses.m_byListed > 0)
            nHorse = horses.m_nListed[0];
        horses.RequestHorseAction(2, nHorse);
        break;
    }
    case 29: {
        const int nKind = horses.GetCurrentKind();
        const HorseInfo* pHorse = horses.Current();
        const int nBody = g_Pc.m_MyEntry.nIndex;
        // These kinds get page 102 whatever the levels are, because they are tested first.
        // Otherwise the character needs level 50 and the horse level 15; the null test must stay
        // ahead of the read of the horse's level. Page 257 replaces 100 for bodies 3 and 4.
        if (IsActAnyOf(nKind, {3, 4, 5, 9, 10, 11, 14}))
            ShowTalkPage(102);
        else if (ui.m_Status.nLevel >= 50 && pHorse != nullptr && pHorse->level >= 15)
            ShowPageNumbered(nBody == 3 || nBody == 4 ? 257 : 100);
        else
            ShowTalkPage(101);
        break;
    }
    case 30:
        Close();
        horses.RequestSetName(nullptr, 2);
        break;
    default:
        break;
    }
}

// Handles the four guild options. The conversation closes first in each case, so refusals appear
// as system messages and not as talk pages.
void CNpcTalkWindow::DoGuildAction(int nCode) {
    CInterfaceManager& ui = g_InterfaceManager;
    const PcTableEntry& own = g_Pc.m_MyEntry;
    const bool bInGuild = own.nGuild != -1;
    // Computed without regard to membership, so the cases below ask for bInGuild first and only
    // then for the master.
    const bool bMaster = g_GuildManager.GetGuildMasterId() == own.nUnique;
    Close();
    switch (nCode) {
    case 294:
        // Leaves an open window 64 alone, so its mode is not switched to 0 while it is in use.
        if (ui.IsWindowShown(64))
            break;
        if (!bInGuild) {
            // Codes 294 and 295 share window 64 and differ in this mode, which is therefore set
            // before the window opens.
            ui.m_byGuildCreateMode = 0;
            ui.OpenWindow(64);
        } else {
            ui.ShowSystemMessage(311);
        }
        break;
    case 295:
        if (!bInGuild) {
            ui.ShowSystemMessage(233);
        } else if (bMaster) {
            ui.m_byGuildCreateMode = 1;
            ui.OpenWindow(64);
        } else {
            ui.ShowSystemMessage(234);
        }
        break;
    case 296:
        if (!bInGuild)
            ui.ShowSystemMessage(233);
        else if (bMaster)
            ui.OpenWindow(65);
        else
            ui.ShowSystemMessage(234);
        break;
    case 297:
        // Membership is enough here; the master is not required as in cases 295 and 296.
        if (!bInGuild)
            ui.ShowSystemMessage(233);
        else
            ui.OpenWindow(71);
        break;
    default:
        break;
    }
}
