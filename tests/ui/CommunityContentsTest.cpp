// The contents of the community windows on the null device: the rows of
// the community window's tabs (14) and of the plain name lists (50, 52), and
// the invitation's lines (16), read from the texts the device recorded.
#include "UiFixture.h"

#include "app/FrameTime.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"

#include <cstring>
#include <string>
#include <vector>

namespace communitycontents {

// Fills the interface manager's global tables with made-up members, friends, party and invitation
// data, calls one draw method inside a scene, and compares the texts and rectangles the device
// recorded with worked-out ones. The fixture hides the controls of the four windows and puts
// control 0 at (100, 200); a test then shows the controls that select a tab, and the list
// coordinates are offsets from that origin. The tables outlive a test, so TearDown restores the
// saved ones and empties the others.
constexpr uint32_t kBlack = 0xFF000000u;

// One recorded text with its rectangle. Comparing two vectors of rows checks the texts, the edges
// and the drawing order at once.
struct Row {
    std::string text;
    int left, top, right, bottom;
    bool operator==(const Row&) const = default;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Row;
// without it a failed comparison prints raw bytes.
std::ostream& operator<<(std::ostream& os, const Row& r) {
    return os << "{" << r.text << " " << r.left << "," << r.top << "," << r.right << "," << r.bottom << "}";
}

class CommunityContentsTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        ui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
        // The real mouse is parked in the fixture and a fresh one stands in for it, with its
        // cursor at a negative position, off the window. TearDown moves the real one back.
        m_pSavedMouse = std::move(g_Input.m_pMouse);
        g_Input.m_pMouse = std::make_unique<CMouse>();
        g_Input.m_pMouse->m_nCursorX = g_Input.m_pMouse->m_nCursorY = -100;
        // Zeroing the entry leaves nGuild at 0, so the -1 has to be written after it.
        std::memset(&g_Pc.m_MyEntry, 0, sizeof(g_Pc.m_MyEntry));
        g_Pc.m_MyEntry.nUnique = 77;
        g_Pc.m_MyEntry.nGuild = -1;
        std::memcpy(m_SavedJobs, ui.m_szJobNames, sizeof(m_SavedJobs));
        m_SavedStrings = std::make_unique<InterfaceStrTable>(ui.m_InterfaceStrTable);
        // Each job name carries its own index, so a drawn "job7" tells which entry was read.
        for (int j = 0; j < CInterfaceTextTables::kJobCount; ++j)
            std::snprintf(ui.m_szJobNames[j], sizeof(ui.m_szJobNames[j]), "job%d", j);
        // Each window starts from a default state with its 114 controls hidden, so a test shows
        // only what it needs and nothing carries over from the test before.
        for (int w : {14, 16, 50, 52}) {
            CInterfaceMenu& m = ui.m_pInterfaceMenu[w];
            m = CInterfaceMenu();
            m.m_nControlCount = 114;
            for (int c = 0; c < 114; ++c)
                m.m_Controls[c].m_bHidden = 1;
            // The origin of the list rows: the guild tab's first name at (124, 276) is this point
            // plus (24, 76), the name lists' at (116, 282) is it plus (16, 82).
            m.m_Controls[0].m_fX = 100.0f;
            m.m_Controls[0].m_fY = 200.0f;
        }
    }
    void TearDown() override {
        std::memcpy(ui.m_szJobNames, m_SavedJobs, sizeof(m_SavedJobs));
        ui.m_InterfaceStrTable = *m_SavedStrings;
        g_Input.m_pMouse = std::move(m_pSavedMouse);
        std::memset(&g_Pc.m_MyEntry, 0, sizeof(g_Pc.m_MyEntry));
        std::memset(ui.m_GuildMembers, 0, sizeof(ui.m_GuildMembers));
        ui.m_nGuildMemberCount = 0;
        ui.m_nGuildTop = 0;
        for (FriendRow& r : ui.m_FriendRows)
            r = FriendRow{};
        ui.m_nFriendCount = 0;
        ui.m_nFriendTop = 0;
        ui.ClearParty();
        ui.m_bPartyTabShown = 0;
        std::fill(std::begin(ui.m_nInviteValues), std::end(ui.m_nInviteValues), -1);
        ui.m_FriendRequester = FriendRequester{};
        // Covers the three entries the invitation test names; -1 keeps a later lookup of 300 to
        // 302 from finding them.
        for (int i = 0; i < 4; ++i)
            g_Pc.m_PcTable[i].nUnique = -1;
        UiFixture::TearDown();
    }
    // The texts of one call, black and left-aligned unless said.
    std::vector<Row> Texts(void (*draw)(CInterfaceManager&)) {
        // Drops what earlier calls recorded, so the result holds the texts of this draw alone.
        device->ClearCallLog();
        device->BeginScene();
        draw(ui);
        device->EndScene();
        std::vector<Row> out;
        for (const auto& t : device->TextDraws()) {
            // EXPECT, because an ASSERT cannot be used in a function that returns a value. Row
            // keeps no flags, so a test of the alignment reads TextDraws itself.
            EXPECT_EQ(t.colour, kBlack) << t.text;
            out.push_back({t.text, t.rect.left, t.rect.top, t.rect.right, t.rect.bottom});
        }
        return out;
    }
    // Writes guild entry i; an id of 0 makes it an absent one. The record is zeroed first and the
    // copies stop one byte short, so both strings stay terminated. The count only grows, to i + 1,
    // so entries can be written in any order.
    static void Member(int i, const std::string& name, int id, int job) {
        GuildMemberRecord& m = ui.m_GuildMembers[i];
        std::memset(&m, 0, sizeof(m));
        std::strncpy(m.szName, name.c_str(), sizeof(m.szName) - 1);
        std::strncpy(m.szTitle, ("t" + name).c_str(), sizeof(m.szTitle) - 1);
        m.nUniqueId = id;
        m.nJob = job;
        ui.m_nGuildMemberCount = static_cast<uint8_t>(std::max<int>(ui.m_nGuildMemberCount, i + 1));
    }

    // Static, so that the static Member can use it too.
    static inline CInterfaceManager& ui = g_InterfaceManager;
    std::unique_ptr<CMouse> m_pSavedMouse;
    char m_SavedJobs[CInterfaceTextTables::kJobCount][32] = {};
    std::unique_ptr<InterfaceStrTable> m_SavedStrings;
};

// Fifteen guild members from the fourth: ten rows, an absent entry's row
// left empty; each row its name, job name and second text.
TEST_F(CommunityContentsTest, GuildTabShowsTenRowsFromTheFirstVisible) {
    for (int i = 0; i < 15; ++i)
        Member(i, "m" + std::to_string(i), i == 6 ? 0 : 700 + i, i);
    // The first visible entry is 3, so the ten rows are entries 3 to 12 of the fifteen, and 13 and
    // 14 fall below the list.
    ui.m_nGuildTop = 3;
    CInterfaceMenu& w = ui.m_pInterfaceMenu[14];
    w.m_Controls[0].m_bHidden = 1;
    w.m_Controls[1].m_bHidden = 0;
    w.m_Controls[39].m_bHidden = 0;
    // Control 86 sets the column of the title: x 160 and a width of 60 at scale 1 give the
    // expected edges 160 and 220.
    w.m_Controls[86].m_fX = 160.0f;
    w.m_Controls[86].m_fY = 270.0f;
    w.m_Controls[86].m_rcSource[2] = 60; // 60 pixels wide
    w.m_Controls[86].m_rcSource[3] = 20;
    w.m_Controls[86].m_fScaleX = w.m_Controls[86].m_fScaleY = 1.0f;
    const std::vector<Row> rows = Texts([](CInterfaceManager& m) { m.DrawCommunityLists(); });
    std::vector<Row> expected;
    for (int k = 0; k < 10; ++k) {
        const int i = 3 + k;
        if (i == 6)
            continue;
        // The row follows k and not the number of texts drawn so far: entry 6 leaves y = 336 blank
        // and entry 7 stands at 356.
        const int y = 276 + 20 * k;
        const std::string n = std::to_string(i);
        expected.push_back({"m" + n, 124, y, 212, y + 13});
        expected.push_back({"job" + n, 194, y, 280, y + 13});
        expected.push_back({"tm" + n, 160, y, 220, y + 13});
    }
    EXPECT_EQ(rows, expected);

    // With control 1 hidden too, nothing.
    w.m_Controls[1].m_bHidden = 1;
    EXPECT_TRUE(Texts([](CInterfaceManager& m) { m.DrawCommunityLists(); }).empty());
}

// The party tab shows the members only while the party bytes are set; the
// friend tab its rows with the state byte's job name.
TEST_F(CommunityContentsTest, PartyAndFriendTabs) {
    CInterfaceMenu& w = ui.m_pInterfaceMenu[14];
    w.m_Controls[0].m_bHidden = 0;
    // The third value picks the job name: 3 gives "job3", while 250 lies outside the table and
    // falls back to "job13".
    ui.m_PartyList[0] = {"LEAD", 5, 3, 100};
    ui.m_PartyList[1] = {"SECOND", 6, 250, 100};
    ui.m_nPartyCount = 2;
    ui.m_bInParty = 1;
    // Being in a party with two members is not enough; the tab's own byte must be set as well.
    ui.m_bPartyTabShown = 0;
    EXPECT_TRUE(Texts([](CInterfaceManager& m) { m.DrawCommunityLists(); }).empty());
    ui.m_bPartyTabShown = 1;
    EXPECT_EQ(Texts([](CInterfaceManager& m) { m.DrawCommunityLists(); }),
              (std::vector<Row>{{"LEAD", 199, 278, 287, 291},
                                {"job3", 297, 278, 379, 291},
                                {"SECOND", 199, 302, 287, 315},
                                {"job13", 297, 302, 379, 315}})); // a job without an entry

    // Hiding control 0 and showing 1 and 45 moves from the party tab to the friend tab, although
    // the party data is still set.
    w.m_Controls[0].m_bHidden = 1;
    w.m_Controls[1].m_bHidden = 0;
    w.m_Controls[45].m_bHidden = 0;
    for (int r = 0; r < 3; ++r) {
        std::snprintf(ui.m_FriendRows[r].szName, 12, "f%d", r);
        ui.m_FriendRows[r].byState = static_cast<uint8_t>(r + 1);
        ui.m_FriendRows[r].dwId = 10 + r;
    }
    ui.m_nFriendCount = 3;
    // Skips f0, so f1 takes the first row at y 276 and f2 the next at 296, with job names from
    // their state bytes 2 and 3.
    ui.m_nFriendTop = 1;
    EXPECT_EQ(Texts([](CInterfaceManager& m) { m.DrawCommunityLists(); }),
              (std::vector<Row>{{"f1", 124, 276, 212, 289},
                                {"job2", 194, 276, 280, 289},
                                {"f2", 124, 296, 212, 309},
                                {"job3", 194, 296, 280, 309}}));
}

// Windows 50 and 52: the rows from the first visible one, every row up to
// the count drawn, present or not.
TEST_F(CommunityContentsTest, NameListsDrawEveryRowFromTheFirstVisible) {
    for (int i = 0; i < 13; ++i)
        Member(i, "g" + std::to_string(i), i == 5 ? 0 : 800 + i, 1);
    // Thirteen entries from the fourth index on leave 13 - 4 = 9 rows.
    ui.m_nGuildTop = 4;
    const std::vector<Row> guild = Texts([](CInterfaceManager& m) { m.DrawNameListContents(52); });
    ASSERT_EQ(guild.size(), 18u) << "nine rows of two texts";
    EXPECT_EQ(guild[0], (Row{"g4", 116, 282, 202, 295}));
    EXPECT_EQ(guild[2], (Row{"g5", 116, 302, 202, 315})) << "the absent entry is drawn";
    // The last text is the job name of the ninth row: 282 + 8 * 20 = 442.
    EXPECT_EQ(guild[17], (Row{"job1", 216, 442, 294, 455}));

    std::strcpy(ui.m_FriendRows[0].szName, "pal");
    ui.m_FriendRows[0].byState = 2;
    ui.m_nFriendCount = 1;
    EXPECT_EQ(Texts([](CInterfaceManager& m) { m.DrawNameListContents(50); }),
              (std::vector<Row>{{"pal", 116, 282, 202, 295}, {"job2", 216, 282, 294, 295}}));
}

// The invitation's three lines: the last pending kind of the order names
// the text and the requester; a friend request comes last and is drawn
// left-aligned, the others centred.
TEST_F(CommunityContentsTest, InvitationLinesFollowTheLastPendingKind) {
    // The texts all differ, so each drawn line shows which table entry it came from.
    std::strcpy(ui.m_InterfaceStrTable.szLong1[0], " asks");
    std::strcpy(ui.m_InterfaceStrTable.szLong1[1], "end");
    std::strcpy(ui.m_InterfaceStrTable.szLong1[3], "to unite");
    std::strcpy(ui.m_InterfaceStrTable.szLong1[4], "to trade");
    std::strcpy(ui.m_InterfaceStrTable.szLong1[83], "to be friends");
    for (int i = 0; i < 3; ++i) {
        g_Pc.m_PcTable[i].nUnique = 300 + i;
        std::snprintf(g_Pc.m_PcTable[i].szName, 12, "p%d", i);
    }
    CInterfaceMenu& w = ui.m_pInterfaceMenu[16];
    w.m_Controls[3].m_fX = 400.0f;
    w.m_Controls[3].m_fY = 100.0f;
    // Keeps the current time of 1000 before the deadline of 5000 set next.
    StoreFrameTime(1000);
    ui.m_dwInviteDeadline = 5000;
    // Two kinds are pending at once. The later one wins, and its value 302 is looked up among the
    // player entries, which gives "p2".
    ui.m_nInviteValues[1] = 301;
    ui.m_nInviteValues[2] = 302;
    const uint32_t kCentre = plat::kTextCenter | plat::kTextNoPrefix;
    device->ClearCallLog();
    device->BeginScene();
    ui.DrawInvitationContents();
    device->EndScene();
    ASSERT_EQ(device->TextDraws().size(), 3u);
    EXPECT_EQ(device->TextDraws()[0].text, "p2 asks");
    EXPECT_EQ(device->TextDraws()[1].text, "to trade");
    EXPECT_EQ(device->TextDraws()[2].text, "end");
    EXPECT_EQ(device->TextDraws()[1].flags, kCentre);
    // The text was checked above, so Row serves only for the edges: 410 and 124 are control 3's
    // position plus (10, 24).
    EXPECT_EQ((Row{"", device->TextDraws()[1].rect.left, device->TextDraws()[1].rect.top,
                   device->TextDraws()[1].rect.right, device->TextDraws()[1].rect.bottom}),
              (Row{"", 410, 124, 540, 138}));

    // A friend request comes last: its requester, left-aligned.
    w.m_Controls[7].m_bHidden = 0;
    // The name comes from the requester record itself, as no player entry was given id 999. Invite
    // values 1 and 2 are still pending and must lose to it.
    std::strcpy(ui.m_FriendRequester.szName, "FAR");
    ui.m_FriendRequester.dwId = 999;
    device->ClearCallLog();
    device->BeginScene();
    ui.DrawInvitationContents();
    device->EndScene();
    ASSERT_EQ(device->TextDraws().size(), 3u);
    EXPECT_EQ(device->TextDraws()[0].text, "FAR asks");
    EXPECT_EQ(device->TextDraws()[1].text, "to be friends");
    EXPECT_EQ(device->TextDraws()[0].rect.left, 412);
    EXPECT_EQ(device->TextDraws()[0].rect.right, 512);
    EXPECT_EQ(device->TextDraws()[0].flags, plat::kTextLeft | plat::kTextNoPrefix);
    // The frame time is not part of what TearDown resets, so it is set back to 0 here.
    StoreFrameTime(0);
}

} // namespace communitycontents
