// Character drawing on the null device: draw alpha, black parts, summons,
// the passes, the static NPC path, held items, the shadow pass, the dash
// afterimages, and the rest and pose items.
#include "ChrMotionFixture.h"
#include "ResFixture.h"
#include "app/D3DApplication.h"
#include "app/GameRules.h"
#include "fixtures/ImageFiles.h"
#include "fixtures/SkillTable.h"
#include "platform/GfxStates.h"
#include "platform/MathOps.h"
#include "ui/windows/SkillManager.h"
#include "world/SceneTint.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace chrtest;

namespace {

// What the device held at each indexed draw.
struct DrawState {
    plat::GfxMaterial material;
    plat::Matrix4 world;
    const plat::GfxVertexBuffer* stream = nullptr;
    const plat::GfxVertexBuffer* positions = nullptr;
    uint32_t baseVertex = 0;
    // Counted in vertices, not bytes: the ring tests multiply it by 12, three floats a vertex, to
    // find the place in the buffer's bytes.
    uint32_t positionFirst = 0;
    // Stage 1 and the lighting are taken at the draw because Render puts them back before it
    // returns; reading the device afterwards would show the restored values.
    uint32_t stage1Op = 0;
    uint32_t stage1Arg1 = 0;
    uint32_t lighting = 0;
};

// Copies the device's state into a DrawState before passing the call on to the null device. Tests
// can so check both what a draw used and, from the device itself, what was left set after it.
class RecordingDevice : public plat::NullDevice {
public:
    RecordingDevice() : plat::NullDevice(plat::GfxCreateParams{}) {}
    plat::HResult DrawIndexedPrimitive(plat::GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                       uint32_t startIndex, uint32_t primitiveCount) override {
        DrawState s;
        s.material = GetMaterial();
        GetTransform(plat::kTransformWorld, s.world);
        s.stream = m_stream;
        s.positions = m_positions;
        s.baseVertex = m_baseVertex;
        s.positionFirst = m_positionFirst;
        s.stage1Op = GetTextureStageState(1, plat::tss::kColorOp);
        s.stage1Arg1 = GetTextureStageState(1, plat::tss::kColorArg1);
        s.lighting = GetRenderState(plat::rs::kLighting);
        draws.push_back(s);
        return NullDevice::DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primitiveCount);
    }
    // In draw order, and growing until a test clears it. Tests clear it before a Render whose
    // draws they count from zero.
    std::vector<DrawState> draws;
};

constexpr int kRenderMesh = 60;
// The next slot, kTexture + 1, is not loaded by this fixture; tests use it as a texture that does
// not bind.
constexpr int kTexture = 70;

// Puts a recording device, a three-vertex skinned mesh and a texture into the globals that the
// drawing code reads. TearDown undoes this in an order that matters: whatever holds buffers of the
// device goes first, then the saved device comes back, then the base fixture is taken down.
class RenderTest : public ChrMotionFixture {
protected:
    void SetUp() override {
        ChrMotionFixture::SetUp();
        m_pSavedDevice = g_pDevice;
        g_pDevice = &device;
        // The part buffers are static and shared by the characters, so they would outlast a test.
        // Dropping them here has them made anew on this test's device.
        CCharacter::ReleaseSharedPartBuffers();
        m_nSavedMode = g_App.m_nGameMode;
        // The shadow pass depends on this mode: ShadowPassBetweenScenes finds none once the mode
        // is character select.
        g_App.m_nGameMode = CClientApp::kModeWorld;
        const std::string msh = restest::Msh(3, 1, CResMesh::kKeysSkinned, 0);
        ASSERT_TRUE(g_Player_Manager.m_Meshes[kRenderMesh].LoadFromMemory(
            reinterpret_cast<const uint8_t*>(msh.data()), msh.size(), 0, "test.msh"));
        const std::string bmp = imagefiles::Bmp(imagefiles::Pixels4x4(), 4, 4, imagefiles::BmpKind::Rgb24);
        ASSERT_TRUE(g_Player_Manager.m_Textures[kTexture].LoadFromMemory(bmp.data(), bmp.size()));
        // An index into m_ItemModels. The model gets a mesh and a texture but no vertex buffer of
        // its own, which the DrawItemModel checks rely on.
        body = Item(2, 0);
        g_Player_Manager.m_ItemModels[body].m_nMesh = kRenderMesh;
        g_Player_Manager.m_ItemModels[body].m_nTexture = kTexture;
        // Part 0's material: grey, opaque.
        m_Material.diffuse = {0.5f, 0.5f, 0.5f, 1.0f};
    }
    void TearDown() override {
        g_Player_Manager.m_Meshes[kRenderMesh].Release();
        g_Player_Manager.m_Textures[kTexture].Init();
        // Meshes from StaticMesh may hold vertex buffers, so they are released while the device
        // still stands.
        for (int m : m_Extra)
            g_Player_Manager.m_Meshes[m].Release();
        g_App.m_nGameMode = m_nSavedMode;
        // The highlight test targets player 3; a target left in this global would change the stage
        // states seen by later tests.
        g_Pc.m_nTargetIndex = -1;
        fixtures::ClearSkillTable();
        // Must come before the device member is destroyed with the fixture, as the static buffers
        // were created through it.
        CCharacter::ReleaseSharedPartBuffers();
        g_pDevice = m_pSavedDevice;
        ChrMotionFixture::TearDown();
    }
    // A posed character wearing the body on part 0.
    void Dress(CCharacter& c) {
        // Part 0 gets the body and the grey material, then the skeleton is posed without an
        // animation. If the shared buffer is still missing, a second pose with a stand-by
        // animation slot makes it. Either way the character ends with animation -1 and an empty
        // record, so draw counts in the tests start from zero.
        c.m_nPartItem[0] = body;
        c.m_PartMtrl[0] = m_Material;
        c.m_nAniIdx = -1;
        (void)c.AnimateSkeleton();
        if (CCharacter::SharedPartBuffer(0) == nullptr) {
            // AnimateSkeleton makes the buffers only with an animation.
            c.m_nAniIdx = kPcAni;
            // Marking the slot as loaded is enough for AnimateSkeleton to take the path that
            // creates the buffers; no key data is read from a file. Release after the call clears
            // the slot for other tests.
            g_Player_Manager.m_Anis[kPcAni].m_bLoaded = 1;
            (void)c.AnimateSkeleton();
            g_Player_Manager.m_Anis[kPcAni].Release();
            c.m_nAniIdx = -1;
        }
        device.draws.clear();
        device.ClearCallLog();
    }
    // A mesh of its own with a vertex buffer and keys of type 1.
    int StaticMesh(int nMesh) {
        const std::string msh = restest::Msh(3, 1, CResMesh::kKeysRotPos, 2);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns an int. HeldItem has the same limit.
        EXPECT_TRUE(g_Player_Manager.m_Meshes[nMesh].LoadFromMemory(
            reinterpret_cast<const uint8_t*>(msh.data()), msh.size(), 1, "static.msh"));
        m_Extra.push_back(nMesh);
        return nMesh;
    }
    // Makes an item model with its own vertex buffer. All held items share one mesh and texture,
    // so the buffer's address is what tells a test which item was drawn.
    int HeldItem(int nType, int nSubtype) {
        const int item = Item(nType, nSubtype);
        CItemModel& m = g_Player_Manager.m_ItemModels[item];
        m.m_nMesh = kRenderMesh;
        m.m_nTexture = kTexture;
        // The attribute is one byte, so the index is cut to its low 8 bits. The sheathed item test
        // gives two models the same number to make them twins.
        m.m_Attr[CItemModel::kAttrNumber] = static_cast<uint8_t>(item);
        EXPECT_TRUE(plat::Succeeded(
            device.CreateVertexBuffer(96, 0, plat::kFvfMeshVertex, plat::GfxPool::Managed, m.m_pVB)));
        return item;
    }

    // A member, so that it outlives TearDown, where buffers created through it are still being
    // released.
    RecordingDevice device;
    int body = -1;
    plat::GfxMaterial m_Material;

private:
    plat::GfxDevice* m_pSavedDevice = nullptr;
    int m_nSavedMode = 0;
    std::vector<int> m_Extra;
};

// Compares entry by entry with a tolerance, since products of float matrices need not match bit
// for bit. A failure names the row and column.
void ExpectRenderMatrix(const plat::Matrix4& a, const plat::Matrix4& b) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-4f) << r << "," << c;
}

TEST_F(RenderTest, DrawAlphaByKindDistanceModeAndAction) {
    ScopedPlayer other(3, 0);
    ScopedNpc npc(4, 0);
    CCharacter& own = g_Pc.m_MyCharacter;
    struct Case {
        const char* name;
        // A reference, so the loop sets the distance and action on the real character even though
        // the table is const.
        CCharacter& c;
        float dist;
        int action;
        uint8_t mode;
        uint8_t showBody;
        float want;
    };
    const Case cases[] = {
        {"own near", own, 100.0f, 0, 0, 1, 1.0f},
        {"own at 256", own, 256.0f, 0, 0, 1, 0.5f},
        {"own far away", own, 500.0f, 0, 0, 1, 0.0f},
        {"npc at 256", npc.chr, 256.0f, 0, 0, 1, 0.5f},
        {"player at 256", other.chr, 256.0f, 0, 0, 1, 0.5f},
        {"player without the fade", other.chr, 256.0f, 0, 0, 0, 0.75f},
        {"mode 1 during 201", other.chr, 100.0f, 201, 1, 1, 0.25f},
        {"action 297 keeps", other.chr, 256.0f, 297, 0, 1, 0.75f},
        {"action 203 keeps", npc.chr, 256.0f, 203, 0, 1, 0.75f},
    };
    for (const Case& c : cases) {
        // All four inputs are written for every row, so no row depends on the one before. Mode and
        // showBody go to table entry 3, which belongs to the other player; the own and NPC rows
        // keep them at 0 and 1.
        c.c.m_fOwnDist = c.dist;
        c.c.m_Action.code = c.action;
        g_Pc.m_PcTable[3].byState = c.mode;
        g_Pc.m_PcTable[3].byShowBody = c.showBody;
        EXPECT_FLOAT_EQ(c.c.GetDrawAlpha(0.75f), c.want) << c.name;
    }
    g_Pc.m_PcTable[3].byState = 0;
    // The own character is part of the global g_Pc and not scoped to this test, so its distance
    // and action are put back by hand.
    own.m_fOwnDist = 0.0f;
    own.m_Action.Clear();
}

TEST_F(RenderTest, PartsFromTheirMeshBufferWithPosedPositionsAndBlackWithoutTexture) {
    ScopedPlayer p(3, 0);
    Dress(p.chr);
    p.chr.m_matWorld = plat::Translation(1.0f, 2.0f, 3.0f);
    // The count is a running static that other draws have raised as well, so the test looks at the
    // difference.
    const uint32_t drawn = CCharacter::s_nDrawnCount;
    p.chr.Render(0, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    // The mesh's own buffer, made once from its vertex copy, with the posed
    // positions from the part's ring; later draws read their own positions.
    const plat::GfxVertexBuffer* meshBuffer = CCharacter::PartMeshBuffer(kRenderMesh);
    ASSERT_NE(meshBuffer, nullptr);
    EXPECT_EQ(device.draws[0].stream, meshBuffer);
    EXPECT_EQ(device.draws[0].positions, CCharacter::SharedPartBuffer(0));
    // The position stream has to be unbound after the part; a mesh drawn next would otherwise take
    // its positions from the ring.
    EXPECT_EQ(device.GetPositionStream(), nullptr);
    const std::vector<plat::MeshVertex>& copy = g_Player_Manager.m_Meshes[kRenderMesh].m_Vertices;
    const std::vector<uint8_t> bytes = meshBuffer->ReadBytes();
    // An ASSERT, because the memcmp below reads bytes.size() bytes from both sides and would run
    // past the copy if the sizes differed.
    ASSERT_EQ(bytes.size(), copy.size() * sizeof(plat::MeshVertex));
    EXPECT_EQ(std::memcmp(bytes.data(), copy.data(), bytes.size()), 0);
    // The light key of the scene's mood tints the material.
    EXPECT_FLOAT_EQ(device.draws[0].material.diffuse.r,
                    g_GameRules.GetLightKey(g_SceneTint.m_nMood)->fDiffuse[0]);
    ExpectRenderMatrix(device.draws[0].world, plat::Translation(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(p.chr.m_bDrawn, 1);
    EXPECT_EQ(CCharacter::s_nDrawnCount - drawn, 1u);

    // A texture that does not bind: the part is drawn black at the alpha.
    g_Player_Manager.m_ItemModels[body].m_nTexture = kTexture + 1;
    // Distance 256 means alpha 0.5, as in the draw alpha test. With a part material of 0.5 grey
    // and alpha 1, black at 0.5 can come from neither an untouched material nor a fade alone.
    p.chr.m_fOwnDist = 256.0f;
    device.draws.clear();
    p.chr.Render(0, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_FLOAT_EQ(device.draws[0].material.diffuse.r, 0.0f);
    EXPECT_FLOAT_EQ(device.draws[0].material.ambient.g, 0.0f);
    EXPECT_FLOAT_EQ(device.draws[0].material.diffuse.a, 0.5f);
}

// A part's posed positions go to the next place of the part's ring, so that
// the positions of the draws before stay; a full ring starts at its front.
TEST_F(RenderTest, EachPartDrawTakesTheNextPlaceOfItsRing) {
    ScopedPlayer a(3, 0);
    ScopedPlayer b(4, 0);
    Dress(a.chr);
    Dress(b.chr);
    // Compares three vertices of 12 bytes at a ring place with the current posed positions of part
    // 0. Those are shared by the characters, and both wear the same mesh in the same pose, so one
    // comparison holds for the places of a and b alike.
    const auto posedAt = [](uint32_t base) {
        const std::vector<uint8_t> bytes = CCharacter::SharedPartBuffer(0)->ReadBytes();
        return std::memcmp(bytes.data() + base * 12, CCharacter::SkinnedPositions(0), 3 * 12) == 0;
    };
    a.chr.Render(0, 0);
    b.chr.Render(0, 0);
    a.chr.Render(0, 0);
    ASSERT_EQ(device.draws.size(), 3u);
    const uint32_t first = device.draws[0].positionFirst;
    for (size_t i = 0; i < 3; ++i) {
        // The mesh buffer is read from its start at every draw; just the position stream moves
        // along the ring, by 3 vertices a draw.
        EXPECT_EQ(device.draws[i].baseVertex, 0u) << i;
        EXPECT_EQ(device.draws[i].positionFirst, first + 3 * i) << i;
        EXPECT_TRUE(posedAt(device.draws[i].positionFirst)) << i;
    }
    // Two vertices left: the next draw starts at the front.
    (void)CCharacter::TakePartRing(0, CCharacter::kPartRingVertices - 2 - (first + 9));
    device.draws.clear();
    b.chr.Render(0, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    // The three draws ended at first + 9, and the take above moved the ring on to 2 vertices
    // before its end. The mesh needs 3, so its block is not split but goes to place 0.
    EXPECT_EQ(device.draws[0].positionFirst, 0u);
    EXPECT_EQ(CCharacter::LastPartRingVertex(0), 0u);
    EXPECT_TRUE(posedAt(0));
}

// A character's parts share one block of the ring, written in one lock: the
// device copies the character's positions to the card once.
TEST_F(RenderTest, ACharactersPartsGoIntoTheRingAsOneBlock) {
    ScopedPlayer a(3, 0);
    Dress(a.chr);
    for (int m = 0; m < Player_Manager::kPlayerModelCount; ++m)
        g_Player_Manager.m_pPcModelInfo[m].m_nPartCount = 3;
    // An empty part between two worn ones. It must take no room in the block: part 2 is expected 3
    // vertices after part 0, not 6.
    a.chr.m_nPartItem[1] = -1;
    a.chr.m_nPartItem[2] = body;
    plat::GfxVertexBuffer* ring = CCharacter::SharedPartBuffer(0);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(CCharacter::SharedPartBuffer(2), ring);
    // Different positions for the two parts.
    for (int i = 0; i < 9; ++i) {
        // Part 0 gets 0 to 8 and part 2 gets 100 to 108, so mixed up or overwritten parts would
        // fail the byte comparison at the end.
        CCharacter::SkinnedPositions(0)[i] = static_cast<float>(i);
        CCharacter::SkinnedPositions(2)[i] = static_cast<float>(100 + i);
    }
    // Read after the test's own setup, so that the rise by exactly 1 belongs to Render. A lock for
    // each of the two parts would raise it by 2.
    const uint64_t revision = ring->Revision();
    a.chr.Render(0, 0);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(ring->Revision(), revision + 1);
    EXPECT_EQ(device.draws[0].positions, ring);
    EXPECT_EQ(device.draws[1].positions, ring);
    EXPECT_EQ(device.draws[1].positionFirst, device.draws[0].positionFirst + 3);
    EXPECT_EQ(CCharacter::LastPartRingVertex(2), device.draws[1].positionFirst);
    const std::vector<uint8_t> bytes = ring->ReadBytes();
    // The second draw belongs to part 2, since part 1 has no item and makes no draw.
    for (const auto& [draw, part] : {std::pair{0, 0}, std::pair{1, 2}})
        EXPECT_EQ(
            std::memcmp(bytes.data() + size_t{device.draws[static_cast<size_t>(draw)].positionFirst} * 12,
                        CCharacter::SkinnedPositions(part), 3 * 12),
            0)
            << part;
}

TEST_F(RenderTest, SummonWithoutMasterIsNotDrawn) {
    ScopedNpc npc(5, 0);
    g_Map.m_NpcInfo[5].race = -4;
    // No player has this unique number yet, so the search for the master fails and Render gives up
    // before drawing.
    g_Map.m_NpcInfo[5].masterUniq = 4242;
    Dress(npc.chr);
    npc.chr.Render(0, 0);
    EXPECT_TRUE(device.draws.empty());
    EXPECT_EQ(npc.chr.m_bDrawn, 0);
    // An ordinary placement matrix has 1 in this corner, so -1 can mark that there is no master to
    // follow.
    EXPECT_FLOAT_EQ(npc.chr.GetSummonRenderMatrix().m[3][3], -1.0f);

    // With its master (kind 109) it follows, shifted, one frame behind.
    ScopedPlayer master(6, 0);
    // From here the NPC's masterUniq finds table entry 6, whose character is the master made
    // above.
    g_Pc.m_PcTable[6].nUnique = 4242;
    g_Pc.m_PcTable[6].nCell = 77;
    // Beside the own character: the shadow step keeps it drawn.
    const int ownCell = g_Pc.m_MyEntry.nCell;
    // One cell from the master's 77. The old value is kept and put back, as m_MyEntry is global.
    g_Pc.m_MyEntry.nCell = 78;
    g_Map.m_NpcInfo[5].idx = 109;
    master.chr.m_matWorld = plat::Translation(100.0f, 0.0f, 100.0f);
    npc.chr.Render(0, 0);
    EXPECT_EQ(npc.chr.m_bDrawn, 1);
    EXPECT_EQ(g_Map.m_NpcInfo[5].cell, 77);
    // The master stands at (100, 0, 100); the shift for kind 109 is +8 in x and -8 in z.
    ExpectRenderMatrix(npc.chr.m_matWorld, plat::Translation(108.0f, 0.0f, 92.0f));
    g_Pc.m_PcTable[6].nUnique = -1;
    g_Pc.m_MyEntry.nCell = ownCell;
}

TEST_F(RenderTest, HighlightAndGlowPassesAreRestored) {
    ScopedPlayer p(3, 0);
    Dress(p.chr);
    // Target and upgrade level together make both passes apply to the same part. They change stage
    // 1 around a single draw, so the later one decides the operation that the record shows.
    g_Pc.m_bTargetIsPc = 1;
    g_Pc.m_nTargetIndex = 3;
    // A weapon-class part with upgrade level 9 while linked.
    const int sword = HeldItem(0, 1);
    p.chr.m_nPartItem[0] = sword;
    p.chr.m_LinkInfo.link = 2;
    g_Pc.m_PcTable[3].byPartLevel[2] = 9;
    // Known values in stage 1 before Render, so that the checks after it prove a restore and not
    // just some default.
    device.SetTextureStageState(1, plat::tss::kColorOp, plat::kTopModulate);
    device.SetTextureStageState(1, plat::tss::kColorArg1, plat::kTaTexture);
    device.SetTextureStageState(1, plat::tss::kTexCoordIndex, 1);
    p.chr.Render(0, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].stage1Arg1, plat::kTaCurrent);
    EXPECT_EQ(device.draws[0].stage1Op, plat::kTopModulate4x) << "the glow comes after the highlight";
    EXPECT_EQ(device.GetTextureStageState(1, plat::tss::kColorOp), plat::kTopModulate);
    EXPECT_EQ(device.GetTextureStageState(1, plat::tss::kColorArg1), plat::kTaTexture);
    EXPECT_EQ(device.GetTextureStageState(1, plat::tss::kTexCoordIndex), 1u);
    EXPECT_EQ(device.GetTexture(1), nullptr);

    // The highlight alone: modulate-alpha-add-colour over the current colour.
    p.chr.m_nPartItem[0] = body;
    device.draws.clear();
    p.chr.Render(0, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].stage1Op, plat::kTopModulateAlphaAddColor);
    EXPECT_EQ(device.draws[0].lighting, 1u);

    // A flagged item model switches the lighting off instead.
    g_Player_Manager.m_ItemModels[body].m_Attr[CItemModel::kAttrFlag] = 1;
    // Set to 1 beforehand, so that 0 at the draw and 1 afterwards show a switch that is undone.
    device.SetRenderState(plat::rs::kLighting, 1);
    device.draws.clear();
    p.chr.Render(0, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].lighting, 0u);
    EXPECT_EQ(device.draws[0].stage1Op, plat::kTopAdd) << "the guild mark";
    EXPECT_EQ(device.GetRenderState(plat::rs::kLighting), 1u);
    EXPECT_EQ(device.GetTextureStageState(1, plat::tss::kColorOp), plat::kTopModulate);
    g_Pc.m_PcTable[3].byPartLevel[2] = 0;
}

TEST_F(RenderTest, StaticNpcPathUsesTheMeshBufferAndItsKeys) {
    ScopedNpc npc(6, 3);
    const int mesh = StaticMesh(Player_Manager::kNpcMeshBase + 5);
    g_Player_Manager.m_pNpcModelInfo[3].m_nPartCount = 1;
    npc.chr.m_nPartItem[0] = 0;
    const int item = Player_Manager::kNpcItemBase;
    // NPC item models keep the mesh number relative to kNpcMeshBase, here 5. GetPartMesh adds the
    // base again, which the ASSERT below confirms.
    g_Player_Manager.m_ItemModels[item].m_nMesh = mesh - Player_Manager::kNpcMeshBase;
    // Part 0's NPC item number 0 names item model 6000 and its mesh.
    ASSERT_EQ(g_Player_Manager.GetPartMesh(&npc.chr, 0), mesh);
    npc.chr.m_matWorld = plat::Translation(10.0f, 0.0f, 20.0f);
    npc.chr.Render(0, 0);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.draws[0].stream, g_Player_Manager.m_Meshes[mesh].m_pVB.get());
    // Frame 0's key: all floats 0.5 (its rotation normalised by the slerp).
    EXPECT_NEAR(device.draws[0].world.m[3][0], 10.5f, 1e-4f);
    EXPECT_NEAR(device.draws[0].world.m[3][2], 20.5f, 1e-4f);
    // These table entries are global and not known to the fixture's TearDown, so the test clears
    // them itself.
    g_Player_Manager.m_ItemModels[item].Init();
    g_Player_Manager.m_pNpcModelInfo[3].m_nPartCount = 0;
}

TEST_F(RenderTest, HeldItemsAtTheHandAndTwinsWhenSheathed) {
    ScopedPlayer p(3, 0);
    Dress(p.chr);
    CharPcState& st = p.chr.CreatePcState();
    const int sword = HeldItem(0, 1);
    const int cloak = HeldItem(1, 3); // worn on model 0
    const int twin = HeldItem(1, 3);
    // Same type, subtype and number as the cloak: what Render looks for when the cloak is
    // sheathed. The separate buffer shows which of the two was drawn.
    g_Player_Manager.m_ItemModels[twin].m_Attr[CItemModel::kAttrNumber] = static_cast<uint8_t>(cloak);
    st.held[0] = sword;
    st.flags[4] = 1; // drawn
    // Hand and world matrices differ on purpose. The sword is expected at (5, 6, 7), not (6, 7,
    // 8), so the hand matrix is used as it is, without the world matrix on top.
    p.chr.m_matHand[0] = plat::Translation(5.0f, 6.0f, 7.0f);
    p.chr.m_matWorld = plat::Translation(1.0f, 1.0f, 1.0f);
    p.chr.Render(0, 0);
    // Draw 0 is the body on part 0, draw 1 the held item.
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[1].stream, g_Player_Manager.m_ItemModels[sword].m_pVB.get());
    ExpectRenderMatrix(device.draws[1].world, plat::Translation(5.0f, 6.0f, 7.0f));

    // Worn and drawn: at the world matrix; sheathed: the twin model.
    st.held[0] = -1;
    st.held[1] = cloak;
    device.draws.clear();
    p.chr.Render(0, 0);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[1].stream, g_Player_Manager.m_ItemModels[cloak].m_pVB.get());
    ExpectRenderMatrix(device.draws[1].world, plat::Translation(1.0f, 1.0f, 1.0f));
    st.flags[4] = 0;
    // Slot 1 uses hand 1. Hand 0 still holds (5, 6, 7), so taking the wrong hand would show in the
    // matrix.
    p.chr.m_matHand[1] = plat::Translation(9.0f, 9.0f, 9.0f);
    device.draws.clear();
    p.chr.Render(0, 0);
    ASSERT_EQ(device.draws.size(), 2u);
    EXPECT_EQ(device.draws[1].stream, g_Player_Manager.m_ItemModels[twin].m_pVB.get());
    ExpectRenderMatrix(device.draws[1].world, plat::Translation(9.0f, 9.0f, 9.0f));

    // DrawItemModel: nothing for -1, a missing texture or a missing buffer.
    device.draws.clear();
    g_Player_Manager.DrawItemModel(1, plat::Matrix4::Identity(), -1, -1, -1, 0);
    g_Player_Manager.DrawItemModel(1, plat::Matrix4::Identity(), sword, -1, kTexture + 1, 0);
    // The body's item model has no buffer of its own, so with flag 0 there is nothing to draw
    // from; the same call with flag 1 below does draw.
    g_Player_Manager.DrawItemModel(1, plat::Matrix4::Identity(), body, -1, -1, 0);
    EXPECT_TRUE(device.draws.empty());
    g_Player_Manager.DrawItemModel(1, plat::Matrix4::Identity(), body, -1, -1, 1);
    EXPECT_EQ(device.draws.size(), 1u) << "flag 1 draws from the stream that is set";
}

TEST_F(RenderTest, ShadowPassBetweenScenes) {
    ScopedPlayer p(3, 0);
    Dress(p.chr);
    p.chr.m_Shadow.pTarget = device.CreateRenderTarget(64, 64, plat::GfxFormat::R5G6B5, false);
    ASSERT_TRUE(p.chr.m_Shadow.IsMade());
    // View and projection unlike the identity, so that the checks after Render notice if the
    // shadow pass leaves its own matrices set.
    const plat::Matrix4 view = plat::Translation(0.0f, 0.0f, 50.0f);
    const plat::Matrix4 projection = plat::PerspectiveFovLH(0.8f, 1.3f, 1.0f, 1000.0f);
    device.SetTransform(plat::kTransformView, view);
    device.SetTransform(plat::kTransformProjection, projection);
    // The shadow pass runs inside an open scene: it ends it, draws to its target and begins it
    // again. The log is cleared after this call, so the BeginScene found later is the pass's own.
    device.BeginScene();
    device.ClearCallLog();
    p.chr.Render(0, 0);
    const std::vector<std::string>& log = device.CallLog();
    // Gives the index of the first matching call, or the log's size if there is none. The log is
    // held by reference, so the lambda also sees the calls made after the log is cleared further
    // down.
    const auto at = [&](const std::string& line) {
        return std::find(log.begin(), log.end(), line) - log.begin();
    };
    const auto end = at("EndScene");
    // Has to stop the test on failure, since end is used as an index into the log below.
    ASSERT_LT(end, static_cast<long>(log.size()));
    EXPECT_LT(at("SetTexture 0 null"), static_cast<long>(log.size()));
    EXPECT_GT(at("SetTexture 0 null"), end);
    EXPECT_GT(at("BeginScene"), at("SetTexture 0 null"));
    EXPECT_EQ(log[static_cast<size_t>(end) - 1], "SetTransform 256")
        << "identity world before the scene ends";
    plat::Matrix4 m;
    device.GetTransform(plat::kTransformView, m);
    ExpectRenderMatrix(m, view);
    device.GetTransform(plat::kTransformProjection, m);
    ExpectRenderMatrix(m, projection);
    device.EndScene();

    // Outside the world there is no shadow pass.
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    device.ClearCallLog();
    p.chr.Render(0, 0);
    EXPECT_EQ(at("EndScene"), static_cast<long>(log.size()));
}

TEST_F(RenderTest, DashTrailAlphas) {
    ScopedPlayer p(3, 0);
    Dress(p.chr);
    p.chr.m_Action.code = 377;
    p.chr.m_Action.skill = 5;
    // Frame 8 is the current one; the trail covers the five frames before it, 3 to 7.
    p.chr.m_nFrame = 8;
    p.chr.m_nFrameLast = 10;
    p.chr.Render(0, 0);
    EXPECT_EQ(device.draws.size(), 1u) << "no afterimages while the skill has none";

    // Gives skill 5 the flag that turns the afterimages on. TearDown clears the table again.
    fixtures::LoadSkillTable(fixtures::SkillLine(5, {{fixtures::kSkillActionFlag, "1"}}));
    device.draws.clear();
    p.chr.Render(0, 0);
    // The body, then frames 3..7 at k / 8 x 0.5.
    ASSERT_EQ(device.draws.size(), 6u);
    // Draw 0 is the body, so frame k is draw k - 2. Frame 3 gets 3 / 8 x 0.5 = 0.1875 and frame 7
    // gets 0.4375: the older the image, the fainter.
    for (int k = 3; k <= 7; ++k)
        EXPECT_FLOAT_EQ(device.draws[static_cast<size_t>(k - 2)].material.diffuse.a, k / 8.0f * 0.5f) << k;
    EXPECT_EQ(device.GetRenderState(plat::rs::kCullMode), plat::kCullCw) << "preset 30 after the trail";
}

// Item models n drawn from their own buffer with the fixture's mesh and
// texture; released at the end.
class ItemAttachTest : public RenderTest {
protected:
    // The item models' buffers come from the device, so they go before the base class takes it
    // down.
    void TearDown() override {
        for (int n : m_Prepared)
            g_Player_Manager.m_ItemModels[n].Release();
        RenderTest::TearDown();
    }
    // Returns nothing so that ASSERT can be used. A failed ASSERT leaves just this function, and
    // models prepared until then are still listed for release.
    void Prepare(std::initializer_list<int> items) {
        for (int n : items) {
            CItemModel& m = g_Player_Manager.m_ItemModels[n];
            m.m_nMesh = kRenderMesh;
            m.m_nTexture = kTexture;
            ASSERT_TRUE(plat::Succeeded(
                device.CreateVertexBuffer(96, 0, plat::kFvfMeshVertex, plat::GfxPool::Managed, m.m_pVB)));
            m_Prepared.push_back(n);
        }
    }
    // The item model that the draw used (-1 none) by its buffer.
    int DrawnItem(size_t nDraw) const {
        for (int n : m_Prepared)
            if (device.draws.at(nDraw).stream == g_Player_Manager.m_ItemModels[n].m_pVB.get())
                return n;
        return -1;
    }

private:
    std::vector<int> m_Prepared;
};

TEST_F(ItemAttachTest, RestItemByModelAndVariantWhileResting) {
    // Every item that the table can expect is made drawable, so a wrong choice among them shows up
    // as a draw with another number.
    Prepare({92, 97, 1871, 1881, 667, 671, 673, 680, 1877, 1887, 0, 10});
    struct Case {
        int model, variant, item; // item -1: nothing drawn
    };
    // Variant 100 has one item per model. For variants 0 and 6 the numbers fit a base per model
    // plus the variant: 667 + 6 = 673 for model 0, 1871 + 6 = 1877 for model 3. Variant 8 has
    // items of its own, while 7, 9, 200 and the models 5 and -1 give nothing.
    const Case cases[] = {
        {0, 100, 92}, {1, 100, 92}, {2, 100, 97}, {3, 100, 1871}, {4, 100, 1881}, {0, 0, 667}, {2, 6, 680},
        {3, 6, 1877}, {4, 6, 1887}, {0, 6, 673},  {0, 8, 0},      {4, 8, 10},     {0, 7, -1},  {4, 7, -1},
        {0, -1, -1},  {3, -1, -1},  {0, 9, -1},   {2, 9, -1},     {0, 200, -1},   {5, 0, -1},  {-1, 0, -1},
    };
    ScopedPlayer p(3, 0);
    p.chr.CreatePcState().flags[1] = 1; // resting
    p.chr.m_matWorld = plat::Translation(4.0f, 5.0f, 6.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "model " << c.model << " variant " << c.variant);
        p.SetModel(c.model);
        g_Pc.m_PcTable[3].byVariant = static_cast<uint8_t>(c.variant); // -1 is kept as 255
        device.draws.clear();
        g_Player_Manager.DrawRestItem(&p.chr, 1.0f);
        if (c.item == -1) {
            EXPECT_TRUE(device.draws.empty());
            continue;
        }
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(DrawnItem(0), c.item);
        ExpectRenderMatrix(device.draws[0].world, p.chr.m_matWorld);
    }

    // Not resting, an NPC, no character: nothing.
    p.SetModel(0);
    // Model 0 with variant 100 would draw item 92, so each call below is stopped by its one
    // missing condition alone.
    g_Pc.m_PcTable[3].byVariant = 100;
    p.chr.m_pPcState->flags[1] = 0;
    device.draws.clear();
    g_Player_Manager.DrawRestItem(&p.chr, 1.0f);
    // The resting flag comes back before m_bPC is cleared; otherwise the NPC call would be stopped
    // by the flag and prove nothing.
    p.chr.m_pPcState->flags[1] = 1;
    p.chr.m_bPC = 0;
    g_Player_Manager.DrawRestItem(&p.chr, 1.0f);
    p.chr.m_bPC = 1;
    g_Player_Manager.DrawRestItem(nullptr, 1.0f);
    EXPECT_TRUE(device.draws.empty());
}

TEST_F(ItemAttachTest, RestItemFadesInWhileSittingDownAndRestoresStageOne) {
    Prepare({92, 97, 671});
    ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    p.chr.m_PartMtrl[0] = m_Material;
    g_Pc.m_PcTable[3].byVariant = 100;
    // Action 407 of kind 5 counts as sitting down. Frame 3 of 12 gives the expected alpha of 0.25.
    p.chr.m_Action.code = 407;
    p.chr.m_Action.kind = 5;
    p.chr.m_nFrame = 3;
    p.chr.m_nFrameLast = 12;
    // Hides the fixture's member of the same name, the item index. Its red of 0.1 against part 0's
    // 0.5 tells which of the two materials a draw used.
    plat::GfxMaterial body = m_Material;
    body.diffuse = {0.1f, 0.2f, 0.3f, 1.0f};
    device.SetMaterial(body);

    // Opaque: part 0's material at frame / last frame, the body's after.
    g_Player_Manager.DrawRestItem(&p.chr, 1.0f);
    ASSERT_EQ(device.draws.size(), 1u) << "drawn while sitting down, before the resting flag";
    EXPECT_FLOAT_EQ(device.draws[0].material.diffuse.a, 0.25f);
    EXPECT_FLOAT_EQ(device.draws[0].material.diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(device.GetMaterial().diffuse.r, 0.1f);
    // Already faded: the material that is set.
    device.draws.clear();
    // With an alpha below 1 the item takes over the material already on the device, without the
    // frame fade.
    g_Player_Manager.DrawRestItem(&p.chr, 0.5f);
    ASSERT_EQ(device.draws.size(), 1u);
    EXPECT_FLOAT_EQ(device.draws[0].material.diffuse.r, 0.1f);
    // Another action without the resting flag: nothing.
    p.chr.m_Action.kind = 4;
    device.draws.clear();
    g_Player_Manager.DrawRestItem(&p.chr, 1.0f);
    EXPECT_TRUE(device.draws.empty());

    // Stage 1 adds the current colour for model 2 and item 671, and is set
    // back to modulate the texture after the draw.
    p.chr.m_Action.code = 0;
    p.chr.m_pPcState->flags[1] = 1;
    struct Case {
        int model, variant;
        bool glow;
    };
    // The rows pick items 92, 97 and 671. Model 0 appears with and without the glow, so the item
    // matters and not just the model.
    for (const Case& c : {Case{0, 100, false}, Case{2, 100, true}, Case{0, 4, true}}) {
        SCOPED_TRACE(c.model);
        p.SetModel(c.model);
        g_Pc.m_PcTable[3].byVariant = static_cast<uint8_t>(c.variant);
        // Disabled before each row. A row without glow has to leave it so, while a glowing one
        // ends at modulate: the state afterwards is a fixed one, not the one found before.
        device.SetTextureStageState(1, plat::tss::kColorOp, plat::kTopDisable);
        device.draws.clear();
        g_Player_Manager.DrawRestItem(&p.chr, 1.0f);
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].stage1Op, c.glow ? plat::kTopModulateAlphaAddColor : plat::kTopDisable);
        if (c.glow) {
            EXPECT_EQ(device.draws[0].stage1Arg1, plat::kTaCurrent);
            EXPECT_EQ(device.GetTextureStageState(1, plat::tss::kColorOp), plat::kTopModulate);
            EXPECT_EQ(device.GetTextureStageState(1, plat::tss::kColorArg1), plat::kTaTexture);
        }
    }
}

TEST_F(ItemAttachTest, PoseItemByStateFlagNineAtTheThirdHand) {
    Prepare({90, 91});
    ScopedPlayer p(3, 0);
    CharPcState& st = p.chr.CreatePcState();
    p.chr.m_matHand[2] = plat::Translation(7.0f, 8.0f, 9.0f);
    // Flags 1 and 11 show item 91, 2 and 12 show item 90. 0, 3 and 255 lie outside these pairs and
    // draw nothing.
    const std::pair<int, int> cases[] = {{0, -1}, {1, 91}, {11, 91}, {2, 90}, {12, 90}, {3, -1}, {255, -1}};
    for (const auto& [flag, item] : cases) {
        SCOPED_TRACE(flag);
        st.flags[9] = static_cast<uint8_t>(flag);
        device.draws.clear();
        g_Player_Manager.DrawPoseItem(&p.chr);
        if (item == -1) {
            EXPECT_TRUE(device.draws.empty());
            continue;
        }
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(DrawnItem(0), item);
        ExpectRenderMatrix(device.draws[0].world, p.chr.m_matHand[2]);
    }
    // NPCs and players without a state show none.
    st.flags[9] = 1;
    device.draws.clear();
    p.chr.m_bPC = 0;
    g_Player_Manager.DrawPoseItem(&p.chr);
    p.chr.m_bPC = 1;
    // Ends the state that st refers to, so st must not be used after this line.
    p.chr.m_pPcState.reset();
    g_Player_Manager.DrawPoseItem(&p.chr);
    EXPECT_TRUE(device.draws.empty());
}

} // namespace
