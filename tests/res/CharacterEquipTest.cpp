// Equipment: hands and parts by item type, removal defaults, hair, face,
// colour, the body kind and the appear fade.
#include "ChrMotionFixture.h"
#include "app/FrameTime.h"
#include "app/GameRules.h"

#include <string>
#include <vector>

using namespace chrtest;

namespace {

// Drives equipment changes on a character and reads back what they did to its hands, its body
// parts, its table entry and its material alpha. A test usually puts a scoped player in slot 3,
// plants loaded item models in g_Player_Manager through Coded, and passes the resulting codes to
// the character's own methods. Results land partly on the character (held items, m_nPartItem,
// m_PartMtrl) and partly in g_Pc.m_PcTable[3], so both places are checked. These tables are
// globals that outlive a test: SetUp and TearDown cover the game mode, the part counts and
// attribute row 0, and tests that change more put it back themselves.
class EquipTest : public ChrMotionFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first and torn down last, so the overrides below sit on top
        // of its tables and are gone before it cleans up.
        ChrMotionFixture::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        // The tests here write parts up to index 4 (face 3, hair 4), so the models need more than
        // one part. TearDown writes the fixed count 1 back rather than a saved value.
        for (int m = 0; m < Player_Manager::kPlayerModelCount; ++m)
            g_Player_Manager.m_pPcModelInfo[m].m_nPartCount = 6;
        m_SavedAttr = g_Player_Manager.m_ChrAttr[0];
    }
    void TearDown() override {
        g_Player_Manager.m_ChrAttr[0] = m_SavedAttr;
        g_App.m_nGameMode = m_nSavedMode;
        for (int m = 0; m < Player_Manager::kPlayerModelCount; ++m)
            g_Player_Manager.m_pPcModelInfo[m].m_nPartCount = 1;
        ChrMotionFixture::TearDown();
    }
    // An item model of that type and subtype that its code finds; the code.
    int Coded(int nType, int nSubtype, int& nModel) {
        // Item hands out an index into m_ItemModels. The low byte of that index becomes the
        // model's number attribute, and the same byte goes into the code, which ties the two
        // together.
        nModel = Item(nType, nSubtype);
        CItemModel& item = g_Player_Manager.m_ItemModels[nModel];
        item.m_bLoaded = 1;
        item.m_Attr[CItemModel::kAttrNumber] = static_cast<uint8_t>(nModel);
        // Type sits from bit 12 up, subtype in bits 8 to 11, number in the low byte. Type 1,
        // subtype 0 at index 300 gives 0x1000 | 0x2C = 0x102C; index 44 of the same type and
        // subtype would give the same code.
        return nType << 12 | nSubtype << 8 | (nModel & 0xFF);
    }
    static int Held(const CCharacter& c, int n) { return c.GetHeldItem(n); }

private:
    int m_nSavedMode = 0;
    ChrAttr m_SavedAttr{};
};

TEST_F(EquipTest, HandsByTypeOnModelZero) {
    ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    int shield, sword, carried, pose;
    const int shieldCode = Coded(1, 0, shield);
    const int swordCode = Coded(0, 1, sword);
    const int carriedCode = Coded(3, 4, carried);
    const int poseCode = Coded(3, 7, pose);

    EXPECT_EQ(p.chr.EquipItemModel(shieldCode, 0, 255), 0);
    EXPECT_EQ(Held(p.chr, 0), -1);
    // Type 1 goes to hand 1, the off hand, and leaves hand 0 at -1, the value of an empty hand.
    EXPECT_EQ(Held(p.chr, 1), shield);
    // The sword drops the shield; its trail's base is pulled to 0.33 of
    // tip + base (the blade runs from x -1 to x 3).
    constexpr int kBladeMesh = 63;
    // The vertices must be in place before the sword is equipped, because the trail anchors are
    // checked straight after that call. Tip 3 and base -1 give (3 + -1) * 0.33 = 0.66 for the
    // second anchor.
    g_Player_Manager.m_Meshes[kBladeMesh].m_Vertices = {{3, 0, 0, 0, 0, 0, 0, 0}, {-1, 0, 0, 0, 0, 0, 0, 0}};
    g_Player_Manager.m_ItemModels[sword].m_nMesh = kBladeMesh;
    EXPECT_EQ(p.chr.EquipItemModel(swordCode, 0, 255), 0);
    EXPECT_EQ(Held(p.chr, 0), sword);
    EXPECT_EQ(Held(p.chr, 1), -1);
    EXPECT_EQ(p.chr.m_pPcState->trail[0].anchorA[0], 3.0f);
    EXPECT_FLOAT_EQ(p.chr.m_pPcState->trail[0].anchorB[0], 2.0f * 0.33f);
    // The mesh table is shared, so the blade is emptied and unhooked from the sword once the trail
    // has been checked.
    g_Player_Manager.m_Meshes[kBladeMesh].m_Vertices.clear();
    g_Player_Manager.m_ItemModels[sword].m_nMesh = -1;
    // A shield empties the main hand unless it holds a carried item.
    p.chr.EquipItemModel(carriedCode, 0, 255);
    EXPECT_EQ(Held(p.chr, 0), carried);
    p.chr.EquipItemModel(shieldCode, 0, 255);
    // Type 3 subtype 4 is the exception: it stays in the main hand beside the shield, where the
    // sword and the shield displaced each other.
    EXPECT_EQ(Held(p.chr, 0), carried);
    EXPECT_EQ(Held(p.chr, 1), shield);
    // Other carried subtypes go to the off hand.
    p.chr.EquipItemModel(poseCode, 0, 255);
    EXPECT_EQ(Held(p.chr, 1), pose);
}

TEST_F(EquipTest, PairedWeaponsOnModelThree) {
    ScopedPlayer p(3, 3);
    p.chr.CreatePcState();
    int first, twin, lone;
    const int pairCode = Coded(0, 3, first);
    // Called only for its side effect: it loads the model right after the first one. Its code is
    // dropped, and its subtype 9 differs from the pair's 3, so the second hand is filled by index
    // and not by a matching code.
    Coded(0, 9, twin);
    // The rest of the test relies on Item giving out neighbouring indices, so it stops here if
    // they are not.
    ASSERT_EQ(twin, first + 1);
    EXPECT_EQ(p.chr.EquipItemModel(pairCode, 0, 255), 0);
    EXPECT_EQ(Held(p.chr, 0), first);
    EXPECT_EQ(Held(p.chr, 1), first + 1);
    // m + 1 that is not a loaded item model: the off hand stays empty.
    const int loneCode = Coded(0, 3, lone);
    // Hand 1 still holds the earlier twin at this point; equipping the lone weapon has to clear
    // it, not just leave it alone.
    EXPECT_EQ(p.chr.EquipItemModel(loneCode, 0, 255), 0);
    EXPECT_EQ(Held(p.chr, 0), lone);
    EXPECT_EQ(Held(p.chr, 1), -1);
    // Removing the pair empties both hands.
    p.chr.CreatePcState().held[1] = first + 1;
    // Hand 1 was set to first + 1, which is not the neighbour of the weapon being removed, so the
    // off hand is emptied without being matched against lone + 1.
    EXPECT_EQ(p.chr.RemoveItemModel(loneCode), 0);
    EXPECT_EQ(Held(p.chr, 0), -1);
    EXPECT_EQ(Held(p.chr, 1), -1);
}

TEST_F(EquipTest, LastHeldItemRemovedClearsTheDrawnFlagAndStands) {
    int sword;
    const int code = Coded(0, 1, sword);
    // Action 0 is a standing character and 257 a moving one. Each gets a fresh player, so the flag
    // and frame of the first run cannot leak into the second.
    for (int action : {0, 257}) {
        ScopedPlayer p(3, 0);
        CharPcState& st = p.chr.CreatePcState();
        st.held[0] = sword;
        st.flags[4] = 1;
        p.chr.m_Action.code = action;
        // Frame 4 is a marker: a newly started motion sets the frame to -1, so a 4 afterwards
        // shows that no motion was started.
        p.chr.m_nFrame = 4;
        EXPECT_EQ(p.chr.RemoveItemModel(code), 0);
        EXPECT_EQ(st.held[0], -1);
        EXPECT_EQ(st.flags[4], 0) << action;
        // The stand motion restarts its frames, except while moving.
        EXPECT_EQ(p.chr.m_nFrame, action == 257 ? 4 : -1) << action;
    }
}

TEST_F(EquipTest, UnknownCodesAndOutsideTheWorld) {
    ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    // Zero is the lookup's answer for "no such item", both for an empty code and for one that
    // matches no model; a hit returns the model's index.
    EXPECT_EQ(p.chr.CheckItemCode(0), 0);
    EXPECT_EQ(p.chr.CheckItemCode(0x0F0F0F), 0);
    EXPECT_EQ(p.chr.EquipItemModel(0x0F0F0F, 0, 255), -1);
    EXPECT_EQ(p.chr.RemoveItemModel(0x0F0F0F), -1);
    EXPECT_EQ(Held(p.chr, 0), -1);
    int sword;
    const int code = Coded(0, 1, sword);
    EXPECT_EQ(p.chr.CheckItemCode(code), sword);
    // Outside the world the change is made and -1 answered.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    EXPECT_EQ(p.chr.EquipItemModel(code, 0, 255), -1);
    // Here -1 does not mean that nothing happened, unlike the unknown code above, which left the
    // hand empty.
    EXPECT_EQ(Held(p.chr, 0), sword);
    // Hand items need the player state.
    ScopedNpc npc(4, 0);
    // The mode goes back to the world first, so the -1 that follows comes from the missing player
    // state and not from the mode.
    g_App.m_nGameMode = CClientApp::kModeWorld;
    EXPECT_EQ(npc.chr.EquipItemModel(code, 0, 255), -1);
}

TEST_F(EquipTest, UpgradeLevelByWeaponClass) {
    ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    int sword;
    const int code = Coded(0, 1, sword);
    p.chr.EquipItemModel(code, 0, 7);
    EXPECT_EQ(g_Pc.m_PcTable[3].byPartLevel[2], 7); // weapons are class 2
    // Level 255 means "leave the level alone": the 7 stored by the call before survives the second
    // equip.
    p.chr.EquipItemModel(code, 0, 255);
    EXPECT_EQ(g_Pc.m_PcTable[3].byPartLevel[2], 7);
}

TEST_F(EquipTest, RemovalPutsTheTypesDefault) {
    ChrAttr& attr = g_Player_Manager.m_ChrAttr[0];
    // Three different numbers, so each result tells which default was read: type 2 takes part[0],
    // type 6 part[1] and type 5 part[2].
    attr.part[0] = 11;
    attr.part[1] = 12;
    attr.part[2] = 13;
    struct Case {
        int type;
        int want; // -2: the item stays
    };
    // Type 4 falls back to the mesh of the hair style in the player's table entry, here style 2 on
    // model 0. Type 7 has no default, yet its removal still answers 0.
    const Case cases[] = {{2, 11}, {6, 12}, {5, 13}, {4, g_GameRules.GetHairStyleMesh(0, 2)}, {7, -2}};
    for (const Case& c : cases) {
        ScopedPlayer p(3, 0);
        g_Pc.m_PcTable[3].byHairStyle = 2;
        int worn;
        const int code = Coded(c.type, 0, worn);
        // The item goes into part 2 whatever its type, so removal has to find the part by the
        // model worn there and not by a fixed part for each type.
        p.chr.m_nPartItem[2] = worn;
        EXPECT_EQ(p.chr.RemoveItemModel(code), 0);
        EXPECT_EQ(p.chr.m_nPartItem[2], c.want == -2 ? worn : c.want) << c.type;
    }
    // Equipping finds the part by type and subtype.
    ScopedPlayer p(3, 0);
    int oldBoots, newBoots;
    // Both boots share type 5 and subtype 1 but are different models. The old pair is worn in part
    // 1, and the new one has to replace it there.
    Coded(5, 1, oldBoots);
    const int code = Coded(5, 1, newBoots);
    p.chr.m_nPartItem[1] = oldBoots;
    EXPECT_EQ(p.chr.EquipItemModel(code, 0, 255), 0);
    EXPECT_EQ(p.chr.m_nPartItem[1], newBoots);
    g_Pc.m_PcTable[3].byHairStyle = 0;
}

TEST_F(EquipTest, HairFaceAndColourRules) {
    ScopedPlayer p(3, 0);
    PcTableEntry& entry = g_Pc.m_PcTable[3];
    EXPECT_TRUE(p.chr.SetHairStyle(3, 1, 1));
    // Hair lives in part 4 and the face in part 3; the mesh comes from the rules by model and
    // style.
    EXPECT_EQ(p.chr.m_nPartItem[4], g_GameRules.GetHairStyleMesh(0, 1));
    // A helmet covers the head (flag 1 only).
    entry.nPartItem[0] = 0x1000;
    EXPECT_FALSE(p.chr.SetHairStyle(3, 2, 1));
    // With the last argument 0 the covered head is ignored, so the same style is accepted.
    EXPECT_TRUE(p.chr.SetHairStyle(3, 2, 0));
    entry.nPartItem[0] = 0;
    EXPECT_FALSE(p.chr.SetHairStyle(3, 6, 1)) << "no style 6";
    EXPECT_TRUE(p.chr.SetFaceStyle(3, 3));
    EXPECT_EQ(p.chr.m_nPartItem[3], g_GameRules.GetFaceStyleMesh(0, 3));
    EXPECT_FALSE(p.chr.SetFaceStyle(3, 4));

    EXPECT_TRUE(p.chr.SetPartColour(3, 4, 9));
    EXPECT_FLOAT_EQ(p.chr.m_PartMtrl[4].diffuse.g, g_GameRules.GetPartColour(9).g);
    EXPECT_FLOAT_EQ(p.chr.m_PartMtrl[4].ambient.b, g_GameRules.GetPartColour(9).b);
    // Colour 9 is accepted and 10 is refused, and the refusal leaves the material with the colour
    // set before.
    EXPECT_FALSE(p.chr.SetPartColour(3, 4, 10));
    EXPECT_FLOAT_EQ(p.chr.m_PartMtrl[4].diffuse.g, g_GameRules.GetPartColour(9).g);

    // Model 2 has none of these.
    p.SetModel(2);
    EXPECT_FALSE(p.chr.SetHairStyle(3, 0, 0));
    EXPECT_FALSE(p.chr.SetPartColour(3, 4, 1));

    // The own character's head is covered by its first equipment slot.
    CCharacter& own = g_Pc.m_MyCharacter;
    // The own character is a global, so its model is saved, and it is set to 0 because hair is
    // refused on some models.
    const int savedModel = g_Pc.m_MyEntry.nIndex;
    g_Pc.m_MyEntry.nIndex = 0;
    g_Pc.m_MyItem0[0].nItemCode = 0x1000;
    // For the own character even a last argument of 0 does not lift the cover, in contrast to the
    // table player above.
    EXPECT_FALSE(own.SetHairStyle(256, 1, 0));
    g_Pc.m_MyItem0[0].nItemCode = 0;
    EXPECT_TRUE(own.SetHairStyle(256, 1, 0));
    own.m_nPartItem[4] = -1;
    g_Pc.m_MyEntry.nIndex = savedModel;
}

TEST_F(EquipTest, ChangeBodyKindTakesTheNewModelsParts) {
    ScopedPlayer p(3, 0);
    PcTableEntry& entry = g_Pc.m_PcTable[3];
    entry.nJob = 0;
    entry.nGender = 0;
    // Values unlike anything worn before the change, so a part that reads 424 or 426 must have
    // come from model 1's defaults.
    g_Player_Manager.m_pPcModelInfo[1].m_DefaultParts = {424, 425, 426, 0, 0, 0};
    int robe, robeForKind1;
    Coded(2, 3, robe);
    Coded(2, 3, robeForKind1);
    // Kind attribute 2 is what marks an item for body kind 1 here: the attribute is one above the
    // kind.
    g_Player_Manager.m_ItemModels[robeForKind1].m_Attr[CItemModel::kAttrKind] = 2;
    // Coded gave the twin its own number; it is overwritten with the first robe's, so the two
    // differ only in kind and the change can pair them.
    g_Player_Manager.m_ItemModels[robeForKind1].m_Attr[CItemModel::kAttrNumber] = static_cast<uint8_t>(robe);
    p.chr.m_nPartItem[0] = 3;    // a default-range body
    p.chr.m_nPartItem[1] = robe; // an item with a kind-1 twin
    p.chr.m_nPartItem[2] = 4;
    EXPECT_TRUE(p.chr.ChangeBodyKind(1));
    EXPECT_EQ(entry.nGender, 1);
    EXPECT_EQ(entry.nIndex, 1);
    EXPECT_EQ(p.chr.m_nPartItem[0], 424);
    EXPECT_EQ(p.chr.m_nPartItem[1], robeForKind1);
    EXPECT_EQ(p.chr.m_nPartItem[2], 426);
    // Face and hair come from the style tables of the new model, not from the zeros in slots 3 and
    // 4 of its default list.
    EXPECT_EQ(p.chr.m_nPartItem[3], g_GameRules.GetFaceStyleMesh(1, 0));
    EXPECT_EQ(p.chr.m_nPartItem[4], g_GameRules.GetHairStyleMesh(1, 0));
    EXPECT_EQ(p.chr.m_nFrame, 0);
    EXPECT_EQ(p.chr.m_nAniIdx, kPcAni + p.chr.m_nMotion);
    g_Player_Manager.m_pPcModelInfo[1].m_DefaultParts.clear();
    p.SetModel(2);
    EXPECT_FALSE(p.chr.ChangeBodyKind(0));
}

TEST_F(EquipTest, AppearFadeByElapsedTime) {
    ScopedPlayer p(3, 0);
    g_Pc.m_PcTable[3].dwUniteTime = 10000;
    const uint32_t saved = LoadFrameTime();
    struct Case {
        uint32_t elapsed;
        int result;
        float alpha; // -1: unchanged
    };
    // At 0 and 500 the alpha fits 1 - elapsed / 1000, so 500 gives 0.5. At 1500 it is left alone,
    // at 2500 it is 0.5 again, and at 3000 the result turns to -1 with full alpha.
    const Case cases[] = {{0, 1, 1.0f}, {500, 1, 0.5f}, {1500, 0, -1.0f}, {2500, 1, 0.5f}, {3000, -1, 1.0f}};
    for (const Case& c : cases) {
        // 0.125 matches none of the expected alphas, so a material that was not written can be
        // told from one that was.
        for (CharMaterial& m : p.chr.m_PartMtrl)
            m.diffuse.a = 0.125f;
        StoreFrameTime(10000 + c.elapsed);
        EXPECT_EQ(p.chr.UpdatePartFade(), c.result) << c.elapsed;
        for (const CharMaterial& m : p.chr.m_PartMtrl)
            EXPECT_FLOAT_EQ(m.diffuse.a, c.alpha < 0.0f ? 0.125f : c.alpha) << c.elapsed;
    }
    StoreFrameTime(saved);
    g_Pc.m_PcTable[3].dwUniteTime = 0;
}

} // namespace
