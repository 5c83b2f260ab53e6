// The guild windows: founding, invite, expel, grades and the member list,
// and the guild-mark editor with its colour picker and mark list, checked
// by the requests they queue and the pixels they leave.
#include "UiFixture.h"

#include "app/D3DApplication.h"
#include "app/InputManager.h"
#include "app/Mouse.h"
#include "fixtures/ObservedCalls.h"
#include "net/ClientSession.h"
#include "platform/GfxTexture.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/GuildManager.h"
#include "ui/windows/GuildUI.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace guildwindows {

using Bytes = std::vector<uint8_t>;

// Message calls seen by Observe, in order. Tests clear it just before the action they check, so
// that earlier messages do not count.
std::vector<std::string> g_Shown;

void Observe(const char* pszCall) {
    g_Shown.emplace_back(pszCall);
}

// Builds the same text that the observer receives, so Msg(322) can be compared directly with an
// entry of g_Shown.
std::string Msg(int id) {
    return "CInterfaceManager::ShowSystemMessage(" + std::to_string(id) + ")";
}

// Copies the bytes instead of casting the pointer, as the offset need not be aligned for an
// int32_t. There is no bounds check, so callers assert the message size first.
int32_t Int(const Bytes& b, size_t at) {
    int32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The explicit size keeps zero bytes inside the field, so the padding is compared along with the
// text.
std::string Field(const Bytes& b, size_t at, size_t size) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), size);
}

// A text as a zero-padded field.
std::string Padded(const std::string& text, size_t size) {
    std::string s = text;
    // resize also cuts a text that is longer than the field.
    s.resize(size, '\0');
    return s;
}

// Fixture for the guild windows on the null device. Tests fill the member records or mark slots,
// place the cursor, and send clicks through the manager; they then read the queued request with
// TakeOne(), the messages in g_Shown, or the mark textures. The manager, mouse, session and guild
// data are globals, so SetUp gives them known values and TearDown undoes them.
class GuildWindowsTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        CClientSession::InitMessageSizes();
        ui.m_pGuildUI = std::make_unique<CGuildUI>();
        ui.m_pFont = device->CreateFont({"Courier", 12, plat::kFontNormal});
        ui.m_pfnMessageObserver = Observe;
        // The mouse in use is set aside and handed back in TearDown; the tests write cursor and
        // button state straight into a fresh one.
        m_pSavedMouse = std::move(g_Input.m_pMouse);
        g_Input.m_pMouse = std::make_unique<CMouse>();
        // The one filtered word. It makes "gmhall" and "gmx" refused names in the founding and
        // invite tests.
        SetWords({"gm"});
        // The player's own id decides his rights: a test makes him master, officer or plain member
        // by giving a member record the same id.
        g_Pc.m_MyEntry.nUnique = 500;
        g_Pc.m_MyEntry.nGuild = -1;
        ui.m_nGuildMemberCount = 0;
        std::memset(ui.m_GuildMembers, 0, sizeof(ui.m_GuildMembers));
        // The selection is a row on the page, and the member it means is m_nGuildTop +
        // m_nGuildSelected.
        ui.m_nGuildSelected = 255;
        ui.m_nGuildTop = 0;
        g_GuildManager.ReleaseMarks();
        g_Shown.clear();
        // The controls the guild windows use, each 20 x 20 unless placed again.
        for (int w : {64, 65, 66, 67, 71, 72, 73, 76})
            for (int c = 0; c < 32; ++c)
                Place(w, c, 10 * c, 500, 20, 20);
        // These placements have to follow the loop, which would otherwise overwrite them with 20 x
        // 20 boxes. Offsets in the tests are measured from these corners.
        Place(64, 1, 100, 100, 128, 128); // gradient
        Place(64, 2, 240, 100, 16, 128);  // hue bar
        Place(65, 8, 50, 50, 286, 130);   // the list: 11 x 5 cells of 26
        // 16 cells of 9 pixels make 144.
        Place(66, 1, 20, 20, 144, 144);   // canvas
        Place(66, 3, 200, 20, 128, 128);  // gradient
        Place(66, 4, 340, 20, 16, 128);   // hue bar
        Place(71, 3, 20, 60, 100, 20);    // the first row's name
    }
    // Marks and the font observer hook are undone before the base fixture is taken down, and the
    // mouse set aside in SetUp returns to the input object.
    void TearDown() override {
        ui.m_pfnMessageObserver = nullptr;
        g_Input.m_pMouse = std::move(m_pSavedMouse);
        g_GuildManager.ReleaseMarks();
        ui.m_nGuildMemberCount = 0;
        std::memset(ui.m_GuildMembers, 0, sizeof(ui.m_GuildMembers));
        SetWords({});
        UiFixture::TearDown();
    }

    static void SetWords(const std::vector<std::string>& words) {
        g_Session.m_FilterWords.clear();
        for (const std::string& w : words) {
            // The array is zero-filled and one byte longer than the longest word copied, so a word
            // cut to the limit still ends in a zero.
            std::array<char, CClientSession::kFilterWordLength + 1> word = {};
            std::memcpy(word.data(), w.data(), std::min<size_t>(w.size(), CClientSession::kFilterWordLength));
            g_Session.m_FilterWords.push_back(word);
        }
        // The count is stored apart from the list, so the two have to be set together.
        g_Session.m_nFilterWordCount = static_cast<int>(words.size());
    }
    // Writes both the float position and the screen rectangle so that they agree. Right and bottom
    // are x + width and y + height, one past the last pixel.
    static void Place(int w, int c, int x, int y, int width, int height) {
        MenuControl& m = ui.m_pInterfaceMenu[w].m_Controls[c];
        m.m_fX = static_cast<float>(x);
        m.m_fY = static_cast<float>(y);
        m.m_rcScreen[0] = x;
        m.m_rcScreen[1] = y;
        m.m_rcScreen[2] = x + width;
        m.m_rcScreen[3] = y + height;
    }
    static void Member(int i, const char* name, int id, int grade, int online = 1) {
        GuildMemberRecord& m = ui.m_GuildMembers[i];
        std::memset(&m, 0, sizeof(m));
        std::strncpy(m.szName, name, sizeof(m.szName));
        m.nUniqueId = id;
        m.nGrade = grade;
        m.nOnline = online;
        std::strcpy(m.szTitle, "title");
        // The count only grows here: Member(14, ...) raises it to 15. A test that wants a record
        // past the count therefore lowers it after its Member calls.
        ui.m_nGuildMemberCount = static_cast<uint8_t>(std::max<int>(ui.m_nGuildMemberCount, i + 1));
    }
    static void Mouse(int x, int y, bool bDown) {
        g_Input.m_pMouse->m_nCursorX = x;
        g_Input.m_pMouse->m_nCursorY = y;
        // 0x80 is the bit that DirectInput sets for a pressed button.
        g_Input.m_pMouse->m_State.rgbButtons[0] = bDown ? 0x80 : 0;
    }
    // A press and release of a control with the cursor at (x, y).
    static void Click(int w, int c, int x, int y) {
        // The cursor is set first because some handlers work from it, such as the gradient pick
        // and the mark list. The button is left up.
        Mouse(x, y, false);
        ui.PressControl(w, c);
        ui.OnControlClick(w, c);
    }
    // Empties the queue of sent messages. An empty result means nothing was sent, and more than
    // one message fails the test.
    static Bytes TakeOne() {
        auto sent = uitest::TakeSentMessages();
        EXPECT_LE(sent.size(), 1u);
        return sent.empty() ? Bytes{} : sent.front();
    }
    // The type is the first two bytes, low byte first: 0x61 0x01 gives 353.
    static uint16_t TypeOf(const Bytes& b) { return static_cast<uint16_t>(b[0] | b[1] << 8); }
    // A 16 x 16 mark texture of guild slot s: pixel (x, y) = 0xAARRGGBB with
    // red x * 16, green y * 16 and blue s.
    static void MarkSlot(int s) {
        // Alpha is 0x80 on purpose, so that a test can tell whether the editor made the pixels
        // opaque. Pixel (5, 2) of slot 7 is 0x80502007.
        GuildMarkSlot& slot = g_GuildManager.m_Marks[s];
        slot.pTexture = g_pDevice->CreateTexture(16, 16, plat::GfxFormat::A8R8G8B8);
        std::vector<uint32_t> px(256);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                px[static_cast<size_t>(y * 16 + x)] = 0x80000000u | static_cast<uint32_t>(x * 16) << 16 |
                                                      static_cast<uint32_t>(y * 16) << 8 |
                                                      static_cast<uint32_t>(s);
        slot.pTexture->Update(px.data(), 16);
        // The mark list goes by this flag when it gathers slots, so a slot needs it set to be
        // listed.
        slot.bLoaded = 1;
    }
    // The texture is 256 pixels wide and shared by three pictures: the enlarged canvas from x = 0,
    // the mark at its own size from x = 150, and the colour swatch around x = 200.
    static uint32_t CanvasPixel(int x, int y) {
        const auto px = ui.m_pMarkTextures[CInterfaceManager::kMarkCanvas]->ReadPixels();
        return px[static_cast<size_t>(y * 256 + x)];
    }

    static inline CInterfaceManager& ui = g_InterfaceManager;
    std::unique_ptr<CMouse> m_pSavedMouse;
};

TEST_F(GuildWindowsTest, FoundingSendsTheCheckedNameAndColour) {
    // Six characters of two bytes each, 12 bytes in all. Cut to 10 bytes, five whole characters
    // remain.
    const std::string korean = plat::Cp949FromUtf8("용감한기사단");
    const struct {
        std::string box;
        std::string sent; // the 12-byte name field, empty when nothing is sent
        std::string message;
    } cases[] = {
        {"", "", Msg(322)},
        {" ", "", Msg(321)},
        {"?", "", Msg(321)},
        {"my guild", "", Msg(321)},
        {"gmhall", "", Msg(321)},
        {"heroes", Padded("heroes", 12), ""},
        // The box keeps 10 bytes, whole characters only.
        {"abcdefghijklm", Padded("abcdefghij", 12), ""},
        {korean, Padded(korean.substr(0, 10), 12), ""},
    };
    ui.m_nChosenColour = 0xFF102030u;
    for (const auto& c : cases) {
        ui.OpenWindow(64);
        ui.m_EditBox[16].SetText(c.box.c_str());
        g_Shown.clear();
        Click(64, 7, 0, 0);
        // The window closes whether the name was accepted or refused.
        EXPECT_FALSE(ui.IsWindowShown(64)) << c.box;
        const Bytes m = TakeOne();
        if (c.sent.empty()) {
            EXPECT_TRUE(m.empty()) << c.box;
            ASSERT_FALSE(g_Shown.empty()) << c.box;
            EXPECT_EQ(g_Shown.back(), c.message) << c.box;
            continue;
        }
        EXPECT_TRUE(g_Shown.empty()) << c.box;
        // 8 bytes of header, 12 of name and 4 of colour. The colour goes out as red, green, blue
        // and a zero, so the alpha of 0xFF102030 is not sent.
        ASSERT_EQ(m.size(), 24u) << c.box;
        EXPECT_EQ(TypeOf(m), 353);
        EXPECT_EQ(Field(m, 8, 12), c.sent);
        EXPECT_EQ(Field(m, 20, 4), std::string("\x10\x20\x30\x00", 4));
    }
}

TEST_F(GuildWindowsTest, InviteChecksTheNameAndSendsItWithTheSelectedMember) {
    Member(0, "boss", 500, 100);
    Member(1, "aide", 501, 90);
    // Double-byte letters have to pass the check that refuses spaces and punctuation.
    const std::string korean = plat::Cp949FromUtf8("전사");
    const struct {
        std::string box;
        bool bSent;
        std::string message;
    } cases[] = {
        {"", false, Msg(324)},    {"a b", false, Msg(323)},  {"?", false, Msg(323)},
        {"??", false, Msg(323)},  {"ab_c", false, Msg(323)}, {"x.y", false, Msg(323)},
        {"gmx", false, Msg(323)}, {"rogue", true, ""},       {korean, true, ""},
    };
    // With the top line at 0, row 1 is member 1, whose id 501 is expected at byte 12 of the
    // request.
    ui.m_nGuildSelected = 1;
    for (const auto& c : cases) {
        ui.OpenWindow(67);
        ui.m_EditBox[17].SetText(c.box.c_str());
        g_Shown.clear();
        Click(67, 2, 0, 0);
        EXPECT_FALSE(ui.IsWindowShown(67));
        const Bytes m = TakeOne();
        EXPECT_EQ(!m.empty(), c.bSent) << c.box;
        if (!c.bSent) {
            ASSERT_FALSE(g_Shown.empty()) << c.box;
            EXPECT_EQ(g_Shown.back(), c.message) << c.box;
            continue;
        }
        // The request is 156 bytes: an operation code at byte 8, a member id at 12, a 12-byte name
        // at 16 and a 128-byte text at 28. Invite, expel, grade change and notice differ by the
        // code.
        ASSERT_EQ(m.size(), 156u);
        EXPECT_EQ(TypeOf(m), 352);
        EXPECT_EQ(m[8], 3);
        EXPECT_EQ(Int(m, 12), 501);
        EXPECT_EQ(Field(m, 16, 12), Padded(c.box, 12));
        EXPECT_EQ(Field(m, 28, 128), std::string(128, '\0'));
    }
    // A selection past the members sends nothing.
    ui.m_nGuildSelected = 2;
    ui.OpenWindow(67);
    ui.m_EditBox[17].SetText("rogue");
    Click(67, 2, 0, 0);
    EXPECT_TRUE(TakeOne().empty());
}

TEST_F(GuildWindowsTest, ExpelIsTheMastersAndRefusesUnknownOfflineAndOwnNames) {
    // The player's id is 500 from SetUp, so this record, with grade 100, makes him the master.
    Member(0, "boss", 500, 100);
    Member(1, "away", 601, 0, 0);
    Member(2, "here", 602, 0, 1);
    Member(3, "ghost", 603, 0, 1);
    // Has to come after the Member calls, which raised the count to 4.
    ui.m_nGuildMemberCount = 3; // record 3 lies past the count
    const struct {
        const char* name;
        int message; // -1 sent
    } cases[] = {{"nobody", 326}, {"ghost", 326}, {"her", 326}, {"away", 320}, {"boss", 327}, {"here", -1}};
    // "her" is only the start of "here", so it shows that a name must match in full.
    for (const auto& c : cases) {
        ui.OpenWindow(76);
        ui.m_EditBox[18].SetText(c.name);
        g_Shown.clear();
        Click(76, 2, 0, 0);
        const Bytes m = TakeOne();
        if (c.message >= 0) {
            EXPECT_TRUE(m.empty()) << c.name;
            // Comparing the whole list also proves that the refusal shows exactly one message.
            EXPECT_EQ(g_Shown, std::vector<std::string>{Msg(c.message)}) << c.name;
            continue;
        }
        ASSERT_EQ(m.size(), 156u);
        EXPECT_EQ(m[8], 4);
        EXPECT_EQ(Int(m, 12), 602);
        EXPECT_EQ(Field(m, 16, 12), Padded("here", 12));
    }
    // Not the master: nothing at all.
    g_Pc.m_MyEntry.nUnique = 602;
    ui.OpenWindow(76);
    ui.m_EditBox[18].SetText("away");
    g_Shown.clear();
    Click(76, 2, 0, 0);
    EXPECT_TRUE(TakeOne().empty());
    EXPECT_TRUE(g_Shown.empty());
}

// Each grade has a label (1 to 3), a button (4 to 6) and a mark (7 to 9). Grades 70 and 80 are the
// character codes of 'F' and 'P', held here by members 1 and 2, while nobody holds the third.
TEST_F(GuildWindowsTest, GradeWindowMarksTheHeldGradeAndSendsItsChange) {
    Member(0, "boss", 500, 100);
    Member(1, "fox", 601, 70);
    Member(2, "pike", 602, 80);
    Member(3, "plain", 603, 0);
    const CInterfaceMenu& w = ui.m_pInterfaceMenu[72];
    auto hidden = [&](int c) { return w.m_Controls[c].m_bHidden != 0; };

    // The 'P' holder: his mark shown, the 'F' held by another hidden.
    ui.m_byGradeMember = 2;
    ui.OpenWindow(72);
    EXPECT_FALSE(hidden(8));
    // Grade 70 belongs to member 1, so its label and mark stay hidden while member 2 is edited.
    EXPECT_TRUE(hidden(1) && hidden(7));
    EXPECT_FALSE(hidden(2) || hidden(3));
    EXPECT_TRUE(hidden(9));
    Click(72, 4, 0, 0); // 'F' is held by another: its button is hidden
    EXPECT_TRUE(hidden(7));
    Click(72, 5, 0, 0); // uncheck 'P'
    EXPECT_TRUE(hidden(8));
    Click(72, 10, 0, 0);
    Bytes m = TakeOne();
    ASSERT_EQ(m.size(), 156u);
    // Code 200 goes out when a held grade is taken away and no other is set.
    EXPECT_EQ(m[8], 200);
    EXPECT_EQ(Int(m, 12), 602);
    EXPECT_FALSE(ui.IsWindowShown(72));

    const struct {
        int member;
        std::vector<int> toggles; // grade buttons 4..6 clicked
        int code;                 // -1 nothing sent
    } cases[] = {
        {3, {}, -1},   {3, {6}, 100},   {3, {6, 6}, -1}, {3, {5, 6}, 100},
        {2, {5}, 200}, {2, {5, 5}, -1}, {2, {6}, 100},   {1, {4, 6}, 100},
    };
    // Only the final state against the held grade counts: {6, 6} ends where it began and sends
    // nothing, while {5, 6} sends 100 for member 3, who cannot take the 'P' of member 2. A request
    // does not change the local records, so later cases can rely on the same grades.
    for (const auto& c : cases) {
        ui.m_byGradeMember = static_cast<uint8_t>(c.member);
        ui.OpenWindow(72);
        for (int t : c.toggles)
            Click(72, t, 0, 0);
        Click(72, 10, 0, 0);
        m = TakeOne();
        EXPECT_EQ(m.empty() ? -1 : m[8], c.code) << c.member << " " << c.toggles.size();
        if (!m.empty()) {
            // Ids were given as 600 + index, so this checks that the request names the edited
            // member.
            EXPECT_EQ(Int(m, 12), 600 + c.member);
        }
    }
    // Cancel forgets the member.
    ui.OpenWindow(72);
    Click(72, 11, 0, 0);
    EXPECT_EQ(ui.m_byGradeMember, CGuildUI::kNoMember);
    EXPECT_EQ(ui.m_pGuildUI->FindMemberByGrade(80), 2);
    // No record has grade 90, so the search returns its no-member value.
    EXPECT_EQ(ui.m_pGuildUI->FindMemberByGrade(90), CGuildUI::kNoMember);
}

TEST_F(GuildWindowsTest, MemberListDrawsTheRowsFromTheTopLine) {
    for (int i = 0; i < 13; ++i)
        Member(i, ("m" + std::to_string(i)).c_str(), 600 + i, i == 0 ? 100 : 0);
    Member(14, "hidden", 700, 0); // past the count below
    // Member(14, ...) raised the count to 15; setting it back leaves 13 members, indexes 0 to 12.
    ui.m_nGuildMemberCount = 13;
    const struct {
        int ownId;
        int top;
        int rows;
        std::vector<int> shown; // row buttons shown
    } cases[] = {
        {600, 5, 8, {0, 1, 2, 3, 4, 5, 6, 7}},
        {600, 0, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {607, 5, 8, {2}},
        {600, 13, 0, {}},
    };
    ui.m_nScreenMode = 6;
    for (const auto& c : cases) {
        g_Pc.m_MyEntry.nUnique = c.ownId;
        ui.OpenWindow(71);
        ui.SetListTopIndex(c.top);
        // Drops the text draws logged by earlier cases, so only this frame is counted.
        device->ClearCallLog();
        device->BeginScene();
        ui.m_pGuildUI->DrawMemberList();
        device->EndScene();
        // A name and a title a row.
        std::vector<plat::NullDevice::TextDraw> names;
        int titles = 0;
        for (const auto& t : device->TextDraws()) {
            if (t.text[0] == 'm')
                names.push_back(t);
            // Titles are counted as well because "hidden" does not start with 'm'; a row drawn for
            // it would show up here.
            titles += t.text == "title" ? 1 : 0;
        }
        EXPECT_EQ(static_cast<int>(names.size()), c.rows) << c.top;
        EXPECT_EQ(titles, c.rows) << c.top;
        std::vector<int> shown;
        for (int r = 0; r < 10; ++r)
            if (ui.m_pInterfaceMenu[71].m_Controls[6 + r].m_bHidden == 0)
                shown.push_back(r);
        EXPECT_EQ(shown, c.shown) << c.ownId << " " << c.top;
        if (c.rows > 1 && names.size() > 1) {
            EXPECT_EQ(names[0].text, "m" + std::to_string(c.top));
            // The first row starts at the top of control 3, placed at y = 60, and rows are 20
            // pixels apart.
            EXPECT_EQ(names[0].rect.top, 60);
            EXPECT_EQ(names[1].rect.top, 80);
        }
    }
    // An officer of grade 80 sees every row but the master's.
    Member(3, "m3", 603, 80);
    g_Pc.m_MyEntry.nUnique = 603;
    ui.OpenWindow(71);
    // Drawing the list is also what shows or hides the row buttons, so it has to run before they
    // are checked.
    ui.m_pGuildUI->DrawMemberList();
    EXPECT_NE(ui.m_pInterfaceMenu[71].m_Controls[6].m_bHidden, 0);
    EXPECT_EQ(ui.m_pInterfaceMenu[71].m_Controls[7].m_bHidden, 0);
    EXPECT_EQ(ui.m_pGuildUI->FindMemberIdByName("m12"), 612);
    // The name is in record 14, past the count of 13, so the search must not reach it.
    EXPECT_EQ(ui.m_pGuildUI->FindMemberIdByName("hidden"), -1);
    EXPECT_EQ(ui.m_pGuildUI->FindMemberIndexByName("m1"), 1);
}

// The message depends on the clicked row and the player's grade: 312 for his own row, 314 if that
// row is the master's, and 313 for another member's row.
TEST_F(GuildWindowsTest, MemberRowClickAsksToLeaveOrToExpelByOwnGrade) {
    Member(0, "boss", 600, 100);
    Member(1, "pike", 601, 80);
    Member(2, "plain", 602, 0);
    const struct {
        int own;
        int row;
        int message;
    } cases[] = {{601, 1, 312}, {601, 2, 313}, {600, 0, 314}, {600, 2, 313}, {602, 2, 312}};
    for (const auto& c : cases) {
        g_Pc.m_MyEntry.nUnique = c.own;
        ui.OpenWindow(71);
        // Sets which row buttons are shown for this player, so it has to come before the click.
        ui.m_pGuildUI->DrawMemberList();
        g_Shown.clear();
        Click(71, 6 + c.row, 0, 0);
        EXPECT_EQ(g_Shown, std::vector<std::string>{Msg(c.message)}) << c.own << " " << c.row;
        if (c.message == 313) {
            // For an expel the clicked member is remembered as top line plus row, the form the
            // other guild windows read.
            EXPECT_EQ(ui.m_nGuildTop + ui.m_nGuildSelected, c.row);
        }
    }
}

TEST_F(GuildWindowsTest, NoticeIsSentCutToItsField) {
    std::string text(200, 'n');
    // The 128-byte field keeps one byte for the closing zero, leaving 127 for text. Byte 126 would
    // be the first half of a character whose second half no longer fits, so the cut moves back to
    // 126 bytes.
    text[126] = '\xB0'; // a double-byte character across the 127th byte
    text[127] = '\xA1';
    ui.OpenWindow(73);
    ui.m_NoticeEditBox.SetText(text.c_str());
    Click(73, 2, 0, 0);
    const Bytes m = TakeOne();
    ASSERT_EQ(m.size(), 156u);
    EXPECT_EQ(m[8], 6);
    const std::string notice = Field(m, 28, 128);
    EXPECT_EQ(notice.find('\0'), 126u);
    EXPECT_EQ(notice.substr(0, 126), std::string(126, 'n'));
}

// The base is darkened by the row, then blended towards white by the column, with a cut to whole
// numbers each time. Red of 0x0A64C8 at (50, 60): 10 * 67 / 127 gives 5, white gives 255 * 67 /
// 127 = 134, and 5 + 129 * 50 / 127 = 55 (0x37).
TEST_F(GuildWindowsTest, GradientFollowsTheSinglePrecisionFormula) {
    // No window has been opened yet in this test, so the textures have to be made by hand.
    ui.CreateMarkTextures();
    const struct {
        uint32_t base;
        int x, y;
        uint32_t colour;
    } cases[] = {
        {0x00FFFF00u, 0, 0, 0xFFFFFF00u},    {0x00FFFF00u, 127, 0, 0xFFFFFFFFu},
        {0x00FFFF00u, 64, 32, 0xFFBEBE5Fu},  {0x00FFFF00u, 0, 127, 0xFF000000u},
        {0x000A64C8u, 50, 60, 0xFF375474u},  {0x000A64C8u, 127, 1, 0xFFFCFCFCu},
        {0x000A64C8u, 400, -9, 0xFFFFFFFFu}, {0x000A64C8u, -5, 500, 0xFF000000u},
        {0x00000000u, 127, 0, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        ASSERT_EQ(ui.BuildColourGradient(c.base), 1);
        EXPECT_EQ(ui.GetGradientColour(c.x, c.y), c.colour) << std::hex << c.base << " " << c.x << "," << c.y;
        // Points outside the 128 x 128 picture are clamped by GetGradientColour, so (400, -9)
        // reads as (127, 0). They have no pixel of their own to compare.
        if (c.x >= 0 && c.x < 128 && c.y >= 0 && c.y < 128) {
            const auto px = ui.m_pMarkTextures[CInterfaceManager::kMarkGradient]->ReadPixels();
            EXPECT_EQ(px[static_cast<size_t>(c.y * 128 + c.x)], c.colour);
        }
    }
    // A pick on window 64's gradient makes the colour under the cursor the
    // chosen one.
    ui.OpenWindow(64);
    // The gradient was placed at (100, 100), so the pick falls on (64, 32). The expected colour is
    // the one for yellow, the base that window 64 starts with.
    Click(64, 1, 100 + 64, 100 + 32);
    EXPECT_EQ(ui.m_nChosenColour, 0xFFBEBE5Fu);
    EXPECT_EQ(CanvasPixel(200, 1), 0xFFBEBE5Fu);
}

TEST_F(GuildWindowsTest, HueStripReadsTheBarPictureInsideItsRectangle) {
    CInterfaceMenu& w = ui.m_pInterfaceMenu[66];
    // Green holds the row and blue the column, so a colour read from the strip tells which picture
    // pixel it came from.
    std::shared_ptr<plat::GfxTexture> tex = g_pDevice->CreateTexture(32, 256, plat::GfxFormat::A8R8G8B8);
    std::vector<uint32_t> px(32 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 32; ++x)
            px[static_cast<size_t>(y * 32 + x)] =
                0xFF000000u | static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x);
    tex->Update(px.data(), 32);
    w.m_Textures[0].m_pTexture = tex;
    w.m_Controls[4].m_rcSource[0] = 3;
    w.m_Controls[4].m_rcSource[1] = 200;
    w.m_Controls[4].m_rcSource[2] = 19;
    // Rows 200 to 327 are asked for, but the picture ends at 255. That leaves 56 real rows, strip
    // entries 0 to 55, and the rest must be 0.
    w.m_Controls[4].m_rcSource[3] = 328; // past the picture's last row
    EXPECT_EQ(ui.BuildHueStrip(), 1);
    EXPECT_EQ(ui.GetHueStripColour(0, 0), 0xFF00C803u);
    // A negative row is clamped to the first one.
    EXPECT_EQ(ui.GetHueStripColour(0, -4), 0xFF00C803u);
    EXPECT_EQ(ui.GetHueStripColour(0, 55), 0xFF00FF03u);
    EXPECT_EQ(ui.GetHueStripColour(0, 56), 0u);
    EXPECT_EQ(ui.GetHueStripColour(0, 900), 0u);
    // The hue bar of window 66 rebuilds the gradient from the picked hue.
    ui.OpenWindow(66);
    // The bar starts at y = 20, so this picks strip row 10, picture row 210 (0xD2). The cursor is
    // 5 pixels in from the left, yet blue stays 3, as the strip holds only the rectangle's left
    // column.
    Click(66, 4, 345, 20 + 10);
    EXPECT_EQ(ui.m_nGradientBase, 0xFF00D203u);
    // Without the picture the strip is black.
    w.m_Textures[0].m_pTexture.reset();
    ui.BuildHueStrip();
    EXPECT_EQ(ui.GetHueStripColour(0, 10), 0u);
}

TEST_F(GuildWindowsTest, MarkListPagesThroughTheLoadedMarks) {
    // Only the flags are set, without textures, because paging looks at nothing else. Slots 120 to
    // 299 form a gap.
    for (int s = 0; s < 512; ++s)
        g_GuildManager.m_Marks[s].bLoaded = s < 120 || s >= 300 ? 1 : 0;
    auto first = [] { return ui.m_MarkList[1]; };
    ui.OpenWindow(65);
    EXPECT_EQ(ui.m_MarkList[0], -1);
    EXPECT_EQ(first(), 0);
    // The list has 11 x 5 = 55 cells. Cell 0 stays blank, so the first page holds 54 marks, slots
    // 0 to 53.
    EXPECT_EQ(ui.m_MarkList[54], 53);
    const struct {
        int how;
        int first;
    } steps[] = {{1, 0}, {2, 10}, {2, 20}, {1, 9}, {1, 0}, {2, 10}};
    // Step 2 moves the first slot on by 10 and step 1 takes it back by 11, stopping at 0; that is
    // why 20 goes back to 9 and not to 10.
    for (const auto& s : steps) {
        ui.FillMarkList(s.how);
        EXPECT_EQ(first(), s.first) << s.how;
    }
    // Paging on over the gap: the cells hold only loaded slots.
    for (int k = 0; k < 11; ++k)
        ui.FillMarkList(2);
    // Eleven steps from slot 10 lead to 120, the start of the gap, and the next loaded slot is
    // 300.
    EXPECT_EQ(first(), 300);
    EXPECT_EQ(ui.m_MarkList[2], 301);
    // The list stops moving at slot 457.
    for (int k = 0; k < 30; ++k)
        ui.FillMarkList(2);
    EXPECT_GE(first(), 457);
    EXPECT_LT(first(), 467);
    const int last = first();
    ui.FillMarkList(2);
    EXPECT_EQ(first(), last);
    // There are 512 slots. A page that starts at 460, for instance, has 52 left, which fill cells
    // 1 to 52 and leave the rest at -1.
    EXPECT_EQ(ui.m_MarkList[54], -1);

    // Picks: cell (col 2, row 1) holds a mark; negative offsets, empty cells
    // and offsets past the list do nothing.
    ui.FillMarkList(0);
    // x = 55 is in column 2 and y = 51 is the last pixel of row 1, which gives cell 1 * 11 + 2 =
    // 13.
    ui.PickMarkListCell(2 * 26 + 3, 26 + 25);
    EXPECT_EQ(ui.m_nMarkListChoice, 13);
    for (auto [x, y] : {std::pair{-1, 5}, {5, -30}, {0, 0}, {5, 5 * 26}, {10 * 26 + 3, 5 * 26 + 3}})
        ui.PickMarkListCell(x, y);
    // An offset such as -30 would divide to row -1 and index before the list, so the choice must
    // stay as it was.
    EXPECT_EQ(ui.m_nMarkListChoice, 13);
}

// PaintMarkAtMouse remembers the last painted cell and skips it while the button is held there.
// Changing the colour between calls shows whether a cell was painted again.
TEST_F(GuildWindowsTest, HeldButtonPaintsEachCellOnce) {
    ui.m_nMarkListChoice = 0;
    ui.OpenWindow(66); // a blank mark
    EXPECT_EQ(ui.m_nChosenColour, 0xFF000000u);
    ui.m_nLastPaintedCell[0] = ui.m_nLastPaintedCell[1] = -1;
    const int cx = 20, cy = 20; // the canvas's top-left
    ui.m_nChosenColour = 0xFFFF0000u;
    Mouse(cx + 4, cy + 4, true);
    ui.PaintMarkAtMouse();
    ui.m_nChosenColour = 0xFF0000FFu;
    // Offset 8 is the last pixel of column 0, as cells are 9 wide.
    Mouse(cx + 8, cy + 1, true); // the same cell: not painted again
    ui.PaintMarkAtMouse();
    EXPECT_EQ(ui.m_MarkPixels[0], 0xFFFF0000u);
    Mouse(cx + 9 * 3 + 1, cy + 9 * 2 + 1, true); // cell (3, 2)
    ui.PaintMarkAtMouse();
    // The editor stores its pixels column by column: the index is column * 16 + row, so cell (3,
    // 2) is at 50.
    EXPECT_EQ(ui.m_MarkPixels[3 * 16 + 2], 0xFF0000FFu);
    Mouse(cx + 2, cy + 2, false); // released: nothing
    ui.PaintMarkAtMouse();
    EXPECT_EQ(ui.m_MarkPixels[0], 0xFFFF0000u);
    // The last painted cell is (3, 2) by now, so the first cell can be painted again and turns
    // blue.
    Mouse(cx + 2, cy + 2, true); // held again on the first cell
    ui.PaintMarkAtMouse();
    EXPECT_EQ(ui.m_MarkPixels[0], 0xFF0000FFu);
    // Offset 144 is the first pixel to the right of the canvas. Its nearest cell, column 15 of row
    // 0, has to keep the blank value, transparent white.
    Mouse(cx + 144, cy + 2, true); // outside the canvas
    ui.PaintMarkAtMouse();
    EXPECT_EQ(ui.m_MarkPixels[15 * 16], 0x00FFFFFFu);

    // The canvas block, the preview pixel and the swatch of cell (3, 2).
    for (auto [x, y] : {std::pair{27, 18}, {35, 26}})
        EXPECT_EQ(CanvasPixel(x, y), 0xFF0000FFu);
    // Cell (3, 2) fills x 27 to 35 and y 18 to 26 of the canvas, so x = 36 already belongs to the
    // next cell.
    EXPECT_EQ(CanvasPixel(36, 18), 0x00FFFFFFu);
    EXPECT_EQ(CanvasPixel(153, 2), 0xFF0000FFu);
    EXPECT_EQ(CanvasPixel(201, 2), 0xFF0000FFu);
    // Points outside the canvas paint its border cells.
    ui.PaintMarkCell(-7, 500);
    // PaintMarkCell clamps where the mouse path ignores: -7 becomes column 0 and 500 becomes row
    // 15.
    EXPECT_EQ(ui.m_MarkPixels[0 * 16 + 15], 0xFF0000FFu);
}

TEST_F(GuildWindowsTest, UploadSendsThePlanesRowByRow) {
    // A blank mark uploads as white.
    ui.m_nMarkListChoice = 0;
    ui.OpenWindow(66);
    Click(66, 10, 0, 0);
    Bytes m = TakeOne();
    // 8 bytes of header and three planes of 256 bytes: red from byte 8, green from 264, blue from
    // 520. Alpha is not sent, so blank pixels (0x00FFFFFF) go out as 255.
    ASSERT_EQ(m.size(), 776u);
    EXPECT_EQ(TypeOf(m), 432);
    EXPECT_EQ(Bytes(m.begin() + 8, m.end()), Bytes(768, 255));
    EXPECT_FALSE(ui.IsWindowShown(66));

    // One painted pixel at column 3, row 1 lands at byte 1 * 16 + 3.
    ui.OpenWindow(66);
    ui.m_nChosenColour = 0xFF112233u;
    ui.PaintMarkCell(3 * 9, 1 * 9);
    Click(66, 10, 0, 0);
    m = TakeOne();
    ASSERT_EQ(m.size(), 776u);
    EXPECT_EQ(m[8 + 19], 0x11);
    EXPECT_EQ(m[264 + 19], 0x22);
    EXPECT_EQ(m[520 + 19], 0x33);
    // In the editor this pixel sits at 3 * 16 + 1 = 49. Byte 49 of the plane must still be white,
    // which proves that the upload turns columns back into rows.
    EXPECT_EQ(m[8 + 49], 255);

    // A listed mark: loaded into the editor transposed, opaque; uploaded
    // from the list as it is.
    MarkSlot(7);
    ui.OpenWindow(65);
    // Slot 7 is the only loaded one, so it takes the first cell after the blank one.
    ASSERT_EQ(ui.m_MarkList[1], 7);
    Click(65, 8, 50 + 26 + 4, 50 + 4);
    EXPECT_EQ(ui.m_nMarkListChoice, 1);
    Click(65, 1, 0, 0);
    EXPECT_TRUE(ui.IsWindowShown(66));
    EXPECT_FALSE(ui.IsWindowShown(65));
    // Mark pixel (5, 2) is stored at column 5, row 2: red 5 * 16 = 0x50, green 2 * 16 = 0x20, blue
    // 7, with alpha raised from 0x80 to 0xFF.
    EXPECT_EQ(ui.m_MarkPixels[5 * 16 + 2], 0xFF502007u);
    EXPECT_EQ(CanvasPixel(5 * 9 + 4, 2 * 9 + 4), 0xFF502007u);
    EXPECT_EQ(CanvasPixel(150 + 5, 2), 0xFF502007u);
    ui.PaintMarkCell(0, 0);
    Click(66, 12, 0, 0); // edits dropped
    // Control 12 loads the chosen mark again, so the painted corner returns to pixel (0, 0) of
    // slot 7.
    EXPECT_EQ(ui.m_MarkPixels[0], 0xFF000007u);
    ui.OpenWindow(65);
    Click(65, 8, 50 + 26 + 4, 50 + 4);
    Click(65, 2, 0, 0);
    m = TakeOne();
    ASSERT_EQ(m.size(), 776u);
    // Sent from the list, the pixel is at row * 16 + column = 37, with no transposing in between.
    EXPECT_EQ(m[8 + 2 * 16 + 5], 0x50);
    EXPECT_EQ(m[264 + 2 * 16 + 5], 0x20);
    EXPECT_EQ(m[520 + 2 * 16 + 5], 7);
    EXPECT_FALSE(ui.IsWindowShown(65));
    // The blank cell uploads nothing.
    ui.OpenWindow(65);
    Click(65, 2, 0, 0);
    EXPECT_TRUE(TakeOne().empty());
}

} // namespace guildwindows
