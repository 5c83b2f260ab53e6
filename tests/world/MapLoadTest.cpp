// Loading ".cdm" maps into g_Map: the file layout, what each header field and
// section becomes, placement grouping, occupancy, lights, the failures and
// the tile texture set.
#include "MapFixture.h"
#include "fixtures/ObjectFiles.h"

#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "effect/EffectManager.h"
#include "fixtures/ObservedCalls.h"
#include "platform/GfxTexture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using mapfixture::AddMap;
using mapfixture::MapTest;
using mapfixture::NumberedMap;

// A header whose every byte is distinct (its offset + 1), N = 4.
MapFileData DistinctHeaderMap() {
    // The blank map supplies numbered cells; only the header is overwritten below.
    MapFileData map = NumberedMap(4);
    auto* bytes = reinterpret_cast<uint8_t*>(&map.header);
    for (size_t i = 0; i < sizeof(MapFileHeader); ++i)
        bytes[i] = static_cast<uint8_t>(i + 1);
    // The size must be set back after the fill, since it has to agree with the cells of a 4 x 4
    // block map.
    map.header.mapSize = 4;
    return map;
}

// Writes one record for each counted section, except two of the 16-byte kind, and checks where the
// reader finds them. The offsets are numbered from 0, so [4] is section 5 at 620, [7] is section 8
// at 740 and [9] is section 10 at 832. The file ends at 904, with nothing after the last section.
TEST(MapFileTest, SectionsOfASmallMapStartWhereTheCountsSay) {
    MapFileData map = BlankMapFile(4);
    map.placements.resize(1);
    map.decorations.resize(1);
    map.effects.resize(1);
    const std::string bytes = WriteMapFile(map, 2, 1);
    MapFileData read;
    std::string error;
    ASSERT_TRUE(ReadMapFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), read, error))
        << error;
    // 207 + 256 + 50 + 75 + 32 bytes before the records.
    EXPECT_EQ(read.sectionOffset[4], 207u + 256 + 50 + 75 + 32);
    EXPECT_EQ(read.sectionOffset[7], 620u + 68 + 2 * 16 + 20)
        << "sections 6 and 7 are skipped by their counts";
    EXPECT_EQ(read.sectionOffset[9], 620u + 68 + 32 + 20 + 24 + 68);
    EXPECT_EQ(bytes.size(), 620u + 68 + 32 + 20 + 24 + 68 + 72);
}

TEST_F(MapTest, EveryHeaderFieldReachesTheMap) {
    const MapFileData file = DistinctHeaderMap();
    fixtures::PackMembers members;
    // The 3 asks the writer for three 16-byte records, which the map skips but whose count it
    // uses.
    AddMap(members, 5, WriteMapFile(file, 3, 0));
    Start(members);
    ASSERT_TRUE(g_Map.LoadMap(5));

    const MapFileHeader& h = g_Map.m_Header;
    MapFileHeader want = file.header;
    // The writer puts real record counts in place of the patterned bytes, so these five fields are
    // corrected before the whole header is compared.
    want.placementCount = 0;
    want.skip16Count = 3;
    want.decorationCount = 0;
    want.skip20Count = 0;
    want.effectCount = 0;
    EXPECT_EQ(std::memcmp(&h, &want, sizeof(want)), 0);
    EXPECT_EQ(g_Map.m_nMapType, 1);
    EXPECT_EQ(g_Map.m_nMapSize, 4);
    EXPECT_EQ(g_wMapSize, 4);
    EXPECT_EQ(g_Map.m_nNpcCount, 3) << "Q seeds the NPC counter";
    EXPECT_EQ(g_Map.m_nWaveTexture, 7);
    // Four bytes in a row, 16 to 19, read as one little-endian integer. The amplitude is the byte
    // after them, 20, and the water level the four after that.
    EXPECT_EQ(g_Map.m_bWaveGrid, 0x13121110);
    EXPECT_EQ(g_nWaveAmplitude, 20);
    float level;
    const uint8_t levelBytes[4] = {21, 22, 23, 24};
    // The level's bytes form an arbitrary float, so the expected value is built from the same bits
    // and can be compared exactly.
    std::memcpy(&level, levelBytes, 4);
    EXPECT_EQ(g_fWaterLevel, level);
    EXPECT_EQ(g_Map.m_nLoadedMap, 5);
    EXPECT_TRUE(g_Map.m_bLoaded);
    EXPECT_TRUE(g_bTerrainReady);
    EXPECT_NE(g_Map.m_pFarTerrainTexture, nullptr);
    EXPECT_NE(g_Map.m_pMiniMapTexture, nullptr);
    // Cell (x, z) of the file is [z][x] of the grid and the height at (x, z).
    EXPECT_EQ(g_Map.m_HeightGrid[3][5].height, 305);
    // Height is 100 z + x, so (5, 3) gives 305 and swapped axes would give 503. A map of 4 blocks
    // has cells 0 to 7, which makes -1 and 8 the nearest positions outside it; those give 0.
    EXPECT_EQ(g_Map.GetTerrainHeight(5, 3), 305.0f);
    EXPECT_EQ(g_Map.GetTerrainHeight(7, 7), 707.0f);
    for (auto [x, z] : {std::pair{-1, 0}, {0, -1}, {8, 0}, {0, 8}})
        EXPECT_EQ(g_Map.GetTerrainHeight(x, z), 0.0f) << x << "," << z;
    // The wave-grid flag is set: the grid has the map's level and amplitude.
    EXPECT_EQ(g_Map.m_WaveGrid.m_fWaterLevel, level);
    EXPECT_EQ(g_Map.m_WaveGrid.m_byAmplitude, 20);
}

// The map's type byte chooses the light, while the terrain material is the same for both. The
// cases load one after the other into the same g_Map, so the second also shows that every light
// value is written anew and none is left from the first.
TEST_F(MapTest, BothLightsAndTheTerrainMaterial) {
    struct Case {
        uint8_t type;
        plat::GfxColourValue diffuse, ambient, specular;
        float dir[3], range, attenuation0;
    } cases[] = {
        {1, {0.8f, 0.8f, 0.8f, 0}, {0.7f, 0.7f, 0.7f, 0}, {0, 0, 0, 0}, {100, -100, 100}, 1000, 0},
        {0, {0.9f, 0.9f, 0.9f, 0}, {0.7f, 0.7f, 0.7f, 0}, {1.0f, 0.8f, 0.8f, 1.0f}, {0, 20, 60}, 500, 1},
    };
    for (const Case& c : cases) {
        MapFileData file = NumberedMap(2);
        file.header.mapType = c.type;
        fixtures::PackMembers members;
        AddMap(members, 3, WriteMapFile(file, 0, 0));
        Start(members);
        ASSERT_TRUE(g_Map.LoadMap(3));
        const plat::GfxLight& l = g_Map.m_Light;
        const auto same = [](const plat::GfxColourValue& a, const plat::GfxColourValue& b) {
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        };
        SCOPED_TRACE(c.type);
        // Type 3 is the directional light, in both cases.
        EXPECT_EQ(l.type, 3u);
        EXPECT_TRUE(same(l.diffuse, c.diffuse));
        EXPECT_TRUE(same(l.ambient, c.ambient));
        EXPECT_TRUE(same(l.specular, c.specular));
        // The direction is stored as set, not scaled to length 1.
        EXPECT_EQ(l.direction[0], c.dir[0]);
        EXPECT_EQ(l.direction[1], c.dir[1]);
        EXPECT_EQ(l.direction[2], c.dir[2]);
        EXPECT_EQ(l.range, c.range);
        EXPECT_EQ(l.attenuation[0], c.attenuation0);
        const plat::GfxMaterial& m = g_Map.m_TerrainMaterial;
        EXPECT_TRUE(same(m.diffuse, {0.8f, 0.8f, 0.8f, 0}));
        EXPECT_TRUE(same(m.ambient, {0.6f, 0.6f, 0.6f, 0}));
        EXPECT_TRUE(same(m.specular, {}));
        EXPECT_EQ(m.power, 0.0f);
    }
}

TEST_F(MapTest, TheMapFlagFollowsTheTypeByteAndAFlagOneMapHidesTheCreatures) {
    using plat::rs::kCullMode;
    using plat::rs::kZWriteEnable;
    const auto state = [](uint32_t s, uint32_t v) {
        return "SetRenderState " + std::to_string(s) + " " + std::to_string(v);
    };
    // The effect pass's creature step: z-writes off and no culling round
    // the two creature kinds (which draw nothing here).
    const std::vector<std::string> creatures = {state(kZWriteEnable, 0), state(kCullMode, plat::kCullNone),
                                                state(kCullMode, plat::kCullCcw), state(kZWriteEnable, 1)};
    // The effect manager draws through globals, so the game mode and the device are set for this
    // test and put back at its end.
    const int savedMode = g_App.m_nGameMode;
    g_App.m_nGameMode = CClientApp::kModeWorld;
    g_pDevice = device.get();
    struct Case {
        int map;
        uint8_t type;
        // Only type 1 hides the creatures. The order 1, 0, 2, 1 also shows that the flag follows
        // each load and does not stick in either position.
        bool hidden;
    } cases[] = {{3, 1, true}, {4, 0, false}, {5, 2, false}, {6, 1, true}};
    fixtures::PackMembers members;
    for (const Case& c : cases) {
        MapFileData file = NumberedMap(2);
        file.header.mapType = c.type;
        AddMap(members, c.map, WriteMapFile(file, 0, 0));
    }
    Start(members);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        ASSERT_TRUE(g_Map.LoadMap(c.map));
        EXPECT_EQ(g_Map.m_byMapFlag, c.type);
        // Cleared after the load, so the log holds the effect pass alone.
        device->ClearCallLog();
        g_EffectManager.Render();
        // The four state lines must stand next to each other in this order. That works as long as
        // the two creature kinds draw nothing between them.
        const std::vector<std::string>& log = device->CallLog();
        const bool drawn =
            std::search(log.begin(), log.end(), creatures.begin(), creatures.end()) != log.end();
        EXPECT_EQ(drawn, !c.hidden);
    }
    g_pDevice = nullptr;
    g_App.m_nGameMode = savedMode;
}

TEST_F(MapTest, AttributeKindsBecomeOccupancyCells) {
    MapFileData file = NumberedMap(8); // 16 x 16 cells
    for (int kind = 0; kind < 16; ++kind)
        file.cells[static_cast<size_t>(kind)].kind = static_cast<int8_t>(kind); // row z 0, x = kind
    // With 16 cells to a row, index 16 is cell x 0, z 1, found below at occupancy [0][1].
    file.cells[16].kind = -3;
    fixtures::PackMembers members;
    AddMap(members, 1, WriteMapFile(file, 0, 0));
    Start(members);
    // Marks of the map before stay nowhere.
    g_Map.m_OccupancyGrid[5][5] = {13, 0, 77};
    ASSERT_TRUE(g_Map.LoadMap(1));
    for (int kind = 0; kind < 16; ++kind) {
        // Kinds 12, 13 and 14 are not taken over into the occupancy grid and become 0 there, while
        // the height grid still has them.
        const int8_t want = (kind == 12 || kind == 13 || kind == 14) ? 0 : static_cast<int8_t>(kind);
        // The occupancy grid is indexed [x][z], the height grid [z][x]. Mixing up the two reads
        // the mirrored cell without any error.
        const OccupancyCell& cell = g_Map.m_OccupancyGrid[kind][0];
        EXPECT_EQ(cell.type, want) << "kind " << kind;
        // An empty cell has -1 as its first id but 0 as its second.
        EXPECT_EQ(cell.firstId, -1);
        EXPECT_EQ(cell.secondId, 0);
        EXPECT_EQ(g_Map.m_HeightGrid[0][kind].kind, kind) << "the height grid keeps the kind";
    }
    EXPECT_EQ(g_Map.m_OccupancyGrid[0][1].type, -3) << "other values as the file gives them";
    // The mark planted before the load is gone, so loading resets cells that the file leaves at 0.
    EXPECT_EQ(g_Map.m_OccupancyGrid[5][5].type, 0);

    // A warp within the map keeps only the blocked cells.
    g_Map.m_OccupancyGrid[5][5] = {13, 0, 77};
    g_Map.ClearOccupancyKeepBlocked();
    // Of the kinds checked here only type 1 survives. Type 15, which the load did take over, is
    // cleared like type 2.
    EXPECT_EQ(g_Map.m_OccupancyGrid[1][0].type, 1);
    EXPECT_EQ(g_Map.m_OccupancyGrid[2][0].type, 0);
    EXPECT_EQ(g_Map.m_OccupancyGrid[15][0].type, 0);
    EXPECT_EQ(g_Map.m_OccupancyGrid[5][5].secondId, 0);
}

// The first placement of an id opens an object and later ones add instances to it, in file order.
// Both tables hold 512 entries, and the cases go one past each limit in turn.
TEST_F(MapTest, PlacementsGroupByObjectId) {
    auto placement = [](uint16_t id, float x) {
        MapPlacement p{};
        p.objectId = id;
        // The x of each placement serves as its mark, so the parts can be matched to the file
        // afterwards.
        p.matWorld = plat::Matrix4::Identity();
        p.matWorld.m[3][0] = x;
        return p;
    };
    struct Case {
        const char* what;
        std::vector<MapPlacement> placements;
        int objects;
        std::vector<int> instances; // of the first objects
        bool bLogged;
    };
    std::vector<MapPlacement> distinct, same;
    // 513 entries, one more than fits: once with all ids different, once with a single id.
    for (int i = 0; i < 513; ++i) {
        distinct.push_back(placement(static_cast<uint16_t>(1000 + i), static_cast<float>(i)));
        same.push_back(placement(7, static_cast<float>(i)));
    }
    std::vector<MapPlacement> mixed = {placement(100, 1), placement(101, 2), placement(100, 3)};
    const Case cases[] = {
        {"two of one id, one of another", mixed, 2, {2, 1}, false},
        {"513 ids leave the last out", distinct, 512, {1, 1}, true},
        {"513 placements of one id keep 512", same, 1, {512}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapFileData file = NumberedMap(2);
        file.placements = c.placements;
        fixtures::PackMembers members;
        AddMap(members, 4, WriteMapFile(file, 0, 0));
        // Only the first id has a model: the others keep their counts, no parts.
        char szModel[32];
        // The id is padded to four digits: 100 asks for "Obj\0100.fnx_obj".
        std::snprintf(szModel, sizeof(szModel), "Obj\\%04d.fnx_obj", c.placements[0].objectId);
        members.push_back({szModel, fixtures::ObjModel{}.Write()});
        Start(members);
        const std::string logBefore = ErrorLog();
        ASSERT_TRUE(g_Map.LoadMap(4));
        EXPECT_EQ(g_Map.m_nObjectCount, c.objects);
        for (size_t i = 0; i < c.instances.size(); ++i)
            EXPECT_EQ(g_Map.m_Objects[i].m_nPartCount, c.instances[i]) << i;
        EXPECT_EQ(g_Map.m_Objects[0].m_nId, c.placements[0].objectId);
        EXPECT_EQ(g_Map.m_Objects[0].m_bLoaded, 1);
        // An object without a model still counts its instances, so a count above 0 does not
        // promise that GetPart gives a part. Callers must check for null.
        EXPECT_EQ(g_Map.m_Objects[1].GetPart(0), nullptr) << "no model, nothing placed";
        // The last instance that was kept: index 1 for the mixed list, index 511 when 513 were
        // given.
        const CMapObjectPart* pLast = g_Map.m_Objects[0].GetPart(c.instances[0] - 1);
        ASSERT_NE(pLast, nullptr);
        EXPECT_EQ(g_Map.m_Objects[0].GetPart(0)->m_matBase.m[3][0], c.placements[0].matWorld.m[3][0]);
        EXPECT_FLOAT_EQ(pLast->m_fScale, 1.0f);
        EXPECT_EQ(pLast->m_bHasYaw, 0);
        // An overflow is logged once per load, and a load that fits logs nothing.
        EXPECT_EQ(Lines(ErrorLog()) - Lines(logBefore), c.bLogged ? 1 : 0);
        // The part list keeps every placement of the file, including the one that found no room in
        // the object tables.
        EXPECT_EQ(g_Map.m_PartList.size(), c.placements.size());
        g_Map.ClearObjects();
        // All cases load map number 4. The list's map number is set to -1 so that the next case
        // does not meet a list that already counts as this map's.
        g_Map.m_nPartListMap = -1;
    }
    EXPECT_EQ(g_Map.m_Objects[1].m_nId, -1) << "ClearObjects empties the definitions";
}

// The file has six decorations and one effect too many for tables of 1024. The load still
// succeeds, keeps the first 1024 of each and writes one log line for both together.
TEST_F(MapTest, DecorationsAndMapEffectsBeyondTheirTablesAreDropped) {
    MapFileData file = NumberedMap(2);
    file.decorations.resize(1030);
    file.effects.resize(1025);
    for (size_t i = 0; i < file.effects.size(); ++i) {
        file.effects[i].kind = static_cast<int16_t>(i % 7);
        file.effects[i].matWorld = plat::Matrix4::Identity();
    }
    // Marked inactive in the file, to show that the loader does not take this field over.
    file.decorations[0].active = 0;
    fixtures::PackMembers members;
    AddMap(members, 6, WriteMapFile(file, 0, 0));
    Start(members);
    const std::string before = ErrorLog();
    ASSERT_TRUE(g_Map.LoadMap(6));
    EXPECT_EQ(g_Map.m_nDecorationCount, 1024);
    EXPECT_EQ(g_Map.m_nMapEffectCount, 1024);
    EXPECT_EQ(g_Map.m_DecorationList.m_Areas.size(), 1024u);
    EXPECT_EQ(g_Map.m_DecorationList.m_Areas[0].active, 1) << "every area is active";
    // The last slot is filled: 1023 % 7 is 1, since 7 * 146 = 1022.
    EXPECT_EQ(g_Map.m_MapEffects[1023].m_nKind, 1023 % 7);
    EXPECT_EQ(g_Map.m_MapEffects[1023].m_bAnimating, 1);
    EXPECT_EQ(Lines(ErrorLog()) - Lines(before), 1);
    g_Map.ClearMapEffects();
    EXPECT_EQ(g_Map.m_MapEffects[0].m_bAnimating, 0);
    EXPECT_EQ(g_Map.m_MapEffects[1023].m_bAnimating, 0);
    EXPECT_EQ(g_Map.m_nMapEffectCount, 0);
}

TEST_F(MapTest, ABadMemberAppliesNothingAndLogsOneLine) {
    MapFileData good = NumberedMap(4);
    // Every counted section gets at least one record, because an empty section could not be cut in
    // its middle below.
    good.placements.resize(1);
    good.decorations.resize(1);
    good.effects.resize(1);
    const std::string whole = WriteMapFile(good, 1, 1);
    MapFileData layout;
    std::string error;
    // The good file is read once to learn where its sections start, so the cuts follow the layout
    // without fixed numbers.
    ASSERT_TRUE(ReadMapFile(reinterpret_cast<const uint8_t*>(whole.data()), whole.size(), layout, error));

    struct Case {
        std::string what;
        std::string bytes; // empty: no member
    };
    std::vector<Case> cases = {{"missing member", ""}, {"header cut", whole.substr(0, 100)}};
    // Each cut keeps a single byte of section k + 1, so every section before it is whole and the
    // failure belongs to that section.
    for (int k = 0; k < 10; ++k)
        cases.push_back(
            {"section " + std::to_string(k + 1) + " cut", whole.substr(0, layout.sectionOffset[k] + 1)});
    // Both sizes are refused: 0 has no cells, and 257 blocks would need 514 cells a side. The size
    // is changed after the cells are made, so only the header is wrong.
    for (int n : {0, 257}) {
        MapFileData wrong = NumberedMap(4);
        wrong.header.mapSize = static_cast<uint16_t>(n);
        cases.push_back({"N " + std::to_string(n), WriteMapFile(wrong, 0, 0)});
    }

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::PackMembers members;
        AddMap(members, 1, WriteMapFile(NumberedMap(2), 0, 0));
        if (!c.bytes.empty())
            AddMap(members, 9, c.bytes);
        Start(members);
        // A good map of 2 blocks is loaded first. Its size is what must still be there after the
        // failure, while the bad member would have brought 4.
        ASSERT_TRUE(g_Map.LoadMap(1));
        const std::string before = ErrorLog();
        EXPECT_FALSE(g_Map.LoadMap(9));
        const std::string added = ErrorLog().substr(before.size());
        EXPECT_EQ(Lines(added), 1) << added;
        EXPECT_NE(added.find("map\\9.cdm -> 9 "), std::string::npos) << added;
        // A failed load is not without effect: the new number is stored, the map before is no
        // longer ready and its far texture is gone. Only the member's own contents are held back.
        EXPECT_EQ(g_Map.m_nLoadedMap, 9) << "the number stays stored";
        EXPECT_FALSE(g_Map.m_bLoaded);
        EXPECT_FALSE(g_bTerrainReady);
        EXPECT_EQ(g_Map.m_nMapSize, 2) << "nothing of the member is applied";
        EXPECT_EQ(g_Map.m_pFarTerrainTexture, nullptr);
    }
}

TEST_F(MapTest, AMissingPictureStillLeavesTheMapLoaded) {
    for (const char* missing : {"lod", "minimap"}) {
        SCOPED_TRACE(missing);
        fixtures::PackMembers members;
        AddMap(members, 2, WriteMapFile(NumberedMap(4), 0, 0), false);
        // AddMap was told to leave out both pictures, and the one not under test is added by hand.
        members.emplace_back(std::string("2") + (std::string(missing) == "lod" ? "minimap" : "lod") + ".tga",
                             mapfixture::Picture());
        Start(members);
        const std::string before = ErrorLog();
        // The result is false although the terrain is loaded and ready. Callers that need to know
        // whether there is a map must look at m_bLoaded, not at the return value.
        EXPECT_FALSE(g_Map.LoadMap(2));
        EXPECT_NE(ErrorLog().substr(before.size()).find(std::string("2") + missing + ".tga"),
                  std::string::npos);
        EXPECT_TRUE(g_Map.m_bLoaded);
        EXPECT_TRUE(g_bTerrainReady);
        // 100 * 2 + 3, so the cells were applied in spite of the missing picture.
        EXPECT_EQ(g_Map.GetTerrainHeight(3, 2), 203.0f);
    }
}

// Takes a map object of its own through each broken start: no device, then a device but no member.
// Freeing, deleting and destroying it must work from every one of these states, in which most
// pointers were never set.
TEST_F(MapTest, TeardownAfterAFailedInitOrLoad) {
    OpenPack({});
    auto map = std::make_unique<CMap>();
    EXPECT_FALSE(map->InitDeviceObjects(nullptr));
    EXPECT_FALSE(map->LoadMap(1));
    // The number is stored even when there is no device to load with.
    EXPECT_EQ(map->m_nLoadedMap, 1);
    map->FreeMap();
    map->DeleteDeviceObjects();
    map.reset();

    map = std::make_unique<CMap>();
    EXPECT_EQ(map->m_nMapSize, 0);
    EXPECT_EQ(map->GetTerrainHeight(0, 0), 0.0f) << "no map: every height 0";
    // A new map's tables start with their own "empty" values, which are not 0: -2 for a ground
    // mark's type, -1 for gates, ids and the selected NPC.
    EXPECT_EQ(map->m_GroundMarks[0].nType, -2);
    EXPECT_EQ(map->m_GateTable[8][1], -1);
    EXPECT_EQ(map->m_OccupancyGrid[511][511].firstId, -1);
    EXPECT_EQ(map->m_nSelectedNpc, -1);
    EXPECT_TRUE(map->InitDeviceObjects(device.get()));
    EXPECT_FALSE(map->LoadMap(1));
    map.reset(); // the destructor after a failed load
}

TEST_F(MapTest, DeletingTheDeviceObjectsForgetsTheDevice) {
    fixtures::PackMembers members;
    AddMap(members, 1, WriteMapFile(NumberedMap(4), 0, 0));
    Start(members);
    ASSERT_TRUE(g_Map.LoadMap(1));
    // The grid is filled by hand, so that the check below sees it emptied and not merely unused.
    ASSERT_TRUE(g_Map.m_GroundTileGrid.InitFlat(device.get(), 2));
    g_Map.DeleteDeviceObjects();
    // The pointer is dropped along with the buffers, so later calls can tell that there is no
    // device; picking an NPC then answers -1.
    EXPECT_EQ(g_Map.m_pDevice, nullptr);
    EXPECT_EQ(g_Map.m_pTerrainVB, nullptr);
    EXPECT_EQ(g_Map.m_pShadowVB, nullptr);
    EXPECT_TRUE(g_Map.m_GroundTileGrid.IsEmpty());
    // What asks for the device finds none.
    EXPECT_EQ(g_Map.PickNpc(), -1);
}

TEST_F(MapTest, InitDeviceObjectsMakesTheBuffersAndTheLight) {
    OpenPack({});
    ASSERT_TRUE(g_Map.InitDeviceObjects(device.get()));
    ASSERT_NE(g_Map.m_pFarTerrainVB, nullptr);
    EXPECT_EQ(g_Map.m_pFarTerrainVB->Length(), 2400000u);
    ASSERT_NE(g_Map.m_pOverlayVB, nullptr);
    EXPECT_EQ(g_Map.m_pOverlayVB->Length(), 16384u);
    EXPECT_EQ(g_Map.m_pOverlayIB->Length(), 3200u);
    // No map is loaded yet; -1 is the number that stands for none.
    EXPECT_EQ(g_Map.m_nLoadedMap, -1);
    EXPECT_EQ(g_Map.m_fLightSteps[7], 0.7f);
    EXPECT_EQ(g_Map.m_fDerivedLightSteps[0], 1.0f);
    EXPECT_EQ(g_Map.m_Light.ambient.r, 0.8f);
    EXPECT_EQ(g_Map.m_Light.range, 1000.0f);
    // The pack is empty, yet the list holds the name of map 0, so its first entry can be read
    // without a check.
    EXPECT_EQ(g_Map.m_MapNames.size(), 1u) << "at least one name";
    EXPECT_STREQ(g_Map.m_MapNames[0].data(), "Map\\0.cdm");
}

// Tiles are counted upwards from 0 until the first number that is missing. Each tile counted needs
// a partner whose number is 10000000 higher, and the set needs the blend texture; without either,
// Load fails.
TEST_F(MapTest, TileTexturesCountFromZeroAndNeedTheirPartners) {
    const std::string tile = mapfixture::Picture();
    auto name = [](int n) {
        char sz[64];
        // Numbers are padded to eight digits: tile 1 is "tile00000001" and its partner
        // "tile10000001".
        std::snprintf(sz, sizeof(sz), "map\\tile%08d.tga", n);
        return std::string(sz);
    };
    struct Case {
        const char* what;
        std::vector<int> tiles;
        bool bAlpha;
        int count;
        bool bLoads;
    } cases[] = {
        {"0, 1 and 3 with partners", {0, 1, 3, 10000000, 10000001, 10000003}, true, 2, true},
        {"a missing partner", {0, 1, 10000000}, true, 2, false},
        {"no blend texture", {0, 10000000}, false, 1, false},
        {"no tiles", {}, true, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::PackMembers members;
        for (int n : c.tiles)
            members.emplace_back(name(n), tile);
        if (c.bAlpha)
            members.emplace_back("map\\alpha.tga", tile);
        OpenPack(members);
        // Counts by the pack alone, before any device exists, and does not look at partners: the
        // case with a missing partner still counts 2.
        EXPECT_EQ(CTileTextureSet::CountTiles(), c.count);
        CTileTextureSet set;
        // The device has to be set before Load, and a null device is refused.
        EXPECT_EQ(set.Load(), plat::kFail) << "no device yet";
        EXPECT_EQ(set.SetDevice(nullptr), plat::kFail);
        ASSERT_EQ(set.SetDevice(device.get()), plat::kOk);
        EXPECT_EQ(set.Load() == plat::kOk, c.bLoads);
        if (c.bLoads && c.count > 0) {
            EXPECT_NE(set.GetTileTexture(1, 1), nullptr);
            EXPECT_NE(set.GetTileTexture(1, 1), set.GetTileTexture(1, 0)) << "two variants";
            // Tile 3 is in the pack but lies behind the gap at 2, so it is not loaded. Indices
            // outside the loaded range give null.
            EXPECT_EQ(set.GetTileTexture(2, 1), nullptr);
            EXPECT_EQ(set.GetTileTexture(-1, 0), nullptr);
            // A 4 x 4 picture has levels of 4, 2 and 1 pixels, so the fourth level asked for
            // cannot exist.
            EXPECT_EQ(set.GetTileTexture(0, 0)->LevelCount(), 3) << "4 levels asked of a 4 x 4 picture";
            EXPECT_NE(set.GetBlendTexture(), nullptr);
        }
        set.Release();
        // After Release a lookup gives null again, also for the cases whose Load failed part of
        // the way.
        EXPECT_EQ(set.GetTileTexture(0, 1), nullptr);
    }
}

} // namespace
