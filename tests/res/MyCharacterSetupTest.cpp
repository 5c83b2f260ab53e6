// The own character's set-up in its three modes: the own equipment with its
// alternative look, a select slot's record, the creation preview.
#include "ChrMotionFixture.h"
#include "EngineLibs/OBJ/PathFinder.h"

#include "EngineLibs/OBJ/MyCharacter.h"
#include "app/FrameTime.h"
#include "net/ClientSession.h"
#include "player/CharacterRecord.h"
#include "ui/InterfaceManager.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace chrtest;

namespace {

// Checks what CreatePlayer puts on the own character, on a select slot and on the creation
// preview. Each test fills the globals it reads (item lists or a slot record, the look toggle,
// screen and game mode), then runs Init, sets the PC flag and table index, and calls CreatePlayer,
// in that order. The results are read from the held models, part items and hold bones. SetUp
// registers three item models whose codes the tests place in equipment entries, and TearDown
// clears those entries, since they outlive a test.
class MyCharacterSetupTest : public ChrMotionFixture {
protected:
    void SetUp() override {
        ChrMotionFixture::SetUp();
        m_nSavedMode = g_App.m_nGameMode;
        m_SavedAttr = g_Player_Manager.m_ChrAttr[0];
        m_SavedEntry = g_Pc.m_MyEntry;
        m_nSavedScreen = g_InterfaceManager.m_nScreenMode;
        // Three different bone numbers, so that a hold bone copied from the wrong place or left at
        // its reset value shows.
        g_Player_Manager.m_ChrAttr[0].bone[0] = 11;
        g_Player_Manager.m_ChrAttr[0].bone[1] = 12;
        g_Player_Manager.m_ChrAttr[0].bone[2] = 13;
        g_Pc.m_MyEntry.nIndex = 0;
        g_Pc.m_MyEntry.nJob = 0;
        g_InterfaceManager.m_nScreenMode = 2;
        std::memset(g_Session.m_CharInfo[1], 0, sizeof(g_Session.m_CharInfo[1]));
        g_Pc.m_SelectBodyModel[1] = 0;
        g_Pc.m_SelectSlotUsed[1] = 1;
        swordA = Coded(0, 1, modelA);
        swordB = Coded(0, 2, modelB);
        cloak = Coded(3, 12, modelCloak);
        chr = std::make_unique<CMyCharacter>();
    }
    void TearDown() override {
        // The character goes first, while the tables it was set up from still hold this test's
        // values.
        chr.reset();
        for (ItemRecord& r : g_Pc.m_MyItem0)
            r = ItemRecord{};
        for (ItemRecord& r : g_Pc.m_MyItem2)
            r = ItemRecord{};
        std::memset(g_Session.m_CharInfo[1], 0, sizeof(g_Session.m_CharInfo[1]));
        g_Pc.m_SelectSlotUsed[1] = 0;
        g_Pc.m_bShowOverlayItems = 1;
        g_Pc.m_nSelectedPc = -1;
        g_Pc.m_MyEntry = m_SavedEntry;
        g_InterfaceManager.m_nScreenMode = m_nSavedScreen;
        g_Player_Manager.m_ChrAttr[0] = m_SavedAttr;
        g_App.m_nGameMode = m_nSavedMode;
        ChrMotionFixture::TearDown();
    }
    // Builds an item code with the type from bit 12 up, the subtype in bits 8 to 11 and the
    // model's low byte below. The cloak, type 3 and subtype 12, gives 0x3C00 plus that byte. A
    // subtype must stay under 16 or it spills into the type. The subtypes used here are not zero,
    // so no code becomes 0, which the tests use for an empty entry.
    int Coded(int nType, int nSubtype, int& nModel) {
        nModel = Item(nType, nSubtype);
        CItemModel& item = g_Player_Manager.m_ItemModels[nModel];
        item.m_bLoaded = 1;
        // The model carries the same low byte as the code, so the two agree on the number.
        item.m_Attr[CItemModel::kAttrNumber] = static_cast<uint8_t>(nModel);
        return nType << 12 | nSubtype << 8 | (nModel & 0xFF);
    }
    // Select slot 1's record with entry 0 (equipment, alternative) and entry 9.
    void SlotRecord(int nEntry0, int nAlternative0, int nEntry9) {
        // Starting from a zeroed record leaves all other entries empty. The record is copied as
        // raw bytes, so the slot's buffer must be at least as large as the struct.
        CharacterRecord r = {};
        r.nUnique = 77;
        r.equipment[0].nItemCode = nEntry0;
        r.thirdList[0].nItemCode = nAlternative0;
        r.equipment[9].nItemCode = nEntry9;
        std::memcpy(g_Session.m_CharInfo[1], &r, sizeof(r));
    }

    std::unique_ptr<CMyCharacter> chr;
    int modelA = -1, modelB = -1, modelCloak = -1;
    int swordA = 0, swordB = 0, cloak = 0;

private:
    int m_nSavedMode = 0;
    int m_nSavedScreen = 0;
    ChrAttr m_SavedAttr{};
    PcTableEntry m_SavedEntry;
};

TEST_F(MyCharacterSetupTest, TheOwnCharacterWearsItsEquipmentOrItsAlternativeLook) {
    g_App.m_nGameMode = CClientApp::kModeWorld;
    StoreFrameTime(4321);
    struct Case {
        uint8_t toggle;
        // The alternative is worn only with the toggle on and an item in its entry; with the
        // toggle off, or with code 0 there, the ordinary sword is held.
        bool alternative;
        int held;
    } cases[] = {{1, true, 1}, {0, true, 0}, {1, false, 0}};
    for (const Case& c : cases) {
        g_Pc.m_bShowOverlayItems = c.toggle;
        g_Pc.m_MyItem0[0] = ItemRecord{swordA, 5};
        g_Pc.m_MyItem2[0] = ItemRecord{c.alternative ? swordB : 0, 6};
        g_Pc.m_MyItem0[9] = ItemRecord{cloak, 7};
        // The same character object serves every case, so Init starts each one over before the
        // flag and index are set again.
        chr->Init();
        chr->m_bPC = 1;
        chr->m_nTableIndex = CCharacter::kOwnIndex;
        // Drops whatever was recorded so far, so the emptiness check below speaks for CreatePlayer
        // alone.
        TakeObservedCalls();
        chr->CreatePlayer(0);
        const std::string where = std::to_string(c.toggle) + (c.alternative ? " with" : " without");
        ASSERT_NE(chr->m_pPcState, nullptr);
        EXPECT_EQ(chr->m_pPcState->held[0], c.held == 1 ? modelB : modelA) << where;
        EXPECT_EQ(chr->m_nPartItem[5], modelCloak) << "entry 9 has no alternative";
        EXPECT_EQ((std::vector<int>(chr->m_pPcState->holdBone, chr->m_pPcState->holdBone + 3)),
                  (std::vector<int>{11, 12, 13}));
        EXPECT_EQ(chr->m_nModelIndex, 0);
        EXPECT_EQ(chr->m_nMotion, 0);
        EXPECT_EQ(chr->m_dwFrameStart, 4321u);
        EXPECT_EQ(chr->m_dwIdleTime, 4321u);
        EXPECT_EQ(chr->m_bInView, 1);
        EXPECT_EQ(chr->m_bActive, 1);
        EXPECT_EQ(chr->m_pUniteEffect, nullptr) << "job 0 does not unite";
        EXPECT_TRUE(TakeObservedCalls().empty());
        EXPECT_TRUE(g_PathFinder.IsStepSearchReady());
    }
}

TEST_F(MyCharacterSetupTest, ASelectSlotWearsItsRecord) {
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    // The toggle picks which list is looked at first, and an empty entry there falls back to the
    // other list, in both directions. An unused slot or screen mode 3 puts on nothing, whatever
    // the record holds; -1 stands for that.
    struct Case {
        const char* what;
        uint8_t toggle;
        int entry0, alternative0, screen;
        bool used;
        int held;
    } cases[] = {
        {"the alternative first", 1, swordA, swordB, 2, true, modelB},
        {"the ordinary first", 0, swordA, swordB, 2, true, modelA},
        {"an empty alternative", 1, swordA, 0, 2, true, modelA},
        {"an empty ordinary", 0, 0, swordB, 2, true, modelB},
        {"an empty slot", 1, swordA, swordB, 2, false, -1},
        {"while creating", 1, swordA, swordB, 3, true, -1},
    };
    for (const Case& c : cases) {
        g_Pc.m_bShowOverlayItems = c.toggle;
        g_Pc.m_SelectSlotUsed[1] = c.used ? 1 : 0;
        g_InterfaceManager.m_nScreenMode = c.screen;
        SlotRecord(c.entry0, c.alternative0, cloak);
        chr->Init();
        chr->m_bPC = 1;
        chr->m_nTableIndex = 1;
        chr->CreatePlayer(1);
        ASSERT_NE(chr->m_pPcState, nullptr);
        EXPECT_EQ(chr->m_pPcState->held[0], c.held) << c.what;
        // Entry 9 is filled in every case, so a missing cloak shows that the whole outfit was
        // skipped and not just the weapon.
        EXPECT_EQ(chr->m_nPartItem[5], c.held == -1 ? -1 : modelCloak) << c.what;
        EXPECT_EQ(chr->m_pPcState->holdBone[0], 11) << c.what;
        EXPECT_EQ(chr->m_bActive, 1) << c.what;
    }
    EXPECT_TRUE(TakeObservedCalls().empty()) << "no step search outside the world";

    // Entries 1..8 are empty: each puts entry 0's item on again, which
    // changes nothing.
    g_InterfaceManager.m_nScreenMode = 2;
    SlotRecord(swordA, 0, 0);
    chr->Init();
    chr->m_bPC = 1;
    chr->m_nTableIndex = 1;
    chr->CreatePlayer(1);
    EXPECT_EQ(chr->m_pPcState->held[0], modelA);
    // Repeating entry 0 must not put a second copy into the other hand.
    EXPECT_EQ(chr->m_pPcState->held[1], -1);
}

TEST_F(MyCharacterSetupTest, ThePreviewWearsNothingWhileACharacterIsCreated) {
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    g_Pc.m_nPreviewKind = 0;
    // The preview takes its outfit from the selected slot, here slot 1, whose record is written
    // next.
    g_Pc.m_nSelectedPc = 1;
    SlotRecord(swordA, 0, cloak);
    // The record stays the same for both passes, so the screen mode alone decides between bare (3)
    // and dressed (2).
    for (const int screen : {3, 2}) {
        g_InterfaceManager.m_nScreenMode = screen;
        chr->Init();
        chr->m_bPC = 1;
        chr->m_nTableIndex = CCharacter::kOwnIndex;
        chr->CreatePlayer(2);
        ASSERT_NE(chr->m_pPcState, nullptr);
        EXPECT_EQ(chr->m_pPcState->held[0], screen == 3 ? -1 : modelA) << screen;
        EXPECT_EQ(chr->m_pPcState->holdBone[0], 0) << "the preview keeps the reset hold bones";
        EXPECT_EQ(chr->m_bActive, 1);
    }
    // TearDown does not touch this global, so the test sets it back itself.
    g_Pc.m_nPreviewKind = -1;
}

} // namespace
