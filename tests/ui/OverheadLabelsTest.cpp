// Speech balloons, private-shop signs and the labels over characters.
#include "UiFixture.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "pack/FileManager.h"
#include "platform/GfxDevice.h"
#include "platform/MathOps.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace overheadtest {

constexpr int kOwnId = 5001;
constexpr int kOtherId = 5002;
// The slot of the second player in both m_PcTable and m_PcCharacter. The two arrays run in
// parallel, so SetUp and TearDown must touch the same index in each.
constexpr int kOtherIndex = 3;
constexpr int kNpcKind = 13;
// The slot shared by m_NpcInfo and m_NpcTable. It is neither the NPC's id nor its kind; the
// balloon calls take those two, while GetNpcScreenPos takes this slot.
constexpr int kNpcSlot = 7;
constexpr int kNpcId = 9001;

// Matrices here work on row vectors, so a translation sits in the fourth row. At(2, 1, 4) moves
// the origin to x 2, y 1, depth 4.
plat::Matrix4 At(float x, float y, float z) {
    plat::Matrix4 m = plat::Matrix4::Identity();
    m.m[3][0] = x;
    m.m[3][1] = y;
    m.m[3][2] = z;
    return m;
}

// The terminator comes from the memset, not from the copy. The name must therefore be shorter than
// szName, and clearing the whole field leaves nothing of a longer earlier name.
void SetName(PcTableEntry& e, const char* name) {
    std::memset(e.szName, 0, sizeof(e.szName));
    std::memcpy(e.szName, name, std::strlen(name));
}

// Puts two players in the world, the own one and another, before a camera with simple arithmetic,
// and opens a scene on the device so that draws can be read back from its log. Tests change global
// managers that outlive them, so whatever a test alters beyond what TearDown restores, it has to
// put back itself.
class OverheadLabelsTest : public uitest::UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        // The mode decides which characters are projected. In character select the manager uses
        // m_SelectCharacter and refuses the player table's entry, so the world mode has to be set
        // for most tests here.
        g_App.m_nGameMode = CClientApp::kModeWorld;
        m_SavedOwn = g_Pc.m_MyEntry;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        SetName(g_Pc.m_MyEntry, "Hero");
        // A state of 1 stops a player from getting a balloon, so both players start at 0.
        g_Pc.m_MyEntry.byState = 0;
        g_Pc.m_MyEntry.byPkValue = 0;
        g_Pc.m_MyEntry.nGuild = -1;
        g_Pc.m_MyCharacter.m_nTableIndex = CCharacter::kOwnIndex;
        // The own character stands on the camera's axis at depth 2, so its x projects to the
        // middle of an 800 pixel wide screen, 400.
        g_Pc.m_MyCharacter.m_matWorld = At(0.0f, 0.0f, 2.0f);
        PcTableEntry& other = g_Pc.m_PcTable[kOtherIndex];
        other.nUnique = kOtherId;
        SetName(other, "Other");
        other.byState = 0;
        other.nGuild = -1;
        other.byPkValue = 0;
        CCharacter& c = g_Pc.m_PcCharacter[kOtherIndex];
        c.m_nTableIndex = kOtherIndex;
        c.m_bActive = 1;
        c.m_bInView = 1;
        // At depth 4 an x of 2 gives 2 / 4 = 0.5, which lands on screen x 1.5 x 400 = 600.
        c.m_matWorld = At(2.0f, 1.0f, 4.0f);
        // A camera whose projection divides by the depth.
        m_SavedView = g_Camera.m_matView;
        m_SavedProj = g_Camera.m_matProj;
        g_Camera.m_matView = plat::Matrix4::Identity();
        plat::Matrix4 proj = plat::Matrix4::Identity();
        // With row vectors this element copies z into w, so the later division by w divides by the
        // depth.
        proj.m[2][3] = 1.0f;
        // Identity would add a constant 1 to w. With 0 here w is exactly z, which the tests' own
        // projection formulas rely on.
        proj.m[3][3] = 0.0f;
        g_Camera.m_matProj = proj;
        // SetSpeech writes into the shared attribute table, so the whole entry is kept for
        // TearDown.
        m_SavedAttr = g_Player_Manager.m_NpcAttr[kNpcKind];
        g_ChatManager.ClearOverheads();
        ASSERT_EQ(g_ChatManager.CreateFonts(""), plat::kOk);
        ASSERT_EQ(device->BeginScene(), plat::kOk); // the null device logs draws in a scene
    }
    // Closes the scene first, then drops the overheads and textures, then restores the globals,
    // and leaves the base fixture for last.
    void TearDown() override {
        device->EndScene();
        g_ChatManager.ClearOverheads();
        g_ChatManager.ReleaseTextures();
        g_ChatManager.m_byNameLabelMode = 0;
        g_Player_Manager.m_NpcAttr[kNpcKind] = m_SavedAttr;
        g_Camera.m_matView = m_SavedView;
        g_Camera.m_matProj = m_SavedProj;
        // The reset entry gets the id -1 explicitly, so that a search for the second player's id
        // no longer ends here.
        g_Pc.m_PcTable[kOtherIndex] = PcTableEntry{};
        g_Pc.m_PcTable[kOtherIndex].nUnique = -1;
        g_Pc.m_PcCharacter[kOtherIndex].m_bActive = 0;
        g_Pc.m_PcCharacter[kOtherIndex].m_bInView = 0;
        g_Pc.m_PcCharacter[kOtherIndex].m_nTableIndex = -1;
        g_Pc.m_PcCharacter[kOtherIndex].m_matWorld = plat::Matrix4::Identity();
        g_Pc.m_MyCharacter.m_matWorld = plat::Matrix4::Identity();
        g_Pc.m_MyEntry = m_SavedOwn;
        g_Map.m_NpcInfo[kNpcSlot] = NpcInfo{};
        g_Map.m_NpcTable[kNpcSlot].m_bInView = 0;
        g_Map.m_NpcTable[kNpcSlot].m_bActive = 0;
        g_Map.m_NpcTable[kNpcSlot].m_matWorld = plat::Matrix4::Identity();
        g_Pc.m_bTargetIsPc = 0;
        g_Pc.m_bTargetMarked = 0;
        g_Pc.m_nTargetIndex = -1;
        g_Pc.m_nTargetGauge = 100;
        g_App.m_nGameMode = m_nSavedMode;
        UiFixture::TearDown();
    }

    // Fills one speech line of kNpcKind. Text longer than the field is cut with its terminator
    // kept, and the "%s" keeps percent signs in the text literal. The index is not checked, so
    // nLine must be from 0 to 11.
    void SetSpeech(int nLine, const std::string& text) {
        std::snprintf(g_Player_Manager.m_NpcAttr[kNpcKind].szSpeech[nLine], NpcAttr::kSpeechSize, "%s",
                      text.c_str());
    }
    // An NPC of kNpcKind in slot kNpcSlot, in view, at (x, y, z).
    void PlaceNpc(float x, float y, float z) {
        // The info entry carries kind and id, the character carries position and visibility. Both
        // have to be filled in the same slot before the NPC can be found by its id and projected.
        NpcInfo& info = g_Map.m_NpcInfo[kNpcSlot];
        info.race = -1;
        info.idx = kNpcKind;
        info.uniq = kNpcId;
        CCharacter& npc = g_Map.m_NpcTable[kNpcSlot];
        npc.m_bActive = 1;
        npc.m_bInView = 1;
        npc.m_matWorld = At(x, y, z);
    }
    // Every picture the chat manager loads; one can be left out.
    uitest::Members Pictures(const std::string& without = "") {
        uitest::Members m = {{"interface\\tex\\selectlife.tga", uitest::Tga(64, 32, 0xFFFF0000u)},
                             {"Etc\\pkmark.tex", uitest::Tga(16, 16, 0xFFFF00FFu)}};
        for (int i = 0; i < CChatManager::kBalloonFrames; ++i) {
            // Each frame's picture is made just large enough for its own source rectangle, so a
            // change to BalloonFrameRect carries over to the pictures.
            const plat::GfxRect r = CChatManager::BalloonFrameRect(i);
            m.emplace_back("interface\\tex\\Balloon" + std::to_string(i) + ".tga",
                           uitest::Tga(r.right, r.bottom, 0xFFFFFFFFu));
        }
        // Removing the member from the finished list keeps the other pictures the same whichever
        // one is left out.
        std::erase_if(m, [&](const auto& member) { return member.first == without; });
        return m;
    }
    // A failed ASSERT in here leaves only this helper. The calling test is marked as failed but
    // still runs on.
    void LoadPictures() {
        UseArchive(Pictures());
        ASSERT_EQ(g_ChatManager.LoadTextures(), plat::kOk);
    }

    int m_nSavedMode = 0;
    // The whole own entry is kept, so a test may change any of its fields without restoring them.
    PcTableEntry m_SavedOwn{};
    plat::Matrix4 m_SavedView, m_SavedProj;
    NpcAttr m_SavedAttr{};
};

// Each line holds up to 26 bytes, and the split steps back a byte rather than cut a double-byte
// character in two. Bytes that fit on neither line are dropped.
TEST(BalloonTextTest, SplitsIntoTwoLinesAtCharacterBoundaries) {
    const std::string ga = "\xB0\xA1"; // one double-byte character
    struct Case {
        std::string text;
        std::string line1;
        std::string line2;
    };
    const Case cases[] = {
        {std::string(26, 'a'), std::string(26, 'a'), ""},
        {std::string(27, 'a'), std::string(26, 'a'), "a"},
        {std::string(24, 'a') + ga + "b", std::string(24, 'a') + ga, "b"},
        // A double-byte character starting at byte 25 goes to line 2.
        {std::string(25, 'a') + ga, std::string(25, 'a'), ga},
        {std::string(25, 'a') + ga + std::string(30, 'c'), std::string(25, 'a'), ga + std::string(24, 'c')},
        // Line 2 shows 26 bytes, never half a character.
        {std::string(26, 'a') + std::string(25, 'b') + ga, std::string(26, 'a'), std::string(25, 'b')},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        char line1[SpeechBalloon::kLineSize], line2[SpeechBalloon::kLineSize];
        // The result is the length of the whole text, not of what is shown: the fifth case returns
        // 25 + 2 + 30 = 57 although the lines hold 51 bytes.
        EXPECT_EQ(CChatManager::SplitBalloonText(c.text.c_str(), line1, line2),
                  static_cast<int>(c.text.size()));
        EXPECT_EQ(line1, c.line1) << c.text;
        EXPECT_EQ(line2, c.line2) << c.text;
    }
}

TEST(BalloonTextTest, FadesInOverItsFirstFifthAndOutOverItsLastHalfSecond) {
    struct Case {
        float life;
        float scale;
        int alpha;
    };
    const Case cases[] = {
        {8.0f, 0.0f, 0},   {7.9f, 0.5f, 127},  {7.8f, 1.0f, 255}, {5.0f, 1.0f, 255}, // players
        {2.0f, 1.0f, 255},                                                           // an NPC's shows at once
        {0.5f, 1.0f, 255}, {0.25f, 1.0f, 127}, {-0.1f, 1.0f, 0},  {9.0f, 0.0f, 0},
    };
    for (const Case& c : cases) {
        // Both results start at values no case expects, so an output that the function leaves
        // unwritten fails the test.
        float scale = -1.0f;
        int alpha = -1;
        CChatManager::BalloonFade(c.life, scale, alpha);
        EXPECT_NEAR(scale, c.scale, 0.001f) << c.life;
        // Half of 255 is 127.5, so a tolerance of 1 keeps the check independent of how the alpha
        // is rounded.
        EXPECT_NEAR(alpha, c.alpha, 1) << c.life;
    }
}

// A player has at most one balloon here. The list goes from other, own to own, other: the second
// text of the other player removes his entry at index 0, the own balloon moves down into it, and
// the new one is added at the end.
TEST_F(OverheadLabelsTest, PlayerBalloonsNeedAVisibleSpeakerAndReplaceTheirLast) {
    CChatManager& chat = g_ChatManager;
    chat.AddSpeechBalloon(kOtherId, "first");
    chat.AddOwnSpeechBalloon("mine");
    chat.AddSpeechBalloon(kOtherId, "second");
    ASSERT_EQ(chat.BalloonCount(), 2);
    EXPECT_EQ(chat.Balloon(0).nActorId, kOwnId);
    EXPECT_EQ(chat.Balloon(1).nActorId, kOtherId);
    EXPECT_STREQ(chat.Balloon(1).szLine1, "second");
    EXPECT_FLOAT_EQ(chat.Balloon(1).fLife, 8.0f);
    // A kind of -1 marks a balloon as a player's; an NPC's balloon carries its kind.
    EXPECT_EQ(chat.Balloon(1).nNpcKind, -1);

    chat.AddSpeechBalloon(4242, "nobody"); // not in the table
    chat.AddSpeechBalloon(-1, "nobody");
    g_Pc.m_PcTable[kOtherIndex].byState = 1; // drawn transparent
    // His earlier balloon has to go first. Otherwise the count would stay at 2 and would not show
    // whether the hidden speaker's text was refused.
    chat.RemovePlayerBalloon(kOtherId);
    chat.AddSpeechBalloon(kOtherId, "hidden");
    ASSERT_EQ(chat.BalloonCount(), 1);
    EXPECT_EQ(chat.Balloon(0).nActorId, kOwnId);
}

// An id of 0 or -1 means that the speaker is looked up by the text's first word, which is then
// left out of the balloon along with the separator. A real id skips the search and keeps the text
// as it is.
TEST_F(OverheadLabelsTest, BalloonsByNameFindTheSpeakerInTheFirstWord) {
    struct Case {
        const char* text;
        int speakerId; // the id argument
        int actor;     // -1: no balloon
        const char* line;
    };
    // The name must match the whole first word, so both Her and Others miss. With Other alone
    // there is no balloon, but with a colon after it there is one whose line is empty.
    const Case cases[] = {
        {"Hero : hello there", -1, kOwnId, "hello there"},
        {"Other : hi", 0, kOtherId, "hi"},
        {"Other", -1, -1, ""},         // no second word
        {"Other :", -1, kOtherId, ""}, // nothing after it
        {"Her : x", -1, -1, ""},       // a shorter word is not the name
        {"Others : x", -1, -1, ""},    // nor a longer one
        {"Nobody : x", -1, -1, ""},
        {"  : party line", kOtherId, kOtherId, "  : party line"}, // an id: the whole text
    };
    for (const Case& c : cases) {
        // Each case starts from an empty list; a balloon left from the case before would satisfy
        // or spoil the counts below.
        g_ChatManager.ClearOverheads();
        g_ChatManager.AddSpeechBalloonByName(c.text, CChatManager::kShout, c.speakerId);
        if (c.actor == -1) {
            EXPECT_EQ(g_ChatManager.BalloonCount(), 0) << c.text;
            continue;
        }
        ASSERT_EQ(g_ChatManager.BalloonCount(), 1) << c.text;
        EXPECT_EQ(g_ChatManager.Balloon(0).nActorId, c.actor) << c.text;
        EXPECT_STREQ(g_ChatManager.Balloon(0).szLine1, c.line) << c.text;
        EXPECT_EQ(g_ChatManager.Balloon(0).byChatType, CChatManager::kShout);
    }
}

TEST_F(OverheadLabelsTest, NpcSpeechComesFromItsKindsLines) {
    SetSpeech(0, "hello");
    SetSpeech(11, "the last line");
    // Kind 18 gets real text for the time of the loop. Without it the refusal could come from an
    // empty line instead of from the kind itself.
    g_Player_Manager.m_NpcAttr[18] = g_Player_Manager.m_NpcAttr[kNpcKind];
    CChatManager& chat = g_ChatManager;
    struct Case {
        int kind;
        int line;
    };
    // Kinds and lines outside the table, kind 18 and an empty line give none.
    for (const Case c : {Case{-1, 0}, Case{650, 0}, Case{kNpcKind, -1}, Case{kNpcKind, 12}, Case{18, 0},
                         Case{kNpcKind, 5}}) {
        chat.AddNpcSpeechBalloon(kNpcId, c.kind, c.line);
        EXPECT_EQ(chat.BalloonCount(), 0) << c.kind << " " << c.line;
    }
    // Put back by hand, since TearDown restores only the entry of kNpcKind, and done before the
    // first ASSERT that could end the test early.
    g_Player_Manager.m_NpcAttr[18] = NpcAttr{};
    chat.AddNpcSpeechBalloon(kNpcId, kNpcKind, 0);
    chat.AddNpcSpeechBalloon(kNpcId, kNpcKind, 11); // replaces the first
    ASSERT_EQ(chat.BalloonCount(), 1);
    EXPECT_STREQ(chat.Balloon(0).szLine1, "the last line");
    EXPECT_EQ(chat.Balloon(0).nNpcKind, kNpcKind);
    EXPECT_EQ(chat.Balloon(0).nPlayerMark, -1);
    EXPECT_FLOAT_EQ(chat.Balloon(0).fLife, 2.0f);
    // Three kinds keep their words longer.
    g_Player_Manager.m_NpcAttr[361].szSpeech[1][0] = 'x';
    // Kind 361 gets 5 seconds where an ordinary kind gets 2. The different id, 77, makes this a
    // second balloon instead of a replacement.
    chat.AddNpcSpeechBalloon(77, 361, 1);
    g_Player_Manager.m_NpcAttr[361] = NpcAttr{};
    ASSERT_EQ(chat.BalloonCount(), 2);
    EXPECT_FLOAT_EQ(chat.Balloon(1).fLife, 5.0f);
    // This call takes the kind first and the id second, the reverse of AddNpcSpeechBalloon.
    // Swapping two ints would compile without a warning.
    chat.RemoveNpcBalloon(kNpcKind, kNpcId);
    ASSERT_EQ(chat.BalloonCount(), 1);
    EXPECT_EQ(chat.Balloon(0).nActorId, 77);
}

// Balloons and signs are separate lists of 200 entries each. A full list refuses the new entry and
// keeps the old ones, and removal closes the gap so that the used entries stay together at the
// front.
TEST_F(OverheadLabelsTest, TwoHundredBalloonsAndSignsAtMost) {
    SetSpeech(0, "hi");
    CChatManager& chat = g_ChatManager;
    // The ids run from 100 to 300. The entry at index 199 has the id 299, and the last call, for
    // 300, finds the list full.
    for (int i = 0; i < 201; ++i)
        chat.AddNpcSpeechBalloon(100 + i, kNpcKind, 0);
    EXPECT_EQ(chat.BalloonCount(), CChatManager::kMaxBalloons);
    EXPECT_EQ(chat.Balloon(199).nActorId, 299);
    // Also refused: the count of 199 after one removal further down leaves no room for an accepted
    // own balloon.
    chat.AddOwnSpeechBalloon("full");
    EXPECT_EQ(chat.FindShopSign(kOwnId), -1);
    for (int i = 0; i < 201; ++i)
        chat.AddShopSign(kOwnId + i, "t", "m", 0);
    EXPECT_EQ(chat.SignCount(), CChatManager::kMaxSigns);
    EXPECT_EQ(chat.FindShopSign(kOwnId + 200), -1);
    // Removing one moves the later ones down.
    chat.RemoveBalloonAt(0);
    // Mode 1 removes the sign of one owner, mode 0 empties the list, and any other mode tried here
    // does nothing.
    chat.RemoveShopSign(kOwnId, 1);
    EXPECT_EQ(chat.BalloonCount(), 199);
    EXPECT_EQ(chat.Balloon(0).nActorId, 101);
    // The entry freed at the end is reset to the id -1, so no copy of the last balloon remains
    // behind the count.
    EXPECT_EQ(chat.Balloon(199).nActorId, -1);
    EXPECT_EQ(chat.SignCount(), 199);
    EXPECT_EQ(chat.FindShopSign(kOwnId + 1), 0);
    chat.RemoveShopSign(kOwnId + 1, 2); // no such mode
    EXPECT_EQ(chat.SignCount(), 199);
    chat.RemoveShopSign(0, 0);
    EXPECT_EQ(chat.SignCount(), 0);
    EXPECT_EQ(chat.FindShopSign(kOwnId + 2), -1);
}

// A label is placed by projecting the top of the character's bounding box: the character's
// position plus the box's height. The expected values repeat that arithmetic for the camera set up
// in SetUp.
TEST_F(OverheadLabelsTest, ProjectionsAgainstAFixedCamera) {
    CChatManager& chat = g_ChatManager;
    // The camera divides by the depth: x = (1 + x / z) x 400, y = (1 - y / z) x 300, rounded.
    const auto sx = [](float x, float z) { return static_cast<int>((1.0f + x / z) * 400.0f + 0.5f); };
    const auto sy = [](float y, float z) { return static_cast<int>((1.0f - y / z) * 300.0f + 0.5f); };
    // The height is read from the character and not written as a number, so the test holds for
    // whatever model box is in place.
    const float top = g_Pc.m_PcCharacter[kOtherIndex].GetBoundMax().y;
    ScreenPos pos;
    ASSERT_TRUE(chat.GetCharacterScreenPos(kOtherIndex, pos));
    EXPECT_EQ(pos.x, sx(2.0f, 4.0f));
    EXPECT_EQ(pos.y, sy(1.0f + top, 4.0f));
    ASSERT_TRUE(chat.GetCharacterScreenPos(CPcManager::kOwnIndex, pos));
    EXPECT_EQ(pos.x, 400);
    EXPECT_EQ(pos.y, sy(g_Pc.m_MyCharacter.GetBoundMax().y, 2.0f));
    EXPECT_FALSE(chat.GetCharacterScreenPos(kOtherIndex + 1, pos)) << "an empty entry";
    EXPECT_FALSE(chat.GetCharacterScreenPos(-1, pos));
    chat.GetHeadScreenPosRaised(pos, kOtherId); // a rider's head: the box top x 1.5 - 1
    EXPECT_EQ(pos.x, sx(2.0f, 4.0f));
    EXPECT_EQ(pos.y, sy(1.0f + top * 1.5f - 1.0f, 4.0f));
    // This call has no result to test. An unknown id shows only in the position, which is set to
    // 0, 0 and does not keep the previous call's values.
    chat.GetHeadScreenPosRaised(pos, 4242);
    EXPECT_EQ(pos.x, 0);
    EXPECT_EQ(pos.y, 0);
    // An x of -1 at depth 2 gives (1 - 0.5) x 400 = 200, left of the middle, which also checks the
    // sign of x.
    PlaceNpc(-1.0f, -2.0f, 2.0f);
    const float npcTop = g_Map.m_NpcTable[kNpcSlot].GetBoundMax().y;
    ASSERT_TRUE(chat.GetNpcScreenPos(pos, kNpcSlot, 0));
    EXPECT_EQ(pos.x, 200);
    EXPECT_EQ(pos.y, sy(-2.0f + npcTop, 2.0f));
    ScreenPos actor;
    // Finds the NPC by id and kind and must arrive at the same point as the lookup by slot above.
    // Elsewhere in these tests a kind of -1 makes the same call look for a player.
    chat.GetActorScreenPos(actor, kNpcId, kNpcKind, 1);
    EXPECT_EQ(actor.x, pos.x);
    EXPECT_EQ(actor.y, pos.y);
    EXPECT_FALSE(chat.GetNpcScreenPos(pos, kNpcSlot + 1, 0));
    EXPECT_FALSE(chat.GetNpcScreenPos(pos, 256, 0));
    // The select screen projects its own characters.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    EXPECT_FALSE(chat.GetCharacterScreenPos(kOtherIndex, pos));
    CMyCharacter& select = g_Pc.m_SelectCharacter[1];
    select.m_matWorld = At(0.0f, 0.5f, 1.0f);
    ASSERT_TRUE(chat.GetCharacterScreenPos(1, pos));
    // TearDown does not touch the select characters, so the matrix is put back here. The box top
    // read below is relative to the character and does not change with it.
    select.m_matWorld = plat::Matrix4::Identity();
    EXPECT_EQ(pos.x, 400);
    EXPECT_EQ(pos.y, sy(0.5f + select.GetBoundMax().y, 1.0f));
}

TEST_F(OverheadLabelsTest, BalloonsFadeInTextAfterAFifthAndExpire) {
    LoadPictures();
    SetSpeech(0, "grr");
    // Depth 1 on the camera's axis puts the NPC's head at screen x 400.
    PlaceNpc(0.0f, 0.0f, 1.0f);
    CChatManager& chat = g_ChatManager;
    // Balloons are drawn in the order they were added, so the NPC's sprite and text come first in
    // the log below.
    chat.AddNpcSpeechBalloon(kNpcId, kNpcKind, 0);
    chat.AddSpeechBalloon(kOtherId, "hello");
    ScreenPos head;
    chat.GetActorScreenPos(head, kNpcId, kNpcKind, 1);
    device->ClearCallLog();
    // Time is taken off before drawing. The player's balloon has 7.99 seconds left, 0.01 of its
    // 0.2 second fade-in has passed, and its alpha is about 255 x 0.05 = 12, below the 20 checked
    // below. The NPC's balloon starts at 2 seconds and so never passes through the fade-in range.
    chat.DrawSpeechBalloons(0.01f);
    ASSERT_EQ(device->SpriteDraws().size(), 2u);
    // The NPC's small balloon (frame 4) is at full alpha at once, centred
    // over its head with its text; the player's fades in, without text yet.
    const plat::GfxSpriteDraw& npc = device->SpriteDraws()[0];
    EXPECT_EQ(npc.colour >> 24, 255u);
    EXPECT_EQ(npc.source.right, 63);
    // Half of the width 63 is 31.5, and the result is cut to whole pixels: 400 - 31.5 = 368.5
    // becomes 368.
    EXPECT_FLOAT_EQ(npc.translation.x, static_cast<float>(static_cast<int>(head.x - 31.5f)));
    EXPECT_FLOAT_EQ(npc.translation.y, static_cast<float>(head.y - 53));
    EXPECT_LT(device->SpriteDraws()[1].colour >> 24, 20u);
    ASSERT_EQ(device->TextDraws().size(), 1u);
    EXPECT_EQ(device->TextDraws()[0].text, "grr");
    EXPECT_EQ(device->TextDraws()[0].rect.top, head.y - 53 + 15);
    // The NPC balloon ends after its 2 seconds (drawn faded out a last
    // time); the player's text shows.
    device->ClearCallLog();
    // The NPC's life goes from 1.99 to -0.01, which draws with alpha 0 and then removes the
    // balloon. The player's goes from 7.99 to 5.99, well inside the fully visible range.
    chat.DrawSpeechBalloons(2.0f);
    EXPECT_EQ(chat.BalloonCount(), 1);
    ASSERT_EQ(device->TextDraws().size(), 2u);
    EXPECT_EQ(device->TextDraws()[0].colour >> 24, 0u);
    EXPECT_EQ(device->TextDraws()[1].text, "hello");
    EXPECT_EQ(device->TextDraws()[1].colour, 0xFF000000u);
    // A speaker out of view is not drawn, but his balloon ages.
    g_Pc.m_PcCharacter[kOtherIndex].m_bInView = 0;
    device->ClearCallLog();
    // Takes the remaining 5.99 seconds below zero. If ageing were tied to drawing, the balloon
    // would still be there when the speaker came back into view.
    chat.DrawSpeechBalloons(6.0f);
    EXPECT_TRUE(device->SpriteDraws().empty());
    EXPECT_EQ(chat.BalloonCount(), 0);
}

TEST_F(OverheadLabelsTest, TexturesStopAtTheFirstMissingFile) {
    // The names cover a picture outside the balloon frames, a frame in the middle and a late one,
    // so a missing file has to be noticed wherever in the loading it occurs.
    for (const char* missing :
         {"Etc\\pkmark.tex", "interface\\tex\\Balloon3.tga", "interface\\tex\\Balloon15.tga"}) {
        UseArchive(Pictures(missing));
        EXPECT_EQ(g_ChatManager.LoadTextures(), plat::kFail) << missing;
        // Closed before the next round, so that the file missing there cannot be served from this
        // round's complete copy.
        g_FileManager.CloseAll();
    }
    // A failed load must not block a later one: with all pictures present the same manager loads
    // normally.
    LoadPictures();
}

TEST_F(OverheadLabelsTest, ASignClickVisitsTheShopUnderTheCursor) {
    CChatManager& chat = g_ChatManager;
    CInterfaceManager& ui = g_InterfaceManager;
    chat.AddShopSign(kOtherId, "title", "message", 2);
    // The sign spans 245 x 100 pixels over the owner's head, its left and
    // top edges in, its right and bottom edges out.
    ScreenPos head;
    // The kind -1 asks for a player, so the position is that of the other player's head.
    chat.GetActorScreenPos(head, kOtherId, -1, 1);
    // Half of 245 is cut to 122, so with the head at x 600 the sign covers the columns 478 to 722.
    // A click at 723 is already outside.
    const int left = head.x - 122, topEdge = head.y - 100;
    struct Case {
        int x, y;
        bool hit;
    };
    const Case cases[] = {{left - 1, topEdge + 20, false}, {left, topEdge + 20, true},
                          {left + 244, topEdge, true},     {left + 245, topEdge + 20, false},
                          {head.x, topEdge - 1, false},    {head.x, topEdge + 100, false}};
    for (const Case& c : cases) {
        ui.m_ptMouse.x = c.x;
        ui.m_ptMouse.y = c.y;
        // Cleared each round, so a name found after a hit was written by that very click.
        std::memset(ui.m_szShopOwnerName, 0, sizeof(ui.m_szShopOwnerName));
        EXPECT_EQ(chat.ClickShopSign(), c.hit) << c.x << "," << c.y;
        // Taking the messages empties the queue, which keeps each round's count to its own click.
        // It is done for misses too, as they must send nothing.
        const auto sent = uitest::TakeSentMessages();
        if (!c.hit) {
            EXPECT_TRUE(sent.empty());
            continue;
        }
        ASSERT_EQ(sent.size(), 1u);
        ASSERT_EQ(sent[0].size(), 20u);
        // The message number is in the first two bytes, low byte first. The sub-command follows at
        // byte 8 and the shop owner's id in the four bytes from 12.
        EXPECT_EQ(sent[0][0] | sent[0][1] << 8, 437);
        EXPECT_EQ(sent[0][8], 0);
        int32_t owner;
        std::memcpy(&owner, sent[0].data() + 12, 4);
        EXPECT_EQ(owner, kOtherId);
        EXPECT_STREQ(ui.m_szShopOwnerName, "Other");
    }
    // Not while the own shop is open, nor for an owner out of view.
    ui.m_ptMouse.x = left;
    // The corner is a point that hits, so the refusals below can come only from the flags being
    // set, not from the position.
    ui.m_ptMouse.y = topEdge;
    ui.m_bShopVisit = 1;
    EXPECT_FALSE(chat.ClickShopSign());
    // Released before the next check, so that the owner being out of view is the sole reason for
    // the second refusal.
    ui.m_bShopVisit = 0;
    g_Pc.m_PcCharacter[kOtherIndex].m_bInView = 0;
    EXPECT_FALSE(chat.ClickShopSign());
    EXPECT_TRUE(uitest::TakeSentMessages().empty());
}

TEST_F(OverheadLabelsTest, SignsDrawTheirTextsByKindAndBlink) {
    LoadPictures();
    CChatManager& chat = g_ChatManager;
    const std::string ga = "\xB0\xA1";
    // 25 bytes and a double-byte character make 27. The character would end one byte past the
    // limit of 26, so it is dropped whole and 25 bytes remain.
    chat.AddShopSign(kOtherId, (std::string(25, 't') + ga).c_str(), "", 3);
    EXPECT_STREQ(chat.Sign(0).szTitle, std::string(25, 't').c_str())
        << "cut at 26 bytes, never mid-character";
    ScreenPos head;
    chat.GetActorScreenPos(head, kOtherId, -1, 1);
    device->ClearCallLog();
    // Makes the first draw take a blink step, so that the 200 ms counted below start at this draw
    // whatever time an earlier test left behind.
    StoreFrameTime(LoadFrameTime() + 200);
    chat.DrawShopSigns(0.0f);
    ASSERT_EQ(device->SpriteDraws().size(), 1u);
    EXPECT_EQ(device->SpriteDraws()[0].source.bottom, 105); // frame 11
    EXPECT_FLOAT_EQ(device->SpriteDraws()[0].translation.x, static_cast<float>(head.x - 122));
    ASSERT_EQ(device->TextDraws().size(), 1u);
    // The sign's top is its picture's height, 105, above the head, and a title without a message
    // starts 60 pixels below that top.
    EXPECT_EQ(device->TextDraws()[0].rect.top, head.y - 105 + 60) << "a title alone sits in the middle";
    EXPECT_EQ(device->TextDraws()[0].rect.left, head.x - 122 + 7);
    EXPECT_EQ(device->TextDraws()[0].colour, 0xFF23FF0Au);
    // The next step comes after 200 ms.
    device->ClearCallLog();
    // The blink follows the stored frame time, not the argument, which is 0 in these draws. After
    // 199 ms the colour is unchanged; one more millisecond completes the 200 and turns it white.
    StoreFrameTime(LoadFrameTime() + 199);
    chat.DrawShopSigns(0.0f);
    StoreFrameTime(LoadFrameTime() + 1);
    chat.DrawShopSigns(0.0f);
    ASSERT_EQ(device->TextDraws().size(), 2u);
    EXPECT_EQ(device->TextDraws()[0].colour, 0xFF23FF0Au);
    EXPECT_EQ(device->TextDraws()[1].colour, 0xFFFFFFFFu);
}

TEST_F(OverheadLabelsTest, PkMarkFromThirtyAndClampedGauges) {
    LoadPictures();
    CChatManager& chat = g_ChatManager;
    device->ClearCallLog();
    // 29 is the last value without a mark and 30 the first with one, which fixes the limit from
    // both sides.
    chat.DrawPkMark(29, 300, 200, 4);
    EXPECT_TRUE(device->SpriteDraws().empty());
    chat.DrawPkMark(30, 300, 200, 4);
    ASSERT_EQ(device->SpriteDraws().size(), 1u);
    EXPECT_FLOAT_EQ(device->SpriteDraws()[0].translation.x, 300.0f - 30.0f);
    EXPECT_FLOAT_EQ(device->SpriteDraws()[0].translation.y, 180.0f);

    struct Gauge {
        int value, max, width;
    };
    // The width is value x 56 / max, cut to whole pixels and kept between 0 and 56, with 0 for a
    // maximum of 0. 50 of 100 gives 28. The INT_MAX cases need a product wider than 32 bits, and
    // INT_MAX - 1 of INT_MAX must stay at 55 because it falls just short of full.
    for (const Gauge g : {Gauge{50, 100, 28}, Gauge{100, 100, 56}, Gauge{250, 100, 56}, Gauge{-5, 100, 0},
                          Gauge{5, 0, 0}, Gauge{INT_MAX, 3, 56}, Gauge{INT_MAX - 1, INT_MAX, 55}})
        EXPECT_EQ(CChatManager::GaugeWidth(g.value, g.max), g.width) << g.value << "/" << g.max;

    // The target NPC's bar: a percentage above 100 fills it, no more.
    PlaceNpc(0.0f, 0.0f, 1.0f);
    g_Pc.m_nTargetIndex = kNpcSlot;
    g_Pc.m_bTargetMarked = 1;
    g_Pc.m_wSkillTargetPc = -1;
    // Only value and width are used here; the bar's value is already a percentage, so the maximum
    // stays 0. The gauge is stored in a byte, so values must not exceed 255.
    for (const Gauge g : {Gauge{200, 0, 56}, Gauge{50, 0, 28}}) {
        g_Pc.m_nTargetGauge = static_cast<uint8_t>(g.value);
        device->ClearCallLog();
        chat.DrawNameLabels();
        bool found = false;
        // A bar is recognised by the rows of the texture it is cut from. The target's ends at row
        // 21 while the own health bar ends at row 19, so the two cannot be confused.
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws())
            found = found || (d.source.top == 16 && d.source.bottom == 21 && d.source.right == g.width);
        EXPECT_TRUE(found) << g.value;
    }
}

// The dropped item under the cursor (the mouse's pick of the item boxes)
// shows its label in every mode at the top corner of its box: the money
// unit for money, else the item's name.
TEST_F(OverheadLabelsTest, TheDroppedItemUnderTheCursorShowsItsLabel) {
    CChatManager& chat = g_ChatManager;
    // The money unit of the interface's short texts.
    char* unit = g_InterfaceManager.m_InterfaceStrTable.szShort[22];
    const std::string savedUnit = unit;
    std::strcpy(unit, "Ruvo");
    // The name tags' textures are made on the application's device.
    const bool bAdopted = g_App.Device() == nullptr;
    if (bAdopted)
        g_App.AdoptDevice(plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600}));
    constexpr int kSlot = 5;
    DroppedItem& item = g_Map.m_DroppedItems[kSlot];
    item = DroppedItem{};
    item.nItemCode = 1; // money
    item.nUnique = 77;
    item.fX = 0.0f;
    item.fY = -4.0f;
    item.fZ = 10.0f;
    // The item holds its position twice, as numbers and as a matrix. Both are set from the same
    // values so that picking and drawing agree.
    item.matWorld = At(item.fX, item.fY, item.fZ);
    // No picked player and no hovered NPC, so their labels cannot add to the count below.
    g_Pc.m_wSkillTargetPc = -1;
    g_Map.m_nHoveredNpc = -1;
    const auto sx = [](float x, float z) { return static_cast<int>((1.0f + x / z) * 400.0f + 0.5f); };
    const auto sy = [](float y, float z) { return static_cast<int>((1.0f - y / z) * 300.0f + 0.5f); };
    // The depth is 10 - 2.17805 = 7.82195, the near side of the item's box. The corner then
    // projects to 542, 320, and the tag's offsets of 64 and 38 pixels place it at 478, 282.
    const float z = item.fZ - 2.17805f;
    const int tagX = sx(2.78222f, z) - 64, tagY = sy(item.fY + 3.49028f, z) - 38;
    // Counts the sprites whose position, cut to whole pixels, is exactly the expected one, so
    // labels drawn elsewhere do not matter.
    const auto tagsAtTheItem = [&] {
        int n = 0;
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws())
            n += static_cast<int>(d.translation.x) == tagX && static_cast<int>(d.translation.y) == tagY ? 1
                                                                                                        : 0;
        return n;
    };
    for (const uint8_t mode : {0, 1, 2}) {
        chat.m_byNameLabelMode = mode;
        // Nothing under the cursor: no label.
        g_Map.m_nHoveredDroppedItem = -1;
        device->ClearCallLog();
        chat.DrawNameLabels();
        EXPECT_EQ(tagsAtTheItem(), 0) << int(mode);
        // A ray from the camera through x 0, y -2.5 at depth 10 passes 1.5 above the item's origin
        // at y -4, which hits its box. The pick itself stores the slot that DrawNameLabels reads.
        ASSERT_TRUE(g_Map.PickDroppedItemAlong({0.0f, 0.0f, 0.0f}, plat::Normalize({0.0f, -2.5f, 10.0f})));
        EXPECT_EQ(g_Map.m_nHoveredDroppedItem, kSlot);
        device->ClearCallLog();
        chat.DrawNameLabels();
        EXPECT_EQ(tagsAtTheItem(), 1) << int(mode);
    }
    // Checked while the changed text is still in the table; the next line puts the old one back.
    EXPECT_STREQ(DroppedItemName(1), "Ruvo") << "the money unit";
    std::strcpy(unit, savedUnit.c_str());
    // The tags' textures belong to the device, so they are cleared before a device put in above is
    // taken away.
    chat.m_NpcNameTags.Clear();
    if (bAdopted)
        g_App.AdoptDevice(nullptr);
    chat.m_byNameLabelMode = 0;
    g_Map.m_nHoveredDroppedItem = -1;
    item = DroppedItem{};
}

// Labels are recognised in the draw log by the texture areas they use: a PK mark stands for the
// other player's label, a health bar for the own gauges.
TEST_F(OverheadLabelsTest, NameLabelsByMode) {
    LoadPictures();
    CChatManager& chat = g_ChatManager;
    CInterfaceManager& ui = g_InterfaceManager;
    // 30 is the smallest value that draws a mark. The own value stays 0, so each mark counted
    // belongs to the other player.
    g_Pc.m_PcTable[kOtherIndex].byPkValue = 30;
    // 30 of 60 is half, which makes the health bar 28 of its 56 pixels wide.
    ui.m_nGauge1Cur = 30;
    ui.m_nGauge1Max = 60;
    ui.m_nGauge2Cur = 0;
    ui.m_nGauge2Max = 0;
    const auto pkMarks = [&] {
        int n = 0;
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws())
            n += d.source.right == 16 && d.source.bottom == 16 ? 1 : 0;
        return n;
    };
    // Returns the width of the first health bar, or -1 when none was drawn, which differs from a
    // bar of width 0.
    const auto healthWidth = [&] {
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws())
            if (d.source.top == 16 && d.source.bottom == 19)
                return d.source.right;
        return -1;
    };
    // Mode 0 shows only the picked player.
    chat.m_byNameLabelMode = 0;
    // -1 means that no player is picked, so mode 0 has nothing to show in the first draw.
    g_Pc.m_wSkillTargetPc = -1;
    device->ClearCallLog();
    chat.DrawNameLabels();
    EXPECT_EQ(pkMarks(), 0);
    EXPECT_EQ(healthWidth(), -1);
    g_Pc.m_wSkillTargetPc = kOtherIndex;
    device->ClearCallLog();
    chat.DrawNameLabels();
    EXPECT_EQ(pkMarks(), 1);
    // Modes 1 and 2 show everyone and the own gauges (the mana bar has no maximum).
    g_Pc.m_wSkillTargetPc = -1;
    for (uint8_t mode : {1, 2}) {
        chat.m_byNameLabelMode = mode;
        device->ClearCallLog();
        chat.DrawNameLabels();
        EXPECT_EQ(pkMarks(), 1) << int(mode);
        EXPECT_EQ(healthWidth(), 28) << int(mode);
        int manaBars = 0;
        // The mana bar is cut from the texture at row 23. Its maximum is 0, so no sprite may start
        // there.
        for (const plat::GfxSpriteDraw& d : device->SpriteDraws())
            manaBars += d.source.top == 23 ? 1 : 0;
        EXPECT_EQ(manaBars, 0);
    }
    g_Pc.m_wSkillTargetPc = -1;
    // The gauges are part of the global interface manager and are not reset by TearDown.
    ui.m_nGauge1Cur = ui.m_nGauge1Max = 0;
}

} // namespace overheadtest
