// NPC resources of a map's ".mif" lists and of one NPC model on demand: what
// loads, what stays between maps, out-of-range numbers, and the two forms of
// an NPC mesh.
#include "EngineLibs/OBJ/ObjManager.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "ResFixture.h"
#include "app/WorldLock.h"
#include "fixtures/ImageFiles.h"
#include "fixtures/ObjectFiles.h"

#include <atomic>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <thread>

using namespace restest;

namespace {

// The manager keeps NPC records in its general arrays; number n of an NPC list is found at base +
// n.
constexpr int kMeshBase = Player_Manager::kNpcMeshBase;
constexpr int kTexBase = Player_Manager::kNpcTextureBase;
constexpr int kAniBase = Player_Manager::kNpcAniBase;
constexpr int kItemBase = Player_Manager::kNpcItemBase;

// The file is the plain bytes of ItemModelFile, so the layout of that struct is the file format. A
// texture of -1 means none.
std::string NpcItemFile(int32_t nMesh, int32_t nTexture) {
    ItemModelFile f = {};
    f.nMesh = nMesh;
    f.nTexture = nTexture;
    f.nExtra = 77;
    return std::string(reinterpret_cast<const char*>(&f), sizeof(f));
}

// Fills up to four digits as the file names need, 7 becoming "0007". The buffer holds seven
// characters and the end mark.
std::string Padded(int n) {
    char sz[8];
    std::snprintf(sz, sizeof(sz), "%04d", n);
    return sz;
}

// A parsed ".mif" with no object lists and the four NPC lists.
MapResourceFile NpcLists(const std::vector<std::vector<int16_t>>& lists) {
    // The four lists are, in order, meshes, textures, animations and item models.
    const std::string bytes = fixtures::MifFile({{}, {}, {}}, lists);
    MapResourceFile file;
    // A function that returns a value cannot use ASSERT, so a failed parse is reported and the
    // test goes on.
    EXPECT_TRUE(file.Parse({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
    return file;
}

class MapNpcDataTest : public ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        // The model tables as Create leaves them.
        if (!g_Player_Manager.m_pNpcModelInfo) {
            g_Player_Manager.m_pNpcModelInfo =
                std::make_unique<ChrModelInfo[]>(Player_Manager::kNpcModelCount);
            // Remembers that the table was made here. TearDown frees just what this fixture made
            // and leaves a table that was already there.
            m_bOwnNpcInfo = true;
        }
        if (!g_Player_Manager.m_pPcModelInfo) {
            g_Player_Manager.m_pPcModelInfo =
                std::make_unique<ChrModelInfo[]>(Player_Manager::kPlayerModelCount);
            m_bOwnPcInfo = true;
        }
    }
    void TearDown() override {
        // The tests load numbers 1 to 10 into the shared manager. Records left loaded would not be
        // read again by the next test, so a test with a number of 12 or more must raise this
        // bound.
        for (int n = 0; n < 12; ++n) {
            g_Player_Manager.m_Meshes[kMeshBase + n].Release();
            g_Player_Manager.m_Textures[kTexBase + n].Init();
            g_Player_Manager.m_Anis[kAniBase + n].Release();
            g_Player_Manager.m_ItemModels[kItemBase + n].Release();
        }
        if (m_bOwnNpcInfo)
            g_Player_Manager.m_pNpcModelInfo.reset();
        if (m_bOwnPcInfo)
            g_Player_Manager.m_pPcModelInfo.reset();
        ResFixture::TearDown();
    }
    // Meshes 1..4 of key types 0..3 (n + 2 vertices), texture 5, animation 6,
    // item models 7 (mesh 1, texture 5) and 8 (mesh 3).
    static Members NpcFiles() {
        // The order matters to a test that replaces members by position: 0 to 3 are the meshes, 4
        // the texture, 5 the animation, 6 and 7 the item models.
        Members m;
        // Mesh n has n + 2 vertices, so the vertex count tells which file a record came from.
        for (int n = 1; n <= 4; ++n)
            m.push_back(
                {"Npc\\Data\\" + Padded(n) + ".msh", Msh(n + 2, 1, n - 1, n - 1 == 1 || n - 1 == 3 ? 2 : 0)});
        m.push_back(
            {"Npc\\Data\\0005.fnx_tex", imagefiles::Tga(imagefiles::Pixels4x4(), 4, 4, 2, 24, false, 0)});
        m.push_back({"Npc\\Ani\\0006.ani", Ani(3, 2)});
        m.push_back({"Npc\\0007.fnx_itm", NpcItemFile(1, 5)});
        m.push_back({"Npc\\0008.fnx_itm", NpcItemFile(3, -1)});
        return m;
    }
    static const CResMesh& Mesh(int n) { return g_Player_Manager.m_Meshes[kMeshBase + n]; }
    // An NPC mesh needs its device buffers and also its vertices and bones in memory. ASSERT
    // leaves just this helper, so the calling test continues.
    static void ExpectBothForms(int n) {
        const CResMesh& mesh = Mesh(n);
        ASSERT_TRUE(mesh.m_bLoaded) << n;
        EXPECT_NE(mesh.m_pVB, nullptr) << n;
        EXPECT_NE(mesh.m_pIB, nullptr) << n;
        EXPECT_EQ(mesh.m_Vertices.size(), static_cast<size_t>(n + 2)) << n;
        EXPECT_EQ(mesh.m_VertexBones.size(), static_cast<size_t>(n + 2)) << n;
    }

    bool m_bOwnNpcInfo = false;
    bool m_bOwnPcInfo = false;
};

TEST_F(MapNpcDataTest, MapListsLoadOnceAndStayForTheNextMap) {
    UseArchive(NpcFiles());
    // Earlier steps may have logged lines already, so the tests compare with a count taken before
    // the load.
    const size_t before = ErrorLines().size();
    EXPECT_TRUE(g_Player_Manager.LoadMapNpcData(NpcLists({{1, 2}, {5}, {6}, {7}})));
    ExpectBothForms(1);
    ExpectBothForms(2);
    EXPECT_TRUE(g_Player_Manager.m_Textures[kTexBase + 5].IsLoaded());
    EXPECT_TRUE(g_Player_Manager.m_Anis[kAniBase + 6].m_bLoaded);
    // A reference into the manager's array, so the later checks see what further loads do to the
    // same record.
    const CItemModel& item = g_Player_Manager.m_ItemModels[kItemBase + 7];
    ASSERT_TRUE(item.m_bLoaded);
    EXPECT_EQ(item.m_nMesh, 1);
    EXPECT_EQ(item.m_nTexture, 5);
    EXPECT_EQ(item.m_pVB, nullptr) << "NPC item models have no buffer of their own";
    EXPECT_FALSE(Mesh(3).m_bLoaded) << "only what the lists name";
    EXPECT_EQ(ErrorLines().size(), before);

    // The same lists from other files: loaded records are not read again.
    const plat::GfxVertexBuffer* vb = Mesh(1).m_pVB.get();
    Members changed = NpcFiles();
    // A second reading of mesh 1 would show 9 vertices instead of 3, and a second reading of item
    // model 7 would show mesh 4 instead of 1.
    changed[0].second = Msh(9, 1, 0, 0);
    changed[6].second = NpcItemFile(4, 4);
    changed.push_back({"Npc\\Data\\0009.msh", Msh(11, 2, 0, 0)});
    UseArchive(changed);
    g_Player_Manager.LoadMapNpcData(NpcLists({{1, 2}, {5}, {6}, {7}}));
    // The same buffer address shows that the mesh was not built again.
    EXPECT_EQ(Mesh(1).m_pVB.get(), vb);
    EXPECT_EQ(Mesh(1).m_Vertices.size(), 3u);
    EXPECT_EQ(item.m_nMesh, 1);

    // A second map adds its own and keeps the first map's.
    g_Player_Manager.LoadMapNpcData(NpcLists({{9}, {}, {}, {}}));
    // Number 9 is absent from the first archive, so this one must come from the second.
    EXPECT_TRUE(Mesh(9).m_bLoaded);
    ExpectBothForms(1);
    ExpectBothForms(2);
    EXPECT_TRUE(g_Player_Manager.m_Textures[kTexBase + 5].IsLoaded());
    EXPECT_TRUE(g_Player_Manager.m_Anis[kAniBase + 6].m_bLoaded);
    EXPECT_TRUE(item.m_bLoaded);

    // Missing files leave their records empty, quietly.
    g_Player_Manager.LoadMapNpcData(NpcLists({{10}, {10}, {10}, {10}}));
    EXPECT_FALSE(Mesh(10).m_bLoaded);
    EXPECT_FALSE(g_Player_Manager.m_Textures[kTexBase + 10].IsLoaded());
    EXPECT_FALSE(g_Player_Manager.m_Anis[kAniBase + 10].m_bLoaded);
    EXPECT_FALSE(g_Player_Manager.m_ItemModels[kItemBase + 10].m_bLoaded);
}

TEST_F(MapNpcDataTest, OutOfRangeNumbersAreSkippedWithOneLineEachInListOrder) {
    UseArchive(NpcFiles());
    const size_t before = ErrorLines().size();
    // The valid numbers stand between bad ones, which shows that a bad number skips itself and not
    // the rest of its list. The range is checked at both ends.
    g_Player_Manager.LoadMapNpcData(NpcLists({{350, 1, -1}, {450, 5}, {1800, 6, -2}, {500, 7, -32768}}));
    ExpectBothForms(1);
    EXPECT_TRUE(g_Player_Manager.m_Textures[kTexBase + 5].IsLoaded());
    EXPECT_TRUE(g_Player_Manager.m_Anis[kAniBase + 6].m_bLoaded);
    EXPECT_TRUE(g_Player_Manager.m_ItemModels[kItemBase + 7].m_bLoaded);
    const std::vector<std::string> lines = ErrorLines();
    const char* want[] = {"mesh 350",     "mesh -1",        "texture 450",      "animation 1800",
                          "animation -2", "item model 500", "item model -32768"};
    // The exact count proves one line for each bad number, seven in all. ASSERT also keeps the
    // loop below from reading past the end of lines.
    ASSERT_EQ(lines.size(), before + std::size(want));
    for (size_t i = 0; i < std::size(want); ++i)
        EXPECT_NE(lines[before + i].find(std::string("NPC ") + want[i] + " out of range"), std::string::npos)
            << lines[before + i];
}

TEST_F(MapNpcDataTest, AnNpcMeshHasBothFormsWhicheverPathLoadsItFirst) {
    UseArchive(NpcFiles());
    // NPC model 4 wears item models 7 and 8: meshes 1 and 3 on demand.
    ChrModelInfo& info = g_Player_Manager.m_pNpcModelInfo[4];
    // info refers to the shared table, so a copy is needed to put the model back at the end.
    const ChrModelInfo saved = info;
    // Item model 7 is listed twice; the repeat must do no harm.
    info.m_DefaultParts = {7, 8, 7};
    // All thirty motions start with -1, no animation, and then motion 2 alone names animation 6.
    info.m_Motions.assign(30, MotionRow{});
    for (MotionRow& row : info.m_Motions)
        row.nAni = -1;
    info.m_Motions[2].nAni = 6;

    // Map list first for meshes 2 and 4 (key types 1 and 3), on demand
    // first for 1 and 3 (key types 0 and 2); then the other path.
    g_Player_Manager.LoadMapNpcData(NpcLists({{2, 4}, {}, {}, {}}));
    // Goes from the model to item models 7 and 8, from there to meshes 1 and 3 and texture 5, and
    // through the motions to animation 6.
    g_Player_Manager.LoadNpcData(4);
    for (int n = 1; n <= 4; ++n)
        ExpectBothForms(n);
    EXPECT_TRUE(g_Player_Manager.m_Textures[kTexBase + 5].IsLoaded());
    EXPECT_TRUE(g_Player_Manager.m_Anis[kAniBase + 6].m_bLoaded);
    // The addresses are taken after both paths have run. The calls below then swap the paths, and
    // neither may replace a mesh that the other loaded.
    const plat::GfxVertexBuffer* vb1 = Mesh(1).m_pVB.get();
    const plat::GfxVertexBuffer* vb2 = Mesh(2).m_pVB.get();
    g_Player_Manager.LoadMapNpcData(NpcLists({{1, 3}, {}, {}, {}}));
    g_Player_Manager.LoadNpcData(4);
    EXPECT_EQ(Mesh(1).m_pVB.get(), vb1);
    EXPECT_EQ(Mesh(2).m_pVB.get(), vb2);
    for (int n = 1; n <= 4; ++n)
        ExpectBothForms(n);
    info = saved;
}

TEST_F(MapNpcDataTest, TheObjectManagerLoadsTheMapsNpcLists) {
    Members members = NpcFiles();
    members.push_back({"Map\\3.mif", fixtures::MifFile({{}, {}, {}}, {{3}, {}, {6}, {8}})});
    UseArchive(members);
    // With -1 in place, no map number from an earlier load can be taken for map 3.
    g_ObjManager.m_nLastMifMap = -1;
    ASSERT_TRUE(g_ObjManager.LoadMapResources(3));
    ExpectBothForms(3);
    EXPECT_TRUE(g_Player_Manager.m_Anis[kAniBase + 6].m_bLoaded);
    EXPECT_TRUE(g_Player_Manager.m_ItemModels[kItemBase + 8].m_bLoaded);
    g_ObjManager.ReleaseSet();
    g_ObjManager.m_nLastMifMap = -1;
}

// The map loader fills records while the main thread, under the world lock,
// sets up NPCs of the same model, reads the records and empties them again:
// a record it sees loaded is complete.
TEST_F(MapNpcDataTest, TheMapLoaderFillsRecordsBesideTheMainThread) {
    UseArchive(NpcFiles());
    ChrModelInfo& info = g_Player_Manager.m_pNpcModelInfo[4];
    const ChrModelInfo saved = info;
    info.m_DefaultParts = {7, 8};
    info.m_Motions.assign(30, MotionRow{-1, 0, 0});
    info.m_Motions[0].nAni = 6;
    // Parsed once before the thread starts; the loader then only reads it.
    const MapResourceFile lists = NpcLists({{1, 2, 3, 4}, {5}, {6}, {7, 8}});

    constexpr int kRounds = 20;
    // Shared by both threads: it ends the loader's loop and the main loop after 20 emptied rounds,
    // so it must be atomic.
    std::atomic<int> nEmptied{0};
    std::thread loader([&] {
        while (nEmptied.load() < kRounds)
            g_Player_Manager.LoadMapNpcData(lists);
    });
    // Problems are counted and checked after the join. Leaving the test while the thread is still
    // joinable would end the process.
    int nIncomplete = 0;
    while (nEmptied.load() < kRounds) {
        // Held for one whole pass of the loop, as the main thread holds it while it works on the
        // world.
        std::lock_guard world(g_csWorld);
        g_Player_Manager.LoadNpcData(4);
        bool bAll = true;
        for (int n = 1; n <= 4; ++n) {
            const CResMesh& mesh = Mesh(n);
            // A record not loaded yet is no error, since the loader may still be busy with it. It
            // just keeps this pass from ending the round.
            if (!mesh.m_bLoaded) {
                bAll = false;
                continue;
            }
            // Adds one for a mesh that claims to be loaded but lacks its buffer or has the wrong
            // vertex count, for example mesh 3 without its 5 vertices.
            nIncomplete += mesh.m_pVB == nullptr || mesh.m_Vertices.size() != static_cast<size_t>(n + 2);
        }
        for (int n : {7, 8}) {
            const CItemModel& item = g_Player_Manager.m_ItemModels[kItemBase + n];
            nIncomplete += item.m_bLoaded && item.m_nMesh != (n == 7 ? 1 : 3);
        }
        const CResAni& ani = g_Player_Manager.m_Anis[kAniBase + 6];
        nIncomplete += ani.m_bLoaded && ani.m_nFrameCount != 3;
        // Records are emptied once all four meshes are there, so each round makes the two threads
        // fill them again from nothing.
        if (bAll) {
            for (int n = 1; n <= 4; ++n)
                g_Player_Manager.m_Meshes[kMeshBase + n].Release();
            for (int n : {7, 8})
                g_Player_Manager.m_ItemModels[kItemBase + n].Release();
            g_Player_Manager.m_Anis[kAniBase + 6].Release();
            ++nEmptied;
        }
        std::this_thread::yield(); // the next frame
    }
    // The loader must have stopped before the model entry is restored and before TearDown releases
    // the records.
    loader.join();
    EXPECT_EQ(nIncomplete, 0);
    info = saved;
}

} // namespace
