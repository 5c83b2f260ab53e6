// Item model files, part lookups by display state and horse rules, bone
// matrices, flying items, the skinned-vertex cache and the shadow maps.
#include "EngineLibs/OBJ/Character.h"
#include "EngineLibs/OBJ/ChrMath.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "ResFixture.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/CharacterSlots.h"
#include "platform/MessageBox.h"
#include "platform/MessageQueue.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <thread>

using namespace restest;

namespace {

// A ".fnx_itm" file: mesh, a material whose floats count up from 0.5,
// texture and the kept value.
std::string FnxItm(int32_t nMesh, int32_t nTexture, int32_t nExtra = 99) {
    ItemModelFile file;
    file.nMesh = nMesh;
    // Writes 17 floats in a row through one pointer, so it relies on the material being 17 floats
    // without gaps that begin with diffuse[0]. The first becomes 0.5 and the last, power, 16.5.
    float* f = &file.material.diffuse[0];
    for (int i = 0; i < 17; ++i)
        f[i] = 0.5f + float(i);
    file.nTexture = nTexture;
    file.nExtra = nExtra;
    // Built from pointer and length, since the record's bytes contain zeros that would end a C
    // string early.
    return std::string(reinterpret_cast<const char*>(&file), sizeof(file));
}

// A manager with its model tables, as after Create.
std::unique_ptr<Player_Manager> WithTables() {
    // A new manager has no model tables yet; the lookups index them by model or kind, so they have
    // to exist before a test fills in part counts.
    auto pm = std::make_unique<Player_Manager>();
    pm->m_pPcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
    pm->m_pNpcModelInfo = std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
    return pm;
}

// Puts the process-wide player and NPC tables back as they were built.
class WorldTables : public ::testing::Test {
protected:
    // The tests write kinds, races, states and links straight into the global tables, and a
    // leftover race such as -2 or -3 would change the lookups of a later test.
    void TearDown() override {
        for (NpcInfo& info : g_Map.m_NpcInfo)
            info = NpcInfo{};
        g_Pc.m_MyEntry.byState = 0;
        for (PcTableEntry& entry : g_Pc.m_PcTable)
            entry.byState = 0;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
    }
};

class ItemModelTest : public ResFixture {
protected:
    // The meshes sit in the process-wide manager, not in a local one, so they would still be
    // loaded in the next test.
    void TearDown() override {
        for (int m : {5, 6})
            g_Player_Manager.m_Meshes[m].Release();
        ResFixture::TearDown();
    }
};

TEST_F(ItemModelTest, FileFieldsAndOwnVertexBuffer) {
    const std::string mesh = Msh(4, 2, 0, 0);
    // An item's Load looks its mesh up in the process-wide manager, so mesh 5 has to be there
    // before the first item is read. Mesh 6 is deliberately left unloaded.
    g_Player_Manager.m_Meshes[5].LoadFromMemory(reinterpret_cast<const uint8_t*>(mesh.data()), mesh.size(), 0,
                                                "m5");
    // Items 1, 2 and 5 name the loaded mesh, item 3 a number past the character meshes and item 4
    // a mesh that is not loaded. Item 5 is also cut to 79 bytes, and item 9, asked for below, is
    // not in the archive at all.
    UseArchive({{"chr\\0001.fnx_itm", FnxItm(5, 40)},
                {"chr\\0002.fnx_itm", FnxItm(5, 41)},
                {"chr\\0003.fnx_itm", FnxItm(2249 + 1, 42)},
                {"chr\\0004.fnx_itm", FnxItm(6, 43)},
                {"chr\\0005.fnx_itm", FnxItm(5, 44).substr(0, 79)}});
    // Type (attribute 4) 0, 1, 3 and 9 items get a buffer with the create
    // flag; a mesh outside the character meshes or not loaded gives none.
    const struct {
        const char* path;
        uint8_t type;
        int flag;
        bool loaded, buffer;
    } cases[] = {
        {"chr\\0001.fnx_itm", 3, 1, true, true},   {"chr\\0001.fnx_itm", 9, 0, true, false},
        {"chr\\0002.fnx_itm", 2, 1, true, false},  {"chr\\0003.fnx_itm", 0, 1, true, false},
        {"chr\\0004.fnx_itm", 1, 1, true, false},  {"chr\\0005.fnx_itm", 0, 1, false, false},
        {"chr\\0009.fnx_itm", 0, 1, false, false},
    };
    // Load's result and the buffer are separate answers: a mesh that cannot be used still gives a
    // loaded item without a buffer, while a short or absent file makes Load fail and leaves
    // m_nMesh at -1.
    for (const auto& c : cases) {
        CItemModel model;
        // The type has to be set before Load, which reads it to decide whether the item gets a
        // vertex buffer of its own.
        model.m_Attr[CItemModel::kAttrType] = c.type;
        EXPECT_EQ(model.Load(c.path, c.flag), c.loaded) << c.path << " " << int(c.type);
        EXPECT_EQ(model.m_pVB != nullptr, c.buffer) << c.path << " " << int(c.type);
        EXPECT_EQ(model.m_Attr[CItemModel::kAttrType], c.type); // the attribute row stays
        if (!c.loaded) {
            EXPECT_EQ(model.m_nMesh, -1);
        }
    }
    CItemModel model;
    model.m_Attr[CItemModel::kAttrType] = 0;
    ASSERT_TRUE(model.Load("chr\\0001.fnx_itm", 1));
    // A second Load on a loaded model is refused and changes nothing: the texture below is still
    // 40 from the first file, not 41.
    EXPECT_FALSE(model.Load("chr\\0002.fnx_itm", 1)); // loaded once
    EXPECT_EQ(model.m_nMesh, 5);
    EXPECT_EQ(model.m_nTexture, 40);
    EXPECT_EQ(model.m_nExtra, 99);
    EXPECT_EQ(model.m_Material.diffuse[0], 0.5f);
    EXPECT_EQ(model.m_Material.power, 16.5f);
    ASSERT_NE(model.m_pVB, nullptr);
    EXPECT_EQ(model.m_pVB->Fvf(), plat::kFvfMeshVertex);
    const std::vector<uint8_t> bytes = model.m_pVB->ReadBytes();
    // Stops the test if the size is wrong, because the memcmp below reads that many bytes from the
    // mesh's vertices as well.
    ASSERT_EQ(bytes.size(), 4 * sizeof(plat::MeshVertex));
    EXPECT_EQ(std::memcmp(bytes.data(), g_Player_Manager.m_Meshes[5].m_Vertices.data(), bytes.size()), 0);
    bool bShortLogged = false;
    // The short file was read back in the case loop; its failure must have left a line in the
    // error log that names the path.
    for (const std::string& line : ErrorLines())
        bShortLogged = bShortLogged || line.find("chr\\0005.fnx_itm") != std::string::npos;
    EXPECT_TRUE(bShortLogged);
    model.Release();
    EXPECT_EQ(model.m_pVB, nullptr);
    // Release sets the attribute row back too, unlike Load, which keeps it. A model that is to be
    // loaded again needs its type set anew.
    EXPECT_EQ(model.m_Attr[CItemModel::kAttrNumber], 255);
}

// Checks how a part's mesh, texture and visibility depend on the character's table entry. NPC
// numbers are offsets into shared arrays: NPC item n is item model 6000 + n, its mesh number
// counts from 2250 and its texture number from 1000.
TEST_F(WorldTables, DisplayStatesAndHorseParts) {
    auto pm = WithTables();
    for (int kind : {6, 7, 9, 182, 295})
        pm->m_pNpcModelInfo[kind].m_nPartCount = 2;
    pm->m_ItemModels[720].m_nMesh = 30; // a character saddle
    pm->m_ItemModels[720].m_nTexture = 31;
    // Same numbers as the saddle above, so a lookup in the wrong half of the item table would show
    // 2280 in place of 30.
    pm->m_ItemModels[6002].m_nMesh = 30; // NPC item 2 with the same numbers
    pm->m_ItemModels[6002].m_nTexture = 31;
    pm->m_ItemModels[6001].m_nMesh = 4;
    pm->m_ItemModels[6001].m_nTexture = 5;
    pm->m_ItemModels[6001].m_Attr[CItemModel::kAttrNumber] = 1;
    pm->m_ItemModels[6001].m_Attr[CItemModel::kAttrType] = 5;

    chrtest::ScopedNpc slotHorse(40, 6);
    CCharacter& horse = slotHorse.chr;
    horse.m_nPartItem[0] = 1;
    horse.m_nPartItem[1] = 1;
    horse.m_nPartItem[2] = 720;
    horse.m_nPartItem[3] = 2;
    // Horse codes: the NPC kind of the slot when it is 6, 182 or 295.
    const struct {
        int kind, withFlag, without;
    } counts[] = {{6, 4, 2}, {182, 4, 2}, {295, 5, 2}, {7, 2, 2}, {-1, -1, -1}};
    // Only the kind in the slot's record changes; the character object stays the same. With the
    // flag set, horse kinds count their extra parts (4, 4 and 5), and kind 7 stays at its model's
    // 2. A kind of -1 gives no count but -1.
    for (const auto& c : counts) {
        g_Map.m_NpcInfo[40].idx = c.kind;
        EXPECT_EQ(pm->GetPartCount(&horse, 1), c.withFlag) << c.kind;
        EXPECT_EQ(pm->GetPartCount(&horse, 0), c.without) << c.kind;
    }
    g_Map.m_NpcInfo[40].idx = 295;
    g_Map.m_NpcInfo[40].state = 5;
    // Parts 2 and 3 of a horse are character items and keep their own
    // textures; the other parts follow the display state.
    EXPECT_EQ(pm->GetPartMesh(&horse, 2), 30);
    // State 5 is already set here and would give texture 1058; the saddle keeps its own 31.
    EXPECT_EQ(pm->GetPartTexture(&horse, 2), 31);
    EXPECT_EQ(pm->GetPartMesh(&horse, 3), -1); // character item model 2 has no mesh
    // The item's own texture is 5, which would be 1005; display state 5 replaces it with 1058. The
    // mesh is not affected by the state and stays 2250 + 4 = 2254.
    EXPECT_EQ(pm->GetPartTexture(&horse, 0), 1058);
    EXPECT_EQ(pm->GetPartMesh(&horse, 0), 2254);
    EXPECT_TRUE(pm->IsPartType2Or4To6(&horse, 0));
    g_Map.m_NpcInfo[40].state = 11;
    EXPECT_EQ(pm->GetPartTexture(&horse, 1), 1191);
    g_Map.m_NpcInfo[40].state = 0;
    // State 0 replaces nothing, so the item's own texture shows: 1000 + 5.
    EXPECT_EQ(pm->GetPartTexture(&horse, 1), 1005);
    // Without a horse code part 2 is NPC item 720: beyond the NPC items.
    g_Map.m_NpcInfo[40].idx = 9;
    EXPECT_EQ(pm->GetPartMesh(&horse, 2), -1);
    // The part still holds item 2, but without a horse code it is read as NPC item 2, model 6002,
    // whose mesh is 2250 + 30 = 2280. As a horse part the same number gave -1.
    EXPECT_EQ(pm->GetPartMesh(&horse, 3), 2280);

    // A tamed horse hides its back (part 1) under a covering saddle.
    g_Map.m_NpcInfo[40].race = -3;
    // The slot's kind is still 9 here, so race -3 and not a horse code turns the hiding on. Item
    // 720 in part 2 covers the back, 722 does not, and item 2464 in part 3 hides it again. Only
    // part 1 is affected.
    EXPECT_FALSE(pm->IsPartShown(&horse, 1));
    horse.m_nPartItem[2] = 722;
    EXPECT_TRUE(pm->IsPartShown(&horse, 1));
    horse.m_nPartItem[3] = 2464;
    EXPECT_FALSE(pm->IsPartShown(&horse, 1));
    EXPECT_TRUE(pm->IsPartShown(&horse, 0));
    // An empty part, item -1, is not shown whatever the saddle is.
    horse.m_nPartItem[4] = -1;
    EXPECT_FALSE(pm->IsPartShown(&horse, 4));
    // With race -1 the back shows although item 2464 is still in part 3.
    g_Map.m_NpcInfo[40].race = -1;
    EXPECT_TRUE(pm->IsPartShown(&horse, 1));

    // Players: the own entry and the table entries give the state.
    pm->m_pPcModelInfo[0].m_nPartCount = 6;
    chrtest::ScopedPlayer slotOther(9, 0);
    CCharacter& own = g_Pc.m_MyCharacter;
    CCharacter& other = slotOther.chr;
    g_Pc.m_MyEntry.nIndex = 0;
    own.m_nPartItem[0] = other.m_nPartItem[0] = 720;
    const struct {
        uint8_t state;
        int texture;
    } states[] = {{0, 31}, {5, 1058}, {11, 1191}, {3, 31}};
    // States 5 and 11 replace the texture, states 0 and 3 leave the item's own 31.
    for (const auto& s : states) {
        g_Pc.m_MyEntry.byState = s.state;
        g_Pc.m_PcTable[9].byState = s.state;
        // Parts 1 and 5 are empty. A replacing state gives its texture even to them, while under
        // states 0 and 3 they have none and answer -1.
        for (int part : {0, 1, 5})
            EXPECT_EQ(pm->GetPartTexture(&own, part), part == 0 || s.texture != 31 ? s.texture : -1)
                << int(s.state) << " part " << part;
        EXPECT_EQ(pm->GetPartTexture(&other, 0), s.texture) << int(s.state);
    }
    // Table entry 9 still has state 3 from the last row, so a 1058 here would mean that the own
    // state leaks into other players.
    g_Pc.m_MyEntry.byState = 5;
    EXPECT_EQ(pm->GetPartTexture(&other, 0), 31); // the own entry is not the table's
    // g_Pc lives on after the test, so the own character's model and part are emptied again.
    g_Pc.m_MyEntry.nIndex = -1;
    own.m_nPartItem[0] = -1;
}

TEST(ChrPartLookupTest, VertexCountsMaterialsAndItemVertices) {
    auto pm = WithTables();
    plat::NullDevice device{plat::GfxCreateParams{16, 16}};
    plat::GfxDevice* saved = g_pDevice;
    // The local device stands in only while the meshes load. The global pointer is put back right
    // after, since the device ends with this test.
    g_pDevice = &device;
    const std::string mesh = Msh(5, 1, 0, 0);
    for (int m : {12, 2260})
        pm->m_Meshes[m].LoadFromMemory(reinterpret_cast<const uint8_t*>(mesh.data()), mesh.size(), 0, "m");
    g_pDevice = saved;
    pm->m_pPcModelInfo[1].m_nPartCount = 2;
    // Item model 0 supplies the fallback material: power 7 is what a null character or an empty
    // part gets below.
    pm->m_ItemModels[0].m_Material.power = 7.0f;
    pm->m_ItemModels[3].m_nMesh = 12;
    pm->m_ItemModels[3].m_Material.power = 3.0f;
    pm->m_ItemModels[4].m_nMesh = 2260; // an NPC mesh named by a character item: none
    // NPC item 8 with NPC mesh 10, which is entry 2250 + 10 = 2260 in the shared mesh array.
    pm->m_ItemModels[6008].m_nMesh = 10;
    pm->m_ItemModels[6008].m_Material.power = 8.0f;
    chrtest::ScopedPlayer slotPlayer(9, 1);
    CCharacter& player = slotPlayer.chr;
    player.m_nPartItem[0] = 3;
    player.CreatePcState().held[1] = 3;
    chrtest::ScopedNpc slotNpc(11, 0);
    CCharacter& npc = slotNpc.chr;
    npc.m_nPartItem[1] = 8;
    // The source says how the part number is read: 0 is a worn part, 1 a held item, 2 the item
    // model number itself. So (3, 2) asks for item 3 directly, and (4, 2) finds an item whose mesh
    // is not a character mesh. An empty part or hand and a null character give -1.
    const struct {
        const CCharacter* chr;
        int part, source, count;
    } cases[] = {
        {&player, 0, 0, 5},  {&player, 1, 1, 5}, {&player, 3, 2, 5}, {&player, 4, 2, -1}, {&player, 1, 0, -1},
        {&player, 2, 1, -1}, {&npc, 1, 0, 5},    {&npc, 0, 0, -1},   {nullptr, 0, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pm->GetPartVertexCount(c.chr, c.part, c.source), c.count)
            << (c.chr == &npc) << " " << c.part << " " << c.source;
    EXPECT_EQ(pm->GetPartMaterial(&player, 0).power, 3.0f);
    EXPECT_EQ(pm->GetPartMaterial(&npc, 1).power, 8.0f);
    EXPECT_EQ(pm->GetPartMaterial(nullptr, 1).power, 7.0f);
    EXPECT_EQ(pm->GetPartMaterial(&player, 2).power, 7.0f); // empty part
    EXPECT_EQ(pm->GetItemVertexPosition(3, 4).y, 8.0f);
    EXPECT_EQ(pm->GetItemVertexPosition(6008, 2).z, 6.0f);
    // The mesh has 5 vertices, so 4 is the last good index. The value 1 << 30 is there because its
    // byte offset no longer fits 32 bits; a range check made after the multiplication could let it
    // pass.
    for (int v : {5, -1, 1 << 30})
        EXPECT_EQ(pm->GetItemVertexPosition(3, v).x, 0.0f) << v;
    EXPECT_EQ(pm->GetItemVertexPosition(4, 1).x, 0.0f);
    EXPECT_EQ(pm->GetItemVertexPosition(6500, 1).x, 0.0f);
}

// Animation 7 with one bone whose base matrix is a translation by (1, 2, 3)
// and keys: 0 turns nothing at (0, 0, 0), 1 turns 90 degrees about y at
// (10, 0, 0).
void TwoKeyAnimation(Player_Manager& pm, int nAni) {
    CResAni& ani = pm.m_Anis[nAni];
    ani.m_bLoaded = 1;
    ani.m_nFrameCount = 2;
    ani.m_Bones.resize(1);
    ani.m_Bones[0].matrix.m[3][0] = 1.0f;
    ani.m_Bones[0].matrix.m[3][1] = 2.0f;
    ani.m_Bones[0].matrix.m[3][2] = 3.0f;
    // A quaternion holds the half angle: for 90 degrees about y, the y and w components are the
    // sine and cosine of 45 degrees, both the square root of 0.5.
    const float s = std::sqrt(0.5f);
    // Each key lists the rotation as x, y, z, w and then the position.
    ani.m_Bones[0].keys = {AniKey{0, 0, 0, 1, 0, 0, 0}, AniKey{0, s, 0, s, 10, 0, 0}};
}

TEST(ChrBoneTest, BaseAndInterpolatedMatrices) {
    auto pm = WithTables();
    TwoKeyAnimation(*pm, 7);
    pm->m_Motions[2][3].nAni = 7;
    // Animation 8 is never loaded, so model 2 gets the matrix asked for below only if motion 60 is
    // really read as motion 3.
    pm->m_Motions[2][60].nAni = 8;
    pm->m_Motions[1][60].nAni = 7;
    chrtest::ScopedPlayer slotPlayer(9, 2);
    CCharacter& player = slotPlayer.chr;
    // Model 2 reads motion 60 as motion 3.
    EXPECT_EQ(pm->GetBoneBaseMatrix(&player, 60, 0).m[3][1], 2.0f);
    // Bone 1 does not exist. The answer is a matrix of zeros, and its [3][3] of 0 tells it from an
    // identity.
    EXPECT_EQ(pm->GetBoneBaseMatrix(&player, 60, 1).m[3][3], 0.0f);
    EXPECT_EQ(pm->GetBoneBaseMatrix(nullptr, 3, 0).m[0][0], 0.0f);
    slotPlayer.SetModel(1);
    // Model 1 reads motion 60 as it stands, and there it plays animation 7.
    EXPECT_EQ(pm->GetBoneBaseMatrix(&player, 60, 0).m[0][0], 1.0f);

    plat::Matrix4 m;
    // Halfway: 45 degrees about y, translation halfway between the keys.
    ASSERT_TRUE(pm->GetInterpolatedBoneMatrix(m, 7, 0, 0, 0.5f));
    const float c = std::cos(0.785398f);
    EXPECT_NEAR(m.m[0][0], c, 1e-5f);
    // The sign of this element depends on the rotation's handedness, which the test leaves open by
    // taking the absolute value.
    EXPECT_NEAR(std::fabs(m.m[0][2]), c, 1e-5f);
    // Halfway between x 0 and x 10. The base matrix's translation of 1 is not added in, so a
    // caller gets the keys' own movement.
    EXPECT_NEAR(m.m[3][0], 5.0f, 1e-5f);
    // The last key is key k alone, whatever t.
    ASSERT_TRUE(pm->GetInterpolatedBoneMatrix(m, 7, 0, 1, 0.5f));
    EXPECT_NEAR(m.m[0][0], 0.0f, 1e-5f);
    EXPECT_NEAR(m.m[3][0], 10.0f, 1e-5f);
    EXPECT_NEAR(m.m[3][3], 1.0f, 1e-5f);
    // Each row is animation, bone, key: a key past the two, a bone past the one, an animation past
    // the table, and a negative animation and key. Each index is checked separately.
    const int badKeys[][3] = {{7, 0, 2}, {7, 1, 0}, {2400, 0, 0}, {-1, 0, 0}, {7, 0, -1}};
    for (const auto& bad : badKeys) {
        EXPECT_FALSE(pm->GetInterpolatedBoneMatrix(m, bad[0], bad[1], bad[2], 0.0f))
            << bad[0] << bad[1] << bad[2];
        EXPECT_EQ(m.m[0][0], 0.0f);
    }
    float q[4], p[3];
    EXPECT_TRUE(pm->GetAniKeyRotation(q, 7, 0, 1));
    EXPECT_TRUE(pm->GetAniKeyPosition(p, 7, 0, 1));
    EXPECT_EQ(p[0], 10.0f);
    // Key 2 is one past the last, and the position lookup refuses it just as the matrix lookup
    // does.
    EXPECT_FALSE(pm->GetAniKeyPosition(p, 7, 0, 2));
}

class FlyingItemTest : public WorldTables {
protected:
    void SetUp() override {
        // Launch works out its end time from the stored frame time, so a fixed start makes the
        // times below predictable.
        StoreFrameTime(10000);
        // The flights aim at this player by slot number. It has to be active, because a flight
        // whose target is not active is dropped at its next update.
        CCharacter& target = g_Pc.m_PcCharacter[4];
        target.m_bActive = 1;
        target.m_matWorld.m[3][0] = 100.0f;
        target.m_matWorld.m[3][2] = 0.0f;
    }
    void TearDown() override {
        g_Pc.m_PcCharacter[4].Remove();
        WorldTables::TearDown();
    }
};

// First fills all slots to see which one a new item takes, then follows single flights through
// arrival and through the loss of the target.
TEST_F(FlyingItemTest, SlotsAreReusedAndFlightsMove) {
    auto pm = std::make_unique<Player_Manager>();
    const plat::Vec3 start{0.0f, 0.0f, 0.0f}, offset{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < Player_Manager::kFlyingItemCount; ++i)
        pm->AddFlyingItem(1, 4, 0, start, offset, 0, 100 + i);
    // The first free slot is taken each time, so the item models stand in the order they were
    // added.
    for (int i = 0; i < Player_Manager::kFlyingItemCount; ++i)
        EXPECT_EQ(pm->m_FlyingItems[i].m_nItemModel, 100 + i);
    // All in use: slot 0 is taken over.
    pm->AddFlyingItem(1, 4, 0, start, offset, 0, 999);
    EXPECT_EQ(pm->m_FlyingItems[0].m_nItemModel, 999);
    EXPECT_EQ(pm->m_FlyingItems[1].m_nItemModel, 101);
    // A freed slot is the next one used.
    pm->m_FlyingItems[7].Reset();
    pm->AddFlyingItem(1, 4, 0, start, offset, 0, 555);
    EXPECT_EQ(pm->m_FlyingItems[7].m_nItemModel, 555);
    // All flights were aimed at player slot 4, so one call has to empty the whole table.
    pm->RemoveFlyingItemsOf(1, 4);
    for (const CFlyingItem& item : pm->m_FlyingItems)
        EXPECT_TRUE(item.IsFree());

    // A 133 ms flight (w = 3 from x 24) shows halfway 33 ms after launch and
    // ends at arrival.
    const plat::Vec3 far{24.0f, 0.0f, 0.0f};
    ASSERT_EQ(CFlyingItem::FlightTime(far, offset), 133);
    CFlyingItem item;
    item.Launch(1, 4, 0, far, offset, 0);
    EXPECT_EQ(item.m_dwEndTime, 10133u);
    StoreFrameTime(10033);
    item.Update(false, 0, 0);
    // 100 of the 133 ms are left, and these count as half the way: 100 + (24 - 100) * 0.5 = 62.
    // The target's x is 100, and the flight's start is in world coordinates too.
    EXPECT_NEAR(item.m_vPosition.x, 100.0f + (24.0f - 100.0f) * 0.5f, 1e-3f);
    StoreFrameTime(10133);
    // The end time itself already counts as arrived, so the slot is free at exactly 10133.
    item.Update(false, 0, 0);
    EXPECT_TRUE(item.IsFree());
    // The target leaving frees the slot at the next update.
    item.Launch(1, 4, 0, far, offset, 0);
    g_Pc.m_PcCharacter[4].m_bActive = 0;
    // The second flight was launched at 10133 and would end at 10266. At 10140 it is still under
    // way, so only the missing target can free it.
    StoreFrameTime(10140);
    item.Update(false, 0, 0);
    EXPECT_TRUE(item.IsFree());
}

TEST(FlyingItemTimeTest, FlightTimeByLargestComponent) {
    // The time depends on start minus offset. For a single component the expected values fit 200 *
    // (w - 1) / w, with w the component divided by 8 in whole numbers: 40 gives w 5 and 160 ms,
    // and 500 - 480 = 20 gives w 2 and 100 ms. At 8 the result is 25 rather than 0, and at 64 it
    // is the full 200. The sign counts: -500 gives 25.
    const struct {
        plat::Vec3 start, offset;
        int ms;
    } cases[] = {
        {{64, 0, 0}, {0, 0, 0}, 200},    {{8, 0, 0}, {0, 0, 0}, 25},     {{16, 0, 0}, {0, 0, 0}, 100},
        {{56, 0, 0}, {0, 0, 0}, 171},    {{-500, 0, 0}, {0, 0, 0}, 25},  {{10, 0, 40}, {0, 0, 0}, 160},
        {{-40, 40, 0}, {0, 0, 0}, 160},  {{0, -40, 40}, {0, 0, 0}, 160}, {{0, 40, -40}, {0, 0, 0}, 25},
        {{500, 0, 0}, {480, 0, 0}, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFlyingItem::FlightTime(c.start, c.offset), c.ms)
            << c.start.x << " " << c.start.y << " " << c.start.z;
}

// Stored vertices are found again by mesh, animation slot and frame. The test stores for one
// player, shows which states keep a character out of the cache, then repeats the second part as
// the own character and clears one mesh.
TEST(SkinCacheTest, StoreFindAndClear) {
    auto pm = WithTables();
    plat::NullDevice device{plat::GfxCreateParams{16, 16}};
    plat::GfxDevice* saved = g_pDevice;
    g_pDevice = &device;
    const std::string mesh = Msh(2, 1, 2, 0);
    for (int m : {7, 8})
        pm->m_Meshes[m].LoadFromMemory(reinterpret_cast<const uint8_t*>(mesh.data()), mesh.size(), 0, "m");
    g_pDevice = saved;
    pm->m_ItemModels[50].m_nMesh = 7;
    pm->m_ItemModels[51].m_nMesh = 8;
    pm->m_pPcModelInfo[0].m_nPartCount = 6;
    chrtest::ScopedPlayer slotChr(3, 0);
    CCharacter& chr = slotChr.chr;
    chr.CreatePcState();
    chr.m_nPartItem[0] = 50;
    chr.m_nPartItem[1] = 51;
    chr.m_nAniIdx = 27; // slot 0
    // Frame 11 is the last of the twelve cached frames, since counting starts at 0.
    chr.m_nFrame = 11;
    const float pos[6] = {1, 2, 3, 4, 5, 6};
    int nSlot = -1;
    // The mesh has two vertices of three floats each. Five floats are refused as a whole, so
    // nothing can be found afterwards.
    pm->StoreSkinnedVertices(&chr, 0, pos, 5); // too short
    EXPECT_EQ(pm->FindSkinnedVertices(&chr, nSlot, 0), -1);
    pm->StoreSkinnedVertices(&chr, 0, pos, 6);
    pm->StoreSkinnedVertices(&chr, 1, pos, 6); // mesh 8 is cached for the own character only
    // The result tells which cached mesh was found, and nSlot receives the animation's slot.
    EXPECT_EQ(pm->FindSkinnedVertices(&chr, nSlot, 0), 0);
    EXPECT_EQ(nSlot, 0);
    EXPECT_EQ(pm->FindSkinnedVertices(&chr, nSlot, 1), -1);
    // Stops the test on null, as the next line reads through the pointer.
    ASSERT_NE(pm->GetSkinnedVertices(0, 0, 11, 0), nullptr);
    EXPECT_EQ((*pm->GetSkinnedVertices(0, 0, 11, 0))[5], 6.0f);
    // Frames past the twelve, a blend, a turned head or another animation
    // neither store nor find.
    for (auto change :
         {+[](CCharacter& c) { c.m_nFrame = 12; }, +[](CCharacter& c) { c.m_fFrac = 0.5f; },
          +[](CCharacter& c) { c.CreatePcState().byHeadTurn = 1; }, +[](CCharacter& c) { c.m_nAniIdx = 5; },
          +[](CCharacter& c) { c.m_pPcState.reset(); }}) {
        chrtest::ScopedPlayer slotOther(4, 0);
        CCharacter& other = slotOther.chr;
        other.CreatePcState();
        other.m_nPartItem[0] = 50;
        other.m_nAniIdx = 27;
        other.m_nFrame = 11;
        // Applied last, so the change is the only difference from the character whose vertices are
        // already stored for this item, animation and frame. A -1 below therefore comes from the
        // change and not from an empty cache.
        change(other);
        pm->StoreSkinnedVertices(&other, 0, pos, 6);
        EXPECT_EQ(pm->FindSkinnedVertices(&other, nSlot, 0), -1);
    }
    chr.m_nAniIdx = 89; // slot 1 of the same frame is still empty
    EXPECT_EQ(pm->FindSkinnedVertices(&chr, nSlot, 0), -1);
    // The slot is filled in although nothing was found, so only the return value tells a hit from
    // a miss.
    EXPECT_EQ(nSlot, 1);

    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_Pc.m_MyEntry.nIndex = 0;
    // Index 256 in the world mode stands for the own character, and for it mesh 8, refused above,
    // is now stored. The animation is still 89, so this goes into slot 1.
    chr.m_nTableIndex = 256;
    pm->StoreSkinnedVertices(&chr, 1, pos, 6);
    EXPECT_EQ(pm->FindSkinnedVertices(&chr, nSlot, 1), 1);
    // Clears by mesh number and not by the character's current animation: the vertices of mesh 7
    // were stored under animation 27 and go too, while those of mesh 8 stay.
    pm->ClearSkinnedVertices(&chr, 7);
    EXPECT_EQ(pm->GetSkinnedVertices(0, 0, 11, 0), nullptr);
    EXPECT_EQ(pm->m_SkinCache[0][0].nKey, 7); // the key stays
    EXPECT_EQ(pm->FindSkinnedVertices(&chr, nSlot, 1), 1);
    g_App.m_nGameMode = 0;
    g_Pc.m_MyEntry.nIndex = -1;
}

TEST_F(WorldTables, NpcCharactersSortListAndFootprints) {
    auto pm = WithTables();
    EXPECT_EQ(pm->GetCharacter(0, 12), &g_Map.m_NpcTable[12]);
    // The table has a spare element at 256, but the lookup does not hand it out.
    EXPECT_EQ(pm->GetCharacter(0, 256), nullptr);
    EXPECT_EQ(pm->GetCharacter(0, -1), nullptr);
    EXPECT_EQ(pm->GetCharacter(2, 0), nullptr);

    pm->m_pSortList = std::make_unique<ChrSortEntry[]>(Player_Manager::kSortEntryCount);
    g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = 12;
    // Two NPCs, the own character (256) and another player. The second NPC and that player share
    // number 12, so the reset has to look at the kind as well as the number.
    for (auto e : {std::pair<uint8_t, int16_t>{0, 11}, {0, 12}, {1, 256}, {1, 12}})
        pm->AddChrSortEntry(e.first, e.second);
    // Keeps the own character and the NPC it is linked to, and marks the other entries free with
    // bPC 255. Player 12 goes although its number matches the link.
    pm->ResetChrSortList(0);
    int kept = 0;
    for (int i = 0; i < Player_Manager::kSortEntryCount; ++i)
        if (pm->m_pSortList[i].bPC != 255) {
            ++kept;
            const ChrSortEntry& e = pm->m_pSortList[i];
            EXPECT_TRUE((e.bPC == 0 && e.tbIdx == 12) || (e.bPC == 1 && e.tbIdx == 256));
        }
    EXPECT_EQ(kept, 2);
    EXPECT_TRUE(pm->TestSortEntryDistance(5.0f)); // nothing checked since the reset

    pm->m_NpcAttr[2].footprint = 3;
    pm->m_NpcAttr[40].footprint = 1;
    g_Map.m_NpcInfo[5].idx = 40;
    EXPECT_EQ(pm->GetNpcFootprint(5), 1);
    g_Map.m_NpcInfo[5].race = -2; // a live item
    // A live item reads attribute row 2 whatever its kind is, so the 1 of row 40 no longer counts.
    EXPECT_EQ(pm->GetNpcFootprint(5), 3);
    g_Map.m_NpcInfo[6].idx = 9999;
    // Slot 6 has a kind far past the table, slot 7 was never filled, and the last two are outside
    // the slots.
    for (int slot : {6, 7, -1, 256})
        EXPECT_EQ(pm->GetNpcFootprint(slot), -1) << slot;
}

class ShadowMapTest : public WorldTables {
protected:
    // The shadow targets were made on this fixture's device but hang on global characters, so they
    // are released before the device goes away with the fixture.
    void TearDown() override {
        g_Pc.m_MyCharacter.m_Shadow.Release();
        for (CCharacter& chr : g_Pc.m_PcCharacter)
            chr.m_Shadow.Release();
        for (CCharacter& chr : g_Map.m_NpcTable)
            chr.m_Shadow.Release();
        g_pDevice = saved;
        WorldTables::TearDown();
    }
    plat::NullDevice device{plat::GfxCreateParams{16, 16}};
    // Taken when the fixture is built, before the test body points g_pDevice at the local device.
    plat::GfxDevice* saved = g_pDevice;
};

TEST_F(ShadowMapTest, TargetsForEveryCharacterOnce) {
    g_pDevice = &device;
    g_Player_Manager.CreateShadowTargets();
    const CCharacter* made[] = {&g_Pc.m_MyCharacter, &g_Pc.m_PcCharacter[0], &g_Pc.m_PcCharacter[255],
                                &g_Map.m_NpcTable[0], &g_Map.m_NpcTable[255]};
    for (const CCharacter* chr : made) {
        ASSERT_TRUE(chr->m_Shadow.IsMade());
        EXPECT_EQ(chr->m_Shadow.pTarget->Width(), 64);
        EXPECT_EQ(chr->m_Shadow.pTarget->Height(), 64);
        EXPECT_EQ(chr->m_Shadow.pTarget->Format(), plat::GfxFormat::R5G6B5);
        EXPECT_FALSE(chr->m_Shadow.pTarget->HasDepth());
    }
    EXPECT_FALSE(g_Map.m_NpcTable[256].m_Shadow.IsMade()); // the spare stays empty
    // Made once; emptying a character keeps its target.
    const plat::GfxTexture* before = g_Pc.m_PcCharacter[3].m_Shadow.GetTexture();
    g_Pc.m_PcCharacter[3].Remove();
    g_Player_Manager.CreateShadowTargets();
    EXPECT_EQ(g_Pc.m_PcCharacter[3].m_Shadow.GetTexture(), before);

    // A target scene runs outside the device's scene only.
    plat::GfxRenderTarget& target = *g_Pc.m_MyCharacter.m_Shadow.pTarget;
    // Making the targets may have left calls in the log, so it is emptied before the exact
    // comparison below.
    device.ClearCallLog();
    ASSERT_EQ(device.BeginScene(), plat::kOk);
    EXPECT_EQ(device.BeginTargetScene(target), plat::kFail);
    ASSERT_EQ(device.EndScene(), plat::kOk);
    ASSERT_EQ(device.BeginTargetScene(target), plat::kOk);
    EXPECT_EQ(device.CurrentTarget(), &target);
    // A target scene must be closed with EndTargetScene; EndScene fails and leaves it open, as the
    // Clear and the successful end below show.
    EXPECT_EQ(device.EndScene(), plat::kFail);
    device.Clear(plat::kClearTarget, 0x00FFFFFF, 1.0f, 0);
    EXPECT_EQ(device.EndTargetScene(), plat::kOk);
    EXPECT_EQ(device.EndTargetScene(), plat::kFail);
    // Refused calls leave no entry: the early BeginTargetScene, the EndScene inside the target
    // scene and the second EndTargetScene are absent.
    const std::vector<std::string> expected = {"BeginScene", "EndScene", "BeginTargetScene 64x64",
                                               "Clear 1 00ffffff", "EndTargetScene"};
    EXPECT_EQ(device.CallLog(), expected);
}

TEST(RenderTargetTest, SizesAndFormats) {
    plat::NullDevice device{plat::GfxCreateParams{16, 16}};
    // Sizes from 1 to 8192 are accepted, both ends included; 0 and 8193 are refused. A compressed
    // or an index format cannot be drawn to and is refused even at a good size.
    EXPECT_NE(device.CreateRenderTarget(1, 8192, plat::GfxFormat::A8R8G8B8, true), nullptr);
    EXPECT_EQ(device.CreateRenderTarget(0, 64, plat::GfxFormat::R5G6B5, false), nullptr);
    EXPECT_EQ(device.CreateRenderTarget(64, 8193, plat::GfxFormat::R5G6B5, false), nullptr);
    EXPECT_EQ(device.CreateRenderTarget(64, 64, plat::GfxFormat::Dxt1, false), nullptr);
    EXPECT_EQ(device.CreateRenderTarget(64, 64, plat::GfxFormat::Index16, false), nullptr);
}

class BalanceMessageTest : public ResFixture {
protected:
    void TearDown() override {
        // The hook refers to strings local to the test, which are gone by now, so it must not stay
        // set. The handler and queue are process-wide too.
        plat::SetMessageBoxHook(nullptr);
        plat::SetMessageHandler([](const plat::Message&) { return intptr_t{0}; });
        plat::ResetMessageQueue();
        ResFixture::TearDown();
    }
};

TEST_F(BalanceMessageTest, MissingFileShowsItsBoxFromTheMainThread) {
    // The archive holds another file but no balance file, so LoadBalance fails for that one
    // missing file.
    UseArchive({{"chr\\ATTR.dat", "x 1 2 3\n"}});
    // Drops messages left by earlier work, so that the count of 1 below is the loader's message
    // alone.
    plat::ResetMessageQueue();
    // Plays the part of the application's handler: the loader only posts a message, and the box is
    // opened by whichever thread dispatches it.
    plat::SetMessageHandler([](const plat::Message& m) {
        if (m.msg == Player_Manager::kMsgBalanceMissing)
            Player_Manager::ShowBalanceMessage();
        return intptr_t{0};
    });
    std::string text, title;
    plat::SetMessageBoxHook([&](std::string_view t, std::string_view ti, plat::MessageBoxButtons buttons) {
        text = t;
        title = ti;
        EXPECT_EQ(buttons, plat::MessageBoxButtons::Ok);
        return int{plat::kIdOk};
    });
    auto pm = std::make_unique<Player_Manager>();
    // The loader goes on without waiting for the box.
    std::thread loader([&pm] { EXPECT_FALSE(pm->LoadBalance("")); });
    // Once the loader has ended, text can be read without a race. It is still empty, which shows
    // that the loader did not open the box itself.
    loader.join();
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(pm->m_bBalanceMissing, 1);
    // Only this dispatch, on the test's own thread, opens the box and fills text and title.
    EXPECT_EQ(plat::DispatchMessages(), 1);
    EXPECT_EQ(text, "Error code 0X0150519");
    EXPECT_EQ(title, "chr\\balance.txt");
    bool bLogged = false;
    for (const std::string& line : ErrorLines())
        bLogged = bLogged || line.find("Error code 0X0150519") != std::string::npos;
    EXPECT_TRUE(bLogged);
}

} // namespace

TEST_F(WorldTables, FindEquipSlotForItemModel) {
    auto pm = WithTables();
    // The worn items are global, so the group is emptied before use and again at the end.
    CEquipGroup& worn = g_InterfaceManager.m_Equipment[0];
    worn = CEquipGroup();
    worn.slots[3].m_Item.nItemCode = 0x1000A300; // type 10, subtype 3
    worn.slots[5].m_Item.nItemCode = 0x1000A201; // type 10, subtype 2
    worn.slots[8].m_Item.nItemCode = 0x1000A205; // the same again
    struct Case {
        int type, subType, slot;
    };
    // Slots 5 and 8 both hold type 10, subtype 2, with different last digits. The lower slot wins,
    // and those digits do not count. The row 0, 0 shows that an empty slot is not taken for an
    // item of type 0.
    for (const Case& c : {Case{10, 2, 5}, Case{10, 3, 3}, Case{10, 4, -1}, Case{0, 0, -1}}) {
        pm->m_ItemModels[40].m_Attr[CItemModel::kAttrType] = static_cast<uint8_t>(c.type);
        pm->m_ItemModels[40].m_Attr[CItemModel::kAttrSubType] = static_cast<uint8_t>(c.subType);
        EXPECT_EQ(pm->FindEquipSlotForItemModel(40), c.slot) << c.type << "," << c.subType;
    }
    EXPECT_EQ(pm->FindEquipSlotForItemModel(-1), -1);
    // The count itself is the first number past the item models, so it is refused like -1.
    EXPECT_EQ(pm->FindEquipSlotForItemModel(Player_Manager::kItemModelCount), -1);
    worn = CEquipGroup();
}
