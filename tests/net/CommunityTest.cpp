// The party list, the community window's tabs, the character popups and the
// friend and guild membership replies, fed through the dispatcher.
#include "SessionFixture.h"

#include "fixtures/ObservedCalls.h"

#include "platform/DiskPath.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"

#include <cstring>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace communitytest {

using namespace sessiontest;
using Calls = std::vector<std::string>;

// The own player's id. SetUp puts it into m_MyEntry, and it lies apart from the small ids the
// tests give to other players, so a match on it means the own character.
constexpr int kMe = 5200;
// Eight rows of three marks come first (controls 0 to 23), then nineteen job icons for each of the
// eight rows, 176 controls together.
constexpr int kPartyControls = 24 + 8 * 19;

// The type goes in low byte first and the rest stays zero, so bytes 2 to 7 are blank and the
// builders below write their fields from offset 8 on. The size must be at least 2.
Bytes Msg(uint16_t type, size_t size) {
    Bytes m(size, 0);
    m[0] = static_cast<uint8_t>(type & 0xFF);
    m[1] = static_cast<uint8_t>(type >> 8);
    return m;
}
// Copies four bytes in the host's byte order with no bounds check, so the caller must keep at + 4
// within the size given to Msg.
void PutInt(Bytes& m, size_t at, int32_t v) {
    std::memcpy(m.data() + at, &v, 4);
}
// Writes no terminator: a short text ends at the zeros Msg left behind it. A text longer than its
// field runs into the next one, which is why the builders write the fields behind a text after it.
void PutText(Bytes& m, size_t at, const std::string& s) {
    std::memcpy(m.data() + at, s.data(), s.size());
}

// The events sent here are 1 for an invitation, 5 for a leave and 6 for the end of the party,
// where the id is passed as 0.
Bytes Party332(int event, int32_t id) {
    Bytes m = Msg(332, 16);
    m[8] = static_cast<uint8_t>(event);
    PutInt(m, 12, id);
    return m;
}
// The name has the twelve bytes from 8 to 19 before the id begins. The same message adds a new
// member or refreshes a listed one, depending on whether the id is known.
Bytes Party333(const std::string& name, int32_t id, int job, int state) {
    Bytes m = Msg(333, 28);
    PutText(m, 8, name);
    PutInt(m, 20, id);
    m[24] = static_cast<uint8_t>(job);
    m[25] = static_cast<uint8_t>(state);
    return m;
}
Bytes Party334(int32_t id, int state) {
    Bytes m = Msg(334, 16);
    PutInt(m, 8, id);
    m[12] = static_cast<uint8_t>(state);
    return m;
}
// Unlike 458, this reply carries the friend's id and keeps its sub code behind the name, in byte
// 24. Sub 0 adds a friend, 1 is a refusal and 2 is a request from another player.
Bytes Friend439(int sub, const std::string& name, int32_t id, int state = 1) {
    Bytes m = Msg(439, 28);
    PutText(m, 8, name);
    PutInt(m, 20, id);
    m[24] = static_cast<uint8_t>(sub);
    m[25] = static_cast<uint8_t>(state);
    return m;
}
// There is no id here, so a removal (sub 1) has to find the friend by name, and an add (sub 0) has
// no id to save.
Bytes Friend458(int sub, const std::string& name, int state = 1) {
    Bytes m = Msg(458, 28);
    PutInt(m, 8, sub);
    PutText(m, 12, name);
    m[24] = static_cast<uint8_t>(state);
    return m;
}
// The cell is one number that the receiver splits by the map width: with width 512, cell 1030 is
// column 6 of row 2.
Bytes Where440(int channel, int32_t map, int32_t cell) {
    Bytes m = Msg(440, 20);
    m[8] = static_cast<uint8_t>(channel);
    PutInt(m, 12, map);
    PutInt(m, 16, cell);
    return m;
}
// The field order matters, as the tests fill it by position: {"OFF", 0, 2, 0} is grade 0, id 2,
// offline.
struct Member {
    std::string name;
    int32_t grade, id, online;
};
// Fifty records of 44 bytes fill 8 to 2207 and the count follows at 2208. The count is passed
// apart from the members so that a test can send one that disagrees with the records; records not
// given stay zero.
Bytes Guild442(int count, const std::vector<Member>& members) {
    Bytes m = Msg(442, 2212);
    for (size_t i = 0; i < members.size(); ++i) {
        const size_t at = 8 + i * 44;
        PutText(m, at, members[i].name);
        PutInt(m, at + 24, members[i].grade);
        PutInt(m, at + 28, members[i].id);
        PutInt(m, at + 36, members[i].online);
    }
    m[2208] = static_cast<uint8_t>(count);
    return m;
}
// The text has sixteen bytes before the code. The code is written last, so it survives a text of
// seventeen characters, whose last letter lands on byte 32.
Bytes Guild443(int32_t guild, int32_t player, int code, const std::string& text = "") {
    Bytes m = Msg(443, 36);
    PutInt(m, 8, guild);
    PutInt(m, 12, player);
    PutText(m, 16, text);
    m[32] = static_cast<uint8_t>(code);
    return m;
}

// The tests work on the global managers, which outlive a single test. Clear therefore runs at both
// ends, and a test that changes further global state has to have it reset there or in TearDown.
class CommunityTest : public SessionTest {
protected:
    // The base fixture comes first, then Clear, and the test's own values last, because Clear
    // would wipe part of what a test relies on. The control counts limit how far a window refresh
    // goes, so windows 7 and 14 need theirs before a message arrives.
    void SetUp() override {
        SessionTest::SetUp();
        Clear();
        g_Pc.m_MyEntry.nUnique = kMe;
        g_Pc.m_MyEntry.nGuild = -1;
        g_Pc.m_nMapWidth = 512;
        g_Pc.m_nUnitePartner = -1;
        ui.m_pInterfaceMenu[7].m_nControlCount = kPartyControls;
        ui.m_pInterfaceMenu[14].m_nControlCount = 114;
        g_GuildManager.SetServerLine(3);
        // The texts start with a blank because the chat line is the player's name followed
        // directly by the text, as in "LEFT was expelled".
        std::strcpy(ui.m_InterfaceStrTable.szLong1[94], " joined");
        std::strcpy(ui.m_InterfaceStrTable.szLong1[97], " was expelled");
        std::strcpy(ui.m_InterfaceStrTable.szLong1[85], " is online");
        std::strcpy(ui.m_InterfaceStrTable.szLong1[101], " is an officer");
    }
    // The map width is put back because the whereabouts test sets it to 0.
    void TearDown() override {
        Clear();
        ui.m_pInterfaceMenu[7].m_nControlCount = 0;
        ui.m_pInterfaceMenu[14].m_nControlCount = 0;
        g_Pc.m_nMapWidth = 512;
        SessionTest::TearDown();
    }
    // Puts the shared lists back to their empty values, which differ by list: -1 for free ids and
    // guilds, zeroed bytes for the guild records.
    void Clear() {
        ui.ClearParty();
        for (FriendRow& row : ui.m_FriendRows)
            row = FriendRow{};
        ui.m_nFriendCount = 0;
        ui.m_nFriendTop = 0;
        for (FriendEntry& e : g_GuildManager.m_Friends)
            e = FriendEntry{};
        std::memset(ui.m_GuildMembers, 0, sizeof(ui.m_GuildMembers));
        ui.m_nGuildMemberCount = 0;
        ui.m_nGuildTop = 0;
        // A value other than -1 counts as a waiting request and would keep the popup for another
        // player from opening.
        std::fill(std::begin(ui.m_nInviteValues), std::end(ui.m_nInviteValues), -1);
        ui.m_nTargetValues[0] = ui.m_nTargetValues[1] = -1;
        // Just the first eight player entries are freed, so tests should place their players at
        // indexes 0 to 7.
        for (int i = 0; i < 8; ++i) {
            g_Pc.m_PcTable[i].nUnique = -1;
            g_Pc.m_PcTable[i].nGuild = -1;
        }
        // This resets the controls with their positions and hidden and pressed marks, but not a
        // window's own shown flag or control count.
        for (CInterfaceMenu& w : ui.m_pInterfaceMenu)
            for (MenuControl& c : w.m_Controls)
                c = MenuControl{};
        for (uint8_t& f : ui.m_byModeFlag)
            f = 0;
        // Both takes come last and drop their results, so whatever the resets above recorded does
        // not show up in a test's first check.
        TakeSent();
        TakeObservedCalls();
    }
    // The controls of window 7 shown.
    std::set<int> ShownPartyControls() const {
        std::set<int> out;
        for (int c = 0; c < kPartyControls; ++c)
            if (ui.m_pInterfaceMenu[7].m_Controls[c].m_bHidden == 0)
                out.insert(c);
        return out;
    }
    // Returns the whole list, free entries included, so a comparison also catches an id left
    // behind past the member count.
    std::vector<int> PartyIds() const {
        std::vector<int> out;
        for (const PartyMember& m : ui.m_PartyList)
            out.push_back(m.nId);
        return out;
    }
    // The log's newest line sits at its last index.
    static std::string Newest() { return g_ChatManager.FullLine(CChatManager::kLogSize - 1).text; }
    // Reads the list back from disk, so the tests check what was really saved and not the copy in
    // memory. Check the size before copying an entry out of the result.
    std::vector<uint8_t> FriendFile() const {
        std::vector<uint8_t> bytes;
        plat::ReadDiskFile(g_GuildManager.GuildFile("friend.dat"), bytes, CGuildManager::kFriendFileSize);
        return bytes;
    }

    // The same object the message handlers change, so the tests see their effects directly.
    CInterfaceManager& ui = g_InterfaceManager;
};

TEST_F(CommunityTest, PartyJoinsChangesAndLeaves) {
    // The leader A, then B and C; window 7 shows them bottom up, the leader
    // in the highest row in use, each with its job's icon.
    ASSERT_TRUE(Dispatch(Party333("A", 100, 0, 90)));
    ASSERT_TRUE(Dispatch(Party333("B", 101, 36, 80)));
    ASSERT_TRUE(Dispatch(Party333("C", 102, 3, 70)));
    EXPECT_EQ(ui.m_nPartyCount, 3);
    EXPECT_EQ(ui.m_bInParty, 1);
    EXPECT_TRUE(ui.IsWindowShown(7));
    // Row r shows the marks 7 - r, 15 - r and 23 - r and one icon, counted down from the end: last
    // - 19 * r - icon. With last at 175, C has 175 - 5 = 170, B 175 - 19 - 0 = 156 and A 175 - 38
    // - 18 = 119.
    const int last = kPartyControls - 1;
    EXPECT_EQ(ShownPartyControls(), (std::set<int>{7, 15, 23, last - 5,          // row 0: C (job 3 -> 5)
                                                   6, 14, 22, last - 19 - 0,     // row 1: B (job 36 -> 0)
                                                   5, 13, 21, last - 38 - 18})); // row 2: A (job 0 -> 18)
    EXPECT_TRUE(ui.IsPartyLeader(100));
    EXPECT_FALSE(ui.IsPartyLeader(101));

    // A refresh of a listed member renames him and leaves the list alone.
    ui.m_pInterfaceMenu[7].m_bShown = 0;
    ASSERT_TRUE(Dispatch(Party333("BEE", 101, 1, 50)));
    EXPECT_EQ(ui.m_nPartyCount, 3);
    EXPECT_STREQ(ui.m_PartyList[1].szName, "BEE");
    EXPECT_EQ(ui.m_PartyList[1].byJob, 1);
    EXPECT_FALSE(ui.IsWindowShown(7)) << "a refresh does not show the window";
    ASSERT_TRUE(Dispatch(Party334(102, 55)));
    // An id that is not listed must be passed over without touching a member's state.
    ASSERT_TRUE(Dispatch(Party334(999, 11)));
    EXPECT_EQ(ui.m_PartyList[2].byState, 55);

    // A leave of someone not listed changes nothing; the middle member's
    // leave moves C up.
    ASSERT_TRUE(Dispatch(Party332(5, 999)));
    EXPECT_EQ(ui.m_nPartyCount, 3);
    // The selection is an index into the list and stands on the member about to leave, so it has
    // to be dropped when the entries move up.
    ui.m_nPartySelected = 1;
    ASSERT_TRUE(Dispatch(Party332(5, 101)));
    EXPECT_EQ(ui.m_nPartyCount, 2);
    EXPECT_EQ(PartyIds(), (std::vector<int>{100, 102, -1, -1, -1, -1, -1, -1}));
    EXPECT_EQ(ui.m_PartyList[1].byState, 55);
    EXPECT_EQ(ui.m_nPartySelected, -1);
    // With two members left the leader comes down to row 1, so his icon is now 175 - 19 - 18 =
    // 138.
    EXPECT_EQ(ShownPartyControls(), (std::set<int>{7, 15, 23, last - 5, 6, 14, 22, last - 19 - 18}));

    // The leader's leave ends the party.
    ASSERT_TRUE(Dispatch(Party332(5, 100)));
    EXPECT_EQ(ui.m_nPartyCount, 0);
    EXPECT_EQ(ui.m_bInParty, 0);
    // Round brackets make eight elements of -1; braces would make the two elements 8 and -1.
    EXPECT_EQ(PartyIds(), std::vector<int>(8, -1));
    EXPECT_TRUE(ShownPartyControls().empty());
}

TEST_F(CommunityTest, PartyEndsForTheOwnLeaveAndDisbanding) {
    for (int event : {5, 6}) {
        ASSERT_TRUE(Dispatch(Party333("LEAD", 300, 0, 90)));
        // The own player joins second, so with event 5 the party ends because the id is his own
        // and not because a leader left.
        ASSERT_TRUE(Dispatch(Party333("ME", kMe, 0, 90)));
        ASSERT_TRUE(Dispatch(Party332(event, event == 5 ? kMe : 0)));
        EXPECT_EQ(ui.m_nPartyCount, 0) << event;
        EXPECT_EQ(PartyIds(), std::vector<int>(8, -1)) << event;
    }
}

TEST_F(CommunityTest, NinthMemberIsNotListed) {
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(Dispatch(Party333("M" + std::to_string(i), 400 + i, i, 10)));
    ASSERT_TRUE(Dispatch(Party333("NINTH", 500, 0, 10)));
    EXPECT_EQ(ui.m_nPartyCount, 8);
    EXPECT_EQ(ui.FindPartyMember(500), nullptr);
    EXPECT_EQ(ui.m_PartyList[7].nId, 407);
    // A window 7 with fewer controls than its rows need is shown as far as it goes.
    ui.m_pInterfaceMenu[7].m_nControlCount = 30;
    // Control 200 lies beyond the limit of 30, so its mark must stay as set. Control 0 belongs to
    // the eighth member's row (7 - 7) and is within the limit, so it is shown.
    ui.m_pInterfaceMenu[7].m_Controls[200].m_bHidden = 1;
    ui.RefreshPartyWindow();
    EXPECT_EQ(ui.m_pInterfaceMenu[7].m_Controls[200].m_bHidden, 1);
    EXPECT_EQ(ui.m_pInterfaceMenu[7].m_Controls[0].m_bHidden, 0);
}

TEST_F(CommunityTest, PartyMembershipOfPlayersAndInvitations) {
    g_Pc.m_PcTable[3].nUnique = 600;
    g_Pc.m_PcTable[4].nUnique = 601;
    ASSERT_TRUE(Dispatch(Party333("P", 600, 0, 10)));
    // IsInMyParty takes an index into the player table, not an id. Entry 5 below is free with id
    // -1, the same value as the free party entries, and must still not count as a match.
    EXPECT_TRUE(ui.IsInMyParty(3));
    EXPECT_FALSE(ui.IsInMyParty(4));
    EXPECT_FALSE(ui.IsInMyParty(5)) << "a free entry";
    ASSERT_TRUE(Dispatch(Party332(6, 0)));
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(ui.IsInMyParty(i)) << i;

    // An invitation from a player away from this map is not shown.
    ASSERT_TRUE(Dispatch(Party332(1, 777)));
    EXPECT_FALSE(ui.IsWindowShown(16));
    // The controls are first set to the opposite of what the invitation form needs, so the check
    // passes only if the handler changes all five.
    CInterfaceMenu& popup = ui.m_pInterfaceMenu[16];
    for (int c : {0, 1, 2, 7, 8})
        popup.m_Controls[c].m_bHidden = c == 0 ? 1 : 0;
    ASSERT_TRUE(Dispatch(Party332(1, 601)));
    EXPECT_TRUE(ui.IsWindowShown(16));
    for (int c : {0, 1, 2, 7, 8})
        EXPECT_EQ(popup.m_Controls[c].m_bHidden, c == 0 ? 0 : 1) << c;
    EXPECT_EQ(std::vector<int>(std::begin(ui.m_nInviteValues), std::end(ui.m_nInviteValues)),
              (std::vector<int>{601, -1, -1, -1}));

    // The name answers rename the party entry of the id.
    ASSERT_TRUE(Dispatch(Party333("OLD", 42, 0, 10)));
    for (int kind : {100, 101}) {
        // The name starts at the odd offset 9, right behind the kind, and the id stands at 24.
        // This answer goes straight to the handler instead of through Dispatch.
        Bytes answer = Msg(446, 28);
        answer[8] = static_cast<uint8_t>(kind);
        PutText(answer, 9, "NEW" + std::to_string(kind));
        PutInt(answer, 24, 42);
        g_Session.OnNameChange(answer.data());
        EXPECT_EQ(std::string(ui.FindPartyMember(42)->szName), "NEW" + std::to_string(kind));
    }
}

TEST_F(CommunityTest, CommunityTabs) {
    CInterfaceMenu& w = ui.m_pInterfaceMenu[14];
    // Control 0 gives the window's top and control 111 the thumb's resting height. The thumb,
    // control 112, starts at 260 so that its return to 200 can be seen.
    w.m_Controls[0].m_fY = 140.0f;
    w.m_Controls[111].m_fY = 200.0f;
    w.m_Controls[112].m_fY = 260.0f;
    for (int k = 0; k < 10; ++k) {
        w.m_Controls[100 + k].m_fX = 50.0f;
        w.m_Controls[100 + k].m_fY = 211.0f + 20.0f * static_cast<float>(k);
    }
    // Three members on the guild tab: their marks, the cover of the seven
    // empty rows and the grade icons (the later of two grade-90 rows keeps
    // the icon; a plain member shows his own mark).
    ASSERT_TRUE(Dispatch(Guild442(3, {{"MASTER", 90, 1, 1}, {"OFF", 0, 2, 0}, {"ON", 90, 3, 1}})));
    EXPECT_EQ(ui.m_nGuildMemberCount, 3);
    // Control 4 is the guild tab's button. The marks from 29 on stand for members online and those
    // from 75 on for members offline, one per row, so the second row shows 76 and not 30.
    EXPECT_EQ(w.m_Controls[4].m_nPressed, 1);
    EXPECT_EQ(w.m_Controls[29].m_bHidden, 0);
    EXPECT_EQ(w.m_Controls[75].m_bHidden, 1);
    EXPECT_EQ(w.m_Controls[30].m_bHidden, 1);
    EXPECT_EQ(w.m_Controls[76].m_bHidden, 0);
    EXPECT_EQ(w.m_Controls[31].m_bHidden, 0);
    // Rows are 20 high and the list begins at 211. Three members leave 7 * 20 = 140 to cover,
    // starting at 211 + 3 * 20 = 271. The grade icon, control 98, sits at the third row, 211 + 40
    // = 251.
    EXPECT_EQ(w.m_Controls[68].m_fScaleY, 140.0f);
    EXPECT_EQ(w.m_Controls[68].m_fY, 140.0f + 131.0f);
    EXPECT_EQ(w.m_Controls[98].m_fY, 251.0f);
    EXPECT_EQ(w.m_Controls[98].m_bHidden, 0);
    EXPECT_EQ(w.m_Controls[101].m_bHidden, 0);
    EXPECT_EQ(w.m_Controls[100].m_bHidden, 1);
    EXPECT_EQ(w.m_Controls[96].m_bHidden, 1);

    // The friend tab shown twice lists each saved friend once.
    g_GuildManager.m_Friends[0] = {11, "FIRST", 1, {}};
    // The free entry between the two is skipped, so SECOND is saved entry 2 but shown row 1.
    g_GuildManager.m_Friends[2] = {12, "SECOND", 0, {}};
    ui.ShowFriendTab();
    ui.ShowFriendTab();
    EXPECT_EQ(ui.m_nFriendCount, 2);
    EXPECT_STREQ(ui.m_FriendRows[1].szName, "SECOND");
    EXPECT_EQ(w.m_Controls[5].m_nPressed, 1);
    EXPECT_EQ(w.m_Controls[4].m_nPressed, 0);
    EXPECT_EQ(w.m_Controls[29].m_bHidden, 1) << "the guild rows go";
    EXPECT_EQ(w.m_Controls[48].m_bHidden, 0);
    EXPECT_EQ(w.m_Controls[49].m_bHidden, 0);
    EXPECT_EQ(w.m_Controls[50].m_bHidden, 1);
    // Two friends leave eight rows: 8 * 20 = 160, starting at 211 + 40 = 251. The cover ends at
    // 411 as it did on the guild tab.
    EXPECT_EQ(w.m_Controls[68].m_fScaleY, 160.0f);
    EXPECT_EQ(w.m_Controls[68].m_fY, 140.0f + 111.0f);
    EXPECT_EQ(w.m_Controls[112].m_fY, 200.0f) << "the thumb is back";

    ui.ShowCommunityMainTab();
    EXPECT_EQ(ui.m_bPartyTabShown, 1);
    EXPECT_EQ(w.m_Controls[3].m_nPressed, 1);
    EXPECT_EQ(w.m_Controls[48].m_bHidden, 1);
    EXPECT_EQ(w.m_Controls[6].m_bHidden, 0);
    EXPECT_EQ(w.m_Controls[112].m_bHidden, 1);
}

TEST_F(CommunityTest, WindowMovesAndCharacterPopups) {
    CInterfaceMenu& w23 = ui.m_pInterfaceMenu[23];
    w23.m_nControlCount = 7;
    for (int c = 0; c < 7; ++c) {
        w23.m_Controls[c].m_fX = 10.0f + 3.0f * static_cast<float>(c);
        w23.m_Controls[c].m_fY = 20.0f + 5.0f * static_cast<float>(c);
    }
    // The target is the place of control 0; the others follow by the same distance. Whole numbers
    // this small are exact as floats, so equality is a fair check.
    ui.MoveWindowControls(23, 100, 200);
    for (int c = 0; c < 7; ++c) {
        EXPECT_EQ(w23.m_Controls[c].m_fX, 100.0f + 3.0f * static_cast<float>(c)) << c;
        EXPECT_EQ(w23.m_Controls[c].m_fY, 200.0f + 5.0f * static_cast<float>(c)) << c;
    }

    // The own character: window 22 at the mouse with the mode flags.
    CInterfaceMenu& w22 = ui.m_pInterfaceMenu[22];
    w22.m_nControlCount = 5;
    w22.m_Controls[1].m_fX = 30.0f;
    ui.m_ptMouse.x = 300;
    ui.m_ptMouse.y = 250;
    ui.m_byModeFlag[11] = 1;
    ui.m_byModeFlag[16] = 1;
    // The result is false even though the popup opens, so the window's shown state tells success,
    // not the return value.
    EXPECT_FALSE(ui.OpenPlayerPopup(CPcManager::kOwnIndex));
    EXPECT_TRUE(ui.IsWindowShown(22));
    EXPECT_EQ(w22.m_Controls[0].m_fX, 290.0f);
    EXPECT_EQ(w22.m_Controls[0].m_fY, 240.0f);
    EXPECT_EQ(w22.m_Controls[1].m_fX, 310.0f) << "the controls keep their offsets";
    std::vector<int> pressed;
    for (int c = 0; c < 5; ++c)
        pressed.push_back(w22.m_Controls[c].m_nPressed);
    // Mode flag 11 shows on control 3 and flag 16 on control 4, which is why switching option 11
    // off below releases control 3.
    EXPECT_EQ(pressed, (std::vector<int>{0, 0, 0, 1, 1}));
    TakeObservedCalls();
    ui.SetServerOption(11, 0);
    EXPECT_EQ(w22.m_Controls[3].m_nPressed, 0);
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::ShowSystemMessage(126)"});

    // Another player: not while a request waits; then window 23 about him.
    g_Pc.m_PcTable[2].nUnique = 700;
    ui.m_nInviteValues[2] = 55;
    EXPECT_FALSE(ui.OpenPlayerPopup(2));
    EXPECT_FALSE(ui.IsWindowShown(23));
    EXPECT_EQ(ui.m_nTargetValues[0], -1);
    ui.m_nInviteValues[2] = -1;
    g_Pc.m_MyEntry.nGuild = 9;
    EXPECT_FALSE(ui.OpenPlayerPopup(2));
    EXPECT_TRUE(ui.IsWindowShown(23));
    // The target is kept as the table index together with the id, here 2 and 700.
    EXPECT_EQ(ui.m_nTargetValues[0], 2);
    EXPECT_EQ(ui.m_nTargetValues[1], 700);
    EXPECT_EQ(w23.m_Controls[0].m_fX, 290.0f);
    EXPECT_EQ(w23.m_Controls[0].m_nPressed, 1);
    EXPECT_EQ(w23.m_Controls[6].m_nPressed, 1);
    // A second click waits until the popup is free again.
    g_Pc.m_PcTable[3].nUnique = 701;
    ui.OpenPlayerPopup(3);
    EXPECT_EQ(ui.m_nTargetValues[1], 700);
}

TEST_F(CommunityTest, FriendsAddedRefusedAndRemoved) {
    // An add stores the name without blanks, saves "friend.dat" and lists it.
    ui.m_pInterfaceMenu[43].m_bShown = 1;
    ASSERT_TRUE(Dispatch(Friend439(0, "AB CD E", 11, 2)));
    EXPECT_EQ(ui.m_nFriendCount, 1);
    EXPECT_STREQ(ui.m_FriendRows[0].szName, "ABCDE");
    EXPECT_EQ(ui.m_FriendRows[0].dwId, 11u);
    EXPECT_FALSE(ui.IsWindowShown(43));
    std::vector<uint8_t> file = FriendFile();
    ASSERT_EQ(file.size(), CGuildManager::kFriendFileSize);
    // The file is a plain row of FriendEntry records, so entry n starts at n *
    // sizeof(FriendEntry), and it has its full size even with one friend saved.
    FriendEntry saved;
    std::memcpy(&saved, file.data(), sizeof(saved));
    EXPECT_EQ(saved.nCharacterId, 11);
    EXPECT_EQ(std::string(saved.szName), "ABCDE");
    EXPECT_STREQ(g_ChatManager.FriendName(0), "ABCDE");

    ASSERT_TRUE(Dispatch(Friend439(0, "BOB", 12)));
    ASSERT_TRUE(Dispatch(Friend439(0, "CAT", 13)));
    EXPECT_EQ(ui.m_nFriendCount, 3);

    // A removal closes the gap and the saved list forgets him for good.
    TakeObservedCalls();
    ASSERT_TRUE(Dispatch(Friend458(1, "BOB")));
    EXPECT_EQ(TakeObservedCalls(), Calls{"CInterfaceManager::ShowSystemMessage(220)"});
    EXPECT_EQ(ui.m_nFriendCount, 2);
    EXPECT_STREQ(ui.m_FriendRows[1].szName, "CAT");
    EXPECT_EQ(ui.m_FriendRows[2].dwId, 0xFFFFFFFFu);
    file = FriendFile();
    ASSERT_EQ(file.size(), CGuildManager::kFriendFileSize);
    // The second record was BOB's. The saved list keeps the gap as -1, while the shown rows close
    // up, so a row number is not a saved entry's number.
    std::memcpy(&saved, file.data() + sizeof(FriendEntry), sizeof(saved));
    EXPECT_EQ(saved.nCharacterId, -1);
    ui.ShowFriendTab();
    EXPECT_EQ(ui.m_nFriendCount, 2) << "the removed friend does not come back";

    // A 21st friend is not stored.
    for (int i = 2; i < 20; ++i)
        ASSERT_TRUE(Dispatch(Friend439(0, "F" + std::to_string(i), 100 + i)));
    ASSERT_EQ(ui.m_nFriendCount, 20);
    ASSERT_TRUE(Dispatch(Friend439(0, "EXTRA", 999)));
    ASSERT_TRUE(Dispatch(Friend458(0, "EXTRA2")));
    EXPECT_EQ(ui.m_nFriendCount, 20);
    // With start position 0, rfind returns 0 only for a name that begins with EXTRA, so this
    // covers EXTRA2 too.
    for (const FriendRow& row : ui.m_FriendRows)
        EXPECT_NE(std::string(row.szName).rfind("EXTRA", 0), 0u) << row.szName;
}

TEST_F(CommunityTest, AFriendAddKeepsTheOtherSavedFriends) {
    // A saved list with a gap: its rows are A and C; D goes into the free
    // entry, not over C.
    g_GuildManager.m_Friends[0] = {11, "A", 1, {}};
    g_GuildManager.m_Friends[2] = {13, "C", 1, {}};
    ui.ShowFriendTab();
    ASSERT_EQ(ui.m_nFriendCount, 2);
    // D becomes row 2, but saved entry 2 is C's, so the row number must not be used as the place
    // to save.
    ASSERT_TRUE(Dispatch(Friend439(0, "D", 14)));
    EXPECT_EQ(ui.m_nFriendCount, 3);
    std::vector<int> ids;
    for (const FriendEntry& e : g_GuildManager.m_Friends)
        ids.push_back(e.nCharacterId);
    EXPECT_EQ(std::vector<int>(ids.begin(), ids.begin() + 4), (std::vector<int>{11, 14, 13, -1}));
    // An add without an id names no saved friend.
    ASSERT_TRUE(Dispatch(Friend458(0, "NOID")));
    // The friend is listed as a fourth row while the saved entries stay as they were.
    EXPECT_EQ(ui.m_nFriendCount, 4);
    EXPECT_STREQ(g_GuildManager.m_Friends[1].szName, "D");
    EXPECT_STREQ(g_GuildManager.m_Friends[2].szName, "C");
}

TEST_F(CommunityTest, FriendAnswersAndWhereabouts) {
    struct Case {
        Bytes msg;
        Calls calls;
    };
    const Case cases[] = {
        {Friend439(1, "X", 1), {"CInterfaceManager::ShowSystemMessage(98)"}},
        {Friend458(2, "X"), {"CInterfaceManager::ShowSystemMessage(98)"}},
        {Friend458(3, "X"), {"CInterfaceManager::ShowSystemMessage(219)"}},
        {Friend458(4, "X"), {"CInterfaceManager::ShowSystemMessage(217)"}},
        {Friend458(9, "X"), {}},
        {Friend439(7, "X", 1), {}},
        {Where440(3, 17, 1030), {"CInterfaceManager::ShowSystemMessage(206)"}},
    };
    // Taking the calls after each message keeps one case's calls out of the next. Sub codes
    // without a meaning, 9 and 7, must show no message.
    for (const Case& c : cases) {
        ASSERT_TRUE(Dispatch(c.msg));
        EXPECT_EQ(TakeObservedCalls(), c.calls) << (c.msg[0] | c.msg[1] << 8) << "/" << int(c.msg[8]);
    }
    EXPECT_EQ(ui.m_FriendWhere.byChannel, 3);
    EXPECT_EQ(ui.m_FriendWhere.nMap, 17);
    EXPECT_EQ(ui.m_FriendWhere.nColumn, 6);
    EXPECT_EQ(ui.m_FriendWhere.nRow, 2);
    // With no map width the cell cannot be divided. The place has to become 0, 0 instead of
    // keeping the 6, 2 of the previous answer.
    g_Pc.m_nMapWidth = 0;
    ASSERT_TRUE(Dispatch(Where440(0, 1, 1030)));
    EXPECT_EQ(ui.m_FriendWhere.nColumn, 0);
    EXPECT_EQ(ui.m_FriendWhere.nRow, 0);

    // A friend request shows the popup's friend form.
    ui.m_nInviteValues[0] = 5;
    ASSERT_TRUE(Dispatch(Friend439(2, "ASKER", 77)));
    EXPECT_TRUE(ui.IsWindowShown(16));
    EXPECT_EQ(ui.m_pInterfaceMenu[16].m_Controls[7].m_bHidden, 0);
    EXPECT_EQ(ui.m_pInterfaceMenu[16].m_Controls[0].m_bHidden, 1);
    EXPECT_STREQ(ui.m_FriendRequester.szName, "ASKER");
    EXPECT_EQ(ui.m_FriendRequester.dwId, 77u);
    EXPECT_EQ(ui.m_nInviteValues[0], -1);
}

TEST_F(CommunityTest, GuildListCounts) {
    ASSERT_TRUE(Dispatch(Guild442(2, {{"KEEP", 0, 1, 1}, {"ME", 0, 2, 1}})));
    struct Case {
        int count;
        int expected;
    };
    // The order matters. 0, 51 and 255 lie outside 1 to 50 and must leave the two members alone, 3
    // replaces the list, and 100 then has something to empty.
    const Case cases[] = {{0, 2}, {51, 2}, {255, 2}, {3, 3}, {100, 0}};
    for (const Case& c : cases) {
        ASSERT_TRUE(
            Dispatch(Guild442(c.count, {{"ABCDEFGHIJKLMN", 0, 5, 1}, {"B", 0, 6, 0}, {"C", 0, 7, 0}})));
        EXPECT_EQ(ui.m_nGuildMemberCount, c.expected) << c.count;
    }
    EXPECT_EQ(ui.m_GuildMembers[0].nUniqueId, 0) << "no guild: the records are emptied";
    ASSERT_TRUE(Dispatch(Guild442(3, {{"ABCDEFGHIJKLMN", 0, 5, 1}})));
    // Eleven letters and the terminator are kept of the fourteen sent.
    EXPECT_EQ(std::string(ui.m_GuildMembers[0].szName), "ABCDEFGHIJK") << "terminated in its field";
}

TEST_F(CommunityTest, GuildMembershipEvents) {
    constexpr int kGuild = 7;
    g_Pc.m_MyEntry.nGuild = kGuild;
    g_Pc.m_PcTable[1].nUnique = 801;
    g_Pc.m_PcTable[1].nGuild = kGuild;
    g_Pc.m_PcTable[2].nUnique = 802;
    g_Pc.m_PcTable[2].nGuild = kGuild;
    // 803 and 804 are in the guild list but not in the player table, while 802 is in the table but
    // not in the list, so the events below meet both kinds.
    ASSERT_TRUE(Dispatch(Guild442(
        4, {{"BOSS", 100, kMe, 1}, {"LEFT", 0, 801, 1}, {"THIRD", 80, 803, 0}, {"LAST", 0, 804, 1}})));

    // A joining player's guild is asked for.
    ASSERT_TRUE(Dispatch(Guild443(9, 802, 100)));
    const auto sent = TakeSent();
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(sent[0].size(), 20u);
    EXPECT_EQ(IntAt(sent[0], 0) & 0xFFFF, 391);
    // The request's body is the value 4, the guild id 9 and a zero, each in four bytes, low byte
    // first.
    EXPECT_EQ(Bytes(sent[0].begin() + 8, sent[0].end()), (Bytes{4, 0, 0, 0, 9, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(g_Pc.m_PcTable[2].nGuild, 9);
    EXPECT_EQ(g_Pc.m_MyEntry.nGuild, kGuild);

    // An expelled member of the own guild: his record goes, the later ones
    // move up, his mark goes; a second one for him changes no count.
    ASSERT_TRUE(Dispatch(Guild443(kGuild, 801, 104, "LEFT")));
    EXPECT_EQ(Newest(), "LEFT was expelled");
    EXPECT_EQ(ui.m_nGuildMemberCount, 3);
    EXPECT_EQ(ui.m_GuildMembers[1].nUniqueId, 803);
    EXPECT_EQ(ui.m_GuildMembers[2].nUniqueId, 804);
    EXPECT_EQ(ui.m_GuildMembers[3].nUniqueId, 0);
    EXPECT_EQ(g_Pc.m_PcTable[1].nGuild, -1);
    ASSERT_TRUE(Dispatch(Guild443(kGuild, 801, 104, "LEFT")));
    EXPECT_EQ(ui.m_nGuildMemberCount, 3);

    // Member events change the record and tell the guild.
    ASSERT_TRUE(Dispatch(Guild443(kGuild, 803, 1)));
    EXPECT_EQ(ui.m_GuildMembers[1].nOnline, 1);
    EXPECT_EQ(Newest(), "THIRD is online");
    ASSERT_TRUE(Dispatch(Guild443(kGuild, 804, 108)));
    EXPECT_EQ(ui.m_GuildMembers[2].nGrade, 80);
    EXPECT_EQ(Newest(), "LAST is an officer");
    // Seventeen characters are sent and eleven are kept with the terminator.
    ASSERT_TRUE(Dispatch(Guild443(kGuild, 804, 105, "TITLE IS TOO LONG")));
    EXPECT_EQ(std::string(ui.m_GuildMembers[2].szTitle), "TITLE IS TO");

    // The broadcast of the own guild's end changes nothing; its end empties
    // the block and frees every listed player of the guild.
    g_Pc.m_PcTable[2].nGuild = kGuild;
    ASSERT_TRUE(Dispatch(Guild443(kGuild, 0, 202)));
    EXPECT_EQ(ui.m_nGuildMemberCount, 3);
    EXPECT_EQ(g_Pc.m_MyEntry.nGuild, kGuild);
    ASSERT_TRUE(Dispatch(Guild443(kGuild, 0, 102)));
    EXPECT_EQ(ui.m_nGuildMemberCount, 0);
    EXPECT_EQ(g_Pc.m_MyEntry.nGuild, -1);
    EXPECT_EQ(g_Pc.m_PcTable[2].nGuild, -1);

    // Another guild's member joining: only his guild id follows.
    ASSERT_TRUE(Dispatch(Guild443(12, 802, 101, "OTHER")));
    EXPECT_EQ(g_Pc.m_PcTable[2].nGuild, 12);
    EXPECT_EQ(ui.m_nGuildMemberCount, 0);
}

} // namespace communitytest
