// Name tags: the tag flags, drawing in the flag and guild colours, the
// caches' reuse, eviction and growth, and a rename redrawing.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int kTagGuildId = 9;

class NameTagTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_App.AdoptDevice(plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600}));
        g_pDevice = g_App.Device();
        ASSERT_NE(g_pDevice, nullptr);
        ASSERT_EQ(g_ChatManager.CreateFonts(""), plat::kOk);
        ClearWorld();
        g_Pc.m_MyEntry.nUnique = 100;
        std::memcpy(g_Pc.m_MyEntry.szName, "Self", 4);
        GuildRecord& guild = g_GuildManager.m_Guilds[0];
        guild = GuildRecord{};
        guild.nGuildId = kTagGuildId;
        std::memcpy(guild.szName, "Oak", 3);
        guild.byRed = 0;
        guild.byGreen = 0;
        guild.byBlue = 255;
    }
    void TearDown() override {
        ClearWorld();
        g_GuildManager.m_Guilds[0] = GuildRecord{};
        g_App.AdoptDevice(nullptr);
    }
    static void ClearWorld() {
        g_ChatManager.m_NameTags.Clear();
        g_ChatManager.m_NpcNameTags.Clear();
        for (int i = 0; i < CPcManager::kMaxPcs; ++i) {
            g_Pc.m_PcTable[i] = PcTableEntry{};
            g_Pc.m_PcTable[i].nUnique = -1;
            g_Pc.m_PcTable[i].nGuild = -1;
            g_Pc.m_PcCharacter[i].m_pPcState.reset();
        }
        g_Pc.m_MyEntry = PcTableEntry{};
        g_Pc.m_MyEntry.nGuild = -1;
        g_Pc.m_MyCharacter.m_pPcState.reset();
        for (PartyMember& m : g_InterfaceManager.m_PartyList)
            m = PartyMember{};
        g_InterfaceManager.m_nPartyCount = 0;
    }
    static void PutPlayer(int index, int id, const char* name, int pk = 0) {
        PcTableEntry& e = g_Pc.m_PcTable[index];
        e.nUnique = id;
        std::memset(e.szName, 0, sizeof(e.szName));
        std::memcpy(e.szName, name, std::strlen(name));
        e.byPkValue = static_cast<uint8_t>(pk);
    }
    static void JoinParty(int id) {
        PartyMember& m = g_InterfaceManager.m_PartyList[g_InterfaceManager.m_nPartyCount++];
        m.nId = id;
    }
    // Texels of a rectangle of the texture in an exact colour.
    static int CountTagColour(const plat::GfxTexture* tex, uint32_t argb, int top, int bottom) {
        const std::vector<uint32_t> px = tex->ReadPixels();
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < tex->Width(); ++x)
                n += px[static_cast<size_t>(y * tex->Width() + x)] == argb ? 1 : 0;
        return n;
    }
    static int CountTagOpaque(const plat::GfxTexture* tex) {
        int n = 0;
        for (uint32_t p : tex->ReadPixels())
            n += (p >> 24) != 0 ? 1 : 0;
        return n;
    }
};

constexpr uint32_t kTagRed = 0xFFFF0000u;
constexpr uint32_t kTagGreen = 0xFF00FF00u;
constexpr uint32_t kTagWhite = 0xFFFFFFFFu;
constexpr uint32_t kTagBlue = 0xFF0000FFu;

TEST_F(NameTagTest, FlagsByStatePkPartyAndGuild) {
    struct Case {
        int pk;
        bool party;
        bool stateFlag;
        int guild;
        uint8_t flags;
    };
    const Case cases[] = {
        {25, true, false, -1, 0x21}, {5, true, false, -1, 0x81},    {5, false, false, -1, 0x01},
        {30, true, false, -1, 0x41}, {255, false, false, -1, 0x41}, {10, false, false, -1, 0x11},
        {19, true, false, -1, 0x11}, {0, true, true, -1, 0x41},     {0, false, false, kTagGuildId, 0x03},
        {0, false, false, 77, 0x01}, // a guild not in the table
    };
    for (const Case& c : cases) {
        ClearWorld();
        PutPlayer(5, 501, "Other", c.pk);
        g_Pc.m_PcTable[5].nGuild = c.guild;
        if (c.party)
            JoinParty(501);
        if (c.stateFlag)
            g_Pc.m_PcCharacter[5].CreatePcState().flags[0] = 1;
        EXPECT_EQ(CNameTagCache::GetTagFlags(5), c.flags) << c.pk << " " << c.party << " " << c.stateFlag;
    }
    // The own character is never green; indexes outside the table draw the name alone.
    ClearWorld();
    g_Pc.m_MyEntry.nUnique = 100;
    JoinParty(100);
    EXPECT_EQ(CNameTagCache::GetTagFlags(CNameTagCache::kOwnIndex), 0x01);
    g_Pc.m_MyEntry.byPkValue = 22;
    EXPECT_EQ(CNameTagCache::GetTagFlags(CNameTagCache::kOwnIndex), 0x21);
    EXPECT_EQ(CNameTagCache::GetTagFlags(-1), 0x01);
    EXPECT_EQ(CNameTagCache::GetTagFlags(257), 0x01);
    // A free table entry is no party member, though empty party entries hold -1 too.
    EXPECT_FALSE(g_InterfaceManager.IsInMyParty(7));
}

TEST_F(NameTagTest, TagsDrawInTheFlagColourAndRedrawOnlyWhenTheLookChanges) {
    CNameTagCache& cache = g_ChatManager.m_NameTags;
    PutPlayer(5, 501, "Other");
    g_Pc.m_PcTable[5].nGuild = kTagGuildId;
    g_Pc.m_PcCharacter[5].CreatePcState().flags[0] = 1;
    const uint8_t flags = CNameTagCache::GetTagFlags(5);
    ASSERT_EQ(flags, 0x43);
    plat::GfxTexture* tex = cache.GetTag(501, flags);
    ASSERT_NE(tex, nullptr);
    EXPECT_EQ(tex->Width(), 128);
    EXPECT_EQ(tex->Height(), 32);
    EXPECT_GT(CountTagColour(tex, kTagRed, 15, 28), 10); // the name, red
    EXPECT_GT(CountTagColour(tex, kTagBlue, 1, 14), 10); // "<Oak>" in the guild's colour
    EXPECT_EQ(CountTagColour(tex, kTagRed, 0, 14), 0);

    // The same look reuses the texture as it is.
    tex->Fill(0);
    EXPECT_EQ(cache.GetTag(501, flags), tex);
    EXPECT_EQ(CountTagOpaque(tex), 0);
    // Another look draws it again and is stored.
    EXPECT_EQ(cache.GetTag(501, 0x81), tex);
    EXPECT_GT(CountTagColour(tex, kTagGreen, 15, 28), 10);
    EXPECT_EQ(CountTagColour(tex, kTagBlue, 0, 32), 0); // no guild line without its flag
    EXPECT_EQ(cache.Find(501)->byFlags, 0x81);
    // Redraw draws with the flags given and keeps the stored ones.
    tex->Fill(0);
    EXPECT_EQ(cache.Redraw(501, 0x01), 1);
    EXPECT_GT(CountTagColour(tex, kTagWhite, 15, 28), 10);
    EXPECT_EQ(cache.Find(501)->byFlags, 0x81);
    EXPECT_EQ(cache.Redraw(502, 0x01), 0);

    // A player who is not there: nothing drawn, nothing cached.
    EXPECT_EQ(cache.GetTag(999, 0x01), nullptr);
    EXPECT_EQ(cache.GetTag(-1, 0x01), nullptr);
    EXPECT_EQ(cache.Size(), 1u);
}

TEST_F(NameTagTest, AFullCacheDropsItsFirstUnusedTagOrGrows) {
    CNameTagCache& cache = g_ChatManager.m_NameTags;
    for (int i = 0; i < 131; ++i)
        PutPlayer(i, 1000 + i, "P");
    for (int i = 0; i < 128; ++i)
        ASSERT_NE(cache.GetTag(1000 + i, 0x01), nullptr) << i;
    EXPECT_EQ(cache.Size(), 128u);
    // Every tag in use: the 129th entry is added anyway.
    ASSERT_NE(cache.GetTag(1128, 0x01), nullptr);
    EXPECT_EQ(cache.Size(), 129u);
    // Two players leave: the lower id goes first.
    cache.SetUsed(1007, 0);
    cache.SetUsed(1003, 0);
    ASSERT_NE(cache.GetTag(1129, 0x01), nullptr);
    EXPECT_EQ(cache.Size(), 129u);
    EXPECT_EQ(cache.Find(1003), nullptr);
    ASSERT_NE(cache.Find(1007), nullptr);
    // A tag drawn again is used again.
    cache.ClearUsedFlags();
    cache.GetTag(1000, 0x01);
    ASSERT_NE(cache.GetTag(1130, 0x01), nullptr);
    EXPECT_NE(cache.Find(1000), nullptr);
    EXPECT_EQ(cache.Find(1001), nullptr);
    // A failed draw evicts but caches nothing new.
    cache.ClearUsedFlags();
    EXPECT_EQ(cache.GetTag(5000, 0x01), nullptr);
    EXPECT_EQ(cache.Size(), 128u);
}

TEST_F(NameTagTest, NpcTagsPerNameAndColourKind) {
    CNpcNameTagCache& cache = g_ChatManager.m_NpcNameTags;
    plat::GfxTexture* wolf = cache.GetTag("Wolf", 1, -1);
    ASSERT_NE(wolf, nullptr);
    EXPECT_GT(CountTagColour(wolf, kTagRed, 1, 14), 10);
    EXPECT_GT(CountTagOpaque(wolf), CountTagColour(wolf, kTagRed, 0, 32)); // the shadow
    EXPECT_EQ(CountTagColour(wolf, kTagRed, 14, 32), 0);                   // kind -1 has no level
    // A kind with a level shows "Lv.N" below the name.
    Player_Manager& pm = g_Player_Manager;
    const int16_t saved = pm.m_NpcAttr[3].level;
    pm.m_NpcAttr[3].level = 12;
    plat::GfxTexture* orc = cache.GetTag("Orc", 0, 3);
    pm.m_NpcAttr[3].level = saved;
    ASSERT_NE(orc, nullptr);
    EXPECT_GT(CountTagColour(orc, 0xFFFFFF00u, 14, 28), 5);
    cache.Clear();
    wolf = cache.GetTag("Wolf", 1, -1);
    // Another kind of the same name is its own tag; the same pair is reused.
    plat::GfxTexture* yellow = cache.GetTag("Wolf", 0, -1);
    ASSERT_NE(yellow, nullptr);
    EXPECT_NE(yellow, wolf);
    EXPECT_EQ(cache.GetTag("Wolf", 1, -1), wolf);
    EXPECT_EQ(cache.Size(), 2u);
    cache.SetMark("Wolf", 0, 0);
    EXPECT_EQ(cache.Find("Wolf", 0)->byUsed, 0);
    EXPECT_EQ(cache.Find("Wolf", 1)->byUsed, 1);
    cache.SetMark("Bear", 0, 0); // nothing to mark
    // Eviction walks the names in byte order.
    for (int i = 0; i < 126; ++i)
        cache.GetTag(("N" + std::to_string(i)).c_str(), 2, -1);
    cache.ClearUsedFlags();
    cache.GetTag("A", 2, -1);
    EXPECT_EQ(cache.Size(), 128u);
    EXPECT_NE(cache.Find("A", 2), nullptr);
    EXPECT_EQ(cache.Find("N0", 2), nullptr);
    EXPECT_NE(cache.Find("Wolf", 1), nullptr);
}

TEST_F(NameTagTest, ARenameWritesTheNameAndRedrawsTheTag) {
    CNameTagCache& cache = g_ChatManager.m_NameTags;
    PutPlayer(5, 501, "Old");
    plat::GfxTexture* tex = cache.GetTag(501, 0x01);
    ASSERT_NE(tex, nullptr);
    tex->Fill(0);
    g_Pc.RenamePc(501, "twelve_bytes_and_more");
    EXPECT_EQ(std::string(g_Pc.m_PcTable[5].szName, 12), "twelve_bytes");
    EXPECT_GT(CountTagColour(tex, kTagWhite, 15, 28), 10);

    // The own character by -1.
    g_Pc.m_MyEntry.nUnique = 100;
    plat::GfxTexture* own = cache.GetTag(100, 0x01);
    ASSERT_NE(own, nullptr);
    own->Fill(0);
    g_Pc.RenamePc(-1, "Me");
    EXPECT_STREQ(g_Pc.m_MyEntry.szName, "Me");
    EXPECT_GT(CountTagOpaque(own), 0);
    // Someone not in the table changes nothing.
    g_Pc.RenamePc(777, "Ghost");
    EXPECT_EQ(cache.Size(), 2u);
}

} // namespace
