// The own quests against the server's answers: accepted slots, the answer
// commands, the requests, the offer checks, the automatic repeatable quest;
// and the level-change, notice and display-option messages.
#include "QuestFiles.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/FrameTime.h"
#include "fixtures/AddedEffects.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "net/StreamCipher.h"
#include "pack/FileManager.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/NpcTalkWindow.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace questmsgtest {

using Strings = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;
using questtest::Qst;
using questtest::Qtx;

constexpr int kOwnId = 4100;
// An arbitrary clock value other than 0, so a slot stamped with the frame time can be told from
// one whose time was cleared.
constexpr uint32_t kNow = 77000;

// The texts the interface showed (system messages and notices), in order.
Strings g_Shown;
// Installed as the interface's message observer. It receives the call written out as text, which
// is why expectations are built with Notice and SysMsg and compared as strings.
void RecordShown(const char* pszCall) {
    g_Shown.emplace_back(pszCall);
}

// The result must match the observer's text exactly: Notice("m193") gives
// "CInterfaceManager::PostNotice(m193,0)".
std::string Notice(const std::string& text, int channel = 0) {
    return "CInterfaceManager::PostNotice(" + text + "," + std::to_string(channel) + ")";
}
std::string SysMsg(int n) {
    return "CInterfaceManager::ShowSystemMessage(" + std::to_string(n) + ")";
}

// The 12-byte quest state as it travels in a message: class in byte 0, quest number in bytes 2 and
// 3 with the low byte first, count done in byte 6. Quest 505 (0x1F9) becomes F9 01.
Bytes State(int quest, int cls, int countDone = 0) {
    Bytes s(12, 0);
    s[0] = static_cast<uint8_t>(cls);
    s[2] = static_cast<uint8_t>(quest);
    s[3] = static_cast<uint8_t>(quest >> 8);
    s[6] = static_cast<uint8_t>(countDone);
    return s;
}

// A quest answer: message number in bytes 0 and 1 (434 is B2 01), command in byte 8, reason in
// byte 9, state from byte 10 to 21. The count defaults to 9 while Accept leaves 0, so "102:9" in a
// slot list proves that the slot took the message's state and "102:0" that it did not.
Bytes Msg434(int cmd, int reason, int quest, int cls = 0, int countDone = 9) {
    Bytes m(24, 0);
    m[0] = 434 & 0xFF;
    m[1] = 434 >> 8;
    m[8] = static_cast<uint8_t>(cmd);
    m[9] = static_cast<uint8_t>(reason);
    const Bytes s = State(quest, cls, countDone);
    std::memcpy(m.data() + 10, s.data(), 12);
    return m;
}

// The messages the client queued since the last call.
std::vector<Bytes> TakeSends() {
    std::vector<Bytes> out;
    NetSlot slot;
    // Runs until the queue is empty, so it also serves Reset as a way to discard leftovers.
    while (g_Session.m_NetClient.TakeQueuedSend(slot)) {
        // Queued messages are enciphered. They are decoded in place before being copied, so tests
        // compare plain bytes.
        g_StreamCipher.Decode(slot.data, slot.nLength);
        out.emplace_back(slot.data, slot.data + slot.nLength);
    }
    return out;
}

// Copies the bytes instead of casting the pointer, because a message field need not be aligned for
// an int32_t.
int32_t IntAt(const Bytes& m, size_t at) {
    int32_t v;
    std::memcpy(&v, m.data() + at, 4);
    return v;
}

// Cuts the text to size - 1 bytes, so the zero fill leaves a terminator. The size must be at least
// 1.
void SetText(char* dest, size_t size, const std::string& text) {
    std::memset(dest, 0, size);
    std::memcpy(dest, text.data(), std::min(size - 1, text.size()));
}

// The handlers under test work on global objects, so the fixture puts quests, string tables, clock
// and observer into a known state before each test and clears them afterwards.
class QuestMessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        fixtures::PackMembers members;
        // Each quest has a definition and a text file numbered 1000 higher: 101.qst names text
        // file 1101 and 1101.qtx gives the title "Q101". The required count 4 and the amounts 3, 5
        // and 7 are the same for all five, so a title is what tells the quests apart.
        for (int q = 101; q <= 105; ++q) {
            members.push_back(
                {"Etc\\Quest\\" + std::to_string(q) + ".qst", Qst(questtest::QstSpec()
                                                                      .Text(static_cast<uint16_t>(q + 1000))
                                                                      .Required(4)
                                                                      .Rewards(3, 5, 7))});
            members.push_back({"Etc\\Quest\\" + std::to_string(q + 1000) + ".qtx",
                               Qtx("Q" + std::to_string(q), "h", "d", "g", "n")});
        }
        fixtures::OpenPackArchive((questtest::TempFolder("quest-msg") / "main.cvf").string(), members);
        // Comes before the own id is set below, because Reset puts the id back to -1.
        Reset();
        m_dwSavedClock = g_dwFrameTime;
        g_dwFrameTime = kNow;
        CInterfaceManager& ui = g_InterfaceManager;
        // These six texts land in entries 42 to 47 and are joined with a title or an amount.
        // Reward entry 2 has amount 5, so "reward", "5" with three zeros, the "G" set below and
        // "end" give "reward [5000G]end".
        const char* long2[] = {"accepted", "done", "abandoned", "reward", "end", "returned"};
        for (int i = 0; i < 6; ++i)
            SetText(ui.m_InterfaceStrTable.szLong2[42 + i], 128, long2[i]);
        SetText(ui.m_InterfaceStrTable.szShort[22], 32, "G");
        // Each message text carries its own number, so an expected "m193" shows which table entry
        // was used.
        for (int n : {70, 74, 102, 193, 196, 197, 198, 199, 200, 201, 202, 205, 209})
            SetText(ui.m_SysMsgTable[n].szText, 256, "m" + std::to_string(n));
        ui.m_pfnMessageObserver = RecordShown;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.nIndex = 0;
    }
    void TearDown() override {
        Reset();
        g_dwFrameTime = m_dwSavedClock;
        g_InterfaceManager.m_pfnMessageObserver = nullptr;
        g_InterfaceManager.m_InterfaceStrTable = {};
        for (SysMsgEntry& e : g_InterfaceManager.m_SysMsgTable)
            e = {};
        g_FileManager.CloseAll();
    }
    // Also called between the cases of a table. It leaves the own id at -1, so a case that depends
    // on the own player must set it again.
    static void Reset() {
        CPcManager& pc = g_Pc;
        pc.ClearAcceptedQuests();
        pc.m_QuestRecord[3].Clear();
        pc.m_QuestRecord[4].Clear();
        pc.m_nQuestLastReason = 0;
        pc.m_bRepeatQuestPending = 0;
        pc.m_wRepeatQuest = 0;
        pc.m_MyEntry.nUnique = -1;
        pc.m_MyCharacter.m_LinkInfo.Clear();
        pc.ClearAllPcs();
        CInterfaceManager& ui = g_InterfaceManager;
        for (int c = 0; c < CNoticePanel::kChannelCount; ++c)
            ui.m_NoticePanel.ClearChannel(c);
        ui.m_NoticePanel.ClearQueue();
        ui.SetMessageBoxShown(false);
        ui.m_nQuestListCount = 0;
        ui.m_Status = InterfaceStatus{};
        ui.m_nPartyCount = 0;
        for (CInventoryPage& page : ui.m_Inventory)
            page = CInventoryPage{};
        for (CWarehousePage& page : ui.m_Warehouse)
            page = CWarehousePage{};
        std::memset(ui.m_LevelTable, 0, sizeof(ui.m_LevelTable));
        g_NpcTalk.m_bQuestReport = 0;
        g_NpcTalk.m_bKeepOpen = 0;
        // Covers ids 4000 to 4127, which includes the ids the display-option test stores pairs
        // under.
        for (int i = 0; i < 128; ++i)
            g_Player_Manager.RemovePair(4000 + i);
        // The recorders are emptied last, so that anything the clearing above caused is not
        // counted against the next case.
        effecttest::TakeAddedEffects();
        TakeSends();
        TakeObservedCalls();
        g_Shown.clear();
    }
    // Goes straight to SetQuestSlot without a server message, so no accept notice is expected from
    // it. The count done is 0.
    static void Accept(int quest, int cls = 0) { g_Pc.SetQuestSlot(State(quest, cls).data()); }
    // "quest:count done" of every accepted slot.
    static Strings Slots() {
        Strings out;
        for (int i = 0; i < g_Pc.m_nQuestCount; ++i)
            out.push_back(std::to_string(g_Pc.m_QuestRecord[i].m_State.wQuest) + ":" +
                          std::to_string(g_Pc.m_QuestRecord[i].m_State.CountDone()));
        return out;
    }
    // Swapping hands over the recorded texts and leaves g_Shown empty, so each call reports only
    // what was shown since the one before.
    static Strings TakeShown() {
        Strings out;
        out.swap(g_Shown);
        return out;
    }
    // Fills both the item code of the slot and the cell with the same index that refers to it.
    // Page 0 only.
    static void PutInventory(int slot, int code) {
        CInventoryPage& page = g_InterfaceManager.m_Inventory[0];
        page.slots[slot].m_Item.nItemCode = code;
        page.cells[slot] = {1, slot};
    }

    uint32_t m_dwSavedClock = 0;
};

// Each case accepts some quests, delivers one answer and compares the slots, the shown texts and,
// where given, the shown index. A quest the message names but no slot holds is part of the table,
// since commands differ there: done leaves everything alone, while abandoned falls back to the
// shown slot.
TEST_F(QuestMessagesTest, AnswersByCommand) {
    const std::string kDone = "Q102 done";
    struct Case {
        const char* what;
        // The order decides the slot index: the first quest goes to slot 0. Class 3 marks a
        // repeatable quest.
        std::vector<std::pair<int, int>> accepted; // quest, class
        // Matters to an abandon for a quest that is not held: with 101 and 102 accepted and 1
        // shown, an answer for 105 removes 102, whereas 3 points at no slot and removes nothing.
        int shown;                                 // m_nQuestShown before (-1: as SetQuestSlot left it)
        uint8_t talk;
        Bytes msg;
        Strings slots;
        Strings shownTexts;
        // Where a slot was removed the expected value is 3, one past the last slot index, so no
        // quest is shown.
        int shownAfter = -1; // m_nQuestShown after, -1 not checked
    } cases[] = {
        {"accept into the next slot",
         {{101, 0}},
         -1,
         0,
         Msg434(0, 2, 102),
         {"101:0", "102:9"},
         {"CNoticePanel::PostOrQueue(Q102 accepted)"},
         1},
        {"a fourth accept is not kept",
         {{101, 0}, {102, 0}, {103, 0}},
         -1,
         0,
         Msg434(0, 0, 104),
         {"101:0", "102:0", "103:0"},
         {},
         2},
        {"done: the slot takes the state",
         {{101, 0}, {102, 0}},
         -1,
         0,
         Msg434(1, 0, 102),
         {"101:0", "102:9"},
         {Notice(kDone)}},
        {"done, a repeatable quest: removed",
         {{101, 0}, {102, 3}},
         -1,
         0,
         Msg434(1, 0, 102),
         {"101:0"},
         {Notice(kDone)},
         3},
        {"done for a quest no slot holds: nothing", {{101, 0}}, -1, 0, Msg434(1, 0, 102), {"101:0"}, {}},
        {"reward 2: entry 2's amount",
         {{102, 0}},
         -1,
         0,
         Msg434(1, 2, 102),
         {"102:0"},
         {Notice("reward [5000G]end")}},
        {"reward 5: returned, the slot goes",
         {{101, 0}, {102, 0}},
         -1,
         0,
         Msg434(1, 5, 102),
         {"101:0"},
         {Notice("returned")}},
        {"reward of a quest no slot holds", {{101, 0}}, -1, 0, Msg434(1, 1, 105), {"101:0"}, {}},
        {"reason 7: not yet",
         {{102, 0}},
         -1,
         0,
         Msg434(1, 7, 102),
         {"102:9"},
         {Notice(plat::Cp949Literal("수행횟수를 채울때 까지..."))}},
        {"abandoned: the slot of the quest",
         {{101, 0}, {102, 0}, {103, 0}},
         0,
         0,
         Msg434(2, 0, 102),
         {"101:0", "103:0"},
         {Notice("Q102 abandoned")},
         3},
        {"abandoned, unheld: the shown slot",
         {{101, 0}, {102, 0}},
         1,
         0,
         Msg434(2, 0, 105),
         {"101:0"},
         {Notice("Q102 abandoned")},
         3},
        {"abandoned, unheld, shown 3: nothing",
         {{101, 0}, {102, 0}},
         3,
         0,
         Msg434(2, 0, 105),
         {"101:0", "102:0"},
         {},
         3},
        {"refused 0: message 201 only", {{102, 0}}, -1, 0, Msg434(3, 0, 102), {"102:0"}, {SysMsg(201)}},
        {"refused 1: message 202 only", {{102, 0}}, -1, 0, Msg434(3, 1, 102), {"102:0"}, {SysMsg(202)}},
        {"refused 3: its text, the slot goes",
         {{101, 0}, {102, 0}},
         -1,
         0,
         Msg434(3, 3, 102),
         {"101:0"},
         {Notice("m193")}},
        {"refused 9 during a quest talk: no notice", {{102, 0}}, -1, 1, Msg434(3, 9, 102), {}, {}},
        {"refused 12: only the slot goes", {{102, 0}}, -1, 0, Msg434(3, 12, 102), {}, {}},
        {"update", {{101, 0}, {102, 0}}, -1, 1, Msg434(4, 0, 101), {"101:9", "102:0"}, {}},
        {"time only", {{101, 0}}, -1, 0, Msg434(5, 0, 101), {"101:0"}, {}},
        {"talk page 0", {{101, 0}}, -1, 0, Msg434(6, 0, 101), {"101:0"}, {}},
        {"every slot of the quest takes the state",
         {{101, 0}, {102, 0}},
         -1,
         0,
         Msg434(7, 0, 102),
         {"101:0", "102:9"},
         {}},
        {"command 8: message 70", {}, -1, 0, Msg434(8, 0, 0), {}, {SysMsg(70)}},
        {"an unknown command changes nothing", {{101, 0}}, -1, 0, Msg434(9, 0, 101), {"101:0"}, {}},
    };
    for (const Case& c : cases) {
        // Slots, notices and the report flag are global and would carry over from the case before.
        Reset();
        g_Pc.m_MyEntry.nUnique = kOwnId;
        for (const auto& [quest, cls] : c.accepted)
            Accept(quest, cls);
        // Has to follow the accepts, because SetQuestSlot sets the shown index too.
        if (c.shown >= 0)
            g_Pc.m_nQuestShown = static_cast<uint8_t>(c.shown);
        g_NpcTalk.m_bQuestReport = c.talk;
        g_Pc.OnSP_Quest(c.msg.data());
        // Compares order as well as content, so a removed slot must be closed up by the ones after
        // it.
        EXPECT_EQ(Slots(), c.slots) << c.what;
        EXPECT_EQ(TakeShown(), c.shownTexts) << c.what;
        if (c.shownAfter >= 0) {
            EXPECT_EQ(g_Pc.m_nQuestShown, c.shownAfter) << c.what;
        }
        // The flag is cleared by every command in the table, also by the unknown one.
        EXPECT_EQ(g_NpcTalk.m_bQuestReport, 0) << c.what;
        // Reset left the quest list empty, so even handing in a repeatable quest finds no
        // follow-up to ask for.
        EXPECT_TRUE(TakeSends().empty()) << c.what << ": no repeatable quest is listed";
    }
}

TEST_F(QuestMessagesTest, AcceptStampsTheSlotAndQueuesItsNotice) {
    g_Pc.OnSP_Quest(Msg434(0, 4, 103).data());
    ASSERT_EQ(g_Pc.m_nQuestCount, 1);
    // A reference to the live slot, so the second stamp below is seen through it without fetching
    // the record again.
    const QuestRecord& q = g_Pc.m_QuestRecord[0];
    EXPECT_STREQ(q.m_szTitle, "Q103");
    // This value comes from the definition file, not from the message: accepting a quest loads its
    // files.
    EXPECT_EQ(q.m_byRequiredCount, 4);
    EXPECT_EQ(q.m_dwTime, kNow);
    EXPECT_EQ(g_Pc.m_nQuestShown, 0);
    // The reason byte of an accept is no error code here. It is stored, and the repeatable quest
    // test sets the same field before a hand-in.
    EXPECT_EQ(g_Pc.m_nQuestLastReason, 4);
    EXPECT_STREQ(g_InterfaceManager.m_NoticePanel.Channel(0).szText, "Q103 accepted");

    // Updates stamp the slot again.
    g_dwFrameTime = kNow + 5;
    // Command 5 leaves the count done alone but still renews the time, here to 77005.
    g_Pc.OnSP_Quest(Msg434(5, 0, 103).data());
    EXPECT_EQ(q.m_dwTime, kNow + 5);
}

TEST_F(QuestMessagesTest, RefusalTextsByReason) {
    // Indexed by reason. A 0 stands for a notice with empty text, which is still posted; reasons 0
    // and 1 answer with system messages instead, so they hold -1 and the loop starts at 2.
    const int texts[12] = {-1, -1, 196, 193, 0, 0, 0, 205, 198, 197, 199, 200};
    for (int reason = 2; reason <= 11; ++reason) {
        Reset();
        g_Pc.OnSP_Quest(Msg434(3, reason, 101).data());
        // Reason 7 gives entry 205 and so "m205"; reason 4 gives an empty string.
        const std::string text = texts[reason] > 0 ? "m" + std::to_string(texts[reason]) : "";
        EXPECT_EQ(TakeShown(), Strings{Notice(text)}) << reason;
    }
}

// Removal closes the gap by loading the later quests again into the lower slots. State such as the
// class survives the move, the time stamp does not.
TEST_F(QuestMessagesTest, RemovingSlotZeroRereadsTheLaterQuests) {
    Accept(101);
    Accept(102);
    Accept(103, 3);
    // Distinct stamps that are not 0: had the records simply been copied down, 501 and 502 would
    // show up in slots 0 and 1.
    for (int i = 0; i < 3; ++i)
        g_Pc.m_QuestRecord[i].m_dwTime = 500u + static_cast<uint32_t>(i);
    g_Pc.RemoveQuestSlot(5); // outside the accepted slots: nothing
    g_Pc.RemoveQuestSlot(-1);
    ASSERT_EQ(g_Pc.m_nQuestCount, 3);

    g_Pc.RemoveQuestSlot(0);
    ASSERT_EQ(g_Pc.m_nQuestCount, 2);
    EXPECT_STREQ(g_Pc.m_QuestRecord[0].m_szTitle, "Q102");
    EXPECT_STREQ(g_Pc.m_QuestRecord[1].m_szTitle, "Q103");
    EXPECT_EQ(g_Pc.m_QuestRecord[1].m_State.byClass, 3);
    EXPECT_EQ(g_Pc.m_QuestRecord[0].m_dwTime, 0u);
    EXPECT_EQ(g_Pc.m_QuestRecord[1].m_dwTime, 0u);
    // The slot that fell free at the end is unloaded and its texts released, so no second copy of
    // quest 103 stays behind.
    EXPECT_EQ(g_Pc.m_QuestRecord[2].m_bLoaded, 0);
    EXPECT_EQ(g_Pc.m_QuestRecord[2].m_Texts.first[0].Get(), nullptr);
    // Removal sets the shown index to 3, no slot, while clearing all accepted quests below sets it
    // to 0.
    EXPECT_EQ(g_Pc.m_nQuestShown, 3);

    // Down to none; the count never wraps.
    g_Pc.RemoveQuestSlot(1);
    // The first call removes the last quest and the second finds no slot left, so the count has to
    // stay at 0.
    g_Pc.RemoveQuestSlot(0);
    g_Pc.RemoveQuestSlot(0);
    EXPECT_EQ(g_Pc.m_nQuestCount, 0);

    // Leaving the world clears the accepted records.
    Accept(104);
    g_Pc.ClearAcceptedQuests();
    EXPECT_EQ(g_Pc.m_nQuestCount, 0);
    EXPECT_EQ(g_Pc.m_nQuestShown, 0);
    EXPECT_EQ(g_Pc.m_QuestRecord[0].m_bLoaded, 0);
}

TEST_F(QuestMessagesTest, RequestsAndTheRepeatableQuest) {
    // A repeatable quest is never given up: nothing is sent.
    SendCP_Quest(2, 3, 101);
    EXPECT_TRUE(TakeSends().empty());
    EXPECT_EQ(TakeShown(), Strings{SysMsg(74)});
    // The number has two different bytes, so a swapped byte order would show: 0x34 must come
    // before 0x12.
    SendCP_Quest(2, 0, 0x1234);
    const std::vector<Bytes> sent = TakeSends();
    ASSERT_EQ(sent.size(), 1u);
    // Bytes 4 to 7 are taken from the message itself and so are not checked. The comparison still
    // fixes the total length at 12.
    EXPECT_EQ(sent[0], (Bytes{434 & 0xFF, 434 >> 8, 0, 0, sent[0][4], sent[0][5], sent[0][6], sent[0][7], 2,
                              0, 0x34, 0x12}));

    // The quest list: kind 3 entries of the own level are counted.
    CInterfaceManager& ui = g_InterfaceManager;
    // At level 10, the second entry drops out by kind and the third by its minimum level of 50.
    // What is left, in list order, is 201, 505 and 204, which the picks below address as 0, 1 and
    // 2.
    struct Entry {
        uint8_t kind;
        int minLevel;
        uint16_t code;
    } entries[] = {{3, 1, 201}, {1, 1, 202}, {3, 50, 203}, {3, 1, 505}, {3, 1, 204}};
    for (int i = 0; i < 5; ++i) {
        ui.m_QuestList[i] = {};
        ui.m_QuestList[i].byAvailability = entries[i].kind;
        ui.m_QuestList[i].nMinLevel = entries[i].minLevel;
        ui.m_QuestList[i].wNumber = entries[i].code;
    }
    ui.m_nQuestListCount = 5;
    ui.m_Status.nLevel = 10;
    // The argument counts qualifying entries, not list positions. With body model 0, pick 1 finds
    // 505 and returns true but leaves nothing pending; with body model 2 the same pick is kept.
    // Pick 3 runs past the three qualifying entries and returns false.
    struct Case {
        int n;
        int bodyModel;
        bool result;
        int pending; // -1 none
    } cases[] = {
        {0, 0, true, 201}, {1, 0, true, -1}, // the own body's quest is not asked for
        {1, 2, true, 505}, {2, 0, true, 204}, {3, 0, false, -1},
    };
    for (const Case& c : cases) {
        // Cleared for each case, since a pick left pending would hide that the next one stored
        // nothing.
        g_Pc.m_bRepeatQuestPending = 0;
        g_Pc.m_MyEntry.nIndex = c.bodyModel;
        EXPECT_EQ(g_Pc.PickNextRepeatQuest(c.n), c.result) << c.n;
        EXPECT_EQ(g_Pc.m_bRepeatQuestPending, c.pending >= 0 ? 1 : 0) << c.n;
        if (c.pending >= 0) {
            EXPECT_EQ(g_Pc.m_wRepeatQuest, c.pending) << c.n;
        }
    }
    g_Pc.m_MyEntry.nIndex = 0;

    // A repeatable quest already accepted: none is picked.
    g_Pc.m_bRepeatQuestPending = 0;
    // One accepted quest of class 3 blocks the pick, even though two slots are still free.
    Accept(101, 3);
    EXPECT_FALSE(g_Pc.PickNextRepeatQuest(0));
    EXPECT_EQ(g_Pc.m_bRepeatQuestPending, 0);
    g_Pc.ClearAcceptedQuests();

    // Three accepted: picked and told, asked for only once a slot is free.
    Accept(101);
    Accept(102);
    Accept(103);
    // Leaves the channel and the queue empty, so the two texts checked below come from this pick.
    ui.m_NoticePanel.ClearChannel(0);
    ui.m_NoticePanel.ClearQueue();
    // The first text goes to the channel at once and the second waits in the queue.
    EXPECT_TRUE(g_Pc.PickNextRepeatQuest(0));
    EXPECT_STREQ(ui.m_NoticePanel.Channel(0).szText, "m201");
    EXPECT_STREQ(ui.m_NoticePanel.QueuedText(0), "m209");
    // With three slots taken the request sends nothing and keeps the pick, so calling it again
    // later is enough once a slot is free.
    g_Pc.RequestPickedQuest();
    EXPECT_TRUE(TakeSends().empty());
    EXPECT_EQ(g_Pc.m_bRepeatQuestPending, 1);
    g_Pc.RemoveQuestSlot(2);
    g_Pc.RequestPickedQuest();
    std::vector<Bytes> asked = TakeSends();
    ASSERT_EQ(asked.size(), 1u);
    // The request has command 1 and sub-value 3 in bytes 8 and 9, followed by the quest number
    // with the low byte first.
    EXPECT_EQ(asked[0][8], 1);
    EXPECT_EQ(asked[0][9], 3);
    EXPECT_EQ(asked[0][10] | asked[0][11] << 8, 201);
    // Sending uses up the pick, which keeps the repeated call below from asking twice.
    EXPECT_EQ(g_Pc.m_bRepeatQuestPending, 0);
    g_Pc.RequestPickedQuest();
    EXPECT_TRUE(TakeSends().empty());

    // A repeatable quest handed in: the next one is asked for by the frame step.
    g_Pc.ClearAcceptedQuests();
    Accept(201, 3);
    // With the last reason at 2, the follow-up asked for is 204, the third qualifying entry.
    g_Pc.m_nQuestLastReason = 2;
    g_Pc.OnSP_Quest(Msg434(1, 0, 201, 3).data());
    EXPECT_EQ(g_Pc.m_nQuestCount, 0);
    g_Pc.RequestPickedQuest();
    asked = TakeSends();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0][10] | asked[0][11] << 8, 204);
}

// The check reads the definition in record 3, outside the accepted slots 0 to 2. It returns 0 for
// a pass and otherwise the number of the failed kind, except that kind 4 returns 14 when the party
// is large enough but the needed item is not held.
TEST_F(QuestMessagesTest, OfferConditionsOnWorkingRecordThree) {
    constexpr int kA = 0x1001, kB = 0x1002, kR2 = 0x2002, kR3 = 0x2003;
    struct Case {
        const char* what;
        int kind;
        // Only condition 4 looks at this: 1 and 3 are party quests and want four members, 2 is not
        // and passes without a party or item.
        uint8_t questKind;
        // A 0 among the codes is an empty place and is passed over, so {kA, 0, kB} needs two
        // items. With no codes at all kind 1 passes but kind 2 fails, since it looks for one that
        // is held.
        std::vector<int32_t> needed;
        std::vector<int> held; // inventory codes
        int party;
        int unite;
        uint8_t link;
        int result;
    } cases[] = {
        {"1: every needed item", 1, 0, {kA, 0, kB}, {kA, kB}, 0, -1, 0, 0},
        {"1: one missing", 1, 0, {kA, kB}, {kA}, 0, -1, 0, 1},
        {"1: none needed", 1, 0, {}, {}, 0, -1, 0, 0},
        {"2: one is enough", 2, 0, {kA, kB}, {kB}, 0, -1, 0, 0},
        {"2: none held", 2, 0, {kA, kB}, {}, 0, -1, 0, 2},
        {"2: none needed fails", 2, 0, {}, {}, 0, -1, 0, 2},
        {"3: united", 3, 0, {}, {}, 0, 55, 0, 0},
        {"3: not united", 3, 0, {}, {}, 0, -1, 0, 3},
        {"4: a party quest, three members", 4, 1, {}, {}, 3, -1, 0, 4},
        {"4: four members, first item missing", 4, 3, {kA}, {}, 4, -1, 0, 14},
        {"4: four members with the item", 4, 3, {kA}, {kA}, 4, -1, 0, 0},
        {"4: not a party quest", 4, 2, {kA}, {}, 0, -1, 0, 0},
        {"5: rides", 5, 0, {}, {}, 0, -1, 1, 0},
        {"5: walks", 5, 0, {}, {}, 0, -1, 0, 5},
        {"6: walks", 6, 0, {}, {}, 0, -1, 0, 0},
        {"6: rides", 6, 0, {}, {}, 0, -1, 1, 6},
        {"another kind passes", 9, 0, {}, {}, 0, -1, 1, 0},
    };
    const std::string path = "Etc\\Quest\\300.qst";
    for (const Case& c : cases) {
        Reset();
        QuestRecord& q = g_Pc.m_QuestRecord[3];
        const std::string def = Qst(questtest::QstSpec().Kind(c.questKind).Needed(c.needed));
        // Copies as many bytes as the record's definition holds, so the built string must be at
        // least that long.
        std::memcpy(q.m_Definition, def.data(), sizeof(q.m_Definition));
        for (size_t i = 0; i < c.held.size(); ++i)
            PutInventory(static_cast<int>(i), c.held[i]);
        g_InterfaceManager.m_nPartyCount = c.party;
        g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = c.unite;
        g_Pc.m_MyCharacter.m_LinkInfo.link = c.link;
        EXPECT_EQ(g_Pc.CheckQuestCondition(c.kind), c.result) << c.what;
    }

    // After a pass the first reward item of entries 1, 3, 2 decides.
    Reset();
    // Reset cleared record 3, so the definition is written again. Entry 1 has no item, which
    // leaves entry 3 as the first with one: kR3 decides, and holding kR2 does not matter.
    QuestRecord& q = g_Pc.m_QuestRecord[3];
    std::string def = Qst(questtest::QstSpec().RewardItems(0, kR2, kR3));
    std::memcpy(q.m_Definition, def.data(), sizeof(q.m_Definition));
    PutInventory(0, kR2);
    EXPECT_EQ(g_Pc.CheckQuestCondition(0), 0) << "entry 3 comes before entry 2";
    // Page 2 and slot 7 rather than the first ones, so the search has to cover more than the start
    // of the warehouse.
    CWarehousePage& store = g_InterfaceManager.m_Warehouse[2];
    store.slots[7].m_Item.nItemCode = kR3;
    store.cells[7] = {1, 7};
    EXPECT_EQ(g_Pc.CheckQuestCondition(0), 100) << "owned in the warehouse";
    // The character walks after Reset, so condition 5 fails and its 5 is returned although the
    // reward item is still owned.
    EXPECT_EQ(g_Pc.CheckQuestCondition(5), 5) << "a failure wins";
}

TEST_F(QuestMessagesTest, LevelChanges) {
    CInterfaceManager& ui = g_InterfaceManager;
    // Needs more than 32 bits, so a cut to int on the way to the counter would be noticed.
    ui.m_LevelTable[7] = 123456789012LL;
    ui.m_LevelTable[500] = 9;
    struct Case {
        int id;
        int level;
        uint8_t kind;
        int64_t expNeed; // after, from 55 before
        int ownLevel;    // after, from 3 before
        bool effect;
    } cases[] = {
        {kOwnId, 7, 0, 123456789012LL, 7, true},
        {kOwnId, 500, 0, 9, 500, true},
        {kOwnId, 501, 0, 55, 501, true}, // no entry: the counters stay
        {kOwnId, -1, 0, 55, -1, true},
        {kOwnId + 1, 8, 0, 55, 3, true}, // another player: the effect only
        {kOwnId, 8, 2, 55, 3, false},    // another kind: nothing
    };
    for (const Case& c : cases) {
        // Set anew for each case because the handler writes to globals. Unchanged values
        // afterwards show that a message was ignored.
        ui.m_nProgressNext = 55;
        ui.m_Status.nLevel = 3;
        ui.m_Status.nLevelValue = 0;
        g_Pc.OnSM_313(c.id, c.level, 66, c.kind);
        const std::string what = std::to_string(c.id) + " " + std::to_string(c.level);
        EXPECT_EQ(ui.m_nProgressNext, c.expNeed) << what;
        EXPECT_EQ(ui.m_Status.nLevel, c.ownLevel) << what;
        // The third argument, 66, is stored only for the own player and kind 0, but then even when
        // the level has no table entry.
        EXPECT_EQ(ui.m_Status.nLevelValue, c.id == kOwnId && c.kind == 0 ? 66 : 0) << what;
        const Strings effects = effecttest::TakeAddedEffects();
        // The expected effect carries the id from the message, so another player's level-up is
        // drawn on that player.
        const Strings levelUp = {"CEffectManager::AddEffect(0.00,195,98,5.0," + std::to_string(c.id) +
                                 ",-1)"};
        EXPECT_EQ(effects, c.effect ? levelUp : Strings{}) << what;
        const Strings shown = TakeShown();
        // Another player's change shows the effect without message 102.
        EXPECT_EQ(shown, c.id == kOwnId && c.kind == 0 ? Strings{SysMsg(102)} : Strings{}) << what;
    }
}

TEST_F(QuestMessagesTest, NoticeTextsAndDisplayOptions) {
    // 419: the 12 text bytes, also without a terminator.
    Bytes m419(72, 'z');
    // The text fills bytes 60 to 71, the very end of the message, so no terminator can follow. The
    // z filler before it would appear in the notice if reading started too early.
    std::memcpy(m419.data() + 60, "hello world!", 12);
    g_Pc.OnSM_419(m419.data());
    EXPECT_EQ(TakeShown(), Strings{Notice("hello world!")});

    // 364 sub-command 0: the options answered (1 for an option that is off).
    struct Option {
        // An option counts as on only at 1: the horse value 2 in the last row is answered as off.
        uint8_t items, horse;
        int a, b;
    } options[] = {{1, 1, 0, 0}, {0, 1, 1, 0}, {1, 2, 0, 1}};
    for (const Option& o : options) {
        g_Pc.m_bShowOverlayItems = o.items;
        g_Pc.m_bShowHorseOverlay = o.horse;
        // All zero bytes, so byte 8 selects sub-command 0.
        Bytes m(20, 0);
        g_Pc.OnSM_364(m.data());
        const std::vector<Bytes> sent = TakeSends();
        ASSERT_EQ(sent.size(), 1u);
        // The answer has the request's size and layout, with sub-command 0 in byte 8 and the two
        // options as ints at 12 and 16.
        EXPECT_EQ(sent[0].size(), 20u);
        EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 364);
        EXPECT_EQ(sent[0][8], 0);
        EXPECT_EQ(IntAt(sent[0], 12), o.a);
        EXPECT_EQ(IntAt(sent[0], 16), o.b);
    }
    // Reset does not touch these two options, so the test sets them back to on itself.
    g_Pc.m_bShowOverlayItems = 1;
    g_Pc.m_bShowHorseOverlay = 1;

    // Sub-command 1: a present player's level byte; 2: the id pair; 3: nothing.
    g_Pc.m_PcTable[5].nUnique = 4050;
    auto msg364 = [](uint8_t sub, int id, int value) {
        Bytes m(20, 0);
        m[8] = sub;
        std::memcpy(m.data() + 12, &id, 4);
        std::memcpy(m.data() + 16, &value, 4);
        return m;
    };
    g_Pc.OnSM_364(msg364(1, 4050, 0x1234).data());
    // The level is one byte, so 0x1234 is cut to its low byte.
    EXPECT_EQ(g_Pc.m_PcTable[5].byLevel, 0x34);
    g_Pc.OnSM_364(msg364(1, 4051, 0x99).data()); // absent: nothing
    g_Pc.OnSM_364(msg364(2, 4060, 77).data());
    EXPECT_EQ(g_Player_Manager.FindPair(4060), 77);
    g_Pc.OnSM_364(msg364(3, 4061, 78).data());
    // Checks only that 78 was not stored, without fixing what the lookup returns for an unknown
    // id.
    EXPECT_NE(g_Player_Manager.FindPair(4061), 78);
    // Of the four sub-commands only 0 is answered; 1, 2 and 3 send nothing back.
    EXPECT_TRUE(TakeSends().empty());
    g_Pc.m_PcTable[5].nUnique = -1;
}

} // namespace questmsgtest
