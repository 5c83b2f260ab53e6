// Character model files, the character text tables and the item lookups.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "ResFixture.h"
#include "app/FrameTime.h"
#include "fixtures/CharacterSlots.h"
#include "player/PcManager.h"

#include <cstring>
#include <memory>

using namespace restest;

namespace {

// Appends the four bytes as they lie in memory, so the file image has the byte order of the
// machine running the test. The explicit length keeps zero bytes, which a C string append would
// stop at.
void PutI32(std::string& s, int32_t v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

void PutF(std::string& s, float v) {
    s.append(reinterpret_cast<const char*>(&v), 4);
}

// A ".fnx_chr" file: scale (2, 3, 4), bounds (-1..5), motion rows (NPC: row
// r = (r, 100 + r, 200 + r)), the parts 10, 11, ... and the NPC tail with
// the light offset.
std::string FnxChr(bool bPlayer, int32_t nParts, float light0 = 1.0f, float light1 = 2.0f,
                   float light2 = 3.0f) {
    // Offsets other tests count on: two integers and twelve floats make a 56-byte header, and the
    // motion rows start right after it.
    std::string s;
    PutI32(s, 7);
    PutI32(s, 8);
    for (float f : {2.0f, 3.0f, 4.0f, 0.0f, 0.0f, 0.0f, -1.0f, -1.0f, -1.0f, 5.0f, 5.0f, 5.0f})
        PutF(s, f);
    // At 12 bytes a row this puts the part count at 56 + 1200 = 1256 in a player file and at 56 +
    // 360 = 416 in an NPC file.
    const int rows = bPlayer ? 100 : 30;
    for (int r = 0; r < rows; ++r)
        for (int32_t v : {r, 100 + r, 200 + r})
            PutI32(s, v);
    PutI32(s, nParts);
    for (int32_t i = 0; i < nParts; ++i)
        PutI32(s, 10 + i);
    // The tail is 8 integers and 3 floats, 44 bytes. The integers 13, 37, 7 and 9 are the ones the
    // attach bone checks read back; a player file ends after its parts.
    if (!bPlayer) {
        for (int32_t v : {-5, -6, -7, -8, 13, 37, 7, 9})
            PutI32(s, v);
        for (float f : {light0, light1, light2})
            PutF(s, f);
    }
    return s;
}

// The fixture is built anew for each test, so tables filled by one test never reach the next. The
// base SetUp runs before the manager is created.
class ChrTablesTest : public ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        pm = std::make_unique<Player_Manager>();
    }
    std::unique_ptr<Player_Manager> pm;
};

TEST(ChrModelInfoTest, FileSizesAndFields) {
    for (bool bPlayer : {true, false}) {
        SCOPED_TRACE(bPlayer ? "player" : "npc");
        const std::string file = FnxChr(bPlayer, 3);
        // With three parts this gives 1272 bytes for a player and 476 for an NPC. It checks the
        // builder itself, since the tests below patch and cut these files at fixed offsets.
        EXPECT_EQ(file.size(), bPlayer ? 56u + 1200 + 4 + 12 : 56u + 360 + 4 + 12 + 44);
        ChrModelInfo info;
        ASSERT_TRUE(
            info.LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), bPlayer, "m"));
        EXPECT_EQ(info.m_vScale[1], 3.0f);
        EXPECT_EQ(info.m_vBoundMax[2], 5.0f);
        EXPECT_EQ(info.m_nPartCount, 3);
        EXPECT_EQ(info.m_DefaultParts, (std::vector<int32_t>{10, 11, 12}));
        // The player file carries 100 motion rows, yet the record keeps none of them; player
        // motions live in the manager's m_Motions. Without a tail the light offset stays at its
        // default, 70 in y.
        if (bPlayer) {
            EXPECT_TRUE(info.m_Motions.empty());
            EXPECT_EQ(info.m_vLightOffset[1], 70.0f);
        } else {
            ASSERT_EQ(info.m_Motions.size(), 30u);
            // Row 29 was written as (29, 129, 229), so the sound is the second column.
            EXPECT_EQ(info.m_Motions[29].nSound, 129);
            EXPECT_EQ(info.m_nAttachBone[1], 37);
            EXPECT_EQ(info.m_vLightOffset[2], 3.0f);
        }
    }
}

TEST(ChrModelInfoTest, ShortFileKeepsDefaultsOfWhatItLacks) {
    std::string file = FnxChr(false, 2);
    // The cut leaves 56 + 48 + 5 = 109 bytes. The load still succeeds, because a file that merely
    // ends early is accepted.
    file.resize(56 + 12 * 4 + 5); // four motion rows and part of the fifth
    ChrModelInfo info;
    ASSERT_TRUE(info.LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), 0, "m"));
    EXPECT_EQ(info.m_vScale[0], 2.0f);
    EXPECT_EQ(info.m_Motions[3].nAni, 3);
    // The fifth row's first column, 4, is complete in the file, but the row as a whole is not, so
    // nothing of it is taken and the default -1 stays.
    EXPECT_EQ(info.m_Motions[4].nAni, -1);
    EXPECT_EQ(info.m_nPartCount, 0);
    EXPECT_EQ(info.m_vLightOffset[0], -15.0f);
}

TEST_F(ChrTablesTest, PartCountBeyondTheFileFailsTheModel) {
    // The file holds two parts, so 3 is the smallest count that runs past its end. The others
    // cover a huge count, a negative one, and one whose size in bytes, 4 * 0x7FFFFFFF, does not
    // fit in 32 bits.
    for (int32_t nCount : {3, 1000000, -1, 0x7FFFFFFF}) {
        SCOPED_TRACE(nCount);
        std::string file = FnxChr(true, 2);
        // Overwrites the part count, which follows the 56-byte header and the 1200 bytes of player
        // motion rows.
        SetInt32(file, 56 + 1200, nCount);
        ChrModelInfo info;
        EXPECT_FALSE(info.LoadFromMemory(reinterpret_cast<const uint8_t*>(file.data()), file.size(), 1,
                                         "chr\\0000.fnx_chr"));
        // A refused file must leave the record at its defaults throughout: even the scale is still
        // 1, although the header with its 2 was readable.
        EXPECT_EQ(info.m_nPartCount, 0);
        EXPECT_TRUE(info.m_DefaultParts.empty());
        EXPECT_EQ(info.m_vScale[0], 1.0f);
    }
    // One line for each of the four refused counts.
    EXPECT_EQ(ErrorLines().size(), 4u);
}

TEST_F(ChrTablesTest, MissingModelFileLeavesTheRecord) {
    UseArchive({{"chr\\0001.fnx_chr", FnxChr(true, 1)}});
    ChrModelInfo info;
    // The same record is used for both loads, so this also shows that a failed load does not stop
    // a later one from filling it.
    EXPECT_FALSE(info.Load("chr\\0000.fnx_chr", 1));
    EXPECT_EQ(info.m_vScale[0], 1.0f);
    EXPECT_TRUE(info.Load("chr\\0001.fnx_chr", 1));
    EXPECT_EQ(info.m_vScale[0], 2.0f);
}

TEST_F(ChrTablesTest, ItemAttrRowsSelectTheirModels) {
    // The columns are the model index, ten attributes and a value. Tabs and CR LF endings are
    // mixed in on purpose, and a good row follows the two bad ones to show that reading goes on
    // after a bad index.
    UseArchive({{"chr\\ITEM_ATTR.dat", "// index kind ...\n"
                                       "5 1 2 0 3 4 5 6 7 8 1 1234\n"
                                       "6499\t9\r\n"
                                       "6500 1 1 1 1 1 1 1 1 1 1 1\n"
                                       "-1 1\n"
                                       "7 1 1 1 1 1 1 1 1 1 1 1\n"}});
    EXPECT_TRUE(pm->LoadItemAttr(""));
    const CItemModel& five = pm->m_ItemModels[5];
    EXPECT_EQ(std::vector<uint8_t>(five.m_Attr, five.m_Attr + 10),
              (std::vector<uint8_t>{1, 2, 0, 3, 4, 5, 6, 7, 8, 1}));
    EXPECT_EQ(five.m_nValue, 1234);
    // A short row reads its missing columns as 0, the number too.
    EXPECT_EQ(pm->m_ItemModels[6499].m_Attr[0], 9);
    EXPECT_EQ(pm->m_ItemModels[6499].m_Attr[6], 0);
    // A model with no row keeps 255 in its attributes, which tells it apart from a short row,
    // whose missing columns become 0.
    EXPECT_EQ(pm->m_ItemModels[0].m_Attr[6], 255);
    EXPECT_EQ(pm->m_ItemModels[7].m_nValue, 1);
    // The two lines belong to the indexes 6500 and -1; 6499 is the highest index accepted.
    EXPECT_EQ(ErrorLines().size(), 2u);
}

TEST_F(ChrTablesTest, MissingItemAttrIsLogged) {
    UseArchive({});
    EXPECT_FALSE(pm->LoadItemAttr(""));
    const auto lines = ErrorLines();
    ASSERT_EQ(lines.size(), 1u);
    // A substring search, so whatever the log puts before this text does not matter.
    EXPECT_NE(lines[0].find("(1104): ITEM_ATTR.dat == NULL"), std::string::npos);
}

TEST_F(ChrTablesTest, AttrFillsPlayerModelsInFileOrder) {
    std::string file = "//label bones parts\n";
    // The labels run down from model9 to model4 while the rows count up, so a loader that went by
    // label instead of position would fail the checks. The sixth row must not disturb the first
    // five records.
    for (int r = 0; r < 6; ++r)
        file += "model" + std::to_string(9 - r) + " 1 2 " + std::to_string(r) + " 10 11 12 13 14 " +
                std::to_string(100 + r) + "\n";
    UseArchive({{"chr\\ATTR.dat", file}});
    EXPECT_TRUE(pm->LoadChrAttr(""));
    for (int r = 0; r < 5; ++r) {
        // The label is followed by three bones and six parts, so the row number lands in bone[2]
        // and 100 + r in part[5].
        EXPECT_EQ(pm->m_ChrAttr[r].bone[2], r);
        EXPECT_EQ(pm->m_ChrAttr[r].part[5], 100 + r);
    }
}

TEST_F(ChrTablesTest, NpcAttrInFileOrderAndSpeechBySelector) {
    // Both strings are longer than their fields: the name is cut to 24 characters and the speech
    // to 99.
    const std::string longName(40, 'n');
    const std::string longLine(150, 's');
    UseArchive({{"Npc\\NPC_ATTR.dat", "// id name ...\n"
                                      "7\tWolf of the hills\t1\t2\t3\t4\t3\t55\t12\n"
                                      "8\t" +
                                          longName + "\t0\n"},
                {"Npc\\NPC_SPEECH.dat", "7\tHello\tBye\n"
                                        "650\tnever\n"
                                        "0\t" +
                                            longLine + "\n"}});
    EXPECT_TRUE(pm->LoadNpcAttr("", "Npc\\NPC_ATTR.dat", 0));
    EXPECT_TRUE(pm->LoadNpcSpeech(""));
    // The two tables address records differently. Attribute rows fill records in file order, so id
    // 7 lands in record 0, while the first column of a speech row is itself the record number.
    // Record 0 therefore gets the speech of row 0, and the speech of row 7 goes to record 7, not
    // to the wolf.
    const NpcAttr& first = pm->m_NpcAttr[0];
    EXPECT_EQ(first.id, 7);
    EXPECT_STREQ(first.szName, "Wolf of the hills");
    EXPECT_EQ(first.footprint, 3);
    EXPECT_EQ(first.sound, 55);
    EXPECT_EQ(first.level, 12);
    EXPECT_EQ(std::string(pm->m_NpcAttr[1].szName), longName.substr(0, 24));
    // The second row ends before the level column, which then reads as 0.
    EXPECT_EQ(pm->m_NpcAttr[1].level, 0);
    EXPECT_STREQ(pm->m_NpcAttr[7].szSpeech[0], "Hello");
    EXPECT_STREQ(pm->m_NpcAttr[7].szSpeech[1], "Bye");
    EXPECT_STREQ(pm->m_NpcAttr[7].szSpeech[2], "");
    EXPECT_EQ(std::string(first.szSpeech[0]), longLine.substr(0, 99));
    EXPECT_EQ(ErrorLines().size(), 1u); // the row of model 650
}

TEST_F(ChrTablesTest, AniRowsWithOptionalColumns) {
    // The position of a row is its motion number; the first column is the animation that motion
    // plays. The second sound and its frame may be left out.
    UseArchive({{"chr\\ANI_2.dat", "// ani sound frame sound2 frame2\n"
                                   "4\t30\t8\n"
                                   "5\t31\t9\t32\t6\n"
                                   "6\t-1\n"}});
    EXPECT_TRUE(pm->LoadChrAni("chr\\ANI_2.dat", 2));
    // The file exists, so the refusal comes from the set number: 5 is past the last player model.
    EXPECT_FALSE(pm->LoadChrAni("chr\\ANI_2.dat", 5));
    EXPECT_EQ(pm->m_Motions[2][0].nFrame, 8);
    // A row without the optional columns gets -1 for the second sound and 1 for its frame, whereas
    // a missing third column, as in the last row, reads as frame 0.
    EXPECT_EQ(pm->m_MotionSounds[2][0].nSound2, -1);
    EXPECT_EQ(pm->m_MotionSounds[2][0].nFrame2, 1);
    EXPECT_EQ(pm->m_MotionSounds[2][1].nSound2, 32);
    EXPECT_EQ(pm->m_MotionSounds[2][1].nFrame2, 6);
    EXPECT_EQ(pm->m_Motions[2][2].nFrame, 0);
    // Motion 3 has no row and keeps -1, and so does the first motion of set 1, which shows that
    // the load touched its own set.
    EXPECT_EQ(pm->m_Motions[2][3].nAni, -1);
    EXPECT_EQ(pm->m_Motions[1][0].nAni, -1);
}

TEST_F(ChrTablesTest, TexAttrNpcMarker) {
    // The line //NPC is not skipped like other comments: it switches the rows after it to NPC
    // textures, which are stored from 1000 on. So 5 means texture 5 before it and 1005 after it,
    // and 449 becomes 1449.
    UseArchive({{"chr\\TexAttr.dat", "// textures\n"
                                     "5\t0\n"
                                     "6\t1\n"
                                     "//NPC\n"
                                     "5\t0\n"
                                     "450\t0\n"
                                     "449\t1\n"
                                     "// trailing comment\n"}});
    // The value 7 appears in no row, so a 0 found later must have come from the file.
    for (int i : {5, 6, 1005, 1449})
        pm->m_Textures[i].m_nPurgeClass = 7;
    EXPECT_TRUE(pm->SetTextureAttr(""));
    EXPECT_EQ(pm->m_Textures[5].m_nPurgeClass, 0);
    EXPECT_EQ(pm->m_Textures[6].m_nPurgeClass, 1);
    EXPECT_EQ(pm->m_Textures[1005].m_nPurgeClass, 0);
    EXPECT_EQ(pm->m_Textures[1449].m_nPurgeClass, 1);
    EXPECT_EQ(ErrorLines().size(), 1u); // NPC texture 450
}

TEST_F(ChrTablesTest, BalanceSkipsCommentsAndBlankLines) {
    // Records are filled in file order, and comments of either kind and blank lines use up no
    // record: the class 2 row is the second record despite the four lines skipped before it.
    UseArchive({{"chr\\balance.txt", "// class coefficients\n"
                                     "1 2 3 4 5 6 7 8 9\n"
                                     "; note\n"
                                     "\n"
                                     "\r\n"
                                     "2 20 30\n"
                                     "3 1\n"}});
    EXPECT_TRUE(pm->LoadBalance(""));
    EXPECT_EQ(pm->m_Balance[0].nClass, 1);
    EXPECT_EQ(pm->m_Balance[0].coef[7], 9);
    EXPECT_EQ(pm->m_Balance[1].nClass, 2);
    EXPECT_EQ(pm->m_Balance[1].coef[1], 30);
    // Coefficients missing from a short row read as 0.
    EXPECT_EQ(pm->m_Balance[1].coef[2], 0);
    EXPECT_EQ(pm->m_Balance[2].nClass, 3);
    EXPECT_EQ(pm->m_Balance[3].nClass, 0);
}

TEST_F(ChrTablesTest, MissingTablesAnswerFalse) {
    // This table is present but empty, which counts as a failure just like the absent ones.
    UseArchive({{"chr\\ATTR.dat", ""}});
    EXPECT_FALSE(pm->LoadChrAttr(""));
    EXPECT_FALSE(pm->LoadNpcSpeech(""));
    EXPECT_FALSE(pm->SetTextureAttr(""));
    EXPECT_FALSE(pm->LoadBalance(""));
    // Callers can learn of the missing balance file later from this flag as well as from the
    // result.
    EXPECT_EQ(pm->m_bBalanceMissing, 1);
    // The four failed loads write a single line between them, so the return value is the reliable
    // sign of a missing table.
    EXPECT_EQ(ErrorLines().size(), 1u);
}

TEST(ItemCodeTest, BitLayout) {
    // Each field reads as its own hex digit: kind 1, group 2, class 3, type 4 and subtype 5, with
    // the low byte 0x67 as the number. The top digit F must not leak into the kind.
    const uint32_t dwCode = 0xF1234567u;
    EXPECT_EQ(Player_Manager::GetItemKind(dwCode), 1);
    EXPECT_EQ(Player_Manager::GetItemGroup(dwCode), 2);
    EXPECT_EQ(Player_Manager::GetItemClass(dwCode), 3);
    EXPECT_EQ(Player_Manager::GetItemType(dwCode), 4);
    EXPECT_EQ(Player_Manager::GetItemSubType(dwCode), 5);
    EXPECT_EQ(Player_Manager::GetItemNumber(dwCode), 0x67);
    // Bits 12 to 15 hold the type and bits 8 to 11 the subtype, so 0x1200 is type 1, subtype 2.
    // 0x1400 fails on the subtype and 0x2200 on the type.
    EXPECT_TRUE(Player_Manager::IsType1Sub2Or3(0x1200));
    EXPECT_TRUE(Player_Manager::IsType1Sub2Or3(0x1300));
    EXPECT_FALSE(Player_Manager::IsType1Sub2Or3(0x1400));
    EXPECT_FALSE(Player_Manager::IsType1Sub2Or3(0x2200));
}

// Sets the attributes that an item code is matched against. Attribute 2 is skipped because it is
// not part of the code; it serves as a separate key in FindItemModelByKeys.
void SetCode(CItemModel& m, uint8_t kind, uint8_t group, uint8_t cls, uint8_t type, uint8_t sub,
             uint8_t num) {
    m.m_Attr[0] = kind;
    m.m_Attr[1] = group;
    m.m_Attr[3] = cls;
    m.m_Attr[4] = type;
    m.m_Attr[5] = sub;
    m.m_Attr[6] = num;
}

TEST(ItemSearchTest, KindSwapTwinsAndKeys) {
    auto pm = std::make_unique<Player_Manager>();
    // Models 10 and 30 share one code and 20 differs from them in kind alone. That lets one setup
    // test the search order, the twin lookup and the change of kind.
    SetCode(pm->m_ItemModels[10], 1, 2, 3, 4, 5, 6);
    SetCode(pm->m_ItemModels[20], 2, 2, 3, 4, 5, 6);
    SetCode(pm->m_ItemModels[30], 1, 2, 3, 4, 5, 6);
    pm->m_ItemModels[30].m_Attr[2] = 9;
    SetCode(pm->m_ItemModels[6100], 1, 2, 3, 4, 5, 7); // NPC items are not searched
    const uint32_t dwCode = 0x01234506u;
    // Models 10 and 30 both match; the lower index is the answer.
    EXPECT_EQ(pm->FindItemModel(dwCode, nullptr), 10);
    chrtest::ScopedPlayer player(7, 0);
    for (int model : {0, 1, 2, 3, 4}) {
        player.SetModel(model);
        // For player models 1 and 4 a code of kind 1 is looked up as kind 2, which finds 20.
        // Models 0, 2 and 3, like a null character, keep the kind as given.
        EXPECT_EQ(pm->FindItemModel(dwCode, &player.chr), model == 1 || model == 4 ? 20 : 10) << model;
    }
    EXPECT_EQ(pm->FindItemModel(0x01234507u, nullptr), -1);
    // A twin is another model with the same code, so the lookup works in both directions. Model 20
    // has none because its kind differs.
    EXPECT_EQ(pm->FindTwinItemModel(10), 30);
    EXPECT_EQ(pm->FindTwinItemModel(30), 10);
    EXPECT_EQ(pm->FindTwinItemModel(20), -1);
    EXPECT_EQ(pm->FindTwinItemModel(-1), -1);
    // With 1 the lookup goes from the kind 1 item to its kind 2 counterpart, and with 0 it goes
    // back.
    EXPECT_EQ(pm->FindItemModelForKind(10, 1), 20);
    EXPECT_EQ(pm->FindItemModelForKind(20, 0), 10);
    // The keys are type, subtype, number and attribute 2. The last one is what separates 30 from
    // 10.
    EXPECT_EQ(pm->FindItemModelByKeys(4, 5, 6, 9), 30);
    EXPECT_EQ(pm->FindItemModelByKeys(4, 5, 6, 1), -1);
    pm->m_ItemModels[10].m_Attr[9] = 1;
    EXPECT_TRUE(pm->IsItemModelFlagged(10));
    EXPECT_FALSE(pm->IsItemModelFlagged(-1));
    uint8_t flag = 0;
    // The flag is written when the item type is 13 and otherwise left as it was, so the caller has
    // to clear it first.
    pm->MarkHorseItem(10, flag);
    EXPECT_EQ(flag, 0);
    pm->m_ItemModels[10].m_Attr[4] = 13;
    pm->MarkHorseItem(10, flag);
    EXPECT_EQ(flag, 1);
}

TEST(ChrLookupTest, NotAvailableBeforeCreateAndNpcRules) {
    auto pm = std::make_unique<Player_Manager>();
    float v[3] = {};
    // Until the model tables exist, lookups answer -1 or false instead of reaching into them.
    EXPECT_EQ(pm->GetPlayerMotionAni(0, 0), -1);
    EXPECT_EQ(pm->GetNpcMotionAni(0, 0), -1);
    EXPECT_FALSE(pm->GetNpcShadowLightOffset(0, v));
    pm->m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
    pm->m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    pm->m_Motions[1][3].nAni = 44;
    EXPECT_EQ(pm->GetPlayerMotionAni(1, 3), 44);
    EXPECT_EQ(pm->GetPlayerMotionAni(1, -1), -1);
    EXPECT_EQ(pm->GetPlayerMotionAni(5, 0), -1);
    ChrModelInfo& npc = pm->m_pNpcModelInfo[3];
    npc.m_Motions.assign(30, MotionRow{});
    // NPC rows store animation numbers relative to the NPC block, which starts at 600, so 12
    // becomes 612.
    npc.m_Motions[0].nAni = 12;
    npc.m_Motions[1].nAni = 1800; // beyond the NPC animations
    EXPECT_EQ(pm->GetNpcMotionAni(3, 0), 612);
    EXPECT_EQ(pm->GetNpcMotionAni(3, 1), -1);
    // Motion 2 has a row but still holds the default -1, which must not turn into 600 - 1 = 599.
    // Motion 30 is past the last of the 30 rows.
    EXPECT_EQ(pm->GetNpcMotionAni(3, 2), -1);
    EXPECT_EQ(pm->GetNpcMotionAni(3, 30), -1);
    // An all-zero offset means no shadow, and the output is left alone. The offset (-20, 20, -20)
    // is replaced by (-15, 70, -25), and (1, 2, 3) passes through unchanged.
    const struct {
        float in[3];
        bool bShadow;
        float out[3];
    } cases[] = {
        {{0, 0, 0}, false, {9, 9, 9}},
        {{-20, 20, -20}, true, {-15, 70, -25}},
        {{1, 2, 3}, true, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        std::memcpy(npc.m_vLightOffset, c.in, sizeof(c.in));
        float out[3] = {9, 9, 9};
        EXPECT_EQ(pm->GetNpcShadowLightOffset(3, out), c.bShadow);
        EXPECT_EQ(std::vector<float>(out, out + 3), std::vector<float>(c.out, c.out + 3));
    }
}

TEST_F(ChrTablesTest, CreateOnASparsePack) {
    // The number in a file name chooses the slot: 0003.msh fills mesh 3 and 0004.ani animation 4.
    // Slots without a file stay unloaded, and Create still runs to the end.
    UseArchive({{"chr\\0002.fnx_chr", FnxChr(true, 2)},
                {"Npc\\0005.fnx_chr", FnxChr(false, 1, -20, 20, -20)},
                {"chr\\ANI_0.dat", "7\t8\t9\n"},
                {"chr\\balance.txt", "1 2\n"},
                {"chr\\data\\0003.msh", Msh(4, 2, 0, 0)},
                {"chr\\ani\\0004.ani", Ani(3, 2)}});
    pm->Create("");
    EXPECT_TRUE(pm->m_Meshes[3].m_bLoaded);
    EXPECT_FALSE(pm->m_Meshes[4].m_bLoaded);
    EXPECT_TRUE(pm->m_Anis[4].m_bLoaded);
    ASSERT_NE(pm->GetPlayerModelInfo(2), nullptr);
    EXPECT_EQ(pm->GetPlayerModelInfo(2)->m_nPartCount, 2);
    EXPECT_EQ(pm->GetPlayerModelInfo(0)->m_vScale[0], 1.0f);
    EXPECT_EQ(pm->GetNpcModelInfo(5)->m_nAttachBone[0], 13);
    EXPECT_EQ(pm->GetPlayerMotionFrames(0, 0), 9);
    EXPECT_EQ(pm->m_Balance[0].coef[0], 2);
    // Create also allocates the sort list, with its entries marked free by 255 in bPC.
    ASSERT_NE(pm->m_pSortList, nullptr);
    EXPECT_EQ(pm->m_pSortList[511].bPC, 255);
    // Only the missing item attribute table is reported.
    const auto lines = ErrorLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ITEM_ATTR.dat == NULL"), std::string::npos);
}

TEST(ChrSortListTest, AddRemoveReset) {
    auto pm = std::make_unique<Player_Manager>();
    pm->AddChrSortEntry(1, 5); // no list: nothing
    pm->m_pSortList = std::make_unique<ChrSortEntry[]>(Player_Manager::kSortEntryCount);
    for (int i = 0; i < Player_Manager::kSortEntryCount; ++i)
        pm->AddChrSortEntry(0, static_cast<int16_t>(i));
    pm->AddChrSortEntry(1, 256); // full: left out
    EXPECT_EQ(pm->m_pSortList[511].tbIdx, 511);
    // Removing frees the entry in place without closing the gap, and the next add takes the first
    // free entry. That is why character 256 lands in entry 3.
    pm->RemoveChrSortEntry(0, 3);
    EXPECT_EQ(pm->m_pSortList[3].bPC, 255);
    pm->AddChrSortEntry(1, 256);
    EXPECT_EQ(pm->m_pSortList[3].bPC, 1);
    EXPECT_EQ(pm->m_pSortList[3].state, 2);
    // The argument picks which kind to drop: 0 frees the NPC entries and leaves the player in
    // entry 3, and 1 then frees that one too.
    pm->ResetChrSortList(0);
    EXPECT_EQ(pm->m_pSortList[3].tbIdx, 256);
    EXPECT_EQ(pm->m_pSortList[0].bPC, 255);
    EXPECT_EQ(pm->m_nSortCheck, -1);
    pm->ResetChrSortList(1);
    EXPECT_EQ(pm->m_pSortList[3].bPC, 255);
}

TEST(ChrLookupTest, ByCharacter) {
    auto pm = std::make_unique<Player_Manager>();
    chrtest::ScopedPlayer slotPlayer(7, 2);
    chrtest::ScopedNpc slotNpc(9, 7);
    CCharacter& player = slotPlayer.chr;
    CCharacter& npc = slotNpc.chr;
    // This current animation is what GetMotionAni falls back to when an NPC motion has no usable
    // row.
    npc.m_nAniIdx = 650;
    plat::Vec3 v{9, 9, 9};
    // With no tables yet, each kind of lookup has its own neutral answer: -1, a zero vector or
    // false.
    EXPECT_EQ(pm->GetPartCount(&player, 0), -1); // before Create
    EXPECT_EQ(pm->GetBoundMax(&player).x, 0.0f);
    EXPECT_FALSE(pm->GetShadowLightOffset(&player, v));
    EXPECT_EQ(pm->GetMotionAni(nullptr, 0), -1);

    pm->m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
    pm->m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    const std::string playerFile = FnxChr(true, 3), npcFile = FnxChr(false, 2, 0, 0, 0);
    pm->m_pPcModelInfo[2].LoadFromMemory(reinterpret_cast<const uint8_t*>(playerFile.data()),
                                         playerFile.size(), 1, "p");
    pm->m_pNpcModelInfo[7].LoadFromMemory(reinterpret_cast<const uint8_t*>(npcFile.data()), npcFile.size(), 0,
                                          "n");
    // Player motions come from this table by model and motion, not from the model file, so the row
    // is set by hand.
    pm->m_Motions[2][60] = MotionRow{33, 44, 55};
    pm->m_pNpcModelInfo[7].m_Motions[4].nAni = -1;
    // Row 4 is later given animation 4, which is 600 + 4 = 604 in the shared animation array.
    pm->m_Anis[604].m_nFrameCount = 17;

    EXPECT_EQ(pm->GetModelScale(&player).y, 3.0f);
    EXPECT_EQ(pm->GetBoundMin(&npc).z, -1.0f);
    EXPECT_EQ(player.GetBoundMax().x, 0.0f); // the process-wide manager has no tables here
    EXPECT_EQ(pm->GetPartCount(&player, 1), 3);
    EXPECT_EQ(pm->GetPartCount(&npc, 1), 2);
    EXPECT_EQ(pm->GetDefaultPart(&player, 2), 12);
    // The file lists parts 10, 11 and 12, so index 3 is the first one past the end.
    EXPECT_EQ(pm->GetDefaultPart(&player, 3), -1);
    EXPECT_EQ(pm->GetDefaultPart(&npc, -1), -1);
    player.m_nPartItem[5] = 77;
    EXPECT_EQ(pm->GetPartItem(&player, 5), 77);
    EXPECT_EQ(pm->GetPartItem(&player, 6), -1);

    EXPECT_EQ(pm->GetMotionAni(&player, 60), 33);
    EXPECT_EQ(pm->GetMotionSound(&player, 60), 44);
    EXPECT_EQ(pm->GetMotionFrames(&player, 60), 55);
    EXPECT_EQ(pm->GetMotionAni(&player, 255), -1);
    EXPECT_EQ(pm->GetMotionAni(&npc, 3), 603);
    EXPECT_EQ(pm->GetMotionAni(&npc, 4), 650); // no row: the current animation
    // The fallback covers motions 0 to 29 alone; a motion number outside that range gives -1 even
    // though the NPC has a current animation.
    EXPECT_EQ(pm->GetMotionAni(&npc, -1), -1);
    EXPECT_EQ(pm->GetMotionAni(&npc, 30), -1);
    EXPECT_EQ(pm->GetMotionSound(&npc, 3), 103);
    // Unlike GetMotionAni, the frame lookup does not fall back to the current animation: no row
    // means -1.
    EXPECT_EQ(pm->GetMotionAniFrames(&npc, 4), -1);
    pm->m_pNpcModelInfo[7].m_Motions[4].nAni = 4;
    EXPECT_EQ(pm->GetMotionAniFrames(&npc, 4), 17);
    // An animation past the NPC block counts as no row, so the frames are -1 and GetMotionAni
    // answers 650 again.
    pm->m_pNpcModelInfo[7].m_Motions[4].nAni = 5000;
    EXPECT_EQ(pm->GetMotionAniFrames(&npc, 4), -1);
    EXPECT_EQ(pm->GetMotionAni(&npc, 4), 650);

    EXPECT_TRUE(pm->GetShadowLightOffset(&player, v));
    EXPECT_EQ(v.y, 70.0f);
    EXPECT_FALSE(pm->GetShadowLightOffset(&npc, v)); // (0, 0, 0): no shadow map
    // Attach points 4 and 5 give the same bones as 0 and 1, and 7 the same as 3. Numbers such as 8
    // and -2 come back unchanged, as bone numbers in their own right.
    const int bones[][2] = {{0, 13}, {1, 37}, {3, 9}, {4, 13}, {5, 37}, {6, 7}, {7, 9}, {8, 8}, {-2, -2}};
    for (const auto& b : bones)
        EXPECT_EQ(pm->GetAttachBone(&npc, b[0]), b[1]) << b[0];
    // Model 650 is outside the NPC table. Even attach point 0 then gives -1 rather than passing
    // through.
    slotNpc.SetModel(650);
    EXPECT_EQ(pm->GetPartCount(&npc, 0), -1);
    EXPECT_EQ(pm->GetAttachBone(&npc, 0), -1);
}

TEST(ChrSortListTest, DepthOrder) {
    auto pm = std::make_unique<Player_Manager>();
    pm->m_pSortList = std::make_unique<ChrSortEntry[]>(Player_Manager::kSortEntryCount);
    const float z[4] = {5.0f, 50.0f, 20.0f, 99.0f};
    for (int i = 0; i < 4; ++i) {
        CCharacter& chr = g_Pc.m_PcCharacter[i];
        chr.m_bInView = i != 3; // the farthest one is hidden
        chr.m_matWorld.m[3][2] = z[i];
    }
    pm->AddChrSortEntry(1, 0);
    pm->AddChrSortEntry(1, 1);
    // Freeing the first entry lets character 2 take its place, so the list starts as 2, 1, 3, the
    // NPC, 0. The input is thus in neither index nor depth order.
    pm->RemoveChrSortEntry(1, 0);
    pm->AddChrSortEntry(1, 2);
    pm->AddChrSortEntry(1, 3);
    pm->AddChrSortEntry(0, 9); // an NPC without a character: missing
    pm->AddChrSortEntry(1, 0);
    const ChrSortEntry& freeEntry = pm->m_pSortList[100];
    // A free entry compares as greater than a used one from either side, which keeps free entries
    // at the end of the list.
    EXPECT_EQ(pm->CompareChrDepth(freeEntry, pm->m_pSortList[0], 0, 1), 1);
    EXPECT_EQ(pm->CompareChrDepth(pm->m_pSortList[0], freeEntry, 0, 1), -1);
    // Puts the next sort at the current frame time so that the sort is due now.
    pm->m_dwNextSortTime = LoadFrameTime();
    pm->SortCharacters();
    std::vector<int> order;
    for (int i = 0; i < 6; ++i)
        order.push_back(pm->m_pSortList[i].bPC == 1 ? pm->m_pSortList[i].tbIdx : -1);
    // Missing and hidden first (in list order), then far to near, then free.
    EXPECT_EQ(order, (std::vector<int>{3, -1, 1, 2, 0, -1}));
    EXPECT_EQ(pm->m_pSortList[5].bPC, 255);
    // The character slots are global and outlive the test, so visibility and matrices are put
    // back.
    for (int i = 0; i < 4; ++i) {
        g_Pc.m_PcCharacter[i].m_bInView = 0;
        g_Pc.m_PcCharacter[i].m_matWorld = plat::Matrix4::Identity();
    }
}

TEST(ItemSearchTest, HeldWeapon) {
    auto pm = std::make_unique<Player_Manager>();
    pm->m_ItemModels[40].m_Attr[CItemModel::kAttrType] = 0; // a weapon
    pm->m_ItemModels[40].m_nValue = 12;
    pm->m_ItemModels[41].m_Attr[CItemModel::kAttrType] = 3; // a second-hand weapon
    pm->m_ItemModels[42].m_Attr[CItemModel::kAttrType] = 2;
    pm->m_ItemModels[43].m_Attr[CItemModel::kAttrType] = 1;
    // Type 0 counts in the first hand, and it wins there: {40, 41} gives 40. Types 1 and 3 count
    // in the second hand. Type 2 counts in neither, so {42, 41} falls through to 41 and {42, 42}
    // gives -1.
    const struct {
        int32_t held[2];
        int nModel;
    } cases[] = {
        {{40, 41}, 40}, {{42, 41}, 41}, {{-1, 43}, 43}, {{42, 42}, -1}, {{-1, -1}, -1}, {{7000, 6100}, -1},
    };
    CCharacter& chr = g_Pc.m_PcCharacter[5];
    EXPECT_EQ(pm->GetHeldWeaponModel(1, 5), -1); // no player state
    CharPcState& state = chr.CreatePcState();
    for (const auto& c : cases) {
        state.held[0] = c.held[0];
        state.held[1] = c.held[1];
        EXPECT_EQ(pm->GetHeldWeaponModel(1, 5), c.nModel) << c.held[0] << " " << c.held[1];
        // The same slot number asked for as an NPC has no held weapon.
        EXPECT_EQ(pm->GetHeldWeaponModel(0, 5), -1);
    }
    state.held[0] = 40;
    EXPECT_EQ(pm->GetHeldWeaponValue(5), 12);
    EXPECT_EQ(pm->GetHeldWeaponValue(-1), -1);
    // Drops the player state made above, since the slot is global.
    chr.Remove();
    EXPECT_FALSE(pm->HasOwnWeaponReady()); // no player state
    CharPcState& own = g_Pc.m_MyCharacter.CreatePcState();
    EXPECT_FALSE(pm->HasOwnWeaponReady());
    // Type 1 in the second hand counts as ready, while type 3 does not, although
    // GetHeldWeaponModel accepts both.
    own.held[1] = 43;
    EXPECT_TRUE(pm->HasOwnWeaponReady());
    own.held[1] = 41;
    EXPECT_FALSE(pm->HasOwnWeaponReady());
    g_Pc.m_MyCharacter.Remove();
}

TEST(ChrLookupTest, PartMeshAndTextureRanges) {
    auto pm = std::make_unique<Player_Manager>();
    pm->m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
    pm->m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    // With two body parts, parts 0 and 1 come from m_nPartItem and the held items follow, so part
    // 3 is held[1] and part 4 is past the end.
    pm->m_pPcModelInfo[0].m_nPartCount = 2;
    pm->m_ItemModels[8].m_nMesh = 100;
    pm->m_ItemModels[8].m_nTexture = 200;
    pm->m_ItemModels[9].m_nMesh = 101;
    pm->m_ItemModels[6003].m_nMesh = 7;
    pm->m_ItemModels[6003].m_nTexture = 449;
    pm->m_ItemModels[6004].m_nMesh = 350; // beyond the NPC meshes
    pm->m_ItemModels[6004].m_nTexture = 450;
    chrtest::ScopedPlayer slotPlayer(7, 0);
    CCharacter& player = slotPlayer.chr;
    player.m_nPartItem[1] = 8;
    player.CreatePcState().held[1] = 9;
    EXPECT_EQ(pm->GetPartMesh(&player, 1), 100);
    EXPECT_EQ(pm->GetPartTexture(&player, 1), 200);
    EXPECT_EQ(pm->GetPartMesh(&player, 3), 101); // the second held item
    EXPECT_EQ(pm->GetPartMesh(&player, 4), -1);
    // No item was put on part 0, so there is no mesh to name.
    EXPECT_EQ(pm->GetPartMesh(&player, 0), -1);
    chrtest::ScopedNpc slotNpc(9, 1);
    CCharacter& npc = slotNpc.chr;
    // NPC items start at model 6000, their meshes at 2250 and their textures at 1000: item 3 is
    // model 6003, with mesh 2250 + 7 = 2257 and texture 1000 + 449 = 1449. Item 4 holds a mesh and
    // a texture just past the NPC ranges, and item 500 would be model 6500, past the table. The
    // last item would overflow a 32-bit integer if 6000 were added before the range check.
    const struct {
        int32_t item;
        int mesh, texture;
    } cases[] = {{3, 2257, 1449}, {4, -1, -1}, {500, -1, -1}, {-1, -1, -1}, {0x7FFFFFFF, -1, -1}};
    for (const auto& c : cases) {
        npc.m_nPartItem[0] = c.item;
        EXPECT_EQ(pm->GetPartMesh(&npc, 0), c.mesh) << c.item;
        EXPECT_EQ(pm->GetPartTexture(&npc, 0), c.texture) << c.item;
    }
    EXPECT_EQ(pm->GetPartMesh(&npc, 6), -1);
}

} // namespace
