// The object resource manager: "Obj\\info.dat" rules, ".mif" resource sets,
// lookups by number, object textures for the draw path and the worker, the
// selection marker and the far models.
#include "EngineLibs/OBJ/ObjManager.h"
#include "ResFixture.h"
#include "app/BackgroundLoader.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "fixtures/ImageFiles.h"
#include "fixtures/ObjectFiles.h"
#include "fixtures/ObservedCalls.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>
#include <fstream>

using namespace restest;

namespace {

// Texture 8 and the selection marker's texture share these bytes, so a failed load comes from a
// missing file and not from a different image.
std::string ObjManagerTexture() {
    return imagefiles::Tga(imagefiles::Pixels4x4(), 4, 4, 2, 24, false, 0);
}

// The span only borrows the string's bytes, so the string must outlive it. Its length comes from
// size(), which keeps zero bytes inside the text.
std::span<const uint8_t> InfoBytes(const std::string& s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// The manager, the map, the application state and the background loader are globals shared by the
// whole test program. They are therefore put into a known state before a test and emptied after
// it.
class ObjManagerTest : public ResFixture {
protected:
    void SetUp() override {
        ResFixture::SetUp();
        ResetObjManager();
        // Set after the base SetUp, which has already saved the earlier mode; the base TearDown
        // puts that one back.
        g_App.m_nGameMode = CClientApp::kModeWorld;
        DrainSlot();
    }
    void TearDown() override {
        // Set and selection are released while the device is still there, since the base TearDown
        // sets g_pDevice to null.
        ResetObjManager();
        DrainSlot();
        g_Map.m_SelectionPoint.Destroy();
        for (CMapObject& model : g_Map.m_FarModels)
            model.Destroy();
        // The models are destroyed first and the count is cleared after them, so
        // FindObjectDefinition cannot meet a model left by an earlier test.
        g_Map.m_nFarModelCount = 0;
        TakeObservedCalls();
        ResFixture::TearDown();
    }
    static void ResetObjManager() {
        g_ObjManager.ReleaseSet();
        g_ObjManager.ReleaseSelection();
        // A load for the map named here is skipped as a repeat. With -1 the next test can load map
        // 5 even if the last one ended on it.
        g_ObjManager.m_nLastMifMap = -1;
        std::fill(std::begin(g_ObjManager.m_ObjectRules), std::end(g_ObjManager.m_ObjectRules), int16_t{0});
        std::fill(std::begin(g_ObjManager.m_TextureClasses), std::end(g_ObjManager.m_TextureClasses),
                  int16_t{0});
    }
    // Takes the waiting request, serves it so that the slot is free again, and returns its kind
    // and key. An empty slot gives kNoKind, which the tests use to show that nothing was posted.
    static std::pair<int, int> DrainSlot() {
        int nKind = 0, nKey = 0;
        g_BackgroundLoader.GetRequest(nKind, nKey);
        if (nKind != CBackgroundLoader::kNoKind) {
            g_App.m_nGameMode = CClientApp::kModeStartup; // serving loads nothing for a missing set entry
            g_BackgroundLoader.ServeRequest();
            g_App.m_nGameMode = CClientApp::kModeWorld;
        }
        return {nKind, nKey};
    }
    // Map 5 (meshes 3, 4; textures 8, 9, 8; animation 2), map 6 (mesh 4).
    Members TwoMaps() {
        // Texture 9 has no member here, so its record stays without an image. The NPC number 1002
        // is there to leave a line in the error log.
        return {{"Map\\5.mif", fixtures::MifFile({{3, 4}, {8, 9, 8}, {2}}, {{1}, {1002}, {}, {}})},
                {"Map\\6.mif", fixtures::MifFile({{4}, {}, {}})},
                {"Obj\\Data\\0003.msh", Msh(6, 2, 1, 4)},
                {"Obj\\Data\\0004.msh", Msh(3, 1, 0, 0)},
                {"Obj\\Data\\0008.fnx_tex", ObjManagerTexture()},
                {"Obj\\Data\\0002.ani", Ani(3, 2)}};
    }
};

TEST_F(ObjManagerTest, InfoRulesAndTextureClasses) {
    struct Case {
        const char* what;
        std::string text;
        bool bRead;
        std::vector<std::pair<int, std::pair<int, int>>> rules; // object: distance rule, light rule
        std::vector<std::pair<int, int>> classes;               // texture: class value
    };
    // Even lines hold 7 and odd ones -31, so entry 1023 gets -31, read back as -3 and 1. The
    // 1025th line has no entry left, yet the "//TEX" section after it must still be found.
    std::string lines1025;
    for (int i = 0; i < 1025; ++i)
        lines1025 += "o " + std::to_string(i % 2 == 0 ? 7 : -31) + "\r\n";
    lines1025 += "//TEX\r\nt 1\r\n";
    // Within the first 511 characters only blanks follow the label, so -5 is lost. The line then
    // counts as one without a value and ends the reading, which leaves rule 1 at 0 as well.
    const std::string longLine = "a" + std::string(600, ' ') + "-5\nb -6\n";
    // The text has a zero byte in its first label, so the string is built from sizeof less the
    // closing zero; a plain conversion would stop there. The value 70000 does not fit 16 bits and
    // is kept as 70000 - 65536 = 4464.
    const char kStray[] = "\x01\xff\0 70000\nx junk\nb -6";
    const std::string stray(kStray, sizeof(kStray) - 1);
    // The heading comment takes no entry: the forty "obj" lines fill 0 to 39, and "house" becomes
    // object 40.
    std::string rules41 = "// objects\n";
    for (int i = 0; i < 40; ++i)
        rules41 += "obj" + std::to_string(i) + "\t0\n";
    // A rule such as -25 is split into tens and units, distance -2 and light 5, and -31 gives -3
    // and 1. Small values like -9 and 7 stay whole with light 0. Numbers outside the table, 1024
    // and -1, answer -1 and 0.
    const Case cases[] = {
        {"packed rules",
         rules41 + "house -25\nbig -9\ntower 7\nrock -31\n",
         true,
         {{40, {-2, 5}}, {41, {-9, 0}}, {42, {7, 0}}, {43, {-3, 1}}, {1024, {-1, 0}}, {-1, {-1, 0}}},
         {}},
        {"two //TEX lines send the third section nowhere",
         "a -5\n//TEX comment\nt0 2\nt1 1\n//TEX\nx 9\ny 9\n",
         true,
         {{0, {-5, 0}}, {1, {0, 0}}},
         {{0, 2}, {1, 1}, {2, 0}}},
        {"an empty line ends the reading",
         "a -6\n\nb -5\n//TEX\nt 1\n",
         true,
         {{0, {-6, 0}}, {1, {0, 0}}},
         {{0, 0}}},
        {"blanks only end it too", "a -6\n \t\r\nb -5\n", true, {{1, {0, 0}}}, {}},
        {"a line without a value ends it after itself",
         "a -6\nlabel\nb -5\n",
         true,
         {{0, {-6, 0}}, {2, {0, 0}}},
         {}},
        {"1024 lines per section, the rest skipped",
         lines1025,
         true,
         {{0, {7, 0}}, {1023, {-3, 1}}},
         {{0, 1}}},
        {"no line at all", "", false, {{0, {0, 0}}}, {}},
        {"a line past 511 characters is cut to its label", longLine, true, {{0, {0, 0}}, {1, {0, 0}}}, {}},
        {"stray bytes, 16 bits kept, a value that is no number, no last line end",
         stray,
         true,
         {{0, {70000 - 65536, 0}}, {1, {0, 0}}, {2, {-6, 0}}},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both tables are cleared for every case, so an expected 0 means that this text did not
        // write the entry.
        std::fill(std::begin(g_ObjManager.m_ObjectRules), std::end(g_ObjManager.m_ObjectRules), int16_t{0});
        std::fill(std::begin(g_ObjManager.m_TextureClasses), std::end(g_ObjManager.m_TextureClasses),
                  int16_t{0});
        // In these cases only the text without a line gives false; a reading that ends early still
        // counts as read.
        EXPECT_EQ(g_ObjManager.ParseInfo(InfoBytes(c.text)), c.bRead);
        for (const auto& [nObject, rule] : c.rules) {
            EXPECT_EQ(g_ObjManager.GetDistanceRule(nObject), rule.first) << nObject;
            EXPECT_EQ(g_ObjManager.GetLightRule(nObject), rule.second) << nObject;
        }
        for (const auto& [nTexture, value] : c.classes)
            EXPECT_EQ(g_ObjManager.m_TextureClasses[nTexture], value) << nTexture;
    }
    // A missing file leaves every table 0.
    g_ObjManager.m_ObjectRules[3] = -25;
    UseArchive({});
    // Object 3 was given a rule just before, so the 0 read back below shows that the failed load
    // cleared the table.
    EXPECT_FALSE(g_ObjManager.LoadInfo("Obj\\info.dat"));
    EXPECT_EQ(g_ObjManager.GetDistanceRule(3), 0);
}

TEST_F(ObjManagerTest, MapSetsLoadOncePerMapAndReloadAfterAnother) {
    UseArchive(TwoMaps());
    g_ObjManager.m_TextureClasses[8] = 0x0102; // the low byte is the purge class
    ASSERT_TRUE(g_ObjManager.LoadMapResources(5));
    EXPECT_EQ(g_ObjManager.m_nLastMifMap, 5);
    ASSERT_EQ(g_ObjManager.m_nMeshCount, 2);
    ASSERT_EQ(g_ObjManager.m_nTextureCount, 3) << "a texture listed twice gets two records";
    ASSERT_EQ(g_ObjManager.m_nAniCount, 1);
    EXPECT_TRUE(g_ObjManager.m_pTextures[0].IsLoaded()) << "loaded at once";
    EXPECT_TRUE(g_ObjManager.m_pTextures[2].IsLoaded());
    // The class value 0x0102 gives 2, as its high byte is left out. Classes must be in the table
    // before the load, because the records take them over there.
    EXPECT_EQ(g_ObjManager.m_pTextures[0].m_nPurgeClass, 2);
    EXPECT_FALSE(g_ObjManager.m_pTextures[1].IsLoaded());
    EXPECT_EQ(g_ObjManager.m_pTextures[1].m_nFileNumber, 9) << "kept after a failed load";
    const std::vector<std::string> lines = ErrorLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("NPC texture 1002 out of range"), std::string::npos)
        << "the NPC lists are read";

    // The same map again: the ".mif" is not read (even though it changed).
    UseArchive({{"Map\\5.mif", fixtures::MifFile({{}, {}, {}})}});
    // False also means that nothing had to be done, so the result alone does not tell a repeat
    // from a failure. The two meshes stay although the archive now lists none.
    EXPECT_FALSE(g_ObjManager.LoadMapResources(5));
    EXPECT_EQ(g_ObjManager.m_nMeshCount, 2);

    UseArchive(TwoMaps());
    ASSERT_TRUE(g_ObjManager.LoadMapResources(6));
    EXPECT_EQ(g_ObjManager.m_nMeshCount, 1);
    EXPECT_EQ(g_ObjManager.m_nTextureCount, 0);
    EXPECT_EQ(g_ObjManager.GetMeshVertexCount(3), 0) << "map 5's set is gone";
    // Map 6 is now the last one loaded, so map 5 is no repeat and its file is read again; mesh 3
    // is back with its 6 vertices.
    ASSERT_TRUE(g_ObjManager.LoadMapResources(5));
    EXPECT_EQ(g_ObjManager.GetMeshVertexCount(3), 6);
}

TEST_F(ObjManagerTest, MalformedOrMissingMifKeepsTheSet) {
    // The file starts with three 16-bit counts at 0, 2 and 4. The single mesh number follows at 6,
    // so the NPC counts begin at 8; the patches and cuts below depend on these offsets.
    const std::string good = fixtures::MifFile({{4}, {}, {}});
    // The 2100 extra bytes hold more than 1025 numbers of two bytes (2050), so the limit on the
    // count has to refuse the file and not its end.
    std::string tooMany = good + std::string(2100, '\0'), negative = good;
    const int16_t n1025 = 1025, nMinus = -1;
    std::memcpy(tooMany.data() + 2, &n1025, 2);
    std::memcpy(negative.data() + 4, &nMinus, 2);
    std::string npcTooMany = good + std::string(2100, '\0');
    std::memcpy(npcTooMany.data() + 8, &n1025, 2);
    const struct {
        const char* what;
        std::string file;
    } cases[] = {
        {"1025 textures", tooMany},
        {"a negative count", negative},
        {"a list cut short", good.substr(0, good.size() - 1)},
        {"NPC counts missing", good.substr(0, 8)},
        {"1025 NPC meshes", npcTooMany},
        {"one byte", std::string(1, '\0')},
    };
    UseArchive(TwoMaps());
    ASSERT_TRUE(g_ObjManager.LoadMapResources(5));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Map 7 never becomes the last map, since each of its files is refused. So every case
        // really reads its file and is not skipped as a repeat.
        UseArchive({{"Map\\7.mif", c.file}});
        const size_t nLines = ErrorLines().size();
        EXPECT_FALSE(g_ObjManager.LoadMapResources(7));
        EXPECT_EQ(ErrorLines().size(), nLines + 1);
        EXPECT_EQ(g_ObjManager.m_nLastMifMap, 5);
        EXPECT_EQ(g_ObjManager.m_nMeshCount, 2);
    }
    // A map without a file is refused too but adds no line to the log, unlike a damaged file,
    // which adds exactly one.
    const size_t nLines = ErrorLines().size();
    EXPECT_FALSE(g_ObjManager.LoadMapResources(8)) << "no such file";
    EXPECT_EQ(ErrorLines().size(), nLines);
    EXPECT_EQ(g_ObjManager.m_nLastMifMap, 5);
}

TEST_F(ObjManagerTest, LookupsFindTheFirstRecordOfANumber) {
    Members members = TwoMaps();
    // Mesh -1 (65535 as unsigned 16-bit) and mesh 3 twice.
    members.push_back({"Map\\9.mif", fixtures::MifFile({{3, 3, -1}, {}, {2}})});
    UseArchive(members);
    ASSERT_TRUE(g_ObjManager.LoadMapResources(9));
    EXPECT_EQ(g_ObjManager.GetMeshFaceCount(3), 2);
    EXPECT_EQ(g_ObjManager.GetMeshVertexCount(3), 6);
    EXPECT_NE(g_ObjManager.GetMeshVertexBuffer(3), nullptr);
    // Msh fills every float of key k with k + 0.5, so key 2 reads 2.5 and key 1 reads 1.5,
    // whichever component is asked for.
    EXPECT_EQ(g_ObjManager.GetMeshKeyPosition(3, 2).y, 2.5f);
    EXPECT_EQ(g_ObjManager.GetMeshKeyRotation(3, 1).w, 1.5f);
    // 65539 keeps only its low 16 bits, which are 3.
    EXPECT_EQ(g_ObjManager.GetMeshVertexCount(65536 + 3), 6) << "compared as unsigned 16-bit";
    EXPECT_EQ(g_ObjManager.m_pMeshes[2].m_nFileNumber, -1) << "kept though it did not load";
    EXPECT_EQ(g_ObjManager.GetAniBoneNumber(2, 1), 11);
    // Ani writes bone * 100 + key + 0.125 * i for the seven floats of a key. Bone 1, key 2 starts
    // at 102, and 102.5 is float 4, so the position comes after the four rotation floats.
    EXPECT_EQ(g_ObjManager.GetAniKeyPosition(2, 1, 2).x, 102.5f);
    EXPECT_EQ(g_ObjManager.GetAniKeyRotation(2, 0, 1).x, 1.0f);

    // Absent numbers and keys: counts 0, no buffers, bone 0, zero, identity.
    for (int nAbsent : {5, 65536 + 6}) {
        // 65542 becomes 6 in 16 bits, and no mesh or animation of the set has that number, so
        // cutting the number down does not by itself give a hit.
        EXPECT_EQ(g_ObjManager.GetMeshFaceCount(nAbsent), 0);
        EXPECT_EQ(g_ObjManager.GetMeshVertexCount(nAbsent), 0);
        EXPECT_EQ(g_ObjManager.GetMeshVertexBuffer(nAbsent), nullptr);
        EXPECT_EQ(g_ObjManager.GetMeshVertexBone(nAbsent, 0), 0);
        EXPECT_EQ(g_ObjManager.GetMeshVertex(nAbsent, 1).x, 0.0f);
        EXPECT_EQ(g_ObjManager.GetMeshKeyRotation(nAbsent, 0).w, 1.0f);
        EXPECT_EQ(g_ObjManager.GetAniBoneNumber(nAbsent, 0), 0);
        EXPECT_EQ(g_ObjManager.GetAniKeyRotation(nAbsent, 0, 0).w, 1.0f);
        EXPECT_EQ(g_ObjManager.GetAniKeyPosition(nAbsent, 0, 0).z, 0.0f);
    }
    // Mesh 3 has four keys, 0 to 3, so 4 is the first one past the end. The result is the
    // identity, the same as for an absent mesh.
    EXPECT_EQ(g_ObjManager.GetMeshKeyRotation(3, 4).w, 1.0f) << "past the keys";
    EXPECT_EQ(g_ObjManager.GetAniKeyPosition(2, 2, 0).x, 0.0f) << "past the bones";
    EXPECT_EQ(g_ObjManager.GetAniKeyPosition(2, 0, -1).x, 0.0f);
}

TEST_F(ObjManagerTest, TexturesForTheDrawPathAndTheWorker) {
    UseArchive(TwoMaps());
    g_ObjManager.m_TextureClasses[8] = CResTexture::kPurgeAfter60s;
    ASSERT_TRUE(g_ObjManager.LoadMapResources(5));
    // Unknown: false, nothing posted.
    EXPECT_FALSE(g_ObjManager.RequestTexture(77));
    EXPECT_EQ(DrainSlot().first, CBackgroundLoader::kNoKind);
    EXPECT_FALSE(g_ObjManager.BindTexture(77));

    // Loaded: true, nothing posted; the first record of a twice-listed number.
    EXPECT_TRUE(g_ObjManager.RequestTexture(8));
    EXPECT_EQ(DrainSlot().first, CBackgroundLoader::kNoKind);
    EXPECT_TRUE(g_ObjManager.BindTexture(8));

    // Not loaded: the worker is asked for record 0 after an unload.
    g_ObjManager.m_pTextures[0].Unload();
    // The call does not wait for the image: it answers false now and leaves a request for the
    // worker.
    EXPECT_FALSE(g_ObjManager.RequestTexture(8));
    int nKind = 0, nKey = 0;
    g_BackgroundLoader.GetRequest(nKind, nKey);
    // The key is the index of the record in the set, 0, and not the file number 8.
    EXPECT_EQ(std::make_pair(nKind, nKey), std::make_pair(2, 0));
    // Served on the test's own thread, so the load is finished when the call returns and can be
    // checked at once.
    g_BackgroundLoader.ServeRequest();
    EXPECT_TRUE(g_ObjManager.m_pTextures[0].IsLoaded());

    // A busy record answers false.
    ASSERT_TRUE(g_ObjManager.m_pTextures[0].TryLock());
    EXPECT_FALSE(g_ObjManager.RequestTexture(8));
    EXPECT_FALSE(g_ObjManager.BindTexture(8));
    // The record has to be freed again, or it would go on answering false as busy.
    g_ObjManager.m_pTextures[0].SetLock(0);

    // The worker's index outside the set does nothing.
    g_ObjManager.WorkerLoadTexture(2, 3);
    g_ObjManager.WorkerLoadTexture(2, -1);

    // Touch and purge: class 0 goes after 30 s unused.
    g_ObjManager.m_pTextures[0].m_nPurgeClass = CResTexture::kPurgeAfter30s;
    StoreFrameTime(2000000);
    g_ObjManager.TouchTextures();
    EXPECT_EQ(g_ObjManager.m_pTextures[2].GetLastUse(), 2000000u);
    // Exactly 30000 ms after the last use, so reaching the limit is enough for the purge. Record 2
    // has the same file number but its own class, and stays.
    StoreFrameTime(2000000 + 30000);
    g_ObjManager.PurgeTextures();
    EXPECT_FALSE(g_ObjManager.m_pTextures[0].IsLoaded());
    EXPECT_TRUE(g_ObjManager.m_pTextures[2].IsLoaded()) << "class 1 waits 60 s";
}

TEST_F(ObjManagerTest, SelectionInfoAndFarModels) {
    fixtures::ObjModel marker;
    marker.nLastKey = 3;
    Members members = {{"Etc\\SelectPoint\\0000.msh", Msh(3, 1, 1, 4)},
                       {"Etc\\SelectPoint\\0000.fnx_tex", ObjManagerTexture()},
                       {"Etc\\SelectPoint\\0000.fnx_obj", marker.Write()},
                       {"Obj\\info.dat", "a 12\nb -25\nc 12\nd 13\n"},
                       {"Obj\\0012.fnx_obj", fixtures::ObjModel{}.Write()}};
    // Without the second selection mesh nothing after it is loaded.
    UseArchive(members);
    g_ObjManager.LoadSelectionAndInfo();
    EXPECT_FALSE(g_ObjManager.m_SelectionTexture.IsLoaded());
    EXPECT_EQ(g_Map.m_SelectionPoint.m_bLoaded, 0);
    EXPECT_EQ(g_ObjManager.GetDistanceRule(0), 0);

    // With the second mesh present the same call runs to its end: texture, marker, rules and far
    // models.
    members.push_back({"Etc\\SelectPoint\\0001.msh", Msh(3, 1, 1, 4)});
    UseArchive(members);
    g_ObjManager.LoadSelectionAndInfo();
    EXPECT_TRUE(g_ObjManager.m_SelectionTexture.IsLoaded());
    EXPECT_EQ(g_ObjManager.m_SelectionMeshes[1].m_Header.nVertexCount, 3);
    EXPECT_EQ(g_Map.m_SelectionPoint.m_bLoaded, 1);
    EXPECT_EQ(g_Map.m_SelectionPoint.m_nId, CMapObject::kSelectionMarker);
    EXPECT_EQ(g_Map.m_SelectionPoint.m_nDistanceRule, -1);
    EXPECT_EQ(g_Map.m_SelectionPoint.GetPart(0)->m_nCurrentKey, 0);
    // The rule -25 of line "b" is split into -2 and 5 here too. It adds no far model, while 12,
    // named by two lines, adds one.
    EXPECT_EQ(g_ObjManager.GetDistanceRule(1), -2);
    // Far models 12 (once) and 13 (missing: kept with its id, not loaded).
    ASSERT_EQ(g_Map.m_nFarModelCount, 2);
    EXPECT_EQ(g_Map.FindObjectDefinition(12)->m_bLoaded, 1);
    EXPECT_EQ(g_Map.FindObjectDefinition(13)->m_bLoaded, 0);
    EXPECT_EQ(g_Map.FindObjectDefinition(14), nullptr);

    g_ObjManager.ReleaseSelection();
    EXPECT_FALSE(g_ObjManager.m_SelectionTexture.IsLoaded());
    EXPECT_EQ(g_ObjManager.m_SelectionMeshes[0].m_bLoaded, 0);
}

TEST_F(ObjManagerTest, ObjectFilesOnDisk) {
    std::filesystem::create_directories(dir / "Obj");
    for (const char* name : {"0012.fnx_obj", "0013.fnx_obj", "readme.txt"})
        std::ofstream(dir / "Obj" / name) << "x";
    // The files are searched on disk below this folder and not in an archive, so none is opened
    // here.
    std::snprintf(g_App.m_szGameDir, sizeof(g_App.m_szGameDir), "%s", dir.string().c_str());
    // Starts at -1, a value neither call gives, so both the 1 and the 0 are seen to be written.
    int bFound = -1;
    EXPECT_NE(g_ObjManager.FindObjectFile(12, bFound), "");
    EXPECT_EQ(bFound, 1);
    EXPECT_EQ(g_ObjManager.FindObjectFile(14, bFound), "");
    EXPECT_EQ(bFound, 0);
    EXPECT_EQ(g_ObjManager.CountFiles("Obj\\", "*.fnx_obj"), 2);
    EXPECT_EQ(g_ObjManager.CountFiles("Obj\\", "*.none"), 0);
    EXPECT_EQ(g_ObjManager.CountFiles("Missing\\", "*"), 0);
    // The base TearDown does not reset this path, and the folder it names is about to be removed.
    g_App.m_szGameDir[0] = '\0';
}

} // namespace
