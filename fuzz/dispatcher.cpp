// Sequences of received messages, each of its type's size, through the
// dispatcher with the null device. Input: bytes 3-7 set the session's and
// the lists' counters within their ranges; then up to 32 records, each the
// message type (2 bytes, little-endian) and its body: the type's size less
// the 8-byte header for a known type (missing bytes are zeros), else a
// length byte and that many bytes. The session and the interface start
// afresh for every input.
// Seeds: fuzz/corpus/dispatcher/ holds a full-size message of every type
// larger than 256 bytes (129, 130, 137, 259, 433, 437, 441, 442, 444, 449,
// 461), sequences of the login road and NPC arrivals, moves, places, jumps,
// states, leaves, attacks, timed hits, deaths, statuses and creature acts
// (npc-*; npc-skill-effects* name the NPC kinds and attack kinds that have
// attack effects), and of other players arriving alone, riding and united,
// moving, turning their heads, changing state and leaving (players-*), NPC
// locations for the minimap (minimap-*), items dropped, taken and removed
// (drops-*), the own-horse list with its level and value messages
// (horse-list-*) and the horse messages of the own and other riders:
// mounting, leaving, gear, naming, sending away (horse-ride-*, horse-edges);
// players' blows on players and NPCs with reactions (blows-*: motions and
// damages at their extremes in blows-edges); the quest answers of every
// command with accepts past three and removals past none (quests-*), level
// changes, notices and display options (levels-notices-options); the five
// chat lines from known and unknown speakers, with full fields, cut
// characters, odd scopes and enough lines to scroll (chat-*); invitations,
// unites and partings of the own character and of others, with absent
// partners, cells off the map and link values that would wrap (unite-*); the state
// switches of message 401 with players present and absent (state-switches)
// and skill levels, refusals and forgotten skills (skills-levels-forget);
// party joins past eight, leaves and invitations, friend adds past twenty,
// requests, removals and whereabouts, and the guild list with every
// membership event (community-*);
// players' hits on NPCs and skill motions of players and NPCs, with cells
// off the map, absent attackers, actors and targets (attacks-*);
// skill uses (377) of the own and other players: rows of every kind of
// effect, area casts at radius 7, leaps on and off the map, interrupted
// outcomes and absent casters and targets, and the NPC skill actions of
// message 341 for kinds 41..45 and 58 and kinds outside the table
// (skill-use*);
// item changes and notices of the own and other players with their values at
// the edges (items-changes, items-edges) and a character list whose crafted
// records and storage repeat item serials (items-serials);
// the item billing list past 50 entries with take-outs and notices
// (billing-*), the item service's list with cells 95, 96 and 255 and its
// results (item-service) and the further item services' results with
// values past each row and dungeon names without a terminator
// (item-services-448);
// the NPC service answers of list and map kinds, shops, results beyond 1 and
// kinds beyond the table, the teleporter's replies and server messages by
// number, repeated, out of range and opening conversation pages
// (npc-services);
// character states of every category and beyond, skill auras, deaths of
// players and NPCs, class changes and ammunition values, on the own
// character, a present player and absent ones, with codes and values at
// their extremes (states-*); shops opened by SM_272 of kinds 0, 9 and
// beyond the table with the purchase answers, positions off the inventory
// among them (shop-purchases).
// The map's NPC table, the player table, the dropped items
// and the horse list start empty every input; the own character is 1001 on
// a map of 64 cells a row; byte 2 odd puts the client into the world on a
// map of 32 blocks (the drops need both).
// NPC kinds 0, 13 and 361 have speech lines (a full 99-byte one among
// them), so the speech flags of 297, 298, 302 and 310 put balloons up
// (balloons-*: every line number, kinds 18, 650 and -1, absent NPCs).
#include "FuzzSupport.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/ThreadTable.h"
#include "app/WorldLock.h"
#include "net/ClientSession.h"
#include "net/MessageSizeTable.h"
#include "platform/MessageQueue.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Inputs long enough for several of the largest messages.
    fuzz::AddDefaultFlags(argc, argv, {"-max_len=12288", "-len_control=20"});
    CClientSession::InitMessageSizes();
    plat::SetMessageHandler([](const plat::Message&) -> intptr_t { return 0; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 8)
        return 0;
    fuzz::ResetSessionAndInterface();
    fuzz::ClearGameFolder();
    for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
        g_Map.m_NpcInfo[i] = NpcInfo{};
        g_Map.m_NpcTable[i].Init();
    }
    g_Map.m_nNpcCount = 0;
    static const bool s_bSpeech = [] {
        for (int kind : {0, 13, 361}) {
            NpcAttr& attr = g_Player_Manager.m_NpcAttr[kind];
            for (int line = 0; line < NpcAttr::kSpeechCount; line += 2)
                std::memset(attr.szSpeech[line], 'a' + line, static_cast<size_t>(line * 9));
            std::memset(attr.szSpeech[11], '\xB0', NpcAttr::kSpeechSize - 1);
        }
        return true;
    }();
    (void)s_bSpeech;
    g_ChatManager.ClearOverheads();
    static const int s_nStartMode = g_App.m_nGameMode;
    const bool bWorld = (data[2] & 1) != 0;
    g_App.m_nGameMode = bWorld ? CClientApp::kModeWorld : s_nStartMode;
    g_Map.m_nMapSize = bWorld ? 32 : 0;
    g_Map.ResetDroppedItems();
    // The occupancy grid from an empty one, in one copy: a loop over its
    // quarter million cells cost a third of an input.
    using Grid = decltype(g_Map.m_OccupancyGrid);
    static const Grid* s_pEmptyGrid = new Grid[1]{};
    std::memcpy(&g_Map.m_OccupancyGrid, s_pEmptyGrid, sizeof(Grid));
    g_Pc.ClearAllPcs();
    g_Pc.ResetState(0);
    g_Pc.m_MyCharacter.m_LinkInfo.Clear();
    for (HorseInfo& horse : g_HorseList.m_Horse)
        horse = HorseInfo{};
    g_HorseList.m_nCurrent = -1;
    g_HorseList.m_byCount = 0;
    g_Pc.m_MyEntry.nUnique = 1001;
    g_Pc.m_MyEntry.nCell = 24 * 64 + 20;
    g_Pc.m_nMapWidth = 64;
    g_Session.m_nConnectState = data[3] % 13;
    g_Session.m_nCharCount = data[4] % 4;
    g_Session.m_nStorageCount = data[5] % 5;
    g_Session.m_nHorseLoadPos = data[6] % 12;
    ListWindows& lists = g_InterfaceManager.m_ListWindows;
    lists.nEntryCount = data[7] % (ListWindows::kMaxEntries + 1);
    g_InterfaceManager.m_nPlaySlot = static_cast<int>(data[7] % 5) - 1;

    // The main thread dispatches under the world lock; the loaders that a
    // message starts are waited for before the next input.
    std::unique_lock world(g_csWorld);
    size_t pos = 8;
    for (int n = 0; n < 32 && pos + 2 <= size; ++n) {
        const uint16_t type = static_cast<uint16_t>(data[pos] | data[pos + 1] << 8);
        pos += 2;
        const int32_t known = type < kMessageTypeCount ? g_MessageSizeTable[type] : 0;
        size_t body = 0;
        if (known >= 8) {
            body = static_cast<size_t>(known) - 8;
        } else if (pos < size) {
            body = data[pos++];
        }
        std::vector<uint8_t> msg(8 + body, 0);
        const size_t take = std::min(body, size - pos);
        if (take > 0)
            std::memcpy(msg.data() + 8, data + pos, take);
        pos += take;
        msg[0] = static_cast<uint8_t>(type);
        msg[1] = static_cast<uint8_t>(type >> 8);
        g_Session.HandleMessage(msg.data(), static_cast<int>(msg.size()));
    }
    world.unlock();
    g_ThreadTable[kThreadObjectLoader].thread.Join();
    g_ThreadTable[kThreadMapLoader].thread.Join();

    // What the handlers queued does not pile up between inputs.
    static NetSlot slot;
    fuzz::StateDigest digest;
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        if (fuzz::StateDigest::Wanted())
            digest.Add(slot.data, static_cast<size_t>(slot.nLength));
    }
    plat::DispatchMessages();
    if (fuzz::StateDigest::Wanted()) {
        digest.AddInterface();
        digest.Print();
    }
    if (lists.nEntryCount > ListWindows::kMaxEntries || lists.byNameCount > ListWindows::kNameSlots ||
        lists.nRecordCount > ListWindows::kMaxValueRecords || g_Session.m_nCharCount > 3 ||
        g_Session.m_nStorageCount > 4)
        __builtin_trap();
    // Balloons stay within their table, each line terminated.
    const int balloons = g_ChatManager.BalloonCount();
    if (balloons < 0 || balloons > CChatManager::kMaxBalloons)
        __builtin_trap();
    for (int i = 0; i < balloons; ++i) {
        const SpeechBalloon& b = g_ChatManager.Balloon(i);
        if (strnlen(b.szLine1, sizeof(b.szLine1)) > 26 || strnlen(b.szLine2, sizeof(b.szLine2)) > 26)
            __builtin_trap();
    }
    return 0;
}
