// Which page a conversation opens on: the start table by NPC kind, with the
// rows that depend on the own character worked out in code.
#include "EngineLibs/OBJ/HorseList.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/NpcTalkWindow.h"

#include <initializer_list>

namespace {

// What a start row stores beside portrait and page.
enum : uint8_t {
    kNoService = 0,
    kService = 1,        // service NPC kind and last service NPC
    kLastServiceNpc = 2, // last service NPC only
    kServiceKind = 3,    // service NPC kind only
};

// Pages that depend on the own character.
enum : int16_t {
    // The rules count up from -10 to -1, so they cannot be mistaken for a page number in
    // StartRow::page. There is no free value left at the end: one more entry there would be 0,
    // which is a real page.
    kPageBody1 = -10, // kind 1: page 1 for body model 2, else 0
    kPageBody27,      // kind 27: page 12 for body model 2, else 13
    kPageMountKeeper, // the horse keepers
    kPageBody263,     // 299, 301, 302: page 263 for body models 0..2
    kPage525,         // by body model
    kPage526,         // page 340 for body model 2, else 382
    kPage527,         // page 348 for classes 31..34 and 46..49, else 383
    kPage528,         // page 356 for classes 35, 36, 50, 51, else 384
    kPageGuild606,    // page 422 in a guild, else 426
    kPageGuildMode,   // 607..609: in a guild after mode 4
};

// Rows are filled by position, so a later field needs the earlier ones written out: kind 299
// spells out kNoService, -1, -1 merely to reach its second page, 216. That field is read by
// kPageBody263 and kPageGuildMode alone.
struct StartRow {
    int16_t kind;
    int16_t portrait;
    int16_t page; // or one of the kPage* rules
    uint8_t service = kNoService;
    int8_t dungeon = -1; // the conversation's dungeon index, -1 unchanged
    int8_t closes = -1;  // windows closed first: a group of kCloseGroups
    int16_t other = 0;   // the second page of a rule
};

// A row's closes value is an index into this list, so the order matters. The row of kind 433 has
// 2, which closes windows 48, 49 and 51.
constexpr std::initializer_list<int> kCloseGroups[] = {{35}, {36}, {48, 49, 51}, {53, 54, 55, 56}};

// clang-format off
constexpr StartRow kStartRows[] = {
    {0, 2, 8}, {1, 0, kPageBody1}, {9, 1, 34}, {10, 1, 37}, {37, 1, 193}, {27, 3, kPageBody27}, {53, 2, 8},
    {55, 4, 20, kService}, {63, 4, 164, kService}, {64, 4, 75, kService}, {65, 4, 76, kService},
    {66, 4, 77, kService}, {67, 4, 78, kService}, {68, 4, 79, kService},
    {57, 5, kPageMountKeeper}, {151, 5, kPageMountKeeper}, {152, 5, kPageMountKeeper},
    {153, 5, kPageMountKeeper}, {154, 5, kPageMountKeeper}, {155, 5, kPageMountKeeper},
    {237, 5, kPageMountKeeper}, {242, 5, kPageMountKeeper}, {304, 56, kPageMountKeeper},
    {315, 56, kPageMountKeeper}, {316, 56, kPageMountKeeper}, {317, 56, kPageMountKeeper},
    {62, 2, 59}, {81, 30, 64}, {82, 7, 42}, {83, 2, 61}, {85, 6, 49, kNoService, 0}, {97, 58, 283},
    {117, 17, 85}, {118, 13, 81}, {119, 15, 71}, {120, 15, 72}, {121, 20, 80}, {122, 15, 73}, {123, 22, 88},
    {124, 24, 83}, {125, 15, 70}, {126, 29, 87}, {127, 14, 89}, {128, 26, 90}, {129, 20, 84}, {130, 28, 82},
    {131, 19, 91}, {132, 15, 74}, {133, 21, 92}, {134, 11, 93}, {135, 10, 94}, {136, 25, 95},
    {137, 9, 103, kNoService, -1, 0}, {138, 8, 52, kNoService, -1, 0}, {143, 27, 58, kNoService, -1, 0},
    {139, 16, 53, kNoService, -1, 1}, {140, 12, 55, kNoService, -1, 1}, {141, 18, 56, kNoService, -1, 1},
    {142, 23, 57, kNoService, -1, 1},
    {144, 2, 60}, {145, 2, 62}, {146, 2, 63},
    {147, 30, 65}, {148, 30, 66}, {149, 30, 67}, {150, 30, 68}, {156, 30, 69},
    {176, 32, 109, kNoService, 1}, {177, 31, 110, kNoService, 2}, {215, 34, 130, kNoService, 3},
    {184, 4, 113, kService},
    {216, 36, 133, kServiceKind}, {217, 37, 134, kServiceKind}, {218, 35, 135, kServiceKind},
    {219, 38, 136, kServiceKind},
    {224, 39, 330}, {233, 2, 147}, {238, 2, 151}, {234, 30, 148}, {239, 30, 152}, {235, 15, 149}, {240, 15, 153},
    {236, 4, 150, kService}, {241, 4, 154, kService}, {243, 4, 146, kService}, {244, 4, 155, kService},
    {245, 41, 156}, {246, 42, 157}, {247, 43, 158}, {248, 44, 159}, {249, 45, 160}, {250, 46, 161},
    {251, 40, 420}, {274, 33, 177, kService}, {298, 50, 222}, {300, 52, 223},
    {299, 51, kPageBody263, kNoService, -1, -1, 216}, {301, 53, kPageBody263, kNoService, -1, -1, 210},
    {302, 54, kPageBody263, kNoService, -1, -1, 204},
    {303, 55, 229, kService}, {312, 55, 244, kService}, {313, 55, 245, kService}, {314, 55, 246, kService},
    {305, 57, 237, kLastServiceNpc}, {318, 57, 248, kLastServiceNpc}, {319, 57, 249, kLastServiceNpc},
    {320, 57, 250, kLastServiceNpc},
    {306, 52, 238}, {307, 52, 239}, {308, 52, 240}, {309, 50, 241}, {310, 50, 242}, {311, 50, 243},
    {335, 36, 251, kService}, {337, 37, 252, kService}, {338, 35, 253, kService}, {339, 38, 254, kService},
    {340, 4, 258, kService}, {343, 4, 261, kService}, {341, 55, 259, kService}, {342, 55, 260, kService},
    {344, 55, 264, kNoService, -1, 0}, {345, 55, 267, kNoService, -1, 0}, {346, 51, 270, kNoService, -1, 0},
    {347, 51, 271, kNoService, -1, 0}, {350, 53, 272, kNoService, -1, 0},
    {356, 36, 275, kService}, {357, 6, 276, kNoService, 8}, {359, 36, 279, kServiceKind},
    {373, 59, 288}, {408, 59, 303}, {419, 59, 308}, {420, 59, 309}, {421, 59, 310},
    {374, 60, 296}, {378, 67, 304}, {380, 61, 294}, {381, 64, 297},
    {391, 62, 299}, {392, 63, 298}, {407, 66, 300}, {412, 65, 301}, {414, 63, 302}, {418, 67, 307},
    {433, 68, 311, kNoService, -1, 2},
    {434, 70, 316}, {435, 69, 317}, {436, 70, 318}, {437, 69, 319},
    {462, 1, 320}, {463, 1, 320}, {464, 1, 320}, {465, 1, 320}, {466, 1, 320}, {467, 1, 320}, {468, 1, 320},
    {469, 1, 320}, {470, 1, 320}, {471, 1, 320}, {472, 1, 320},
    {481, 71, 324, kNoService, -1, 3},
    {487, 36, 325, kService}, {488, 37, 326, kService}, {489, 35, 327, kService}, {490, 38, 328, kService},
    {491, 36, 329, kService},
    {525, 72, kPage525}, {526, 73, kPage526}, {527, 74, kPage527}, {528, 75, kPage528},
    {529, 76, 364}, {541, 76, 366},
    {559, 1, 367}, {560, 1, 368}, {561, 1, 369}, {576, 1, 395}, {577, 1, 396},
    {562, 27, 370}, {564, 77, 372}, {565, 78, 376}, {566, 30, 385}, {567, 2, 386},
    {568, 50, 387}, {569, 50, 388}, {570, 50, 389},
    {571, 56, 390}, {572, 52, 391}, {573, 57, 392}, {574, 57, 393},
    {575, 79, 394, kService},
    {578, 15, 397}, {579, 23, 398}, {586, 80, 416}, {605, 81, 421},
    {606, 84, kPageGuild606},
    {607, 82, kPageGuildMode, kNoService, -1, -1, 425}, {608, 85, kPageGuildMode, kNoService, -1, -1, 423},
    {609, 83, kPageGuildMode, kNoService, -1, -1, 424},
};
// clang-format on

const StartRow* FindStartRow(int nKind) {
    // The first row of a kind wins, so a second row for the same kind would never be reached.
    for (const StartRow& row : kStartRows)
        if (row.kind == nKind)
            return &row;
    return nullptr;
}

bool IsStartAnyOf(int n, std::initializer_list<int> values) {
    for (int v : values)
        if (v == n)
            return true;
    return false;
}

// These are results of StartPage and share the values -1 and -2 with two kPage* rules. The two
// sets do not meet, because StartPage resolves every rule before it returns.
constexpr int kNoPage = -1;
constexpr int kRefused = -2;

// The horse keepers' page by the own class and the own horses.
int MountKeeperPage(int nKind) {
    const PcTableEntry& own = g_Pc.m_MyEntry;
    const int nClass = own.nJob;
    const bool bUnited = g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq != -1;
    if (bUnited && IsStartAnyOf(nClass, {35, 36, 50, 51, 4, 5, 6, 11, 12})) {
        // The player sees only this notice; kRefused makes StartTalk stop before it changes the
        // portrait, the page or any window.
        g_InterfaceManager.PostNotice(g_InterfaceManager.m_SvrMsgTable[201].szText, 0);
        return kRefused;
    }
    const int nRide = g_HorseList.GetRideState();
    if ((nClass >= 30 && nClass <= 36) || nClass == 50 || nClass == 51) {
        // CollectOwnHorses runs only in ride state -2, through the short-circuit. If it finds a
        // horse, control falls through to the ordinary page below.
        if (nRide == -2 && g_HorseList.CollectOwnHorses() == 0)
            return 232;
        if (nRide == -1)
            return 230;
        return nKind == 304 ? 234 : 247;
    }
    if (nRide == -2 && g_HorseList.CollectOwnHorses() == 0)
        return 23;
    if (nRide == -1)
        return 21;
    if (nKind == 57)
        return IsStartAnyOf(nClass, {1, 2, 7, 8, 9, 10, 40, 41, 42, 43}) ? 26 : 323;
    return 96;
}

// The page of a start row, kNoPage or kRefused.
int StartPage(const StartRow& row, uint8_t& byService) {
    const PcTableEntry& own = g_Pc.m_MyEntry;
    const int nBody = own.nIndex;
    const int nClass = own.nJob;
    // Guild number 0 is a valid guild; only negative numbers mean none.
    const bool bGuild = own.nGuild >= 0;
    switch (row.page) {
    case kPageBody1:
        return nBody == 2 ? 1 : 0;
    case kPageBody27:
        return nBody == 2 ? 12 : 13;
    case kPageMountKeeper:
        return MountKeeperPage(row.kind);
    case kPageBody263:
        // Kind 301 gives page 263 to body models 0 to 2 and its second page, 210, to the others.
        return nBody >= 0 && nBody <= 2 ? 263 : row.other;
    case kPage525:
        if (nBody == 0 || nBody == 1)
            return 332;
        if (nBody >= 2 && nBody <= 4) {
            // Kind 525 acts as a service NPC only for body models 2 to 4. The row cannot say so,
            // since its service value applies to everybody.
            byService = kService;
            return 381;
        }
        return kNoPage;
    case kPage526:
        return nBody == 2 ? 340 : 382;
    case kPage527:
        return (nClass >= 31 && nClass <= 34) || (nClass >= 46 && nClass <= 49) ? 348 : 383;
    case kPage528:
        return IsStartAnyOf(nClass, {35, 36, 50, 51}) ? 356 : 384;
    case kPageGuild606:
        return bGuild ? 422 : 426;
    case kPageGuildMode:
        if (!bGuild)
            return 426;
        // The request is made only while state flag 4 is set, and the page is the same either way.
        // Working out this page therefore has a side effect, so StartPage should be called once
        // per conversation.
        if (g_Pc.m_MyCharacter.HasStateFlag(4))
            g_Pc.RequestModeChange(4);
        return row.other;
    default:
        return row.page;
    }
}

} // namespace

// Looks up the row, works out the page, then stores what RenderTalk and ExpandMacros read later.
// False means that the kind has no row or the talk was refused; true does not promise a new page,
// as it is also returned when windows 37 or 39 block the talk and for kNoPage.
bool CNpcTalkWindow::StartTalk(int nKind, int nUniqueId) {
    CInterfaceManager& ui = g_InterfaceManager;
    if (ui.IsWindowShown(37) || ui.IsWindowShown(39))
        return true;
    // The kind is stored before the lookup, so it changes even when the method then returns false.
    m_nNpcKind = nKind;
    ui.m_nTalkNpcKind[0] = ui.m_nTalkNpcKind[1] = nKind;
    // 609 is the highest kind in the table. A row for a higher kind is not found until this limit
    // is raised too.
    const StartRow* pRow = nKind <= 609 ? FindStartRow(nKind) : nullptr;
    if (pRow == nullptr)
        return false;
    uint8_t byService = pRow->service;
    const int nPage = StartPage(*pRow, byService);
    // Checked before anything below is stored, so a refusal leaves the portrait, dungeon, service
    // kind and open windows as they were.
    if (nPage == kRefused)
        return false;
    m_nPortrait = pRow->portrait;
    // A row without a dungeon keeps the index of an earlier conversation, which words such as
    // [Time] go on using.
    if (pRow->dungeon >= 0)
        m_byDungeon = static_cast<uint8_t>(pRow->dungeon);
    if (byService == kService || byService == kServiceKind)
        m_wServiceNpcKind = static_cast<uint16_t>(nKind);
    if (byService == kService || byService == kLastServiceNpc) {
        g_nLastServiceNpcKind = nKind;
        g_nLastServiceNpcId = nUniqueId;
    }
    if (pRow->closes >= 0)
        for (int nWindow : kCloseGroups[pRow->closes])
            ui.CloseWindow(nWindow);
    // The portrait and service values are already set here, but the current page stays what it
    // was. Without this return, -1 would index m_Pages.
    if (nPage == kNoPage)
        return true;
    if (nKind == 0)
        m_nCurrentPageNumber = 8;
    m_pCurrentPage = &m_Pages[nPage];
    // The count is kept in the page itself, so it is reset at each start to drop what an earlier
    // conversation left there. It has to precede AddQuestLetter, as a later reset would overwrite
    // any count set there.
    m_pCurrentPage->byShownOptions = m_pCurrentPage->byLoadedOptions;
    AddQuestLetter(nKind);
    return true;
}
