// Guild skins: which skin a character wears, the slots' user lists, the
// painted colour and mark, the own guild flag; NPC numbers by name and the
// number pairs.
#include "EngineLibs/OBJ/GuildSkin.h"
#include "EngineLibs/OBJ/GuildFlag.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "fixtures/ImageFiles.h"
#include "net/ClientSession.h"
#include "pack/FileManager.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "res/ResFixture.h"
#include "ui/windows/GuildManager.h"
#include "world/Map.h"

#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// An opaque grey that no guild colour or mark here uses, so a pixel still equal to it was left
// unpainted.
constexpr uint32_t kBase = 0xFF808080u;
constexpr uint32_t kRed = 0xFFFF0000u;
constexpr uint32_t kGreen = 0xFF00FF00u;
constexpr uint32_t kBlack = 0xFF000000u;
constexpr int kOwnGuild = 100;
constexpr int kOtherGuild = 200;
constexpr int kOwnUnique = 5000;

std::string BaseImage(int w, int h) {
    return imagefiles::Tga(std::vector<uint32_t>(static_cast<size_t>(w) * static_cast<size_t>(h), kBase), w,
                           h, 2, 32, true, 8);
}

// A 16 x 16 picture: the colour, with a black cross on row 3 and column 5.
std::vector<uint32_t> Picture(uint32_t argb) {
    std::vector<uint32_t> px(256, argb);
    // One index draws both arms of the cross: i = 0 blackens pixel 48 (row 3, column 0) and pixel
    // 5 (row 0, column 5). The arms meet at pixel 53.
    for (int i = 0; i < 16; ++i)
        px[static_cast<size_t>(3 * 16 + i)] = px[static_cast<size_t>(i * 16 + 5)] = kBlack;
    return px;
}

// Reads row-major pixels. w must be the width of the level that was read: 16 for the top level of
// a skin, 8 for level 1.
uint32_t At(const std::vector<uint32_t>& px, int w, int x, int y) {
    return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)];
}

class GuildSkinTest : public restest::ResFixture {
protected:
    // The archive is opened before the textures are loaded. The own player gets guild 100 in
    // m_MyEntry, which is not an entry of m_PcTable.
    void SetUp() override {
        ResFixture::SetUp();
        Open(true);
        g_Pc.LoadCharacterTextures();
        g_App.m_nGameMode = CClientApp::kModeWorld;
        g_Pc.m_MyEntry.nGuild = kOwnGuild;
        g_Pc.m_MyEntry.nUnique = kOwnUnique;
        AddGuild(0, kOwnGuild, 255, 0, 0, true);
        AddGuild(1, kOtherGuild, 0, 255, 0, false);
        // Guilds 300 to 310 get blue 10 to 20 and no mark. The distinct colours show for which
        // guild a reused slot was painted.
        for (int i = 0; i < 11; ++i)
            AddGuild(2 + i, 300 + i, 0, 0, static_cast<uint8_t>(10 + i), false);
    }

    // The guild, player and session tables are globals that outlive a test, so what a test wrote
    // is emptied here before the base fixture goes down.
    void TearDown() override {
        ReleaseGuildTextures();
        for (CGuildSkinSlot& slot : g_GuildSkinSlots)
            slot.ClearUsers();
        for (int i = 0; i < CGuildManager::kMaxGuilds; ++i) {
            g_GuildManager.m_Guilds[i] = GuildRecord{};
            g_GuildManager.m_Marks[i].pTexture.reset();
        }
        // Sixteen entries cover the tests' highest indexes, player 10 and NPC 3. A test that uses
        // entry 16 or above must raise this bound.
        for (int i = 0; i < 16; ++i) {
            CPcManager::InitPcEntry(g_Pc.m_PcTable[i]);
            g_Map.m_NpcInfo[i] = NpcInfo{};
        }
        CPcManager::InitPcEntry(g_Pc.m_MyEntry);
        g_Pc.ReleaseCharacterTextures();
        std::memset(g_Session.m_CharInfo, 0, sizeof(g_Session.m_CharInfo));
        ResFixture::TearDown();
    }

    // The pack with the fortress picture, the flag base and (when asked)
    // the skin base; the skins loaded from it.
    void Open(bool bSkinBase) {
        restest::Members members = {
            {"etc\\GuildFlagBase.tga", BaseImage(16, 512)},
            {"Etc\\Effect\\Fortress.bmp",
             imagefiles::Bmp(Picture(0xFF0000FFu), 16, 16, imagefiles::BmpKind::Rgb24)}};
        // Leaving this member out is how a test gets slots without a texture. In the 16 x 192 base
        // the top left 4 x 4 block takes the colour and rows 176 to 191 take the mark.
        if (bSkinBase)
            members.push_back({"etc\\GuildSkinBase.tga", BaseImage(16, 192)});
        UseArchive(members);
        // The skins are read from the archive, so it has to be in place first.
        LoadGuildSkinBases();
    }

    // Fills entry nSlot of the guild table. With bMark false the mark's texture is not touched, so
    // it stays null after the previous TearDown.
    static void AddGuild(int nSlot, int nId, uint8_t r, uint8_t g, uint8_t b, bool bMark) {
        GuildRecord& record = g_GuildManager.m_Guilds[nSlot];
        record.nGuildId = nId;
        record.byRed = r;
        record.byGreen = g;
        record.byBlue = b;
        if (!bMark)
            return;
        auto mark = std::make_unique<plat::GfxTexture>(16, 16, plat::GfxFormat::A8R8G8B8);
        const std::vector<uint32_t> px = Picture(0xFFFFFF00u);
        mark->Update(px.data(), 16);
        // The guild manager owns the mark from here on; TearDown frees it through the reset of
        // pTexture.
        g_GuildManager.m_Marks[nSlot].pTexture = std::move(mark);
    }

    // Player table entry i with the unique id and guild; its character.
    static CCharacter* Player(int i, int nUnique, int nGuild) {
        // Table entry and character share the index i, and m_nTableIndex leads from the character
        // back to the entry that holds its guild. The pointer goes into a global array, so a
        // second call with the same i changes the same character.
        g_Pc.m_PcTable[i].nUnique = nUnique;
        g_Pc.m_PcTable[i].nGuild = nGuild;
        CCharacter* c = &g_Pc.m_PcCharacter[i];
        c->m_bPC = 1;
        c->m_nTableIndex = i;
        return c;
    }

    // Map NPC i with the unique id and owner; its character.
    static CCharacter* Npc(int i, int nUnique, int nOwner) {
        // nOwner is a player's unique id, not a table index or a guild. An NPC has no guild of its
        // own here; its skin follows from the owner's guild.
        g_Map.m_NpcInfo[i].uniq = nUnique;
        g_Map.m_NpcInfo[i].masterUniq = nOwner;
        CCharacter* c = &g_Map.m_NpcTable[i];
        c->m_bPC = 0;
        c->m_nTableIndex = i;
        return c;
    }

    static std::vector<int> Users(int nSlot) {
        std::vector<int> ids;
        for (const CGuildSkinSlot::User& u : g_GuildSkinSlots[nSlot].m_Users)
            ids.push_back(u.nId);
        // Cuts free entries off the end only. A hole stays in the result, as in {10, -1, 12}, so a
        // list that is not packed fails the comparison.
        while (!ids.empty() && ids.back() == -1)
            ids.pop_back();
        return ids;
    }
};

TEST_F(GuildSkinTest, WorldCharactersWearTheirGuildsSkin) {
    CCharacter* a = Player(0, 10, kOtherGuild);
    CCharacter* b = Player(1, 11, kOtherGuild);
    CCharacter* ownGuild = Player(2, 12, kOwnGuild);
    CCharacter* noGuild = Player(3, 13, -1);
    CCharacter* unknownGuild = Player(4, 14, 999);
    CCharacter* ownNpc = Npc(0, 900, kOwnUnique);
    // Owner 10 is the unique id of player 0, so this NPC should share slot 0 with guild 200.
    CCharacter* otherNpc = Npc(1, 901, 10);
    CCharacter* wildNpc = Npc(2, 902, -1);
    CCharacter* lostNpc = Npc(3, 903, 77777);
    CCharacter* ownChr = &g_Pc.m_MyCharacter;
    ownChr->m_bPC = 1;
    // The own character is not in m_PcTable; kOwnIndex stands for m_MyEntry, whose guild is 100.
    ownChr->m_nTableIndex = CPcManager::kOwnIndex;
    struct Case {
        const char* what;
        const CCharacter* chr;
        int want;
    } cases[] = {
        {"first of a guild", a, 0},
        {"second of the guild", b, 0},
        {"own guild", ownGuild, 10},
        {"no guild", noGuild, -1},
        {"guild without a record", unknownGuild, -1},
        {"NPC of own", ownNpc, 10},
        {"NPC of a player", otherNpc, 0},
        {"NPC without owner", wildNpc, -1},
        {"NPC of an absent", lostNpc, -1},
        {"own character", ownChr, 10},
        {"null", nullptr, -1},
    };
    // The order of the rows matters because the slots keep their state between calls: the first
    // row takes slot 0 and the second must join it instead of taking slot 1.
    for (const Case& c : cases)
        EXPECT_EQ(g_Player_Manager.AssignGuildSkin(c.chr), c.want) << c.what;
    // Users 12, 900 and 5000 wear the own skin and are not listed here, nor are the characters
    // that got -1.
    EXPECT_EQ(Users(0), (std::vector<int>{10, 11, 901}));
    // The kind is 0 for an NPC and 1 for a player; entry 2 is NPC 901, entry 0 is player 10.
    EXPECT_EQ(g_GuildSkinSlots[0].m_Users[2].byKind, 0);
    EXPECT_EQ(g_GuildSkinSlots[0].m_Users[0].byKind, 1);
    EXPECT_FALSE(g_GuildSkinSlots[1].IsInUse());
    EXPECT_EQ(g_GuildSkinSlots[1].m_nGuildId, -1);
    EXPECT_EQ(g_GuildSkinSlots[0].m_nGuildId, kOtherGuild);
    EXPECT_EQ(g_OwnGuildSkin.m_nGuildId, kOwnGuild);
    EXPECT_NE(g_Player_Manager.GetGuildSkinTexture(10), nullptr);
    EXPECT_NE(g_Player_Manager.GetGuildSkinTexture(0), nullptr);
    // A slot that no guild has taken gives null, and so does 11, the number after the own skin.
    EXPECT_EQ(g_Player_Manager.GetGuildSkinTexture(1), nullptr);
    EXPECT_EQ(g_Player_Manager.GetGuildSkinTexture(11), nullptr);

    // Outside the world and the select screen nobody wears a skin.
    g_App.m_nGameMode = CClientApp::kModeLogin;
    // Player a is still listed in slot 0 from the loop above, yet the mode alone decides the
    // answer.
    EXPECT_EQ(g_Player_Manager.AssignGuildSkin(a), -1);
}

TEST_F(GuildSkinTest, SlotUsersStayPacked) {
    CGuildSkinSlot slot;
    EXPECT_FALSE(slot.IsInUse());
    // Free entries hold -1, so a negative id is refused and leaves the slot unused.
    EXPECT_EQ(slot.AddUser(-5, 1), -1);
    EXPECT_FALSE(slot.IsInUse());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(slot.AddUser(100 + i, 1), i);
    EXPECT_EQ(slot.AddUser(101, 0), 1); // present: its entry, kind kept
    EXPECT_EQ(slot.m_Users[1].byKind, 1);
    // Removing the first user moves the rest down: {100, 101, 102} becomes {101, 102, -1}.
    slot.RemoveUser(100);
    EXPECT_EQ(slot.m_Users[0].nId, 101);
    EXPECT_EQ(slot.m_Users[1].nId, 102);
    EXPECT_EQ(slot.m_Users[2].nId, -1);
    slot.RemoveUser(555); // absent: nothing
    EXPECT_EQ(slot.m_Users[1].nId, 102);

    slot.ClearUsers();
    for (int i = 0; i < CGuildSkinSlot::kMaxUsers; ++i)
        ASSERT_EQ(slot.AddUser(1000 + i, 0), i);
    // A full list answers kMaxUsers, not -1. That is one past the last entry, so a caller must not
    // use it as an index.
    EXPECT_EQ(slot.AddUser(2000, 1), CGuildSkinSlot::kMaxUsers);
    for (int i = 0; i < CGuildSkinSlot::kMaxUsers; ++i)
        ASSERT_EQ(slot.m_Users[i].nId, 1000 + i);
    // The last entry of a full list has no follower to move down into it, so it has to be set to
    // -1 explicitly.
    slot.RemoveUser(1000 + CGuildSkinSlot::kMaxUsers - 1);
    EXPECT_EQ(slot.m_Users[CGuildSkinSlot::kMaxUsers - 1].nId, -1);
    slot.ClearUsers();
    EXPECT_FALSE(slot.IsInUse());
}

TEST_F(GuildSkinTest, SlotWithoutUsersIsRecycledWhenAllAreTaken) {
    for (int i = 0; i < CGuildSkinSlot::kSlotCount; ++i)
        ASSERT_EQ(g_Player_Manager.AssignGuildSkin(Player(i, 10 + i, 300 + i)), i);
    // Guild 310 has a record from SetUp, so the -1 below comes from the lack of a free slot and
    // not from an unknown guild.
    CCharacter* late = Player(10, 20, 310);
    EXPECT_EQ(g_Player_Manager.AssignGuildSkin(late), -1);

    // Id 13 is the one user of slot 3 (10 + 3). Once it is gone the slot may pass from guild 303
    // to guild 310.
    RemoveGuildSkinUser(13);
    EXPECT_EQ(g_Player_Manager.AssignGuildSkin(late), 3);
    EXPECT_EQ(g_GuildSkinSlots[3].m_nGuildId, 310);
    EXPECT_EQ(Users(3), std::vector<int>{20});
    // A reused slot must be painted again. Left as it was, it would still show guild 303's blue
    // 13, 0xFF00000D.
    const std::vector<uint32_t> px = g_GuildSkinSlots[3].m_pTexture->ReadPixels();
    EXPECT_EQ(At(px, 16, 0, 0), 0xFF000014u); // guild 310's colour (blue 20)
}

TEST_F(GuildSkinTest, WithoutTheBaseImageNobodyWearsASkin) {
    // Drops the skins and the archive that SetUp loaded, so that the second Open starts without a
    // skin base.
    ReleaseGuildTextures();
    g_FileManager.CloseAll();
    Open(false);
    EXPECT_EQ(g_Player_Manager.AssignGuildSkin(Player(0, 10, kOtherGuild)), -1);
    // The failed request must not leave a user or a claim behind in the slot.
    EXPECT_FALSE(g_GuildSkinSlots[0].IsInUse());
    // The own skin is asked for, but has no texture to draw.
    EXPECT_EQ(g_Player_Manager.AssignGuildSkin(Player(1, 11, kOwnGuild)), 10);
    EXPECT_EQ(g_Player_Manager.GetGuildSkinTexture(10), nullptr);
}

TEST_F(GuildSkinTest, SelectScreenUsesTheSelectRecords) {
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    struct Case {
        int nSlot;
        int nGuild;
        int nUnique;
        // Here m_nTableIndex selects a record of g_Session. The own guild gets the ordinary slot 1
        // instead of skin 10, and slot number 3 is refused.
        int want;
    } cases[] = {
        {1, kOtherGuild, 4000, 0}, {0, -1, 4001, -1}, {2, kOwnGuild, 4002, 1}, {3, kOwnGuild, 1, -1}};
    for (const Case& c : cases) {
        // For a number outside the session's records nothing is written, which keeps the copy
        // inside m_CharInfo.
        if (c.nSlot < CClientSession::kMaxCharacters) {
            CharacterRecord record{};
            record.nGuild = c.nGuild;
            record.nUnique = c.nUnique;
            std::memcpy(g_Session.m_CharInfo[c.nSlot], &record, sizeof(record));
        }
        // The remainder picks an existing character even for slot 3, so that only its table index
        // is out of range.
        CCharacter& chr = g_Pc.m_SelectCharacter[c.nSlot % CPcManager::kSelectSlots];
        chr.m_bPC = 1;
        chr.m_nTableIndex = c.nSlot;
        EXPECT_EQ(g_Player_Manager.AssignGuildSkin(&chr), c.want) << c.nSlot;
    }
    EXPECT_EQ(Users(0), std::vector<int>{4000});
    EXPECT_EQ(Users(1), std::vector<int>{4002});
}

TEST_F(GuildSkinTest, PaintsTheColourBlockAndTheMark) {
    ASSERT_EQ(g_Player_Manager.AssignGuildSkin(Player(0, 10, kOtherGuild)), 0);
    ASSERT_EQ(g_Player_Manager.AssignGuildSkin(Player(1, 11, kOwnGuild)), 10);
    struct Case {
        const char* what;
        const plat::GfxTexture* texture;
        uint32_t colour;
        // Without a mark the bottom square takes the guild's colour, so both fields are equal in
        // that row.
        uint32_t mark;
    } cases[] = {{"slot without a mark", g_GuildSkinSlots[0].m_pTexture.get(), kGreen, kGreen},
                 {"own skin with a mark", g_OwnGuildSkin.m_pTexture.get(), kRed, 0xFFFFFF00u}};
    for (const Case& c : cases) {
        ASSERT_NE(c.texture, nullptr) << c.what;
        // Four levels of a 16 x 192 picture: 16 x 192, 8 x 96, 4 x 48 and 2 x 24.
        ASSERT_EQ(c.texture->LevelCount(), 4) << c.what;
        const std::vector<uint32_t> px = c.texture->ReadPixels();
        for (int y = 0; y < 192; ++y)
            for (int x = 0; x < 16; ++x) {
                uint32_t want = kBase;
                if (x < 4 && y < 4)
                    want = c.colour;
                else if (y >= 176) {
                    // The mark's black cross is left out.
                    const bool cross = c.mark != c.colour && (y - 176 == 3 || x == 5);
                    // Black pixels of a mark act as holes and let the base show. Row 179 is the
                    // mark's row 3, part of the cross, so it stays grey.
                    want = cross ? kBase : c.mark;
                }
                ASSERT_EQ(At(px, 16, x, y), want) << c.what << " " << x << "," << y;
            }
        // The lower levels follow the top one.
        EXPECT_EQ(At(c.texture->ReadPixels(1), 8, 0, 0), c.colour) << c.what;
    }
}

TEST_F(GuildSkinTest, OwnFlagCarriesTheMarkOrTheFortress) {
    struct Case {
        const char* what;
        int nOwnGuild;
        uint32_t mark;
        // The id follows the own guild even when the fortress picture replaces its mark, and is -1
        // without a guild.
        int wantId;
    } cases[] = {{"own guild's mark", kOwnGuild, 0xFFFFFF00u, kOwnGuild},
                 {"guild without a mark", kOtherGuild, 0xFF0000FFu, kOtherGuild},
                 {"no guild", -1, 0xFF0000FFu, -1}};
    for (const Case& c : cases) {
        g_Pc.m_MyEntry.nGuild = c.nOwnGuild;
        // Clears the flag of the previous row, so that BuildOwnFlag has to make a new one for the
        // guild just set.
        CGuildFlag::ReleaseOwnFlag();
        EXPECT_EQ(CGuildFlag::GetOwnFlagTexture(), nullptr);
        CGuildFlag::BuildOwnFlag();
        const plat::GfxTexture* flag = CGuildFlag::GetOwnFlagTexture();
        ASSERT_NE(flag, nullptr) << c.what;
        EXPECT_EQ(g_GuildFlag.m_nGuildId, c.wantId) << c.what;
        EXPECT_EQ(g_GuildFlag.m_bBuilt, 1) << c.what;
        const std::vector<uint32_t> px = flag->ReadPixels();
        // Looks at the last 32 rows: 480 to 495 must still be the base, 496 to 511 hold the
        // picture.
        for (int y = 480; y < 512; ++y)
            for (int x = 0; x < 16; ++x) {
                const bool cross = y - 496 == 3 || x == 5;
                const uint32_t want = y < 496 || cross ? kBase : c.mark;
                ASSERT_EQ(At(px, 16, x, y), want) << c.what << " " << x << "," << y;
            }
    }
    CGuildFlag::ReleaseOwnFlag();
    EXPECT_EQ(g_GuildFlag.m_nGuildId, -1);
    EXPECT_EQ(g_GuildFlag.m_bBuilt, 0);
}

class NpcNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The attribute table is a global, so it is copied before it is cleared and TearDown puts
        // the copy back.
        m_saved.assign(std::begin(g_Player_Manager.m_NpcAttr), std::end(g_Player_Manager.m_NpcAttr));
        for (NpcAttr& attr : g_Player_Manager.m_NpcAttr)
            attr = NpcAttr{};
    }
    void TearDown() override { std::copy(m_saved.begin(), m_saved.end(), g_Player_Manager.m_NpcAttr); }
    static void Name(int i, const char* pszName, int16_t id) {
        // Copies at most kNameSize - 1 characters and leaves the last byte at the zero it got in
        // SetUp, so a longer name is cut but still ends.
        std::strncpy(g_Player_Manager.m_NpcAttr[i].szName, pszName, NpcAttr::kNameSize - 1);
        g_Player_Manager.m_NpcAttr[i].id = id;
    }

    std::vector<NpcAttr> m_saved;
};

TEST_F(NpcNameTest, FindsTheNumberByTheNameBeforeTheDash) {
    Name(0, "Smith-Town", 21);
    Name(1, "guard", 34);
    // A name with bytes above 0x7F. The case-blind comparison must leave them alone: adding 0x20
    // to each gives 0xE7 0xF1, which must not match.
    Name(2, "\xC7\xD1-x", 40);
    // record 3 empty, record 4 never reached
    Name(4, "Hidden", 50);
    struct Case {
        const char* name;
        // The empty record 3 ends the search with 0, which is why "Hidden" in record 4 is not
        // found. "Smith-Town" fails because a record's name counts only up to its dash.
        int want;
    } cases[] = {{"smith", 21},    {"SMITH", 21},   {"Smith-Town", 0}, {"Guard", 34},
                 {"\xC7\xD1", 40}, {"\xE7\xF1", 0}, {"Hidden", 0},     {"", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(g_Player_Manager.FindNpcNumberByName(c.name), c.want) << c.name;

    // With no empty record left, a search that fails runs through the whole table and gives -1
    // instead of 0. "someone" fits all records and the first one, number 0, wins.
    for (int i = 0; i < Player_Manager::kNpcModelCount; ++i)
        Name(i, "Someone", static_cast<int16_t>(i));
    EXPECT_EQ(g_Player_Manager.FindNpcNumberByName("nobody"), -1);
    EXPECT_EQ(g_Player_Manager.FindNpcNumberByName("someone"), 0);
    EXPECT_EQ(g_Player_Manager.FindNpcNumberByName(nullptr), -1);
}

TEST(IdPairs, AddFindRemove) {
    Player_Manager& pm = g_Player_Manager;
    for (auto& pair : pm.m_IdPairs)
        pair = Player_Manager::IdPair{};
    pm.AddIdPair(7, 70);
    pm.AddIdPair(8, 80);
    EXPECT_EQ(pm.FindPair(7), 70);
    EXPECT_EQ(pm.FindPair(8), 80);
    EXPECT_EQ(pm.FindPair(9), -1);
    // A free entry must not answer to the key -1.
    EXPECT_EQ(pm.FindPair(-1), -1);
    pm.RemovePair(7);
    EXPECT_EQ(pm.FindPair(7), -1);
    EXPECT_EQ(pm.FindPair(8), 80);
    // The freed entry is taken again; a full table takes nothing.
    for (int i = 0; i < Player_Manager::kIdPairCount; ++i)
        pm.AddIdPair(1000 + i, i);
    // Removing key 7 freed entry 0 without moving key 8, so the first new pair lands there.
    EXPECT_EQ(pm.m_IdPairs[0].nKey, 1000);
    // Key 8 still holds one entry, so kIdPairCount - 1 of the new pairs fit and the last one is
    // dropped.
    EXPECT_EQ(pm.FindPair(1000 + Player_Manager::kIdPairCount - 2), Player_Manager::kIdPairCount - 2);
    EXPECT_EQ(pm.FindPair(1000 + Player_Manager::kIdPairCount - 1), -1);
    for (auto& pair : pm.m_IdPairs)
        pair = Player_Manager::IdPair{};
}

} // namespace
