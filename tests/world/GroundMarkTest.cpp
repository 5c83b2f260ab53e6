// Ground marks on the null device over sample map 1: the slot table, the
// per-frame pass (following, turning, freeing) and the projection of one
// mark onto the blocks round it.
#include "MapFixture.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "fixtures/SampleFolder.h"
#include "platform/GfxStates.h"
#include "platform/MathOps.h"
#include "player/PcManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Camera.h"
#include "world/TileTextureSet.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int kMarkOwnId = 500;
constexpr int kMarkPlayerId = 700;
constexpr int kMarkPlayerSlot = 3;
// Cell (40, 40): block (20, 20) inside the window round that cell.
constexpr float kMarkX = 20 * 16 + 4.0f, kMarkZ = 20 * 16 + 4.0f;

// The null device that keeps, for each indexed draw, the textures of stages
// 0 and 1, the stream and the block's first vertex, and the last texture
// matrix of stage 1.
class MarkRecorder : public plat::NullDevice {
public:
    MarkRecorder() : plat::NullDevice(plat::GfxCreateParams{800, 600}) {}
    struct Draw {
        plat::GfxTexture* tile;
        plat::GfxTexture* picture;
        plat::GfxVertexBuffer* stream;
        uint32_t firstVertex;
        uint32_t blocks; // four vertices each, one after the other
    };
    plat::HResult SetTexture(uint32_t stage, plat::GfxTexture* texture) override {
        if (stage < 2)
            pTexture[stage] = texture;
        return NullDevice::SetTexture(stage, texture);
    }
    plat::HResult SetStreamSource(uint32_t stream, plat::GfxVertexBuffer* buffer, uint32_t stride) override {
        pStream = buffer;
        return NullDevice::SetStreamSource(stream, buffer, stride);
    }
    plat::HResult SetTransform(uint32_t state, const plat::Matrix4& matrix) override {
        if (state == plat::kTransformTexture0 + 1) {
            matTexture1 = matrix;
            texture1Log.push_back(matrix);
        }
        return NullDevice::SetTransform(state, matrix);
    }
    plat::HResult DrawIndexedPrimitive(plat::GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                       uint32_t startIndex, uint32_t primitiveCount) override {
        draws.push_back({pTexture[0], pTexture[1], pStream, minIndex, numVertices / 4});
        indexedTriangles += primitiveCount;
        return NullDevice::DrawIndexedPrimitive(type, minIndex, numVertices, startIndex, primitiveCount);
    }
    // Draws without indices: the stream, its first vertex and the triangles.
    struct StreamDraw {
        plat::GfxTexture* tile;
        plat::GfxTexture* picture;
        plat::GfxVertexBuffer* stream;
        uint32_t startVertex, triangles;
    };
    plat::HResult DrawPrimitive(plat::GfxPrimitive type, uint32_t startVertex,
                                uint32_t primitiveCount) override {
        streamDraws.push_back({pTexture[0], pTexture[1], pStream, startVertex, primitiveCount});
        return NullDevice::DrawPrimitive(type, startVertex, primitiveCount);
    }
    std::vector<Draw> draws;
    uint32_t indexedTriangles = 0;
    std::vector<StreamDraw> streamDraws;
    plat::GfxTexture* pTexture[2] = {};
    plat::GfxVertexBuffer* pStream = nullptr;
    plat::Matrix4 matTexture1 = plat::Matrix4::Identity();
    std::vector<plat::Matrix4> texture1Log;
};

plat::Matrix4 At(float x, float z) {
    return plat::Translation(x, 5.0f, z);
}

class GroundMarkTest : public mapfixture::MapTest {
protected:
    void SetUp() override {
        MapTest::SetUp();
        device = std::make_unique<MarkRecorder>();
        recorder = static_cast<MarkRecorder*>(device.get());
        ASSERT_TRUE(fixtures::OpenSampleFolder(dir));
        ASSERT_TRUE(g_Map.InitDeviceObjects(device.get()));
        g_pDevice = device.get();
        ASSERT_TRUE(g_Map.LoadMap(1));
        ASSERT_TRUE(g_Map.UpdateVisibleArea(40, 40, 0, 0));
        g_Pc.LoadCharacterTextures();
        g_Pc.m_nMapWidth = 64;
        savedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        StoreFrameTime(1000);
        g_Map.ClearGroundMarks();
        // Dry land everywhere; the water test makes its own.
        for (auto& row : g_Map.m_HeightGrid)
            for (HeightCell& cell : row)
                cell.kind = 0;
        g_Pc.m_MyEntry.nUnique = kMarkOwnId;
        g_Pc.m_MyEntry.nGuild = -1;
        g_Pc.m_MyCharacter.m_matWorld = At(kMarkX, kMarkZ);
        TakeObservedCalls();
    }
    void TearDown() override {
        g_Map.ClearGroundMarks();
        g_App.m_nGameMode = savedMode;
        g_pDevice = nullptr;
        g_Pc.ReleaseCharacterTextures();
        g_Pc.m_nMapWidth = 512;
        g_Pc.m_bNoOwnDungeonMark = g_Pc.m_bNoOwnGroundMark = 0;
        g_Pc.m_MyEntry.nUnique = -1;
        g_Pc.m_MyEntry.nGuild = -1;
        g_Pc.m_MyCharacter.m_Action.code = 0;
        CPcManager::InitPcEntry(g_Pc.m_PcTable[kMarkPlayerSlot]);
        CCharacter& pc = g_Pc.m_PcCharacter[kMarkPlayerSlot];
        pc.m_bActive = pc.m_bInView = pc.m_bDrawn = 0;
        pc.m_nTableIndex = -1;
        pc.m_Action.code = 0;
        for (int32_t& guild : g_GuildManager.m_nDungeonGuild)
            guild = -1;
        MapTest::TearDown();
    }
    // Another player in table slot kMarkPlayerSlot, seen and drawn.
    CCharacter& AddPlayer(float x, float z) {
        PcTableEntry& entry = g_Pc.m_PcTable[kMarkPlayerSlot];
        entry.nUnique = kMarkPlayerId;
        entry.byShowBody = 1;
        entry.nGuild = -1;
        entry.byState = 0;
        CCharacter& pc = g_Pc.m_PcCharacter[kMarkPlayerSlot];
        pc.m_nTableIndex = kMarkPlayerSlot;
        pc.m_bActive = pc.m_bInView = pc.m_bDrawn = 1;
        pc.m_matWorld = At(x, z);
        return pc;
    }
    // The blocks the recorded draws covered, as (x, z), in the order drawn,
    // each with the draw's tile texture.
    struct DrawnBlock {
        std::pair<int, int> at;
        plat::GfxTexture* tile;
        size_t draw;
    };
    std::vector<DrawnBlock> DrawnInOrder() const {
        std::vector<DrawnBlock> out;
        for (size_t i = 0; i < recorder->draws.size(); ++i) {
            const MarkRecorder::Draw& d = recorder->draws[i];
            for (uint32_t k = 0; k < d.blocks; ++k)
                for (int z = 0; z < 32; ++z)
                    for (int x = 0; x < 32; ++x)
                        if (g_Map.IsInsideWindow(x, z) &&
                            static_cast<uint32_t>(g_Map.m_TerrainBlocks[z][x].firstVertex) ==
                                d.firstVertex + 4 * k)
                            out.push_back({{x, z}, d.tile, i});
        }
        return out;
    }
    std::set<std::pair<int, int>> DrawnBlocks() const {
        std::set<std::pair<int, int>> out;
        for (const DrawnBlock& b : DrawnInOrder())
            out.insert(b.at);
        return out;
    }
    static std::set<std::pair<int, int>> Square(int cx, int cz, int a) {
        std::set<std::pair<int, int>> out;
        for (int z = cz - a; z <= cz + a; ++z)
            for (int x = cx - a; x <= cx + a; ++x)
                out.insert({x, z});
        return out;
    }

    MarkRecorder* recorder = nullptr;
    int savedMode = 0;
};

TEST(GroundMarkSlotTest, AddFindRemoveAndAFullTable) {
    CMapBase& map = g_Map;
    map.ClearGroundMarks();
    const plat::Matrix4 m = At(1.0f, 2.0f);
    map.AddGroundMark(m, 0, -1, 10);
    map.AddGroundMark(m, 1, 7, 11);
    EXPECT_EQ(map.FindGroundMark(-1, 10), 0);
    EXPECT_EQ(map.FindGroundMark(7, 11), 1);
    EXPECT_EQ(map.FindGroundMark(-1, 11), -1) << "both keys count";

    // A second mark for the pair: the first free slot is taken before the
    // old one goes.
    map.m_GroundMarks[0].fAngle = 2.0f;
    map.AddGroundMark(m, 104, -1, 10);
    EXPECT_EQ(map.m_GroundMarks[0].nType, -2);
    EXPECT_EQ(map.FindGroundMark(-1, 10), 2);
    EXPECT_EQ(map.m_GroundMarks[2].nType, 104);
    EXPECT_EQ(map.m_GroundMarks[2].fAngle, 0.0f);
    EXPECT_EQ(map.m_GroundMarks[2].matWorld.m[3][2], 2.0f);

    // Removal by type, or of every type with -1; the dungeon marks alone.
    map.RemoveGroundMark(-1, 10, 105);
    EXPECT_EQ(map.FindGroundMark(-1, 10), 2);
    map.RemoveGroundMark(-1, 10, -1);
    EXPECT_EQ(map.FindGroundMark(-1, 10), -1);
    map.AddGroundMark(m, 200, -1, 20);
    map.AddGroundMark(m, 208, 5, 21);
    map.AddGroundMark(m, 209, -1, 22);
    map.RemoveDungeonMarks();
    EXPECT_EQ(map.FindGroundMark(-1, 20), -1);
    EXPECT_EQ(map.FindGroundMark(5, 21), -1);
    EXPECT_NE(map.FindGroundMark(-1, 22), -1);
    EXPECT_NE(map.FindGroundMark(7, 11), -1);

    // A full table takes nothing and keeps the pair's old mark.
    map.ClearGroundMarks();
    for (int i = 0; i < CMapBase::kGroundMarks; ++i)
        map.AddGroundMark(m, 0, -1, 1000 + i);
    map.AddGroundMark(m, 1, -1, 1000);
    map.AddGroundMark(m, 1, -1, 5000);
    EXPECT_EQ(map.FindGroundMark(-1, 5000), -1);
    EXPECT_EQ(map.m_GroundMarks[0].nType, 0);
    map.ClearGroundMarks();
    for (const GroundMark& mark : map.m_GroundMarks)
        ASSERT_EQ(mark.nType, -2);
}

// The lookups stop at the last slot in use: after adds and removals in any
// order they find what a scan of every slot finds.
TEST(GroundMarkSlotTest, LookupsMatchAScanOfEverySlot) {
    CMapBase& map = g_Map;
    map.ClearGroundMarks();
    const auto scan = [&](int nKey1, int nKey2) {
        for (int i = 0; i < CMapBase::kGroundMarks; ++i) {
            const GroundMark& mark = map.m_GroundMarks[i];
            if (mark.nType != -2 && mark.nKey1 == nKey1 && mark.nKey2 == nKey2)
                return i;
        }
        return -1;
    };
    enum Op { kAdd, kRemove, kRemoveDungeon, kFreeSlot };
    const struct {
        Op op;
        int type, key1, key2;
    } steps[] = {
        {kAdd, 0, -1, 1},          {kAdd, 1, 7, 2},      {kAdd, 200, -1, 3},   {kAdd, 0, -1, 4},
        {kRemove, -1, -1, 4},      {kAdd, 0, -1, 5},     {kRemove, -1, -1, 1}, {kAdd, 104, -1, 6},
        {kRemoveDungeon, 0, 0, 0}, {kAdd, 201, 7, 2},    {kFreeSlot, 2, 0, 0}, {kAdd, 0, -1, 7},
        {kRemove, -1, -1, 5},      {kRemove, -1, -1, 7}, {kRemove, -1, 7, 2},  {kRemove, -1, -1, 6},
        {kAdd, 0, -1, 8},
    };
    const plat::Matrix4 m = plat::Matrix4::Identity();
    int n = 0;
    for (const auto& step : steps) {
        switch (step.op) {
        case kAdd:
            map.AddGroundMark(m, step.type, step.key1, step.key2);
            break;
        case kRemove:
            map.RemoveGroundMark(step.key1, step.key2, step.type);
            break;
        case kRemoveDungeon:
            map.RemoveDungeonMarks();
            break;
        case kFreeSlot:
            map.m_GroundMarks[step.type] = GroundMark{};
            break; // as the frame pass frees
        }
        for (int key2 = 1; key2 <= 8; ++key2)
            for (const int key1 : {-1, 7})
                ASSERT_EQ(map.FindGroundMark(key1, key2), scan(key1, key2))
                    << "step " << n << " keys " << key1 << " " << key2;
        ++n;
    }
    EXPECT_EQ(map.FindGroundMark(-1, 8), 0) << "the first free slot again";
    // The last slot of a full table is found, and lost with its mark.
    for (int i = 0; i < CMapBase::kGroundMarks; ++i)
        map.AddGroundMark(m, 0, -1, 1000 + i);
    EXPECT_EQ(map.FindGroundMark(-1, 1000 + CMapBase::kGroundMarks - 2), CMapBase::kGroundMarks - 1);
    map.RemoveGroundMark(-1, 1000 + CMapBase::kGroundMarks - 2, -1);
    EXPECT_EQ(map.FindGroundMark(-1, 1000 + CMapBase::kGroundMarks - 2), -1);
    map.ClearGroundMarks();
    EXPECT_EQ(map.FindGroundMark(-1, 8), -1);
}

TEST(GroundMarkSlotTest, PicturesByType) {
    const struct {
        int type, layer, texture;
    } cases[] = {{-1, 0, 41},  {0, 0, 42},   {1, 0, 43},   {104, 0, 44}, {105, 0, 45},
                 {105, 1, 46}, {156, 0, 47}, {200, 0, 48}, {208, 0, 56}, {2, 0, -1},
                 {150, 0, -1}, {209, 0, -1}, {0, 1, -1},   {-2, 0, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(GroundMarkTexture(c.type, c.layer), c.texture) << c.type << "/" << c.layer;
}

TEST(GroundMarkSlotTest, TheTextureMatrixProjectsFromAboveAndTurns) {
    // Camera-space points through the texture matrix land where the picture
    // lies on the ground: the centre at (0.5, 0.5); d units beside it at
    // 0.5 + 0.5 s d / sqrt(401) (the eye sits 20 up and 1 back), turned a
    // quarter by the angle.
    const plat::Matrix4 view = plat::LookAtLH({100.0f, 80.0f, 40.0f}, {120.0f, 0.0f, 90.0f}, {0, 1, 0});
    plat::Matrix4 invView;
    ASSERT_TRUE(plat::Inverse(view, invView));
    const float w = std::sqrt(401.0f), d = 6.0f;
    const struct {
        int type, key1;
        float angle, scale;
    } cases[] = {{-1, -1, 0.0f, 1.0f}, {0, -1, 0.0f, 1.5f}, {203, 9, 0.0f, 0.6f}, {-1, -1, 1.5707963f, 1.0f}};
    for (const auto& c : cases) {
        GroundMark mark{c.type, 0, c.key1, 1, c.angle, plat::Translation(120.0f, 7.0f, 90.0f)};
        EXPECT_EQ(CMapBase::GroundMarkScale(mark), c.scale);
        const plat::Matrix4 tex = CMapBase::GroundMarkTextureMatrix(invView, mark);
        const auto uv = [&](float x, float y, float z) {
            const plat::Vec4 t = plat::Transform(plat::TransformCoord({x, y, z}, view), tex);
            return std::pair{t.x / t.w, t.y / t.w};
        };
        const auto [u0, v0] = uv(120.0f, 7.0f, 90.0f);
        EXPECT_NEAR(u0, 0.5f, 1e-4f);
        EXPECT_NEAR(v0, 0.5f, 1e-4f);
        const float off = 0.5f * c.scale * d / w;
        const auto [u1, v1] = uv(120.0f + d, 7.0f, 90.0f);
        if (c.angle == 0.0f) {
            EXPECT_NEAR(u1, 0.5f + off, 1e-4f) << c.type;
            EXPECT_NEAR(v1, 0.5f, 1e-4f) << c.type;
        } else {
            EXPECT_NEAR(u1, 0.5f, 1e-4f);
            EXPECT_NEAR(v1, 0.5f - off, 1e-4f);
        }
    }
}

TEST_F(GroundMarkTest, BlocksAndScaleByKindTheSecondPictureAndWater) {
    // Cells 40..43 by 40..41 (blocks (20, 20) and (21, 20)) are water; the
    // block round them has land.
    for (int z = 40; z <= 41; ++z)
        for (int x = 40; x <= 43; ++x)
            g_Map.m_HeightGrid[z][x].kind = 14;
    const struct {
        const char* what;
        int type, key1;
        float x, z;
        std::set<std::pair<int, int>> blocks;
        int pictures;
        bool water;
    } cases[] = {
        {"NPC dungeon mark", 203, 12, kMarkX + 8.0f, kMarkZ + 40.0f, Square(20, 22, 3), 1, false},
        {"player dungeon mark", 203, -1, kMarkX + 8.0f, kMarkZ + 40.0f, Square(20, 22, 1), 1, false},
        {"own mark", -1, -1, kMarkX - 16.0f, kMarkZ - 16.0f, Square(19, 19, 1), 1, false},
        {"type 105", 105, -1, kMarkX - 16.0f, kMarkZ - 16.0f, Square(19, 19, 1), 2, false},
        {"water", 0, -1, kMarkX, kMarkZ, {{20, 20}, {21, 20}}, 1, true},
        {"no picture", 2, -1, kMarkX, kMarkZ - 32.0f, {}, 0, false},
    };
    size_t nDraws = 0, nBlocks = 0;
    for (const auto& c : cases) {
        recorder->draws.clear();
        GroundMark mark{c.type, 0, c.key1, 1, 0.0f, At(c.x, c.z)};
        g_Map.DrawGroundMark(mark);
        EXPECT_EQ(mark.nType, c.type) << c.what;
        // Blended over the ground: each picture's blocks row by row (z, then
        // x, rising), as drawn one by one; neighbours of one tile texture in
        // one draw, with that texture.
        const std::vector<DrawnBlock> drawn = DrawnInOrder();
        ASSERT_EQ(drawn.size(), c.blocks.size() * static_cast<size_t>(c.pictures)) << c.what;
        EXPECT_EQ(DrawnBlocks(), c.blocks) << c.what;
        for (size_t i = 0; i < drawn.size(); ++i) {
            const auto [x, z] = drawn[i].at;
            const TerrainBlock& block = g_Map.m_TerrainBlocks[z][x];
            EXPECT_EQ(drawn[i].tile,
                      g_TileTextureSet.GetTileTexture(TerrainTileIndex(block.tileCode), block.variant))
                << c.what;
            if (i % c.blocks.size() != 0) {
                EXPECT_GT(std::make_pair(z, x), std::make_pair(drawn[i - 1].at.second, drawn[i - 1].at.first))
                    << c.what;
            }
            const MarkRecorder::Draw& d = recorder->draws[drawn[i].draw];
            const int layer = static_cast<int>(i / c.blocks.size());
            EXPECT_EQ(d.picture, g_Pc.GetCharacterTexture(GroundMarkTexture(c.type, layer))) << c.what;
            EXPECT_EQ(d.stream, c.water ? g_Map.m_pShadowVB.get() : g_Map.m_pTerrainVB.get()) << c.what;
        }
        nDraws += recorder->draws.size();
        nBlocks += drawn.size();
        if (c.pictures > 0) {
            // The picture's scale shows in the texture matrix it drew with.
            plat::Matrix4 invView;
            ASSERT_TRUE(plat::Inverse(g_Camera.m_matView, invView));
            const plat::Matrix4 want = CMapBase::GroundMarkTextureMatrix(invView, mark);
            EXPECT_EQ(std::memcmp(&want, &recorder->matTexture1, sizeof(want)), 0) << c.what;
        }
    }

    // Near the window's edge only the blocks inside it; a centre outside
    // the map frees the mark.
    recorder->draws.clear();
    const TerrainWindow& w = g_Map.m_VisibleArea;
    EXPECT_LT(nDraws, nBlocks);
    GroundMark edge{0, 0, -1, 1, 0.0f, At(16.0f * w.firstX + 8.0f, kMarkZ)};
    g_Map.DrawGroundMark(edge);
    EXPECT_EQ(DrawnInOrder().size(), 6u);
    for (const plat::Matrix4& m : {At(-4.0f, 8.0f), At(8.0f, 32.0f * 16.0f), At(NAN, 8.0f)}) {
        recorder->draws.clear();
        GroundMark outside{0, 0, -1, 1, 0.0f, m};
        g_Map.DrawGroundMark(outside);
        EXPECT_EQ(outside.nType, -2);
        EXPECT_TRUE(recorder->draws.empty());
    }
}

TEST_F(GroundMarkTest, ThePassFollowsTurnsAndFreesMarks) {
    CCharacter& pc = AddPlayer(kMarkX + 16.0f, kMarkZ);
    const plat::Matrix4 npcAt = At(kMarkX, kMarkZ + 16.0f);
    g_Map.AddGroundMark(npcAt, 0, 12, 900);
    g_Map.AddGroundMark(At(0.0f, 0.0f), 1, -1, kMarkPlayerId);
    g_Map.AddGroundMark(At(0.0f, 0.0f), 150, -1, 901);
    g_Map.AddGroundMark(At(0.0f, 0.0f), 0, -1, 902); // nobody of that id

    g_Map.RenderGroundMarks();
    // The own default mark was put into the first free slot.
    const int own = g_Map.FindGroundMark(-1, kMarkOwnId);
    ASSERT_GE(own, 0);
    EXPECT_EQ(g_Map.m_GroundMarks[own].nType, -1);
    EXPECT_EQ(g_Map.FindGroundMark(-1, 902), -1) << "a gone player's mark is freed";
    const int npc = g_Map.FindGroundMark(12, 900), player = g_Map.FindGroundMark(-1, kMarkPlayerId);
    const int still = g_Map.FindGroundMark(-1, 901);
    ASSERT_GE(npc, 0);
    ASSERT_GE(player, 0);
    ASSERT_GE(still, 0);
    for (int frame = 2; frame <= 3; ++frame)
        g_Map.RenderGroundMarks();
    EXPECT_FLOAT_EQ(g_Map.m_GroundMarks[npc].fAngle, 3 * 0.01745f);
    EXPECT_FLOAT_EQ(g_Map.m_GroundMarks[player].fAngle, 3 * 0.01745f);
    EXPECT_EQ(g_Map.m_GroundMarks[own].fAngle, 0.0f) << "the default mark does not turn";
    EXPECT_EQ(g_Map.m_GroundMarks[still].fAngle, 0.0f);
    EXPECT_EQ(std::memcmp(&g_Map.m_GroundMarks[npc].matWorld, &npcAt, sizeof(npcAt)), 0);
    EXPECT_EQ(g_Map.m_GroundMarks[player].matWorld.m[3][0], kMarkX + 16.0f) << "follows its player";

    // The own mark follows the own character.
    g_Pc.m_MyCharacter.m_matWorld = At(kMarkX + 3.0f, kMarkZ);
    // A player seen but not drawn keeps the mark where it was; a faint one
    // leaves it unmoved and undrawn.
    pc.m_matWorld = At(kMarkX + 20.0f, kMarkZ);
    pc.m_bDrawn = 0;
    g_Map.RenderGroundMarks();
    EXPECT_EQ(g_Map.m_GroundMarks[own].matWorld.m[3][0], kMarkX + 3.0f);
    EXPECT_EQ(g_Map.m_GroundMarks[player].matWorld.m[3][0], kMarkX + 16.0f);
    pc.m_bDrawn = 1;
    g_Pc.m_PcTable[kMarkPlayerSlot].byState = 1;
    recorder->draws.clear();
    g_Map.RenderGroundMarks();
    EXPECT_EQ(g_Map.m_GroundMarks[player].matWorld.m[3][0], kMarkX + 16.0f);
    g_Pc.m_PcTable[kMarkPlayerSlot].byState = 0;

    // Action 312 frees the marks of the dying (the own default mark stays).
    pc.m_Action.code = CharAction::kDeath;
    g_Map.RenderGroundMarks();
    EXPECT_EQ(g_Map.FindGroundMark(-1, kMarkPlayerId), -1);
    g_Pc.m_MyCharacter.m_Action.code = CharAction::kDeath;
    g_Map.RemoveGroundMark(-1, kMarkOwnId, -1);
    g_Map.AddGroundMark(g_Pc.m_MyCharacter.m_matWorld, 104, -1, kMarkOwnId);
    g_Map.RenderGroundMarks();
    EXPECT_EQ(g_Map.FindGroundMark(-1, kMarkOwnId), -1);

    // Outside the world's game mode nothing moves.
    g_App.m_nGameMode = CClientApp::kModeMapLoading;
    const float angle = g_Map.m_GroundMarks[npc].fAngle;
    g_Map.RenderGroundMarks();
    EXPECT_EQ(g_Map.m_GroundMarks[npc].fAngle, angle);
}

TEST_F(GroundMarkTest, DungeonMarksOfTheOwnCharacterAndOfPlayersAndTheSuppressingFlags) {
    g_GuildManager.m_nDungeonGuild[2] = 44;
    g_Pc.m_MyEntry.nGuild = 44;
    AddPlayer(kMarkX + 16.0f, kMarkZ);
    g_Pc.m_PcTable[kMarkPlayerSlot].nGuild = 44;

    g_Pc.m_bNoOwnDungeonMark = 1;
    g_Map.RenderGroundMarks();
    EXPECT_EQ(g_Map.FindGroundMark(-1, kMarkOwnId), -1) << "suppressed, and no default mark either";
    const int player = g_Map.FindGroundMark(-1, kMarkPlayerId);
    ASSERT_GE(player, 0);
    EXPECT_EQ(g_Map.m_GroundMarks[player].nType, 202);

    g_Pc.m_bNoOwnDungeonMark = 0;
    g_Map.RenderGroundMarks();
    const int own = g_Map.FindGroundMark(-1, kMarkOwnId);
    ASSERT_GE(own, 0);
    EXPECT_EQ(g_Map.m_GroundMarks[own].nType, 202);

    // Without a dungeon the default mark, unless its flag keeps it off.
    g_Map.ClearGroundMarks();
    g_Pc.m_MyEntry.nGuild = -1;
    g_Pc.m_bNoOwnGroundMark = 1;
    g_Map.RenderGroundMarks();
    EXPECT_EQ(g_Map.FindGroundMark(-1, kMarkOwnId), -1);
    g_Pc.m_bNoOwnGroundMark = 0;
    g_Map.RenderGroundMarks();
    ASSERT_GE(g_Map.FindGroundMark(-1, kMarkOwnId), 0);
    EXPECT_EQ(g_Map.m_GroundMarks[g_Map.FindGroundMark(-1, kMarkOwnId)].nType, -1);
    // A player not in view gets none.
    g_Map.ClearGroundMarks();
    g_Pc.m_PcCharacter[kMarkPlayerSlot].m_bInView = 0;
    g_Map.RenderGroundMarks();
    EXPECT_EQ(g_Map.FindGroundMark(-1, kMarkPlayerId), -1);
}

TEST_F(GroundMarkTest, TheShadowPassEndsIt) {
    g_Map.m_bLoaded = 1;
    const int16_t savedShadow = g_App.m_Settings.sShadow;
    g_App.m_Settings.sShadow = 1;
    g_Pc.m_MyEntry.byShowBody = 0;
    recorder->ClearCallLog();
    recorder->draws.clear();
    g_Map.RenderGroundMarks();
    g_App.m_Settings.sShadow = savedShadow;
    g_Map.m_bLoaded = 0;
    EXPECT_EQ(DrawnInOrder().size(), 9u) << "the own mark's 3 x 3 blocks";
    const std::vector<std::string>& calls = recorder->CallLog();
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(calls[0], "SetTexture 0 null");
    EXPECT_EQ(calls[1], "SetTransform 256");
    EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()),
              (std::vector<std::string>{"SetTexture 1 null", "SetRenderState 19 5", "SetRenderState 20 6",
                                        "SetRenderState 137 1"}));
    const auto lastDraw = std::find_if(calls.rbegin(), calls.rend(), [](const std::string& c) {
        return c.rfind("DrawIndexedPrimitive", 0) == 0;
    });
    const auto shadowStart = std::find(calls.rbegin(), calls.rend(), "SetTexture 0 null");
    EXPECT_LT(shadowStart - calls.rbegin(), lastDraw - calls.rbegin()) << "the shadows after the marks";
}

// Blob shadows of several characters: with stage 1 projecting camera-space
// positions (as the world render leaves it) the pass draws the same
// triangles as each character's own block draws, in runs of one tile
// texture from one stream whose second coordinates are the positions as
// the pipeline would project them; set up otherwise it falls back to the
// characters' own draws.
TEST_F(GroundMarkTest, BlobShadowsOfAllCharactersDrawInRunsOfOneTile) {
    g_Map.m_bLoaded = 1;
    const int16_t savedShadow = g_App.m_Settings.sShadow;
    g_App.m_Settings.sShadow = 1;
    g_Pc.m_MyEntry.byShowBody = 1;
    CCharacter& own = g_Pc.m_MyCharacter;
    own.m_bDrawn = 1;
    // The own character and five players, two of them on one block.
    const float places[5][2] = {{kMarkX + 16, kMarkZ},
                                {kMarkX + 20, kMarkZ + 2},
                                {kMarkX - 40, kMarkZ + 24},
                                {kMarkX + 64, kMarkZ - 48},
                                {kMarkX - 8, kMarkZ + 70}};
    for (int i = 0; i < 5; ++i) {
        PcTableEntry& entry = g_Pc.m_PcTable[10 + i];
        entry.byShowBody = 1;
        CCharacter& pc = g_Pc.m_PcCharacter[10 + i];
        pc.m_bActive = pc.m_bInView = pc.m_bDrawn = 1;
        pc.m_matWorld = At(places[i][0], places[i][1]);
    }
    g_Camera.m_matView = plat::LookAtLH({kMarkX, 200.0f, kMarkZ - 150.0f}, {kMarkX, 0.0f, kMarkZ}, {0, 1, 0});
    device->SetTransform(plat::kTransformView, g_Camera.m_matView);
    struct Pass {
        std::vector<MarkRecorder::Draw> draws;
        std::vector<MarkRecorder::StreamDraw> streamDraws;
        std::vector<plat::Matrix4> transforms;
        uint32_t indexedTriangles;
    };
    auto pass = [&](int preset) {
        g_Map.SetRenderPreset(preset);
        recorder->draws.clear();
        recorder->streamDraws.clear();
        recorder->texture1Log.clear();
        recorder->indexedTriangles = 0;
        g_Map.RenderShadows();
        return Pass{recorder->draws, recorder->streamDraws, recorder->texture1Log,
                    recorder->indexedTriangles};
    };
    const Pass own16 = pass(16); // stage 1 reads vertex coordinates: each character draws
    const Pass batch = pass(15);
    g_App.m_Settings.sShadow = savedShadow;
    g_Map.m_bLoaded = 0;
    g_Pc.m_MyEntry.byShowBody = 0;
    own.m_bDrawn = 0;
    for (int i = 0; i < 5; ++i) {
        CPcManager::InitPcEntry(g_Pc.m_PcTable[10 + i]);
        CCharacter& pc = g_Pc.m_PcCharacter[10 + i];
        pc.m_bActive = pc.m_bInView = pc.m_bDrawn = 0;
    }

    EXPECT_TRUE(own16.streamDraws.empty());
    ASSERT_GE(own16.draws.size(), 6u);
    EXPECT_EQ(own16.transforms.size(), 6u) << "one shadow transform a character";
    std::set<plat::GfxTexture*> tiles;
    for (const MarkRecorder::Draw& d : own16.draws)
        tiles.insert(d.tile);
    ASSERT_TRUE(batch.draws.empty()) << "no block drawn on its own";
    ASSERT_FALSE(batch.streamDraws.empty());
    EXPECT_LE(batch.streamDraws.size(), tiles.size());
    EXPECT_LT(batch.streamDraws.size(), own16.draws.size());
    ASSERT_NE(g_Map.m_pBlobShadowVB, nullptr);
    // The pass's vertices lie together, wherever the stream's ring is.
    const uint32_t first = batch.streamDraws.front().startVertex;
    uint32_t next = first, triangles = 0;
    for (const MarkRecorder::StreamDraw& d : batch.streamDraws) {
        EXPECT_EQ(d.stream, g_Map.m_pBlobShadowVB.get());
        EXPECT_EQ(d.picture, g_Pc.GetCharacterTexture(3));
        EXPECT_EQ(d.startVertex, next) << "runs follow each other in the stream";
        EXPECT_TRUE(tiles.count(d.tile) == 1);
        next += 3 * d.triangles;
        triangles += d.triangles;
    }
    // The blocks of the characters' own draws, two triangles each.
    EXPECT_EQ(triangles, own16.indexedTriangles);
    EXPECT_GE(triangles, 5u * 9u * 2u);
    // Stage 1 and its transform are left as the last character's draws left them.
    EXPECT_EQ(device->GetTextureStageState(1, plat::tss::kTexCoordIndex), plat::kTciCameraSpacePosition);
    EXPECT_EQ(std::memcmp(&recorder->matTexture1, &own16.transforms.back(), sizeof(plat::Matrix4)), 0);

    // Each vertex: a terrain vertex and its camera-space position through one
    // of the characters' shadow transforms.
    struct V {
        float x, y, z;
        uint32_t colour;
        float u, v, s, t, r, q;
    };
    const std::vector<uint8_t> bytes = g_Map.m_pBlobShadowVB->ReadBytes();
    const std::vector<uint8_t> land = g_Map.m_pTerrainVB->ReadBytes();
    ASSERT_GE(bytes.size(), next * sizeof(V));
    auto through = [](const plat::Matrix4& m, const float in[4], float out[4]) {
        for (int j = 0; j < 4; ++j)
            out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + in[3] * m.m[3][j];
    };
    int unmatched = 0, notTerrain = 0;
    for (uint32_t i = first; i < next; ++i) {
        V v;
        std::memcpy(&v, bytes.data() + i * sizeof(V), sizeof(V));
        bool bTerrain = false;
        for (size_t at = 0; at + sizeof(TerrainVertex) <= land.size() && !bTerrain;
             at += sizeof(TerrainVertex)) {
            TerrainVertex t;
            std::memcpy(&t, land.data() + at, sizeof(t));
            bTerrain =
                t.x == v.x && t.y == v.y && t.z == v.z && t.colour == v.colour && t.u == v.u && t.v == v.v;
        }
        notTerrain += bTerrain ? 0 : 1;
        const float position[4] = {v.x, v.y, v.z, 1.0f};
        float eye[4], tex[4];
        through(g_Camera.m_matView, position, eye);
        bool bMatched = false;
        for (const plat::Matrix4& m : own16.transforms) {
            through(m, eye, tex);
            bMatched = bMatched || (tex[0] == v.s && tex[1] == v.t && tex[2] == v.r && tex[3] == v.q);
        }
        unmatched += bMatched ? 0 : 1;
    }
    EXPECT_EQ(notTerrain, 0);
    EXPECT_EQ(unmatched, 0);
}

} // namespace
