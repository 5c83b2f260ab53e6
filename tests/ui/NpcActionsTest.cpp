// The conversation's actions and quest talk, the service menu with its
// teleport table, and the server messages shown by number.
#include "UiFixture.h"
#include "fixtures/ChatLines.h"

#include "EngineLibs/OBJ/HorseList.h"
#include "app/ClientApp.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "net/ClientSession.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/NpcTalkWindow.h"
#include "ui/windows/TeleportList.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// Plays conversations with NPCs the way the mouse and the server would. The fixture writes talk
// and quest files into an archive, sets an NPC beside the own character and clicks options by
// placing the cursor and calling g_NpcTalk's handlers; server answers go in as raw bytes through
// g_Session.HandleMessage. Results are read from the conversation, the interface windows and the
// messages taken from the send side. All of these are globals, so what a test changes must be put
// back. The action table works from rows of data, and two file-reading tests run without the
// fixture.
constexpr int kPickedSlot = 3; // the picked NPC's slot on the map

// The type of a sent message and the bytes at the offsets named.
struct Sent {
    int type = 0;
    // Only the offsets listed are compared, while the size is compared for each message, so a byte
    // missing from a row is simply not checked.
    std::map<int, int> bytes; // offset -> byte value
    int size = 0;
};

int SentType(const Bytes& m) {
    // The type is the first two bytes, low byte first: 0x10 and 0x01 give 272. A message too short
    // to hold one gives -1, which no row expects.
    return m.size() >= 2 ? (m[0] | m[1] << 8) : -1;
}

int SentInt(const Bytes& m, size_t at) {
    // A read past the end leaves 0, which a caller cannot tell from a sent zero. The copy works at
    // any alignment.
    int32_t v = 0;
    if (at + 4 <= m.size())
        std::memcpy(&v, m.data() + at, 4);
    return v;
}

std::string TalkFilePage(int n, int nCount, const std::string& text,
                         const std::vector<std::string>& options) {
    // A page is a ":" line with its number and option count, a "T" line with the text and an "A"
    // line for each option, all split by tabs. The count is written as given and not taken from
    // the options, so a test can make the two disagree.
    std::string s = ":\t" + std::to_string(n) + "\t" + std::to_string(nCount) + "\r\nT\t" + text + "\r\n";
    for (const std::string& o : options)
        s += "A\t" + o + "\r\n";
    return s;
}

class NpcActionsTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        // The archive has to be in place before LoadTalkData reads it, and the pages have to be
        // loaded before Open at the end can show one.
        UseArchive(QuestArchive(BaseTalk()));
        ASSERT_EQ(g_NpcTalk.LoadTalkData(), 1);
        g_NpcTalk.CreateResources(device.get());
        g_Input.m_pMouse = std::make_unique<CMouse>();
        g_App.m_nGameMode = CClientApp::kModeWorld;
        PcTableEntry& own = g_Pc.m_MyEntry;
        own.nJob = 0;
        own.nIndex = 0;
        own.nGuild = -1;
        own.nUnique = 7000;
        own.byPkValue = 0;
        g_InterfaceManager.m_Status.nLevel = 20;
        g_Pc.m_MyCharacter.m_pPcState.reset();
        g_Pc.m_nQuestCount = 0;
        g_Pc.m_nQuestShown = 3;
        g_Pc.m_QuestRecord[3].m_State = {};
        // 30000 is the number LoadQuestTalk leaves in the shown record when a quest has no talk
        // file, so the record starts out as holding no quest.
        g_Pc.m_QuestRecord[3].m_State.wQuest = 30000;
        g_TeleportTable[17] = TeleportDestinations{};
        g_TeleportTable[22] = TeleportDestinations{};
        // These differ from the NPC talked to (53, 4053), so a sent message shows which of the two
        // an action used: action 5 sends 53, action 12 sends 55 and 4055.
        g_nLastServiceNpcKind = 55;
        g_nLastServiceNpcId = 4055;
        Open();
    }
    void TearDown() override {
        g_NpcTalk.Close();
        g_NpcTalk.EndService();
        g_NpcTalk.Release();
        g_NpcTalk.m_nCurrentPageNumber = -1;
        g_NpcTalk.m_byDungeon = 0;
        g_NpcTalk.m_nQuestPageCount = 0;
        g_Input.m_pMouse.reset();
        g_Pc.m_MyEntry.nUnique = -1;
        g_Pc.m_MyEntry.byPkValue = 0;
        g_Pc.m_MyCharacter.m_pPcState.reset();
        g_Pc.m_nQuestCount = 0;
        g_Pc.m_QuestRecord[0].Clear();
        g_Pc.m_QuestRecord[3].Clear();
        g_InterfaceManager.m_QuestList[0] = QuestListEntry{};
        g_InterfaceManager.m_nQuestListCount = 0;
        g_App.m_nGameMode = 0;
        g_TeleportTable[17] = TeleportDestinations{};
        g_TeleportTable[22] = TeleportDestinations{};
        g_Map.m_NpcInfo[kPickedSlot] = NpcInfo{};
        g_Map.m_nHoveredNpc = -1;
        // Taking the lines empties the chat's list, so the next test does not find them.
        chattest::TakeChatLines();
        // The base goes last: g_NpcTalk made its resources on the device and has released them
        // above.
        UiFixture::TearDown();
    }
    // The talk file, the quest talk of every quest used here and the
    // definitions: 77 and 78 of NPC kind 1, 502, 513 and 600 of kind 53.
    static uitest::Members QuestArchive(const std::string& talk) {
        uitest::Members m = {{"Npc\\npctalk.dat", talk}};
        for (const auto& [quest, kind] : {std::pair{77, 1}, {78, 1}, {502, 53}, {513, 53}, {600, 53}}) {
            const std::string base = "Etc\\Quest\\" + std::to_string(quest);
            // A definition here is 244 zero bytes with the NPC kind in byte 6 and the listed mark
            // in byte 16. All five quests share one talk text, so tests tell quests apart by the
            // number sent, not by what is shown.
            std::string qst(244, '\0');
            qst[6] = static_cast<char>(kind);
            qst[16] = 1; // listed
            m.emplace_back(base + ".qst", qst);
            m.emplace_back(base + ".qtk", QuestFile());
        }
        return m;
    }
    // The server's SP_Quest through the dispatcher.
    static void SpQuest(int nCommand, int nReason, int nClass, int nProgress, int nQuest) {
        // The payload starts at byte 8, behind the type. Numbers go low byte first: type 434 is
        // 0xB2, 0x01 and quest 600 is 0x58, 0x02.
        Bytes m(24, 0);
        m[0] = 434 & 0xff;
        m[1] = 434 >> 8;
        m[8] = static_cast<uint8_t>(nCommand);
        m[9] = static_cast<uint8_t>(nReason);
        m[10] = static_cast<uint8_t>(nClass);
        m[11] = static_cast<uint8_t>(nProgress);
        m[12] = static_cast<uint8_t>(nQuest & 0xff);
        m[13] = static_cast<uint8_t>(nQuest >> 8);
        EXPECT_TRUE(g_Session.HandleMessage(m.data(), static_cast<int>(m.size())));
    }
    // The quest list offers quest 77 by NPC kind 1 at every level.
    static void OfferQuest77() {
        CInterfaceManager& ui = g_InterfaceManager;
        // The whole list is emptied first, so that quest 77 is the one offer in it.
        for (QuestListEntry& e : ui.m_QuestList)
            e = QuestListEntry{};
        ui.m_QuestList[0].wGiver = 1;
        ui.m_QuestList[0].byAvailability = 1;
        ui.m_QuestList[0].wNumber = 77;
        ui.m_nQuestListCount = 1;
    }
    static std::string BaseTalk() {
        std::string talk;
        talk += TalkFilePage(0, 1, "page zero", {"hello\t-1\t-1"});
        // An option's fields are its text, next page, action and up to two parameters, with -1 for
        // none. "dungeon" thus runs action 94 with parameter 1 and names page 12 as the next.
        talk += TalkFilePage(8, 3, "page eight", {"shop\t12\t5", "plain\t12\t-1", "dungeon\t12\t94\t1"});
        talk += TalkFilePage(12, 1, "page twelve", {"back\t8\t-1"});
        // The page count is the last number plus one, so this empty page makes it 415. Tests rely
        // on that for where quest pages land: quest page n goes to 415 + n - 2.
        talk += TalkFilePage(414, 0, "last", {});
        return talk;
    }
    // The picked NPC of the kind beside the own character.
    static void PlaceNpc(int nKind) {
        g_Map.m_NpcInfo[kPickedSlot] = NpcInfo{};
        g_Map.m_NpcInfo[kPickedSlot].idx = nKind;
        g_Map.m_NpcInfo[kPickedSlot].uniq = 4000 + nKind;
        g_Map.m_nHoveredNpc = kPickedSlot;
        plat::Matrix4& npc = g_Map.m_NpcTable[kPickedSlot].m_matWorld;
        npc = plat::Matrix4{};
        npc.m[0][0] = npc.m[1][1] = npc.m[2][2] = npc.m[3][3] = 1.0f;
        // Row 3 of the matrix holds the position. The NPC stands at x 810 and the own character,
        // given a copy with another x, at 804, six units away.
        npc.m[3][0] = 810.0f;
        npc.m[3][2] = 804.0f;
        plat::Matrix4& own = g_Pc.m_MyCharacter.m_matWorld;
        own = npc;
        own.m[3][0] = 804.0f;
        g_Pc.m_nMapWidth = 256;
        g_Pc.m_MyEntry.nCell = 100 * 256 + 100;
    }
    // The server's SM_272 through the dispatcher.
    static void Sm272(int nResult, int nKind) {
        Bytes m(12, 0);
        m[0] = 272 & 0xff;
        m[1] = 272 >> 8;
        m[8] = static_cast<uint8_t>(nResult);
        m[9] = static_cast<uint8_t>(nKind);
        EXPECT_TRUE(g_Session.HandleMessage(m.data(), static_cast<int>(m.size())));
    }
    // A click on option n of the shown page, as the mouse gives it.
    static void Click(int n) {
        // Option lines are 15 high and the first is hit at y 156, so option 2 is at 186.
        // UpdateHover must run before ChooseOption, which acts on the line last found under the
        // cursor.
        Cursor(20, 156.0f + 15.0f * static_cast<float>(n));
        g_NpcTalk.UpdateHover();
        g_NpcTalk.ChooseOption();
    }
    // A quest talk file: entry options on pages 0 and 1, pages 3 and 4.
    static std::string QuestFile() {
        // Pages 0 to 2 lend their first option to the page the NPC opens with: page 0 when the
        // quest is offered or ready, page 1 while it is in progress, page 2 for the letter. Pages
        // 3 and 4 are shown themselves. Tests click page 3 by position: 0 hands in, 1 asks, 2
        // declines, 4 accepts.
        std::string q;
        q += TalkFilePage(0, 1, "offer", {"take the quest\t3\t-1"});
        q += TalkFilePage(1, 1, "going", {"how is it\t-1\t102"});
        q += TalkFilePage(2, 1, "letter", {"the letter\t3\t-1"});
        q += TalkFilePage(
            3, 5, "quest three",
            {"hand in\t-1\t102\t4\t3", "ask\t-1\t103", "no\t-1\t110", "more\t4\t-1", "accept\t-1\t100"});
        q += TalkFilePage(4, 1, "quest four", {"bye\t-1\t-1"});
        return q;
    }
    // A click on the NPC of kind 53: the conversation opens on page 8.
    static void Open() {
        // Closing first makes the call start a new conversation, whose options are put together
        // again from the current quests.
        g_NpcTalk.Close();
        PlaceNpc(53);
        g_NpcTalk.TalkToNpc(53, 4053);
    }
    static int ShownPage() {
        // The index of the page in m_Pages, or -1 when no page is shown.
        return g_NpcTalk.m_pCurrentPage == nullptr
                   ? -1
                   : static_cast<int>(g_NpcTalk.m_pCurrentPage - g_NpcTalk.m_Pages);
    }
    static void Cursor(float x, float y) {
        g_Input.m_pMouse->m_nCursorX = static_cast<int>(g_NpcTalk.X() + x);
        g_Input.m_pMouse->m_nCursorY = static_cast<int>(g_NpcTalk.Y() + y);
    }
    static void SetStateFlag(int n) {
        // A new state replaces the old one, so flags set by an earlier call are gone.
        g_Pc.m_MyCharacter.m_pPcState = std::make_unique<CharPcState>();
        g_Pc.m_MyCharacter.m_pPcState->flags[n] = 1;
    }
    // The system messages shown since the last call.
    static std::vector<std::string>& Shown() {
        // Observe is static and has no fixture to write to, so the texts gather in one list for
        // the whole run. A test must clear it before counting.
        static std::vector<std::string> shown;
        return shown;
    }
    static void Observe(const char* psz) { Shown().push_back(psz); }
};

namespace actiontable {

constexpr int kSame = -2; // the page of the clicked option stays

// What an action is expected to do when its option is clicked.
struct ActionCase {
    // The defaults describe an action that closes the conversation and does nothing else, so A(0)
    // alone is a full case. A message of -1 and empty sent mean that none may appear, while -1 for
    // page, learnPage or dungeon means not checked.
    int code, param = -1;
    int job = 0, level = 20, body = 0, pk = 0;
    bool closed = true;
    int page = -1;            // shown page when open, -1 not checked, kSame
    std::vector<int> windows; // opened
    std::vector<Sent> sent;
    int message = -1; // system message shown
    int learnPage = -1;
    int dungeon = -1;       // the conversation's dungeon afterwards
    int next = -1;          // the option's next page
    bool horsePage = false; // the horse list's page set to 0

    // The comma runs the assignment first and then yields the case itself, so calls can be chained
    // on the temporary that A returns.
    ActionCase& Param(int p) { return param = p, *this; }
    ActionCase& Job(int n) { return job = n, *this; }
    ActionCase& Level(int n) { return level = n, *this; }
    ActionCase& Body(int n) { return body = n, *this; }
    ActionCase& Pk(int n) { return pk = n, *this; }
    ActionCase& Open(int nPage = -1) { return closed = false, page = nPage, *this; }
    ActionCase& Windows(std::vector<int> w) { return windows = std::move(w), *this; }
    ActionCase& Sends(Sent m) { return sent.push_back(std::move(m)), *this; }
    ActionCase& Message(int n) { return message = n, *this; }
    // A learning page comes with window 26, so this sets both and replaces windows named earlier
    // in the chain.
    ActionCase& Svc(int n) { return learnPage = n, windows = {26}, *this; }
    ActionCase& Dungeon(int n) { return dungeon = n, *this; }
    ActionCase& Next(int n) { return next = n, *this; }
    ActionCase& HorsePage() { return horsePage = true, *this; }
};

ActionCase A(int code) {
    ActionCase c;
    c.code = code;
    return c;
}
Sent Use(int code, int value) {
    // The code takes two bytes, low byte first: 290 is 0x22 in byte 8 and 0x01 in byte 9.
    return {319, {{8, code & 0xff}, {9, code >> 8}, {12, value}}, 16};
}
Sent Teleport(int kind, int index) {
    // The teleport list sends the service NPC's id from byte 12 on; a teleport by action is
    // expected to have 0xff there.
    return {273, {{8, kind}, {9, index}, {12, 0xff}}, 16};
}
Sent Dungeon(int op, int dungeon) {
    return {448, {{8, op}, {9, dungeon}}, 12};
}
Sent DungeonItem(int dungeon) {
    return {449, {{8, 0}, {9, dungeon}}, 20};
}
Sent Service(int sub, int first, int second) {
    // The first value is checked in two bytes and the second in its low byte: 575 gives 0x3F,
    // 0x02, and 4055 gives 0xD7. A value of -1 is expected as 0xff.
    return {272, {{8, sub}, {12, first & 0xff}, {13, (first >> 8) & 0xff}, {16, second & 0xff}}, 20};
}
Sent ClassRequest(int n) {
    return {356, {{8, n}}, 16};
}

// Every action number of the table, each chosen by a click on an option of
// a conversation with NPC kind 53 (no service, no dungeon).
std::vector<ActionCase> ActionCases() {
    // A code has several rows where job, level, body or PK value change its result: action 11
    // sends at PK value 9 and is refused with message 154 at 10. Actions 91 to 94 add 4 to the
    // option's parameter, so 91 with 0 means dungeon 4 and with 4 means dungeon 8.
    std::vector<ActionCase> v = {
        A(0),
        // Class requests and their pages.
        A(1).Sends(ClassRequest(1)),
        A(2).Job(3).Sends(ClassRequest(3 * 16 + 2)),
        A(1).Job(1).Open(2),
        A(2).Level(9).Open(6),
        A(7).Sends(ClassRequest(5)),
        A(8).Job(3).Sends(ClassRequest(6)),
        A(7).Job(5).Open(14),
        A(8).Level(9).Open(18),
        A(3).Svc(0),
        A(4).Svc(1),
        A(9).Svc(2),
        A(10).Svc(3),
        A(5).Sends(Service(0, 53, -1)),
        A(5).Pk(30).Message(154), // refused by the PK value: closed, nothing sent
        A(6).Windows({24, 6}),
        A(11).Pk(9).Sends({425, {}, 12}),
        A(11).Pk(10).Message(154),
        A(12).Sends(Service(1, 55, 4055)),
        A(12).Pk(30).Message(154),
        A(13).Sends({413, {{8, 55}, {12, 4055 & 0xff}, {18, 0}, {19, 4}}, 20}),
        A(13).Pk(20).Message(154),
        A(14).Windows({30}),
        A(15).Message(294),
        A(16).HorsePage().Windows({29}),
        A(17).Message(156),
        A(18).Message(157),
        A(19).Open(33),
        A(20),
        A(21).Sends({359, {{8, 0}}, 12}),
        A(22).Sends({359, {{8, 1}}, 12}),
        A(27).Sends(Teleport(255, 0)),
        A(44).Sends(Teleport(255, 1)),
        A(45).Sends(Teleport(255, 2)),
        A(69).Sends(Teleport(255, 3)),
        A(28).Sends({407, {{8, 14}}, 12}),
        A(29).Open(101),
        A(30).Message(214), // no horse to name
        A(37).Windows({36, 6}),
        A(38).Windows({36, 6}),
        A(43).Windows({31}),
        A(46).Open(28),
        A(46).Body(2).Open(114),
        A(46).Body(3).Open(255),
        A(47).Svc(4),
        A(48).Svc(6),
        A(49).Svc(7),
        A(50).Svc(5),
        A(51).Svc(8),
        A(52).Svc(9),
        A(53).Sends(Service(1, 13, -1)),
        A(75).Sends(Service(0, 53, -1)),
        A(76).Sends(Service(0, 53, -1)),
        A(77).Sends(Service(0, 53, -1)),
        A(78).Sends(Service(0, 53, -1)),
        A(79).Sends(Service(1, 53, -1)),
        A(84).Sends(Use(92, 0)),
        A(85).Open(287),
        A(85).Body(3).Open(262),
        A(86).Open(287),
        A(86).Body(4).Open(262),
        A(87),
        A(87).Job(7).Svc(29),
        A(87).Job(45).Svc(34),
        A(88),
        A(88).Job(31).Svc(35),
        A(88).Job(51).Svc(40),
        A(91).Param(0).Sends(Dungeon(0, 4)),
        A(91).Param(4).Sends(Dungeon(0, 8)),
        A(92).Param(1).Sends(Dungeon(1, 5)),
        A(93).Param(2).Sends(Teleport(255, 6)),
        A(94).Param(1).Open(-1).Sends(Dungeon(2, 5)).Dungeon(5),
        // A dungeon index the conversation does not know is not kept.
        A(94).Param(7).Open(-1).Sends(Dungeon(2, 11)).Dungeon(0),
        A(95).Open(-1).Sends(Use(99, 0)),
        A(96).Open(-1).Sends(Use(100, 0)),
        A(97).Open(-1).Sends(Use(101, 0)),
        A(98).Sends(Teleport(200, 0)),
        A(213).Open(-1).Sends(Use(123, 0)),
        A(214).Sends(Teleport(255, 8)),
        A(221).Open(-1),
        A(222).Sends(Use(127, 0)),
        A(229).Sends(Use(136, 0)),
        A(230).Sends(Use(137, 0)),
        A(231).Sends(Use(139, 0)),
        A(232).Sends(Use(140, 0)),
        A(233).Sends(Use(141, 0)),
        A(234).Sends(Use(142, 0)),
        A(236).Sends(Use(138, 0)),
        A(235).Param(3).Sends(Teleport(201, 3)),
        A(237).Sends(Use(149, 0)),
        A(238).Open(-1).Sends(Use(150, 0)),
        A(239).Sends(Use(150, 1)),
        A(240).Sends(Use(150, 2)),
        A(241).Sends(Use(150, 3)),
        A(242).Sends(Use(151, 0)),
        A(252).Sends(Use(151, 0)),
        A(253).Sends(Use(151, 0)),
        A(243).Open(-1).Sends(Use(152, 0)),
        A(244).Message(9),
        A(245).Windows({49}),
        A(246).Sends(Use(290, 0)),
        A(247).Open(-1).Sends(Use(161, 0)),
        A(248).Open(-1).Sends(Use(162, 0)),
        A(249).Open(-1).Sends(Use(163, 0)),
        A(250).Sends(Teleport(201, 4)),
        A(251).Sends(Teleport(201, 5)),
        A(254).Sends(Use(166, 0)),
        A(255).Sends(Use(168, 0)),
        A(257).Sends(Use(171, 0)),
        A(256).Windows({53}),
        A(258).Sends(Use(202, 0)),
        A(259).Sends(Use(203, 0)),
        A(260).Sends(Use(214, 0)),
        A(261).Sends(Use(215, 0)),
        A(262).Sends(Use(216, 0)),
        A(263).Job(30).Level(100).Open(361),
        A(263).Job(30).Level(250).Open(kSame),
        A(263).Job(40).Level(250).Open(336),
        A(263).Job(7).Level(100).Open(337),
        A(264).Sends(Teleport(202, 6)),
        A(265).Sends(Use(212, 0)),
        A(266).Sends(Use(213, 0)),
        A(279).Sends(Use(228, 0)),
        A(280).Sends(Use(222, 0)),
        A(281).Sends(Use(223, 0)),
        A(282).Sends(Use(224, 0)),
        A(283).Sends(Use(229, 0)),
        A(284).Sends(Use(239, 0)),
        A(285).Sends(Service(1, 575, 0)),
        A(286).Sends(Use(278, 0)),
        A(287).Sends({426, {{8, 4}, {16, 0}}, 52}),
        A(288).Sends({426, {{8, 4}, {16, 1}}, 52}),
        A(289).Open(-1).Sends(Use(284, 0)),
        A(290).Sends({426, {{8, 5}, {16, 0}}, 52}),
        A(291).Sends({426, {{8, 5}, {16, 1}}, 52}),
        A(292).Sends(Use(285, 0)),
        A(293).Sends(Use(286, 0)),
        A(294).Windows({64}),
        A(295).Message(233),
        A(296).Message(233),
        A(297).Message(233),
        A(298).Sends(Use(293, 0)),
        A(299).Sends(Use(294, 0)),
        A(300).Sends(Use(295, 0)),
        A(301).Sends(Use(301, 0)),
        A(306).Sends(Use(307, 0)),
        A(307).Sends(Use(311, 0)),
        A(308).Windows({33}),
        // Codes that do nothing stay in the conversation; 99..199 reach the
        // NPC action only with a next page, which then shows.
        A(23).Open(kSame),
        A(24).Open(kSame),
        A(25).Open(kSame),
        A(26).Open(kSame),
        A(39).Open(kSame),
        A(40).Open(kSame),
        A(89).Open(kSame),
        A(90).Open(kSame),
        A(99).Next(12).Open(12),
        A(150).Next(12).Open(12),
        A(199).Next(12).Open(12),
        A(309).Open(kSame),
        A(999).Open(kSame),
    };
    for (int code : {31, 32, 33, 34, 35, 36, 41, 42})
        v.push_back(A(code).Windows({35, 6}));
    // The dungeon rows: codes for dungeons 0, 1, 2, 3 and 8.
    const int kDungeons[] = {0, 1, 2, 3, 8};
    // Each row is one kind of request and each column one dungeon of kDungeons. Code 217 stands in
    // row 2, column 4, so it sends the item message for dungeon 8. The last row alone keeps the
    // conversation open.
    const int kRows[6][5] = {{54, 59, 64, 70, 215}, {55, 60, 65, 71, 216}, {56, 61, 66, 72, 217},
                             {57, 62, 67, 73, 218}, {58, 63, 68, 74, 219}, {80, 81, 82, 83, 220}};
    for (int i = 0; i < 5; ++i) {
        v.push_back(A(kRows[0][i]).Sends(Dungeon(0, kDungeons[i])));
        v.push_back(A(kRows[1][i]).Sends(Dungeon(1, kDungeons[i])));
        v.push_back(A(kRows[2][i]).Sends(DungeonItem(kDungeons[i])));
        v.push_back(A(kRows[3][i]).Sends(Teleport(254, kDungeons[i])));
        v.push_back(A(kRows[4][i]).Sends(Dungeon(4, kDungeons[i])));
        v.push_back(A(kRows[5][i]).Open(-1).Sends(Dungeon(2, kDungeons[i])));
    }
    // Indexed by code - 200, and not quite in order: 200 gives page 17, 201 gives 18, but 202
    // gives 16; from 203 on the pages rise by one from 19.
    const int kServicePages[] = {17, 18, 16, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28};
    for (int i = 0; i <= 12; ++i)
        v.push_back(A(200 + i).Svc(kServicePages[i]));
    // Codes 223 to 228 each belong to one job, 31 to 36: 225 leads job 33 to page 286. The second
    // row keeps job 0, which gets page 287.
    for (int i = 0; i < 6; ++i) {
        v.push_back(A(223 + i).Job(31 + i).Open(286));
        v.push_back(A(223 + i).Open(287));
    }
    // Codes 267 to 278 pair with jobs 40 to 51 and learning pages 41 to 52: 273 gives job 46 page
    // 47. Job 0 is shown page 334 in each case.
    for (int i = 0; i < 12; ++i) {
        v.push_back(A(267 + i).Job(40 + i).Svc(41 + i));
        v.push_back(A(267 + i).Open(334));
    }
    for (int code : {302, 303, 304, 305})
        v.push_back(A(code).Sends(Use(306, 0)));
    return v;
}

} // namespace actiontable

TEST_F(NpcActionsTest, TheActionTable) {
    const std::vector<actiontable::ActionCase> cases = actiontable::ActionCases();
    // Each case's option on a page of its own; the pages the actions show.
    const std::vector<int> shown = {2, 6, 14, 18, 28, 33, 101, 114, 255, 262, 286, 287, 334, 336, 337, 361};
    std::string talk = BaseTalk();
    for (int n : shown)
        talk += TalkFilePage(n, 0, "shown", {});
    std::vector<int> pages;
    int nPage = 41;
    for (const actiontable::ActionCase& c : cases) {
        // Page 12 and the pages in shown are already in the talk file, so the cases step around
        // them; a number used twice would mix two pages.
        while (nPage == 12 || std::find(shown.begin(), shown.end(), nPage) != shown.end())
            ++nPage;
        // 414 is the file's last page. More cases than fit below it stop the test here and would
        // need another layout.
        ASSERT_LT(nPage, 414);
        pages.push_back(nPage);
        talk += TalkFilePage(nPage, 1, "case",
                             {"do\t" + std::to_string(c.next) + "\t" + std::to_string(c.code) + "\t" +
                              std::to_string(c.param)});
        ++nPage;
    }
    UseArchive({{"Npc\\npctalk.dat", talk}});
    ASSERT_EQ(g_NpcTalk.LoadTalkData(), 1);

    CInterfaceManager& ui = g_InterfaceManager;
    ui.m_pfnMessageObserver = &Observe;
    std::vector<int> covered;
    for (size_t k = 0; k < cases.size(); ++k) {
        const actiontable::ActionCase& c = cases[k];
        const std::string what = std::to_string(c.code) + "," + std::to_string(c.param) + " job " +
                                 std::to_string(c.job) + " level " + std::to_string(c.level) + " body " +
                                 std::to_string(c.body);
        // Closed before each case, so a window found open was opened by this click and not by an
        // earlier case.
        for (int w : {6, 24, 26, 29, 30, 31, 33, 35, 36, 48, 49, 53, 64})
            ui.CloseWindow(w);
        g_Pc.m_MyEntry.nJob = c.job;
        g_Pc.m_MyEntry.nIndex = c.body;
        g_Pc.m_MyEntry.byPkValue = static_cast<uint8_t>(c.pk);
        ui.m_Status.nLevel = c.level;
        // -1 is no page an action sets, so a learning page left untouched cannot pass for a right
        // one. The horse list's page works the same way.
        ui.m_nLearnPage = -1;
        g_HorseList.m_nShownPage = -1;
        g_NpcTalk.m_byDungeon = 0;
        // Job, body, level and PK value are set before this, so that the conversation and the
        // click both see the case's character.
        Open();
        ASSERT_EQ(ShownPage(), 8) << what;
        // Goes straight to the case's own page, whose single option carries the code; no option of
        // page 8 leads there.
        g_NpcTalk.ShowTalkPage(pages[k]);
        ASSERT_EQ(ShownPage(), pages[k]) << what;
        // Emptied after the page is up, so that only what the click shows is compared.
        Shown().clear();
        Click(0);
        covered.push_back(c.code);

        EXPECT_EQ(ui.m_nLastNpcAction, c.code) << what;
        EXPECT_EQ(g_NpcTalk.m_bTalkOpen, c.closed ? 0 : 1) << what;
        if (!c.closed && c.page >= 0) {
            EXPECT_EQ(ShownPage(), c.page == actiontable::kSame ? pages[k] : c.page) << what;
        }
        for (int w : c.windows)
            EXPECT_TRUE(ui.IsWindowShown(w)) << what << " window " << w;
        if (c.horsePage) {
            EXPECT_EQ(g_HorseList.m_nShownPage, 0) << what;
        }
        if (c.learnPage >= 0) {
            EXPECT_EQ(ui.m_nLearnPage, c.learnPage) << what;
        }
        if (c.dungeon >= 0) {
            EXPECT_EQ(g_NpcTalk.m_byDungeon, c.dungeon) << what;
        }
        // The whole list is compared, so a message nobody expected fails the case as much as a
        // missing one.
        const std::vector<std::string> messages =
            c.message < 0 ? std::vector<std::string>{}
                          : std::vector<std::string>{"CInterfaceManager::ShowSystemMessage(" +
                                                     std::to_string(c.message) + ")"};
        EXPECT_EQ(Shown(), messages) << what;
        const auto sent = uitest::TakeSentMessages();
        // The counts must match exactly, since the loop below indexes both lists with the same i.
        ASSERT_EQ(sent.size(), c.sent.size()) << what;
        for (size_t i = 0; i < sent.size(); ++i) {
            EXPECT_EQ(SentType(sent[i]), c.sent[i].type) << what;
            EXPECT_EQ(static_cast<int>(sent[i].size()), c.sent[i].size) << what;
            for (const auto& [at, value] : c.sent[i].bytes)
                EXPECT_EQ(sent[i].at(static_cast<size_t>(at)), value) << what << " byte " << at;
        }
        g_NpcTalk.Close();
    }
    ui.m_pfnMessageObserver = nullptr;
    // Every action number the table names has a case.
    std::vector<int> missing;
    // Numbers 100 to 198 are left out because they do nothing but show the next page; 99, 150 and
    // 199 have rows for that. The rows above 307 are extra.
    for (int code = 0; code <= 307; ++code)
        if ((code < 100 || code > 198) && std::find(covered.begin(), covered.end(), code) == covered.end())
            missing.push_back(code);
    EXPECT_EQ(missing, std::vector<int>{});
    // The learning page of action 3 starts on list 0, column 0.
    EXPECT_EQ(ui.m_nLearnRow, 0);
}

// Both options name page 12 as their next page, so the difference in outcome comes from the action
// alone.
TEST_F(NpcActionsTest, AClosingActionShowsNoNextPageAndAnOpenOneDoes) {
    // Option 0 of page 8: action 5 closes, so page 12 is not shown.
    Cursor(20, 156);
    g_NpcTalk.UpdateHover();
    g_NpcTalk.ChooseOption();
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0);
    EXPECT_EQ(ShownPage(), -1);
    EXPECT_EQ(uitest::TakeSentMessages().size(), 1u);
    // Option 2: action 94 sends and page 12 follows.
    Open();
    Cursor(20, 186);
    g_NpcTalk.UpdateHover();
    g_NpcTalk.ChooseOption();
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 1);
    EXPECT_EQ(ShownPage(), 12);
    EXPECT_EQ(g_NpcTalk.m_nCurrentPageNumber, 12);
    EXPECT_EQ(uitest::TakeSentMessages().size(), 1u);
}

TEST_F(NpcActionsTest, QuestActionsOnTheQuestTheServerSent) {
    // Each quest arrives by SP_Quest; the conversation with its NPC (kind
    // 53) selects it and offers its entry option, which is clicked.
    struct Case {
        const char* what;
        int quest, cls, progress, job;
        // With a ready quest (progress 3), click 3 takes the quest's entry option to quest page 3,
        // where 0 is "hand in" and 1 is "ask". With progress 1 the entry option "how is it"
        // carries action 102 itself, so one click already sends. That is why one row has a single
        // click.
        std::vector<int> clicks; // options clicked in turn
        bool closed;
        std::vector<int> sent; // CP_Quest command, class, quest; empty none
    };
    // Page 8 has three options; the quest option is the fourth. Ready quests
    // lead to quest page 3 (hand in, ask, no); one in progress asks at once.
    const Case cases[] = {
        {"502 ready, class 4 may not hand in", 502, 3, 3, 4, {3, 0}, true, {}},
        {"513 ready is handed in as repeatable", 513, 3, 3, 3, {3, 0}, true, {3, 3, 513}},
        {"a ready quest is reported by its class", 600, 1, 3, 3, {3, 0}, false, {3, 1, 600}},
        {"502 in progress of class 1 is only reported", 502, 1, 3, 3, {3, 0}, false, {3, 1, 502}},
        {"in progress: asked how it goes", 600, 1, 1, 3, {3}, false, {3, 1, 600}},
        {"103 sends the class", 600, 2, 3, 3, {3, 1}, false, {5, 2, 600}},
    };
    for (const Case& c : cases) {
        // Forgetting the previous case's quest keeps the new one the sole record; otherwise more
        // than one could belong to NPC kind 53.
        g_Pc.m_nQuestCount = 0;
        g_Pc.m_MyEntry.nJob = c.job;
        SpQuest(0, 0, c.cls, c.progress, c.quest);
        ASSERT_EQ(g_Pc.m_nQuestCount, 1) << c.what;
        Open();
        // Page 8's own three options and the quest's, which makes the quest option number 3.
        ASSERT_EQ(g_NpcTalk.m_pCurrentPage->byShownOptions, 4) << c.what;
        for (int option : c.clicks)
            Click(option);
        EXPECT_EQ(g_NpcTalk.m_bTalkOpen, c.closed ? 0 : 1) << c.what;
        const auto sent = uitest::TakeSentMessages();
        ASSERT_EQ(sent.size(), c.sent.empty() ? 0u : 1u) << c.what;
        if (c.sent.empty())
            continue;
        EXPECT_EQ(SentType(sent[0]), 434) << c.what;
        EXPECT_EQ(sent[0].at(8), c.sent[0]) << c.what;
        EXPECT_EQ(sent[0].at(9), c.sent[1]) << c.what;
        // The quest number comes back low byte first: 513 is 1 in byte 10 and 2 in byte 11.
        EXPECT_EQ(sent[0].at(10) | sent[0].at(11) << 8, c.sent[2]) << c.what;
    }
    // 110 closes.
    g_Pc.m_nQuestCount = 0;
    SpQuest(0, 0, 1, 3, 600);
    Open();
    Click(3);
    Click(2);
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0);
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
}

TEST_F(NpcActionsTest, TheQuestListOffersAQuestThatIsAccepted) {
    // Quest 77 of NPC kind 1, offered by the quest list at any level.
    OfferQuest77();
    g_NpcTalk.Close();
    PlaceNpc(1);
    g_NpcTalk.TalkToNpc(1, 4001);
    ASSERT_EQ(ShownPage(), 0);
    // Page 0 has the single option "hello", so the offered quest is option 1.
    ASSERT_EQ(g_NpcTalk.m_pCurrentPage->byShownOptions, 2);
    Click(1); // the quest option: quest page 3
    EXPECT_STREQ(g_NpcTalk.m_pCurrentPage->szText, "quest three");
    Click(4); // accept
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 0);
    const auto sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    // Accepting sends command 1 with the availability byte of the list entry as the class.
    EXPECT_EQ(sent[0].at(8), 1);
    EXPECT_EQ(sent[0].at(9), 1) << "the list's kind byte is the class";
    EXPECT_EQ(sent[0].at(10), 77);
}

TEST_F(NpcActionsTest, TheQuestLetterOpensTheOfferedQuest) {
    OfferQuest77();
    CInterfaceManager& ui = g_InterfaceManager;
    // Options are put together when a conversation starts, so each check closes and opens again to
    // see a change in inventory or quests. -1 means that no page was shown.
    const auto talk = [] {
        g_NpcTalk.Close();
        PlaceNpc(1);
        g_NpcTalk.TalkToNpc(1, 4001);
        return g_NpcTalk.m_pCurrentPage != nullptr ? g_NpcTalk.m_pCurrentPage->byShownOptions : -1;
    };
    EXPECT_EQ(talk(), 2) << "without the letter: the page's option and the quest's";
    // Kind 1's letter is item 0x10003e03.
    ui.m_Inventory[1].slots[6].m_Item.nItemCode = 0x10003e03;
    // The item code alone is not enough: a slot counts when its cell is marked occupied.
    ui.m_Inventory[1].cells[6].occupied = 1;
    ASSERT_EQ(talk(), 3);
    const TalkOption& letter = g_NpcTalk.m_pCurrentPage->Options[1];
    EXPECT_STREQ(letter.szText, "the letter");
    // The letter's own next page 3 is moved to where the quest pages were merged: 415 + 3 - 2 =
    // 416.
    EXPECT_EQ(letter.nNextPage, 415 + 3 - 2);
    EXPECT_STREQ(g_NpcTalk.m_pCurrentPage->Options[2].szText, "take the quest");
    Click(1);
    EXPECT_STREQ(g_NpcTalk.m_pCurrentPage->szText, "quest three") << "the letter leads to the quest";
    // With an accepted quest of this NPC the letter is not offered.
    g_Pc.m_nQuestCount = 0;
    // Quest 78 belongs to the same NPC kind and is in progress. The list still offers 77, but the
    // accepted quest takes the entry option.
    SpQuest(0, 0, 1, 1, 78);
    ASSERT_EQ(g_Pc.m_nQuestCount, 1);
    EXPECT_EQ(talk(), 2) << "the page's option and the accepted quest's";
    EXPECT_STREQ(g_NpcTalk.m_pCurrentPage->Options[1].szText, "how is it");
    // TearDown leaves the inventory alone, so the letter has to go here or later tests would find
    // it.
    ui.m_Inventory[1].ClearGrid();
}

TEST(QuestTalkFileTest, PagesOptionsAndBounds) {
    const std::string k2 = plat::Cp949FromUtf8("가");
    std::string file;
    // The page claims nine options and gives six; five are kept and "f" is dropped. Options "b" to
    // "f" have no further fields, which read as -1.
    file += TalkFilePage(3, 9, "many", {"a\t5\t102\t4\t900", "b", "c", "d", "e", "f"});
    file += TalkFilePage(13, 1, "too far", {"lost\t1\t1"}); // dropped with its lines
    // The text is 510 + 2 = 512 bytes and the option 126 + 2 = 128. The last character does not
    // fit whole in either, so it is left out whole, giving 510 and 126.
    file += TalkFilePage(4, 1, std::string(510, 'x') + k2, {std::string(126, 'y') + k2 + "\t2\t3"});
    file += TalkFilePage(-2, 1, "negative", {});
    std::vector<QuestTalkPage> pages(CNpcTalkWindow::kQuestPageCount);
    // 100 is the number of talk pages. The parameters 4 and 900 on the option with action 102 name
    // the accept and decline pages: 4 becomes 100 + 4 - 2 = 102, while 900 would be 998, so it
    // becomes -1. Page 13 and page -2 do not raise the count.
    const QuestTalkResult r = ReadQuestTalkPages(file, pages.data(), 100);
    EXPECT_EQ(r.nPageCount, 5) << "the last page read plus one";
    EXPECT_EQ(pages[3].byOptionCount, 5) << "a count above five";
    EXPECT_STREQ(pages[3].Options[4].szText, "e");
    EXPECT_STREQ(pages[3].Options[0].szText, "a");
    EXPECT_EQ(pages[3].Options[1].nNextPage, -1) << "a missing next page";
    EXPECT_EQ(pages[3].Options[1].nAction, -1) << "a missing action";
    EXPECT_EQ(r.nAcceptPage, 102) << "page count + 4 - 2";
    EXPECT_EQ(r.nDeclinePage, -1) << "beyond the talk pages";
    EXPECT_EQ(std::strlen(pages[4].szText), 510u) << "not cut inside the last character";
    EXPECT_EQ(std::strlen(pages[4].Options[0].szText), 126u);
    for (const QuestTalkPage& page : pages)
        EXPECT_EQ(std::string(page.szText).find("too far"), std::string::npos);
}

TEST_F(NpcActionsTest, QuestTalkLoadsMergesAndAMissingFileEmptiesIt) {
    CNpcTalkWindow& talk = g_NpcTalk;
    ASSERT_EQ(talk.m_nPageCount, 415);
    talk.LoadQuestTalk(77);
    EXPECT_EQ(talk.m_nQuestPageCount, 5);
    EXPECT_EQ(talk.m_nQuestAcceptPage, 415 + 4 - 2);
    EXPECT_EQ(talk.m_nQuestDeclinePage, 415 + 3 - 2);
    // The entry option by state fills the raised last option.
    struct Case {
        int state;
        const char* text;
        int next, action;
    };
    const Case cases[] = {
        {1, "take the quest", 416, -1}, {3, "take the quest", 416, -1}, {2, "how is it", -1, 102}};
    for (const Case& c : cases) {
        Open();
        // MergeQuestPages fills the last shown option and does not add one, so the count is raised
        // from 3 to 4 first and index 3 receives the entry.
        talk.m_pCurrentPage->byShownOptions = 4;
        talk.MergeQuestPages(c.state, true);
        EXPECT_STREQ(talk.m_pCurrentPage->Options[3].szText, c.text) << c.state;
        EXPECT_EQ(talk.m_pCurrentPage->Options[3].nNextPage, c.next) << c.state;
        EXPECT_EQ(talk.m_pCurrentPage->Options[3].nAction, c.action) << c.state;
    }
    EXPECT_STREQ(talk.m_Pages[416].szText, "quest three");
    EXPECT_EQ(talk.m_Pages[416].byShownOptions, 5);
    // Option 3 names quest page 4, which lands on 415 + 4 - 2 = 417. A next page of -1 stays -1
    // and is not moved.
    EXPECT_EQ(talk.m_Pages[416].Options[3].nNextPage, 417);
    EXPECT_EQ(talk.m_Pages[416].Options[0].nNextPage, -1);

    // Near the end of the talk pages: page 614 is the last one written and a
    // next page beyond it goes nowhere.
    talk.m_nPageCount = 613;
    talk.MergeQuestPages(0, false);
    EXPECT_STREQ(talk.m_Pages[614].szText, "quest three");
    EXPECT_EQ(talk.m_Pages[614].Options[3].nNextPage, -1);
    // Put back at once, as later steps count on the 415 pages that were loaded.
    talk.m_nPageCount = 415;

    g_Pc.m_QuestRecord[3].m_State.wQuest = 79;
    talk.LoadQuestTalk(79); // no such file
    // Record 3 is the one m_nQuestShown points at, and a missing file resets its quest number as
    // well as the page count and both answer pages.
    EXPECT_EQ(static_cast<int>(g_Pc.m_QuestRecord[3].m_State.wQuest), 30000);
    EXPECT_EQ(talk.m_nQuestPageCount, 0);
    EXPECT_EQ(talk.m_nQuestAcceptPage, -1);
    EXPECT_EQ(talk.m_nQuestDeclinePage, -1);
}

TEST(TeleportFileTest, SetsEntriesAndBounds) {
    const std::string k2 = plat::Cp949FromUtf8("가");
    // Lines ahead of the first "-" belong to no set, so "Early" must not turn up in set 0.
    std::string file = "; comment\r\nbefore\t7\t1\tEarly\t2\r\n";
    // A "-" line opens a set and the line after it is the title, which is not an entry. Entry
    // fields are number, map, price, name and control; the line that stops at the price is
    // skipped.
    file += "-\r\nFirst title\r\n\n1\t3\t100\tNear Gate\t4\r\n2\t5\t200\n"; // a short line
    // 30 letters and a two-byte character make 32 bytes; the character does not fit whole, so 30
    // remain.
    file += "3\t6\t300\t" + std::string(30, 'n') + k2 + "\t8\r\n";          // a long name
    file += "-\r\nSecond\r\n";
    for (int i = 0; i < 45; ++i)
        file += std::to_string(i) + "\t1\t" + std::to_string(i) + "\tE" + std::to_string(i) + "\t2\r\n";
    // Two sets came before, so s = 0 fills set 2 and s = 125 fills set 127, the last one. The
    // price holds s, which shows where each set went.
    for (int s = 0; s < 130; ++s)
        file += "-\r\nT\r\n9\t9\t" + std::to_string(s) + "\tS\t2\r\n";
    std::vector<TeleportDestinations> sets(CTeleportList::kSetCount);
    ReadTeleportTable(file, sets.data());
    ASSERT_EQ(sets[0].byCount, 2) << "the line without its fields does not count";
    EXPECT_STREQ(sets[0].Entries[0].szName, "Near Gate") << "a name keeps its spaces";
    EXPECT_EQ(sets[0].Entries[0].nMap, 3);
    EXPECT_EQ(sets[0].Entries[0].nPrice, 100);
    EXPECT_EQ(sets[0].Entries[0].byControl, 4);
    EXPECT_EQ(std::strlen(sets[0].Entries[1].szName), 30u) << "cut before a split character";
    EXPECT_EQ(sets[1].byCount, 40) << "entries beyond 40";
    EXPECT_STREQ(sets[1].Entries[39].szName, "E39");
    EXPECT_EQ(sets[127].byCount, 1);
    EXPECT_EQ(sets[127].Entries[0].nPrice, 125) << "sets beyond 128 are ignored";
}

TEST_F(NpcActionsTest, TeleportTableLoadsFromThePack) {
    EXPECT_EQ(g_TeleportList.Load("teleport.dat"), 0) << "missing";
    UseArchive({{"teleport.dat", "-\r\nT\r\n1\t2\t3\tGate\t4\r\n"}});
    EXPECT_EQ(g_TeleportList.Load("teleport.dat"), 1);
    EXPECT_STREQ(g_TeleportTable[0].Entries[0].szName, "Gate");
    // TearDown resets sets 17 and 22 only, so set 0 is emptied here.
    g_TeleportTable[0] = TeleportDestinations{};
}

TEST_F(NpcActionsTest, ServiceAnswers) {
    CInterfaceManager& ui = g_InterfaceManager;
    CInterfaceMenu& map = *ui.Menu(13);
    // The last six controls are not markers, so with 30 controls the markers are those below 24;
    // control 40 of the second entry must be ignored.
    map.m_nControlCount = 30;
    TeleportDestinations& set = g_TeleportTable[22];
    set.byCount = 2;
    set.Entries[0].byControl = 4;
    set.Entries[1].byControl = 40; // outside window 13's controls
    // A value that is not -1, so it can be seen that refused answers leave it and an accepted one
    // clears it.
    g_Map.m_nHoveredNpc = 5;

    // Result 2 and service kinds beyond the table change nothing.
    for (const auto& [result, kind] : {std::pair{2, 17}, std::pair{1, 200}}) {
        Sm272(result, kind);
        EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 0) << result << "," << kind;
        EXPECT_EQ(g_Map.m_nHoveredNpc, 5);
    }
    Sm272(1, 17);
    EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 1);
    EXPECT_EQ(g_NpcTalk.m_nServiceKind, 17);
    EXPECT_EQ(g_Map.m_nHoveredNpc, -1);
    EXPECT_FALSE(ui.IsWindowShown(13)) << "a list kind draws in the conversation window";

    Sm272(1, 22);
    EXPECT_TRUE(ui.IsWindowShown(13));
    // Markers come in pairs, an even control and its highlighted partner after it. A destination
    // hides the even one and shows the odd one: entry 0 names control 4, so 4 is hidden and 5
    // shown, while pair 6 and 7 stays plain.
    EXPECT_EQ(map.m_Controls[4].m_bLayoutHidden, 1);
    EXPECT_EQ(map.m_Controls[5].m_bLayoutHidden, 0);
    EXPECT_EQ(map.m_Controls[7].m_bLayoutHidden, 1) << "every odd marker hidden first";
    EXPECT_EQ(map.m_Controls[18].m_bLayoutHidden, 1) << "the own place of kind 22";
    EXPECT_EQ(map.m_Controls[19].m_bLayoutHidden, 0);
    EXPECT_EQ(map.m_Controls[25].m_bLayoutHidden, 0) << "the last six controls are not markers";
    // Every frame the destinations are marked again.
    map.m_Controls[4].m_bLayoutHidden = 0;
    map.m_Controls[5].m_bLayoutHidden = 1;
    g_NpcTalk.RenderServiceMenu(nullptr);
    EXPECT_EQ(map.m_Controls[4].m_bLayoutHidden, 1);
    EXPECT_EQ(map.m_Controls[5].m_bLayoutHidden, 0);
    // A click on the conversation while a map kind is open ends there.
    Cursor(20, 156);
    // The cursor is on "shop", whose action would close the conversation. While the map is up the
    // click must not reach it, so page 8 stays.
    g_NpcTalk.UpdateHover();
    g_NpcTalk.ChooseOption();
    EXPECT_EQ(ShownPage(), 8);

    // The end: window 13 shown again whole, window 49's empty rows hidden
    // only where the window has controls.
    CInterfaceMenu& mail = *ui.Menu(49);
    mail.m_nControlCount = 20;
    // One entry fills one row, so the controls of the rows after it are hidden. With 20 controls
    // set, number 21 lies outside and keeps its state.
    ui.m_ListWindows.nEntryCount = 1;
    g_NpcTalk.EndService();
    EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 0);
    EXPECT_EQ(g_NpcTalk.m_nServiceKind, -1);
    EXPECT_EQ(map.m_Controls[4].m_bLayoutHidden, 0);
    EXPECT_EQ(mail.m_Controls[9].m_bHidden, 0) << "row 0 holds an entry";
    EXPECT_EQ(mail.m_Controls[13].m_bHidden, 1);
    EXPECT_EQ(mail.m_Controls[14].m_bHidden, 1);
    EXPECT_EQ(mail.m_Controls[21].m_bHidden, 0) << "beyond the window's controls";
    ui.m_ListWindows.nEntryCount = 0;

    // A shop: the inventory and the shop window open.
    Sm272(0, 3);
    EXPECT_TRUE(ui.IsWindowShown(6));
    EXPECT_TRUE(ui.IsWindowShown(9));
    EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 0);
}

TEST_F(NpcActionsTest, KindElevenMarksControl28OnMap18AndTheFirstEntryOnTheMap) {
    CInterfaceMenu& map = *g_InterfaceManager.Menu(13);
    // 50 controls less the last six leave markers below 44, which is the bound of the loop further
    // down.
    map.m_nControlCount = 50;
    // Set 3 holds an entry on map 18 (control 8) and one on map 5 (control 12).
    TeleportDestinations& set = g_TeleportTable[3];
    set = TeleportDestinations{};
    set.byCount = 2;
    set.Entries[0].nMap = 18;
    set.Entries[0].byControl = 8;
    set.Entries[1].nMap = 5;
    set.Entries[1].byControl = 12;
    const int saved = g_Map.m_nRequestedMap;
    const struct {
        int map;
        std::vector<int> marked; // highlighted pairs (normal hidden, partner shown)
    } cases[] = {{18, {28, 8}}, {5, {12}}, {7, {}}};
    for (const auto& c : cases) {
        // Ends the service of the row before, which shows the map's controls whole again, so no
        // old mark is left for this row.
        g_NpcTalk.EndService();
        g_Map.m_nRequestedMap = c.map;
        Sm272(1, 11);
        // Walks the pairs from 2 on; each pair must show exactly one of its two controls, whether
        // marked or not.
        for (int n = 2; n + 1 < 44; n += 2) {
            const bool marked = std::find(c.marked.begin(), c.marked.end(), n) != c.marked.end();
            EXPECT_EQ(map.m_Controls[n].m_bLayoutHidden, marked ? 1 : 0)
                << "map " << c.map << " control " << n;
            EXPECT_EQ(map.m_Controls[n + 1].m_bLayoutHidden, marked ? 0 : 1)
                << "map " << c.map << " control " << n + 1;
        }
    }
    g_Map.m_nRequestedMap = saved;
    // Set 3 is not among those TearDown resets.
    set = TeleportDestinations{};
}

TEST_F(NpcActionsTest, ServiceListHoverAndChoice) {
    TeleportDestinations& set = g_TeleportTable[17];
    set.byCount = 7;
    // The conversation from SetUp is closed, so the clicks below can reach nothing but the service
    // list.
    g_NpcTalk.Close();
    Sm272(1, 17);
    const struct {
        float x, y;
        int line;
    } hovers[] = {{20, 156, 0}, {20, 154 + 75 + 2, 5}, {270, 156, 6}, {270, 171, -1}, {250, 156, -1}};
    for (const auto& h : hovers) {
        Cursor(h.x, h.y);
        g_NpcTalk.UpdateHover();
        EXPECT_EQ(g_NpcTalk.m_nServiceHover, h.line) << h.x << "," << h.y;
    }
    // Line 6 is chosen: the teleport request with the last service NPC.
    Cursor(270, 156);
    g_NpcTalk.UpdateHover();
    g_NpcTalk.ChooseOption();
    auto sent = uitest::TakeSentMessages();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(SentType(sent[0]), 273);
    EXPECT_EQ(sent[0].at(8), 17);
    EXPECT_EQ(sent[0].at(9), 6);
    // The id was stored by SetUp as the last service NPC; the answer from the server carried just
    // the kind.
    EXPECT_EQ(SentInt(sent[0], 12), 4055);
    EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 1) << "open until the answer";
    // State flag 5 refuses with a message.
    SetStateFlag(5);
    g_InterfaceManager.m_pfnMessageObserver = &Observe;
    Shown().clear();
    g_NpcTalk.ChooseOption();
    g_InterfaceManager.m_pfnMessageObserver = nullptr;
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
    EXPECT_EQ(Shown(), std::vector<std::string>{"CInterfaceManager::ShowSystemMessage(116)"});
    // The close line ends the service.
    Cursor(20, 250);
    g_NpcTalk.UpdateHover();
    EXPECT_EQ(g_NpcTalk.m_bServiceCloseHover, 1);
    g_NpcTalk.ChooseOption();
    EXPECT_EQ(g_NpcTalk.m_bServiceOpen, 0);
}

TEST_F(NpcActionsTest, ServerMessagesByNumber) {
    CInterfaceManager& ui = g_InterfaceManager;
    std::strcpy(ui.m_SvrMsgTable[40].szText, "notice forty");
    ui.m_SvrMsgTable[40].byKind = 1;
    std::strcpy(ui.m_SvrMsgTable[41].szText, "chat forty-one");
    ui.m_SvrMsgTable[41].byKind = 0;
    std::strcpy(ui.m_SvrMsgTable[118].szText, "shop closed");
    ui.m_SvrMsgTable[118].byKind = 1;
    std::strcpy(ui.m_InterfaceStrTable.szLong2[2], "too far away");

    // A kind-1 message twice within its four seconds shows once; after the
    // notice ran out it shows again.
    ui.m_pfnMessageObserver = &Observe;
    Shown().clear();
    ui.OnSM_415(40, nullptr, 0);
    // The number is still the last one shown, so it is dropped. The panel resets that number when
    // the notice runs out, which lets the later call through.
    ui.OnSM_415(40, nullptr, 0);
    EXPECT_EQ(Shown().size(), 1u);
    EXPECT_STREQ(ui.m_NoticePanel.Channel(0).szText, "notice forty");
    // The first drawn frame takes no time off the notice, so a single Draw(4.5f) would leave it up
    // and the repeat would still be dropped.
    ui.m_NoticePanel.Draw(0.0f); // its first drawn frame: its time starts
    ui.m_NoticePanel.Draw(4.5f);
    ui.OnSM_415(40, nullptr, 0);
    EXPECT_EQ(Shown().size(), 2u);

    // 118 repeated while its notice is up still closes the shop windows.
    ui.OnSM_415(118, nullptr, 0);
    // Opened after the first 118, so it must be the repeat that closes them. Of the two calls one
    // is shown, which takes the count from 2 to 3.
    for (int w : {37, 38, 39})
        ui.OpenWindow(w);
    ui.m_bWaitingReply = 1;
    ui.OnSM_415(118, nullptr, 0);
    for (int w : {37, 38, 39})
        EXPECT_FALSE(ui.IsWindowShown(w)) << w;
    EXPECT_EQ(ui.m_bWaitingReply, 0);
    EXPECT_EQ(Shown().size(), 3u);
    ui.m_pfnMessageObserver = nullptr;

    // Kind 0 goes to the chat; ids outside the table and -1 without a text
    // are ignored; the teleporter's refusal is a chat line, never a notice.
    chattest::TakeChatLines();
    // Channel 0 and its queue are emptied so that a notice posted by mistake would be seen, and so
    // that the coupon's first text is shown at once.
    ui.m_NoticePanel.ClearChannel(0);
    ui.m_NoticePanel.ClearQueue();
    ui.OnSM_415(41, nullptr, 0);
    ui.OnSM_415(1024, nullptr, 0);
    ui.OnSM_415(-1, nullptr, 0);
    ui.OnSM_415(-7, nullptr, 0);
    ui.OnSM_415(-1, ui.GetInterfaceText(2, 2), 1);
    // Five calls leave two lines: number 41 by its kind, and -1 with a text. The numbers 1024 and
    // -7 and the -1 without a text leave none.
    EXPECT_EQ(chattest::TakeChatLines(), (std::vector<std::string>{"chat forty-one,2", "too far away,2"}));
    EXPECT_EQ(ui.m_NoticePanel.Channel(0).bActive, 0);

    // A coupon posts two notices; the second waits for the first.
    ui.OnSM_415(161, nullptr, 0);
    EXPECT_EQ(ui.m_NoticePanel.Channel(0).szText,
              plat::Cp949Literal("축하합니다. 팻마스터 50% 할인쿠폰을 받았습니다."));
    EXPECT_EQ(std::string(ui.m_NoticePanel.QueuedText(0)),
              plat::Cp949Literal("홈페이지의 쿠폰페이지를 확인해 주세요."));
    EXPECT_EQ(ui.m_nLastServerMsg, 161);

    // 280..291 show conversation pages (those the talk file has).
    g_NpcTalk.Close();
    // Works without a conversation open: the page is shown and the window opens with it. Page 413
    // is below the count of 415, though the file gives it no text.
    ui.OnSM_415(290, nullptr, 0);
    EXPECT_EQ(g_NpcTalk.m_bTalkOpen, 1);
    EXPECT_EQ(ShownPage(), 413);
}

TEST_F(NpcActionsTest, TheLearningPageAndTheHorseCode) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Values other than the starting ones, so that the reset by OpenNpcServicePage can be seen.
    ui.m_nLearnRow = 3;
    ui.m_nSelectedLearnSkill = 9;
    ui.OpenNpcServicePage(41);
    EXPECT_EQ(ui.m_nLearnPage, 41);
    EXPECT_EQ(ui.m_nLearnRow, 0);
    EXPECT_EQ(ui.m_nSelectedLearnSkill, -1);
    EXPECT_TRUE(ui.IsWindowShown(26));

    EXPECT_EQ(ui.FindSpecialInventoryItem(), -1);
    // The item and the occupied mark of its cell are set apart, so a slot can hold an item code
    // while its cell counts as free.
    const auto put = [&](int page, int slot, int code, int serial, int occupied) {
        ui.m_Inventory[page].slots[slot].m_Item.nItemCode = code;
        ui.m_Inventory[page].slots[slot].m_Item.nSerial = serial;
        ui.m_Inventory[page].cells[slot].occupied = occupied;
    };
    put(2, 0, 0x10009F27, 30, 1);
    put(1, 40, 0x10009F49, 20, 1);
    put(1, 5, 0x10009F23, 10, -1); // its cell is free
    // The search gives the serial of the first match, by page and then by slot. Slot 5 of page 1
    // is skipped as free, so slot 40 with 20 comes ahead of page 2. Once slot 3 is filled, its 11
    // wins. Without a match the result is -1.
    EXPECT_EQ(ui.FindSpecialInventoryItem(), 20);
    put(1, 3, 0x10009F23, 11, 1);
    EXPECT_EQ(ui.FindSpecialInventoryItem(), 11);
    // The inventory is global and not reset by TearDown.
    for (CInventoryPage& page : ui.m_Inventory)
        page.ClearGrid();
}

} // namespace
