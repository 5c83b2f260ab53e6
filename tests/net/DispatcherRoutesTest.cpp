// The route table: every type reaches its handler with the fields at the
// offsets of its row; the branches inside rows; the dispatch loop.
#include "SessionFixture.h"
#include "fixtures/ChatLines.h"

#include "app/DebugConsole.h"
#include "fixtures/ObservedCalls.h"
#include "net/MessageSizeTable.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/NpcTalkWindow.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace sessiontest;

using Calls = std::vector<std::string>;

std::string Call(const std::string& name, const std::vector<std::string>& args) {
    std::string s = name + "(";
    for (size_t i = 0; i < args.size(); ++i)
        s += (i > 0 ? "," : "") + args[i];
    return s + ")";
}

const std::string Ui = "CInterfaceManager::";
const std::string Pc = "CPcManager::";
const std::string Map = "CMapBase::";

// The 12 text bytes at offset 60 of the pattern message 419.
std::string Bytes419Text() {
    std::string text;
    for (int i = 60; i < 72; ++i)
        text += static_cast<char>(i);
    return text;
}

// Console lines seen while a test listens; the loader threads log too.
std::mutex g_RouteConsoleMutex;
std::vector<std::string> g_RouteConsoleLines;

struct RouteCase {
    int type;
    Calls calls;
    int sentType = 0; // the one message the handler sends, 0 none
};

class DispatcherRoutesTest : public SessionTest {};

TEST_F(DispatcherRoutesTest, EveryRouteTakesItsFields) {
    const RouteCase cases[] = {
        // Built handlers show what they do with the pattern's fields (result
        // 8, sub-type 8, position and cells out of range, another's id).
        {139, {}},
        // An unknown mover is asked for; an arrival on a cell off the map is
        // dropped; an unknown player leaves only its balloon, sign and tag.
        {257, {}, 391},
        {258, {}},
        {260, {}},
        {262, {}},
        // Operation 8 about another id with a flag: the partner confirmed.
        {271, {Call(Ui + "ShowSystemMessage", {"49"})}},
        {272, {}}, // result 8: neither a shop nor a service
        {273, {}},
        // The NPC handlers: the pattern names no known NPC and no known kind
        // (277, 302, 306 and 358 then ask the server: the NPC tests).
        {275, {}},
        {276, {}},
        {281, {}, 391}, // an unknown player is asked for
        {283, {}, 391},
        {285, {}},
        // An item already on the ground (flag byte set) does not sparkle.
        {286, {}},      // the cell lies off the map
        {288, {}},      // sub-type 16
        {289, {}, 391}, // an unknown pair is asked for as a live item
        {291, {}},
        {292, {}},
        {294, {}}, // the cell lies off the map
        {296, {}}, // the weather leaves the scene tint as it is (sub-type 2 starts the scene particles)
        {297, {}},
        {298, {}},
        {300, {"CChatManager::AddChatLine(,2)"}},
        {301, {}},
        {305, {}, 391},
        {307, {}, 391},
        {309, {}}, // the pattern names no known NPC
        {310, {}}, // an NPC kind outside the speech table
        {311, {}},
        {312, {}}, // an unknown player dies
        {313, {}},
        {315, {}},
        {316, {}},
        {318, {}},
        {321, {}}, // an unknown NPC
        {323, {}},
        {325, {}},
        {327, {}}, // the cell lies off the map
        // The party and community replies: event 8, sub-commands 24 and
        // 0x0B0A0908, guild count 160 and member event 32 are none they act on.
        {332, {}},
        {333, {}},
        {334, {}},
        {335, {}}, // an unknown NPC
        {336, {}},
        {337, {}},
        {338, {}}, // sub-kind 12 does nothing
        {341, {}}, // the pattern names no known actor
        {345, {}}, // a blow between two unknown players shows nothing
        {347, {}},
        {349, {}},
        // The horse answers: a result other than 0 is a refusal.
        {351, {Call(Ui + "ShowSystemMessage", {"80"})}},
        {355, {Call(Ui + "ShowSystemMessage", {"79"})}},
        // Class 8 with its message and the quest lists.
        {357, {Call(Ui + "ShowSystemMessage", {"264"})}},
        {359, {}},
        {363, {}}, // no item table: no horse tier, nothing placed
        {364, {}}, // sub-command 8 is none of the display-option steps
        {368, {}}, // an unknown rider
        {370, {}}, // an unknown rider is removed
        {372, {}}, // a result above 6 only clears the queued action
        {374, {}},
        {375, {}},
        {377, {}}, // outcome 8 interrupts an unknown caster
        {378, {}}, // no skill table: nothing learned
        {380, {}},
        {383, {}},
        // Kinds 8 and 10 are no boosters: both slots empty, counters 0.
        {385, {}},
        {393, {}},
        {395, {}},
        {396, {}},
        {397, {}},
        {398, {}},
        {401, {}},
        {403, {}}, // an unknown id
        {404, {}},
        {406, {}},
        {407, {}},                                       // the mode change of an unknown player
        {409, {}},                                       // no skill table: nothing to forget
        {410, {}},                                       // an unknown player
        {413, {}},                                       // result 23
        {415, {}},                                       // the id lies outside the server messages
        {417, {}},                                       // no ammunition worn
        {418, {Call(Ui + "ShowSystemMessage", {"92"})}}, // result 8
        {419, {Call(Ui + "PostNotice", {Bytes419Text(), "0"})}},
        {421, {}}, // no skill table: no level to set
        {422, {}},
        {423, {}},
        // An unknown player's gain of an unknown item: the line without texts.
        {424, {Call(Ui + "PostNotice", {"[] [] ", "0"})}},
        // Map 8 without a name or entry text: the chat line is one blank.
        {425, {"CChatManager::AddChatLine( ,2)"}},
        {426, {}}, // a named item in no slot
        {427, {}}, // a name for no current horse
        {428, {}},
        {429, {}},
        {434, {Call(Ui + "ShowSystemMessage", {"70"})}}, // command 8
        {436, {}},                                       // sub-command 8 is none
        {437, {}},
        {439, {}},
        {440, {Call(Ui + "ShowSystemMessage", {"206"})}},
        {442, {}},
        {443, {}},
        {447, {}},
        {455, {}}, // the minimap's NPC locations
        {456, {}},
        {458, {}},
        // Taken out of the ring and nothing else, or logged as unknown.
        {304, {}},
        {329, {}},
        {331, {}},
        {352, {}},
        {402, {}},
        {384, {}},
        {399, {}},
        {405, {}},
        {435, {}},
        {441, {}},
        {452, {}},
    };
    const int savedJob = g_Pc.m_MyEntry.nJob; // 357 changes the own class
    for (const RouteCase& c : cases) {
        chattest::TakeCallsAndChatLines();
        EXPECT_TRUE(Dispatch(PatternMessage(static_cast<uint16_t>(c.type)))) << c.type;
        EXPECT_EQ(chattest::TakeCallsAndChatLines(), c.calls) << c.type;
        const std::vector<Bytes> sent = TakeSent();
        if (c.sentType == 0) {
            EXPECT_TRUE(sent.empty()) << c.type;
        } else {
            ASSERT_EQ(sent.size(), 1u) << c.type;
            EXPECT_EQ(sent[0][0] | sent[0][1] << 8, c.sentType) << c.type;
        }
    }
    g_Pc.m_MyEntry.nJob = savedJob;
}

void SetInt(Bytes& m, size_t offset, int32_t v) {
    std::memcpy(m.data() + offset, &v, 4);
}

// Every request about a player who is not in the table has one layout:
// +8 kind 0, +12 the player's unique id, +16 0 (the test server reads the id
// at +12 only).
TEST_F(DispatcherRoutesTest, RequestsForAbsentPlayersNameThemAtTwelve) {
    constexpr int32_t kAbsent = 4242;
    const struct {
        int type;
        size_t idAt;
    } cases[] = {{257, 8}, {281, 8}, {283, 8}};
    for (const auto& c : cases) {
        Bytes m = PatternMessage(static_cast<uint16_t>(c.type));
        SetInt(m, c.idAt, kAbsent);
        chattest::TakeCallsAndChatLines();
        Dispatch(m);
        const std::vector<Bytes> sent = TakeSent();
        ASSERT_EQ(sent.size(), 1u) << c.type;
        EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 391) << c.type;
        EXPECT_EQ(sent[0][8], 0) << c.type;
        EXPECT_EQ(IntAt(sent[0], 12), kAbsent) << c.type;
        EXPECT_EQ(IntAt(sent[0], 16), 0) << c.type;
    }
}

TEST_F(DispatcherRoutesTest, BranchesInsideRows) {
    struct Branch {
        int type;
        size_t offset;
        int value;
        bool isInt;
        Calls calls;
    };
    const int potion = 0x10009D00;
    const Branch cases[] = {
        // A consumable of the own character (the pattern's id) goes to the interface.
        {281, 12, potion, true, {}},
        {283, 12, potion, true, {}},
        // Codes far outside the consumable range go to the player manager.
        {281, 12, INT_MIN, true, {}},
        {283, 12, INT_MIN, true, {}},
        {281, 12, INT_MIN + 1, true, {}},
        {283, 12, INT_MAX, true, {}},
        // The speech flags: the pattern's NPC kind has no speech entry.
        {297, 24, 1, false, {}},
        {298, 16, 1, false, {}},
        {302, 32, 1, false, {}},
        {313, 20, 1, false, {}}, // the horse list's level (another player's: a sound)
        // The own level change (a level without an experience entry keeps the counters).
        {313, 20, 0, false, {Call(Ui + "ShowSystemMessage", {"102"})}},
        {313, 20, 2, false, {}},
        {316, 8, 0, false, {}},
        {316, 8, 3, false, {}},
        {316, 8, 1, false, {}}, // the current horse's value (none here)
        {341, 8, 42, true, {}}, // the skill actions of absent NPCs show nothing
        {341, 8, 58, true, {}},
        {341, 8, 46, true, {}}, // no NPC of kind 46 acts
        {421, 12, 0, false, {Call(Ui + "ShowSystemMessage", {"44"})}},
    };
    g_Pc.m_MyEntry.nUnique = std::stoi(PI(8));
    for (const Branch& c : cases) {
        Bytes m = PatternMessage(static_cast<uint16_t>(c.type));
        if (c.isInt)
            SetInt(m, c.offset, c.value);
        else
            m[c.offset] = static_cast<uint8_t>(c.value);
        TakeObservedCalls();
        Dispatch(m);
        EXPECT_EQ(TakeObservedCalls(), c.calls) << c.type << " " << c.value;
    }
}

// The teleporter's reply: 0 ends the service menu; 1 and 2 add their
// refusal texts (second long texts 2 and 3) as chat lines; others nothing.
TEST_F(DispatcherRoutesTest, TheTeleporterReply) {
    CInterfaceManager& ui = g_InterfaceManager;
    std::strcpy(ui.m_InterfaceStrTable.szLong2[2], "refused one");
    std::strcpy(ui.m_InterfaceStrTable.szLong2[3], "refused two");
    chattest::TakeChatLines();
    const struct {
        int result;
        std::vector<std::string> lines;
        int open; // the service menu afterwards
    } cases[] = {{1, {"refused one,2"}, 1}, {2, {"refused two,2"}, 1}, {7, {}, 1}, {0, {}, 0}};
    for (const auto& c : cases) {
        g_NpcTalk.m_bServiceOpen = 1;
        g_NpcTalk.m_nServiceKind = 5;
        Bytes m = PatternMessage(273);
        m[8] = static_cast<uint8_t>(c.result);
        Dispatch(m);
        EXPECT_EQ(chattest::TakeChatLines(), c.lines) << c.result;
        EXPECT_EQ(g_NpcTalk.m_bServiceOpen, c.open) << c.result;
        EXPECT_EQ(ui.m_nLastServerMsg, CInterfaceTextTables::kNoServerMsg) << "never a notice";
    }
    g_NpcTalk.EndService();
    ui.m_InterfaceStrTable = {};
}

TEST_F(DispatcherRoutesTest, AnswersClearTheWaitingFlag) {
    for (int type : {140, 141, 271, 281, 283, 285, 291, 292, 300, 301, 380, 413, 427, 446}) {
        g_InterfaceManager.m_bWaitingReply = 1;
        Dispatch(PatternMessage(static_cast<uint16_t>(type)));
        EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, 0) << type;
    }
    for (int type : {257, 272, 404}) {
        g_InterfaceManager.m_bWaitingReply = 1;
        Dispatch(PatternMessage(static_cast<uint16_t>(type)));
        EXPECT_EQ(g_InterfaceManager.m_bWaitingReply, 1) << type;
    }
}

TEST_F(DispatcherRoutesTest, UnknownTypesAndWrongSizesAreSkipped) {
    for (int type : {0, 127, 142, 261, 263, 480, 511, 0xFFFF}) {
        Bytes m(16, 0);
        m[0] = static_cast<uint8_t>(type);
        m[1] = static_cast<uint8_t>(type >> 8);
        EXPECT_TRUE(Dispatch(m)) << type;
    }
    // A message that does not have its type's size is not read.
    Bytes shortWarp = PatternMessage(278);
    shortWarp.resize(20);
    EXPECT_TRUE(Dispatch(shortWarp));
    Bytes longChat = PatternMessage(257);
    longChat.resize(4000);
    EXPECT_TRUE(Dispatch(longChat));
    EXPECT_TRUE(g_Session.HandleMessage(nullptr, 0));
    EXPECT_TRUE(TakeObservedCalls().empty());
}

// Messages wait in the ring; the three ending branches leave the rest for the next update.
TEST_F(DispatcherRoutesTest, DispatchOrderAndTheEndingBranches) {
    auto inject = [](const Bytes& m) {
        ASSERT_EQ(g_Session.m_NetClient.InjectReceived(m.data(), static_cast<int>(m.size())), 1);
    };
    Bytes refusedWarp = PatternMessage(278);
    refusedWarp[28] = 0;
    Bytes endList = PatternMessage(457);
    SetInt(endList, 8, 10);
    const Bytes loginZone = PatternMessage(264);
    // The first and last messages show by their console lines: a shop
    // opened by a known player and a visited shop's reply.
    const Bytes first = PatternMessage(436), second = PatternMessage(437), silent = PatternMessage(329);
    const std::string firstLine = "\n SendMsg : SM_PRIVATESHOP, User(Seller) Down false!";
    const std::string secondLine = "\n SM__PRIVATESHOPCONNECT : cmd : " + PB(8);
    int32_t owner;
    std::memcpy(&owner, first.data() + 64, 4);
    const auto lines = [] {
        std::vector<std::string> out;
        const std::lock_guard lock(g_RouteConsoleMutex);
        out.swap(g_RouteConsoleLines);
        return out;
    };
    g_DebugConsole.SetTextObserver([](const char* text) {
        const std::lock_guard lock(g_RouteConsoleMutex);
        g_RouteConsoleLines.emplace_back(text);
    });
    for (const Bytes* ending : std::vector<const Bytes*>{&loginZone, &refusedWarp, &endList}) {
        PcTableEntry& seller = g_Pc.m_PcTable[9];
        seller.nUnique = owner;
        std::memcpy(seller.szName, "Seller", 7);
        Bytes opening = first;
        opening[8] = 4; // another player's shop is open
        inject(opening);
        inject(silent);
        inject(*ending);
        inject(second);
        TakeObservedCalls();
        lines();
        g_Session.ProcessMessages();
        JoinLoaders();
        const std::vector<std::string> handled = lines();
        ASSERT_FALSE(handled.empty());
        EXPECT_EQ(std::count(handled.begin(), handled.end(), firstLine), 1);
        EXPECT_EQ(std::count(handled.begin(), handled.end(), secondLine), 0) << "handled in the same update";
        g_Session.ProcessMessages();
        EXPECT_EQ(lines(), std::vector<std::string>{secondLine});
        EXPECT_EQ(g_Session.m_NetClient.PopReceived(), nullptr);
        g_Pc.m_PcTable[9] = PcTableEntry{};
        g_Pc.m_PcTable[9].nUnique = -1;
        g_ChatManager.ClearOverheads();
    }
    g_DebugConsole.SetTextObserver(nullptr);
}

} // namespace
