// The sample game folder's character resources, read by the real readers:
// Create loads them without an error line, every number a table or model
// names leads to a file that loads, and a few rows hold what they should.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/GuildFlag.h"
#include "EngineLibs/OBJ/GuildSkin.h"
#include "EngineLibs/OBJ/HorseLook.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "ResFixture.h"
#include "fixtures/CharacterSlots.h"
#include "fixtures/SampleFolder.h"
#include "pack/FileManager.h"
#include "platform/TextEncoding.h"

#include "ui/windows/ChatManager.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

using namespace restest;

namespace {

std::string Path(const char* format, int n) {
    char path[64];
    std::snprintf(path, sizeof(path), format, n);
    return path;
}

int HighestBone(const CResMesh& mesh) {
    return mesh.m_VertexBones.empty()
               ? -1
               : *std::max_element(mesh.m_VertexBones.begin(), mesh.m_VertexBones.end());
}

class SampleCharactersTest : public ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        const std::string sample = (dir / "sample").string();
        ASSERT_TRUE(fixtures::OpenSampleFolder(sample));
        pm = std::make_unique<Player_Manager>();
        pm->Create("");
    }
    std::unique_ptr<Player_Manager> pm;
};

TEST_F(SampleCharactersTest, EveryPlayerModelLoadsWithWhatItNames) {
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
    for (int m = 0; m < Player_Manager::kPlayerModelCount; ++m) {
        SCOPED_TRACE("player model " + std::to_string(m));
        const ChrModelInfo* info = pm->GetPlayerModelInfo(m);
        ASSERT_NE(info, nullptr);
        ASSERT_GT(info->m_nPartCount, 0);
        EXPECT_GT(info->m_vBoundMax[1], info->m_vBoundMin[1]);

        // The motions: each row's animation is loaded and as long as its row says.
        int nMotions = 0, nBones = 1 << 30;
        for (int k = 0; k < Player_Manager::kMotionCount; ++k) {
            const MotionRow& row = pm->m_Motions[m][k];
            if (row.nAni < 0)
                continue;
            ++nMotions;
            ASSERT_LT(row.nAni, Player_Manager::kNpcAniBase) << "motion " << k;
            const CResAni& ani = pm->m_Anis[row.nAni];
            ASSERT_TRUE(ani.m_bLoaded) << "motion " << k;
            EXPECT_EQ(ani.m_nFrameCount, row.nFrame) << "motion " << k;
            if (pm->m_MotionSounds[m][k].nSound2 >= 0) {
                EXPECT_LT(pm->m_MotionSounds[m][k].nFrame2, row.nFrame) << "motion " << k;
            }
            nBones = std::min(nBones, static_cast<int>(ani.m_nBoneCount));
        }
        EXPECT_GT(nMotions, 0);
        // The rows the motion choice picks for standing (also resting, riding
        // and with a weapon), walking, running, drawing the weapon, attacking,
        // the hit and the death all play something.
        for (int k : {0, 16, 17, 38, 60, 61, 64, 95, 1,  2,   27,  41, 7,
                      8, 13, 14, 53, 47, 50, 65, 79, 86, 174, 181, 21}) {
            EXPECT_GE(pm->m_Motions[m][k].nAni, 0) << "motion " << k;
        }
        EXPECT_EQ(pm->m_Motions[m][21].nAni % 10, 5) << "the death plays the falling animation";
        EXPECT_EQ(pm->m_Motions[m][7].nAni % 10, 2) << "running";

        // The default parts and the bare parts of "ATTR.dat": the same item
        // models, each with a mesh whose bones every animation moves and a
        // texture that loads.
        std::vector<int32_t> bare(std::begin(pm->m_ChrAttr[m].part), std::end(pm->m_ChrAttr[m].part));
        std::vector<int32_t> parts = info->m_DefaultParts;
        std::sort(bare.begin(), bare.end());
        std::sort(parts.begin(), parts.end());
        EXPECT_EQ(bare, parts);
        for (int i = 0; i < 3; ++i)
            EXPECT_LT(pm->m_ChrAttr[m].bone[i], nBones);
        for (int32_t item : info->m_DefaultParts) {
            SCOPED_TRACE("item model " + std::to_string(item));
            ASSERT_TRUE(item >= 0 && item < Player_Manager::kNpcItemBase);
            const CItemModel& model = pm->m_ItemModels[item];
            ASSERT_TRUE(model.m_bLoaded);
            EXPECT_EQ(model.m_Attr[CItemModel::kAttrNumber], 255) << "a bare part is no item";
            ASSERT_TRUE(model.m_nMesh >= 0 && model.m_nMesh < Player_Manager::kNpcMeshBase);
            const CResMesh& mesh = pm->m_Meshes[model.m_nMesh];
            ASSERT_TRUE(mesh.m_bLoaded);
            EXPECT_FALSE(mesh.m_Vertices.empty());
            EXPECT_LT(HighestBone(mesh), nBones);
            ASSERT_TRUE(model.m_nTexture >= 0 && model.m_nTexture < Player_Manager::kNpcTextureBase);
            EXPECT_TRUE(pm->m_Textures[model.m_nTexture].LoadByKind(1, model.m_nTexture));
        }
    }
    EXPECT_TRUE(ErrorLines().empty()) << ErrorLines().front();
}

TEST_F(SampleCharactersTest, EveryNpcModelLoadsWithWhatItNames) {
    int nModels = 0;
    for (int n = 0; n < Player_Manager::kNpcModelCount; ++n) {
        const ChrModelInfo* info = pm->GetNpcModelInfo(n);
        ASSERT_NE(info, nullptr);
        if (info->m_nPartCount == 0)
            continue;
        SCOPED_TRACE("NPC model " + std::to_string(n));
        ++nModels;
        EXPECT_NE(pm->m_NpcAttr[n].szName[0], '\0') << "a model without its NPC_ATTR row";
        int nBones = 1 << 30;
        for (const MotionRow& row : info->m_Motions) {
            if (row.nAni < 0)
                continue;
            CResAni ani;
            ani.Load(Path("Npc\\Ani\\%04d.ani", row.nAni).c_str());
            ASSERT_TRUE(ani.m_bLoaded) << "animation " << row.nAni;
            EXPECT_EQ(ani.m_nFrameCount, row.nFrame);
            nBones = std::min(nBones, static_cast<int>(ani.m_nBoneCount));
        }
        ASSERT_LT(nBones, 1 << 30) << "no motion";
        for (int32_t part : info->m_DefaultParts) {
            CItemModel item;
            ASSERT_TRUE(item.Load(Path("Npc\\%04d.fnx_itm", part).c_str(), 0)) << "item " << part;
            CResMesh mesh;
            ASSERT_TRUE(mesh.Load(Path("Npc\\Data\\%04d.msh", item.m_nMesh).c_str(), 0))
                << "mesh " << item.m_nMesh;
            EXPECT_LT(HighestBone(mesh), nBones);
            CResTexture texture;
            EXPECT_TRUE(texture.LoadByKind(0, Player_Manager::kNpcTextureBase + item.m_nTexture));
        }
    }
    EXPECT_GT(nModels, 0);
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(SampleCharactersTest, TheHorseCodesShareThePonysModel) {
    const ChrModelInfo* pony = pm->GetNpcModelInfo(14);
    ASSERT_NE(pony, nullptr);
    ASSERT_GT(pony->m_nPartCount, 0);
    for (int kind : {5, 19, 20, 179, 180, 181, 294, 6, 182, 295}) {
        const ChrModelInfo* info = pm->GetNpcModelInfo(kind);
        ASSERT_NE(info, nullptr) << kind;
        // Kind 295 wears the body of its unnamed plain looks, loaded with the model.
        EXPECT_EQ(info->m_DefaultParts, kind == 295 ? std::vector<int32_t>{243} : pony->m_DefaultParts)
            << kind;
        EXPECT_EQ(info->m_Motions.size(), pony->m_Motions.size()) << kind;
        for (size_t r = 0; r < info->m_Motions.size() && r < pony->m_Motions.size(); ++r)
            EXPECT_EQ(info->m_Motions[r].nAni, pony->m_Motions[r].nAni) << kind << " row " << r;
        EXPECT_NE(pm->m_NpcAttr[kind].szName[0], '\0') << kind;
        EXPECT_EQ(pm->m_NpcAttr[kind].id, 100 + kind);
    }
}

TEST_F(SampleCharactersTest, EveryHorseLookHasItsBody) {
    // Each body item of the look tables loads with its mesh and texture, and
    // the mesh stays within the bones of the horses' motions.
    const ChrModelInfo* pony = pm->GetNpcModelInfo(14);
    ASSERT_NE(pony, nullptr);
    CResAni stand;
    stand.Load(Path("Npc\\Ani\\%04d.ani", pony->m_Motions[3].nAni).c_str());
    ASSERT_TRUE(stand.m_bLoaded);
    int nBodies = 0;
    for (int look = 0; look < 256; ++look) {
        const HorseBodyItems items = GetHorseBodyItems(static_cast<uint8_t>(look));
        for (const int part : {items.part0, items.part1}) {
            if (part < 0)
                continue;
            SCOPED_TRACE("look " + std::to_string(look) + ", body item " + std::to_string(part));
            ++nBodies;
            CItemModel item;
            ASSERT_TRUE(item.Load(Path("Npc\\%04d.fnx_itm", part).c_str(), 0));
            CResMesh mesh;
            ASSERT_TRUE(mesh.Load(Path("Npc\\Data\\%04d.msh", item.m_nMesh).c_str(), 0))
                << "mesh " << item.m_nMesh;
            EXPECT_FALSE(mesh.m_Vertices.empty());
            EXPECT_LT(HighestBone(mesh), static_cast<int>(stand.m_nBoneCount));
            CResTexture texture;
            EXPECT_TRUE(texture.LoadByKind(0, Player_Manager::kNpcTextureBase + item.m_nTexture));
        }
    }
    EXPECT_GT(nBodies, 100);
    EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(SampleCharactersTest, TheTablesHoldTheirRows) {
    // A weapon of kind 1 is found as its kind-2 twin for models 1 and 4, and
    // weapons get a buffer of their own.
    const uint32_t dwSword = 0x01010001u; // kind 1, class 1, type 0, subtype 0, number 1
    const int nSword = pm->FindItemModel(dwSword, nullptr);
    ASSERT_GE(nSword, 0);
    chrtest::ScopedPlayer player(7, 1);
    const int nTwin = pm->FindItemModel(dwSword, &player.chr);
    ASSERT_GE(nTwin, 0);
    EXPECT_NE(nTwin, nSword);
    EXPECT_EQ(pm->m_ItemModels[nTwin].m_Attr[CItemModel::kAttrKind], 2);
    const int nBow = pm->FindItemModelByKeys(0, 2, 1, 2);
    ASSERT_GE(nBow, 0);
    EXPECT_GT(pm->m_ItemModels[nBow].m_Attr[CItemModel::kAttrRange], 1);
    for (int item : {nSword, nTwin, nBow})
        EXPECT_NE(pm->m_ItemModels[item].m_pVB, nullptr) << item;

    // TexAttr: character textures kept 60 s, weapons 30 s, and the NPC block
    // after its marker.
    const CItemModel& body = pm->m_ItemModels[pm->GetPlayerModelInfo(0)->m_DefaultParts[0]];
    EXPECT_EQ(pm->m_Textures[body.m_nTexture].m_nPurgeClass, CResTexture::kPurgeAfter60s);
    EXPECT_EQ(pm->m_Textures[pm->m_ItemModels[nSword].m_nTexture].m_nPurgeClass, CResTexture::kPurgeAfter30s);
    EXPECT_EQ(pm->m_Textures[Player_Manager::kNpcTextureBase].m_nPurgeClass, CResTexture::kPurgeAfter30s);

    // NPC rows in file order, speech by model, names in the game's code page.
    EXPECT_STREQ(pm->m_NpcAttr[0].szName, plat::Cp949FromUtf8("늑대").c_str());
    EXPECT_EQ(pm->m_NpcAttr[0].monster, 1);
    EXPECT_EQ(pm->m_NpcAttr[1].monster, 0);
    EXPECT_GT(pm->m_NpcAttr[1].level, 0);
    EXPECT_NE(pm->m_NpcAttr[1].szSpeech[0][0], '\0');
    EXPECT_NE(pm->m_NpcAttr[0].szSpeech[3][0], '\0') << "the wolf's death cry";
    // The storyteller's balloons: one line of exactly 26 bytes, one that
    // splits before a double-byte character at byte 25.
    char line1[SpeechBalloon::kLineSize], line2[SpeechBalloon::kLineSize];
    EXPECT_EQ(CChatManager::SplitBalloonText(pm->m_NpcAttr[13].szSpeech[4], line1, line2), 26);
    EXPECT_EQ(line2[0], '\0');
    EXPECT_GT(CChatManager::SplitBalloonText(pm->m_NpcAttr[13].szSpeech[6], line1, line2), 26);
    EXPECT_EQ(std::strlen(line1), 25u);
    // Rows 10 (a walking monster), 11 (a large one), 13 (talks), 14 (a mount).
    const struct {
        int kind, cls, appear, death, size, footprint;
    } rows[] = {{10, 1, 0, 2, 0, 0}, {11, 1, 1, 1, 2, 1}, {13, 0, 0, 0, 0, 0}, {14, 2, 0, 0, 0, 1}};
    for (const auto& r : rows) {
        const NpcAttr& a = pm->m_NpcAttr[r.kind];
        EXPECT_EQ((std::vector<int>{a.monster, a.appear, a.death, a.size, a.footprint}),
                  (std::vector<int>{r.cls, r.appear, r.death, r.size, r.footprint}))
            << r.kind;
    }
    EXPECT_NE(pm->m_NpcAttr[13].szSpeech[2][0], '\0');
    // The later models' motion rows: appear, stand, idle, walk, attack, hit, death.
    for (int kind = 4; kind <= 14; ++kind)
        for (int row : {0, 3, 4, 5, 7, 10, 11, 15, 19, 23})
            EXPECT_GE(pm->GetNpcModelInfo(kind)->m_Motions[row].nAni, 0) << kind << " row " << row;
    // The live-item model casts no shadow map; the others use the usual light.
    float v[3];
    EXPECT_FALSE(pm->GetNpcShadowLightOffset(2, v));
    ASSERT_TRUE(pm->GetNpcShadowLightOffset(0, v));
    EXPECT_EQ(v[1], 70.0f);

    // Balance: one row a class in file order, comments and blank lines skipped.
    int nRows = 0;
    while (nRows < Player_Manager::kBalanceRows && pm->m_Balance[nRows].coef[0] != 0) {
        EXPECT_EQ(pm->m_Balance[nRows].nClass, nRows);
        ++nRows;
    }
    EXPECT_GE(nRows, 5);
    EXPECT_FALSE(pm->m_bBalanceMissing);
}

} // namespace

namespace {

TEST_F(SampleCharactersTest, SecondBodySetForTheOtherBodyKind) {
    // Model 0's body, legs and hands have kind-2 twins with textures of their own.
    for (int part : {2, 3, 4}) {
        const int other = pm->FindItemModelForKind(part, 1);
        EXPECT_EQ(other, 50 + part) << part;
        if (other < 0)
            continue;
        EXPECT_EQ(pm->m_ItemModels[other].m_nMesh, pm->m_ItemModels[part].m_nMesh) << part;
        EXPECT_EQ(pm->m_ItemModels[other].m_nTexture, 500 + pm->m_ItemModels[part].m_nMesh) << part;
    }
}

} // namespace

namespace {

TEST_F(SampleCharactersTest, GuildArmourIsFlaggedAndTheGuildBaseImagesLoad) {
    for (int m = 0; m < Player_Manager::kPlayerModelCount; ++m) {
        // Body (type 2) number 1 of the model's own code.
        const uint32_t code =
            (m == 1 || m == 4 ? 2u : 1u) << 24 | 2u << 12 | static_cast<uint32_t>(m) << 8 | 1u;
        const int item = pm->FindItemModel(code, nullptr);
        ASSERT_GE(item, 0) << m;
        EXPECT_TRUE(pm->IsItemModelFlagged(item)) << m;
        EXPECT_FALSE(pm->IsItemModelFlagged(pm->FindItemModel(code | 0xFFu, nullptr))) << m;
    }
    CGuildFlag flag;
    EXPECT_TRUE(flag.LoadBaseTexture());
    ASSERT_NE(flag.m_pTexture, nullptr);
    EXPECT_GE(flag.m_pTexture->Height(), 512);
    COwnGuildSkin skin;
    EXPECT_TRUE(skin.LoadBaseTexture());
    ASSERT_NE(skin.m_pTexture, nullptr);
    EXPECT_GE(skin.m_pTexture->Height(), 192);
    EXPECT_EQ(skin.m_pTexture->LevelCount(), 4);
}

} // namespace
