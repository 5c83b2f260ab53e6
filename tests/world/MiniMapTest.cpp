// The minimap on the null device: NPC location marks, the masked window
// image, the dot layer with its filters and colours, the area layer, the own
// arrow's angle and when the window's textures are filled again.
#include "world/MiniMap.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "fixtures/ObservedCalls.h"
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Camera.h"
#include "world/Map.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <vector>

namespace {

constexpr int W = 256;
constexpr int kOwnId = 700;
constexpr int kWindow = CMiniMap::kWindowSize;

std::vector<uint8_t> Location(int32_t nKind, int32_t nValue) {
    std::vector<uint8_t> m(20, 0);
    m[0] = 455 & 0xFF;
    m[1] = 455 >> 8;
    std::memcpy(m.data() + 8, &nKind, 4);
    std::memcpy(m.data() + 12, &nValue, 4);
    return m;
}

uint32_t At(const std::vector<uint32_t>& layer, int x, int y, int size = kWindow) {
    return layer[static_cast<size_t>(y * size + x)];
}

// Places a character at the world position of cell (x, z)'s corner.
void PlaceAt(CCharacter& c, int x, int z) {
    c.m_matWorld = plat::Matrix4::Identity();
    c.m_matWorld.m[3][0] = static_cast<float>(x * 8) + 1.0f;
    c.m_matWorld.m[3][2] = static_cast<float>(z * 8) + 1.0f;
}

class MiniMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_bNpcMarksReceived = 0;
        g_Pc.m_nMapWidth = W;
        g_Pc.m_MyEntry.nUnique = kOwnId;
        g_Pc.m_MyEntry.byState = 0;
        g_Pc.m_MyCharacter.m_LinkInfo.Clear();
        g_Pc.m_MyCharacter.m_Pos.yaw = 0.0f;
        for (int i = 0; i < CMapBase::kNpcSlots; ++i) {
            g_Map.m_NpcInfo[i] = NpcInfo{};
            g_Map.m_NpcTable[i].m_bActive = 0;
        }
        for (int i = 0; i < CPcManager::kMaxPcs; ++i) {
            g_Pc.m_PcTable[i] = PcTableEntry{};
            g_Pc.m_PcTable[i].nUnique = -1;
            g_Pc.m_PcCharacter[i].m_bActive = 0;
        }
        for (PartyMember& m : g_InterfaceManager.m_PartyList)
            m = PartyMember{};
    }
    void TearDown() override {
        SetUp();
        TakeObservedCalls();
    }
    // An NPC of the kind in the slot at cell (x, z) of the picture's window.
    CCharacter& AddNpc(int slot, int kind, int x, int z, int race = -1) {
        NpcInfo& info = g_Map.m_NpcInfo[slot];
        info.race = race;
        info.idx = kind;
        info.uniq = 5000 + slot;
        CCharacter& c = g_Map.m_NpcTable[slot];
        c.m_bPC = 0;
        c.m_nTableIndex = slot;
        c.m_bActive = 1;
        c.m_bInView = 1;
        c.m_Action.code = 0;
        c.m_LinkInfo.Clear();
        PlaceAt(c, x, z);
        return c;
    }
    CCharacter& AddPlayer(int index, int id, int x, int z) {
        g_Pc.m_PcTable[index].nUnique = id;
        CCharacter& c = g_Pc.m_PcCharacter[index];
        c.m_bPC = 1;
        c.m_nTableIndex = index;
        c.m_bActive = 1;
        c.m_bInView = 1;
        c.m_LinkInfo.Clear();
        PlaceAt(c, x, z);
        return c;
    }
    // The dot layer of the window whose corner is cell column 0, picture row 0.
    std::vector<uint32_t> Dots() {
        std::vector<uint32_t> layer(kWindow * kWindow, 0xdeadbeefu);
        CMiniMap::BuildDotLayer(0, 0, W, layer.data());
        return layer;
    }
    CMiniMap map;
};

TEST_F(MiniMapTest, LocationsAreStoredClearedAndBounded) {
    // Kind 2 takes the first free entry (a value of 0 leaves it free, so it
    // is never drawn); kind 1 and a warp clear all.
    map.OnNpcLocation(Location(2, 0).data());
    EXPECT_EQ(map.m_NpcMarks[0], 0);
    EXPECT_EQ(g_bNpcMarksReceived, 1);
    for (int i = 0; i < CMiniMap::kMarkCount + 1; ++i)
        map.OnNpcLocation(Location(2, 1000 + i).data());
    EXPECT_EQ(map.m_NpcMarks[0], 1000);
    EXPECT_EQ(map.m_NpcMarks[CMiniMap::kMarkCount - 1], 1000 + CMiniMap::kMarkCount - 1);
    EXPECT_EQ(std::count(std::begin(map.m_NpcMarks), std::end(map.m_NpcMarks), 1000 + CMiniMap::kMarkCount),
              0);
    map.OnNpcLocation(Location(3, 77).data()); // an unknown kind changes nothing
    EXPECT_EQ(map.m_NpcMarks[0], 1000);
    map.OnNpcLocation(Location(1, 0).data());
    EXPECT_EQ(std::count(std::begin(map.m_NpcMarks), std::end(map.m_NpcMarks), 0), CMiniMap::kMarkCount);
    map.OnNpcLocation(Location(2, 5).data());
    map.ClearNpcLocations();
    EXPECT_EQ(map.m_NpcMarks[0], 0);
}

TEST_F(MiniMapTest, LocationsOffTheGridAreDropped) {
    // A location is a cell of the largest map (512 x 512 cells); the
    // picture's arithmetic never sees anything beyond it.
    const struct {
        int32_t value;
        bool kept;
    } cases[] = {{INT_MIN, false},      {-1, false},        {1, true},
                 {512 * 512 - 1, true}, {512 * 512, false}, {INT_MAX, false}};
    for (const auto& c : cases) {
        map.ClearNpcLocations();
        map.OnNpcLocation(Location(2, c.value).data());
        EXPECT_EQ(map.m_NpcMarks[0], c.kept ? c.value : 0) << c.value;
        std::vector<uint32_t> layer(CMiniMap::kAreaLayerSize * CMiniMap::kAreaLayerSize);
        for (const int width : {1, 7, 512})
            map.BuildAreaLayer(width, layer.data());
    }
    map.ClearNpcLocations();
}

TEST_F(MiniMapTest, TheWindowImageIsThePictureThroughTheMask) {
    // A 4 x 4 picture, a mask white on its left half only: white mask pixels
    // take the picture (made opaque), or the outside colour beyond it; the
    // rest is transparent, also beyond a mask smaller than the window.
    std::vector<uint32_t> picture(16);
    for (int i = 0; i < 16; ++i)
        picture[static_cast<size_t>(i)] = 0x00102030u + static_cast<uint32_t>(i);
    std::vector<uint32_t> mask(64 * 64, 0xff000000u);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 32; ++x)
            mask[static_cast<size_t>(y * 64 + x)] = x == 5 && y == 5 ? 0xfffffffeu : 0xffffffffu;
    std::vector<uint32_t> out(kWindow * kWindow, 0xdeadbeefu);
    CMiniMap::BuildWindowImage(picture.data(), 4, 4, mask.data(), 64, 64, -2, -1, out.data());
    EXPECT_EQ(At(out, 2, 1), 0xff102030u); // picture (0, 0)
    EXPECT_EQ(At(out, 5, 4), 0xff10203fu); // picture (3, 3)
    EXPECT_EQ(At(out, 1, 1), CMiniMap::kOutsideMap);
    EXPECT_EQ(At(out, 6, 1), CMiniMap::kOutsideMap);
    EXPECT_EQ(At(out, 5, 5), 0u);   // not quite white
    EXPECT_EQ(At(out, 40, 1), 0u);  // black mask
    EXPECT_EQ(At(out, 10, 70), 0u); // beyond the mask
    EXPECT_EQ(At(out, 100, 100), 0u);
    // No picture at all: the mask's shape in the outside colour.
    CMiniMap::BuildWindowImage(nullptr, 0, 0, mask.data(), 64, 64, 0, 0, out.data());
    EXPECT_EQ(At(out, 0, 0), CMiniMap::kOutsideMap);
}

TEST_F(MiniMapTest, OwnCellAndDotsInsideTheirRange) {
    int column = 0, row = 0;
    CMiniMap::OwnPictureCell(10 * W + 30, W, column, row);
    EXPECT_EQ(column, 30);
    EXPECT_EQ(row, W - 10);
    // Window x of a dot = column; y = W - z (the corner at column 0, row 0).
    struct Case {
        int x, y;
        bool bDrawn;
    } cases[] = {{15, 50, false}, {16, 50, true}, {90, 50, true}, {91, 50, false},
                 {50, 15, false}, {50, 16, true}, {50, 90, true}, {50, 91, false}};
    for (const Case& c : cases) {
        SetUp();
        AddNpc(0, 3, c.x, W - c.y);
        const std::vector<uint32_t> dots = Dots();
        EXPECT_EQ(At(dots, c.x, c.y), c.bDrawn ? 0xffffffffu : 0u) << c.x << "," << c.y;
        EXPECT_EQ(At(dots, c.x + 1, c.y + 1), c.bDrawn ? CMiniMap::kNpcDot : 0u) << c.x << "," << c.y;
    }
}

// A character stepped far off the map (a long stall catches up thousands of
// steps) or to no place at all draws no dot.
TEST_F(MiniMapTest, CharactersFarOffTheMapDrawNoDot) {
    AddPlayer(0, 7001, 50, W - 50).m_matWorld.m[3][2] = 1.875e10f;
    AddPlayer(1, 7002, 50, W - 50).m_matWorld.m[3][0] = -1.875e10f;
    AddNpc(0, 3, 50, W - 50).m_matWorld.m[3][2] = std::numeric_limits<float>::infinity();
    const std::vector<uint32_t> dots = Dots();
    EXPECT_EQ(std::count(dots.begin(), dots.end(), 0u), static_cast<long>(dots.size()));
}

TEST_F(MiniMapTest, DotFiltersAndColours) {
    const int kMonsterKind = 7, kTownKind = 8;
    g_Player_Manager.m_NpcAttr[kMonsterKind].monster = 1;
    g_Player_Manager.m_NpcAttr[kTownKind].monster = 0;
    AddNpc(0, kMonsterKind, 20, W - 20);
    AddNpc(1, kTownKind, 30, W - 20);
    AddNpc(2, kMonsterKind, 40, W - 20, -3); // a horse: not a monster dot
    AddNpc(3, kMonsterKind, 50, W - 20).m_Action.code = 298;
    AddNpc(4, kTownKind, 60, W - 20);
    g_Map.m_NpcInfo[4].state = 1; // transparent
    AddNpc(5, kTownKind, 70, W - 20);
    g_Pc.m_MyCharacter.m_LinkInfo.link = 1; // the own ridden horse
    g_Pc.m_MyCharacter.m_LinkInfo.lkIdx = 5;
    // Summons of a player who rides transparent, of one with riding state 2,
    // and of one walking.
    AddPlayer(0, 900, 20, W - 40).m_LinkInfo.link = 1;
    g_Pc.m_PcTable[0].byState = 1;
    AddPlayer(1, 901, 30, W - 40).m_LinkInfo.link = 2;
    AddPlayer(2, 902, 40, W - 40);
    AddNpc(6, kTownKind, 20, W - 60, -4);
    g_Map.m_NpcInfo[6].masterUniq = 900;
    AddNpc(7, kTownKind, 30, W - 60, -5);
    g_Map.m_NpcInfo[7].masterUniq = 901;
    AddNpc(8, kTownKind, 40, W - 60, -4);
    g_Map.m_NpcInfo[8].masterUniq = 902;
    // A party member and a player of the slot but not set up.
    AddPlayer(3, 903, 50, W - 40);
    g_InterfaceManager.m_PartyList[2].nId = 903;
    AddPlayer(4, 904, 60, W - 40).m_bActive = 0;

    const std::vector<uint32_t> dots = Dots();
    struct Case {
        const char* what;
        int x, y;
        uint32_t colour;
    } cases[] = {
        {"monster", 20, 20, CMiniMap::kMonsterDot},
        {"town NPC", 30, 20, CMiniMap::kNpcDot},
        {"horse", 40, 20, CMiniMap::kNpcDot},
        {"removed", 50, 20, 0},
        {"transparent", 60, 20, 0},
        {"own horse", 70, 20, 0},
        {"rider, transparent", 20, 40, 0}, // transparent players are not shown either
        {"riding state 2", 30, 40, CMiniMap::kPlayerDot},
        {"walking player", 40, 40, CMiniMap::kPlayerDot},
        {"summon of the transparent rider", 20, 60, 0},
        {"summon of riding state 2", 30, 60, 0},
        {"summon of a walker", 40, 60, CMiniMap::kNpcDot},
        {"party member", 50, 40, CMiniMap::kPartyDot},
        {"not set up", 60, 40, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(At(dots, c.x + 1, c.y), c.colour) << c.what;
    g_Player_Manager.m_NpcAttr[kMonsterKind].monster = 0;
}

TEST_F(MiniMapTest, MarksAreHalvedOnLargeMapsAndTheViewNeedsThem) {
    // No location yet: the area view is not available.
    EXPECT_FALSE(map.IsAreaViewAvailable());
    EXPECT_EQ(map.Render(), plat::kFail);
    std::vector<uint32_t> area(CMiniMap::kAreaLayerSize * CMiniMap::kAreaLayerSize);
    const int size = CMiniMap::kAreaLayerSize;
    // 256 cells: one pixel a cell, rows from the top (W - z, as the window
    // counts them); 512 cells: both neighbours of a pair on the same pixel.
    map.OnNpcLocation(Location(2, 100 * 256 + 40).data());
    EXPECT_TRUE(map.IsAreaViewAvailable());
    map.BuildAreaLayer(256, area.data());
    EXPECT_EQ(At(area, 40, 156, size), 0xffffffffu);
    EXPECT_EQ(At(area, 41, 157, size), CMiniMap::kMonsterDot);
    map.ClearNpcLocations();
    map.OnNpcLocation(Location(2, 301 * 512 + 81).data());
    map.OnNpcLocation(Location(2, 400 * 512 + 511).data());
    map.BuildAreaLayer(512, area.data());
    EXPECT_EQ(At(area, 40, 105, size), 0xffffffffu);
    EXPECT_EQ(At(area, 255, 56, size), 0xffffffffu);
    EXPECT_EQ(At(area, 254, 55, size), CMiniMap::kMonsterDot);
    // A mark beyond the layer on a larger map draws nothing there.
    map.ClearNpcLocations();
    map.OnNpcLocation(Location(2, 10 * 1024 + 700).data());
    map.BuildAreaLayer(1024, area.data());
    EXPECT_EQ(std::count(area.begin(), area.end(), 0xffffffffu), 0);
}

TEST_F(MiniMapTest, TheArrowFollowsTheHeadingOrTheUnitePartner) {
    g_Pc.m_MyCharacter.m_Pos.yaw = 1.0f;
    EXPECT_FLOAT_EQ(CMiniMap::OwnArrowAngle(), 3.14f - 1.0f);
    // United (a uniting job with its unite byte set): the partner's heading.
    CCharacter& partner = AddPlayer(9, 950, 10, 10);
    partner.m_Pos.yaw = 0.5f;
    g_Pc.m_MyCharacter.m_nTableIndex = CCharacter::kOwnIndex;
    g_Pc.m_MyCharacter.m_LinkInfo.unite = 1;
    g_Pc.m_MyCharacter.m_LinkInfo.uniteUniq = 950;
    const int nJob = g_Pc.m_MyEntry.nJob;
    g_Pc.m_MyEntry.nJob = 0; // not a uniting class: its own heading
    EXPECT_FLOAT_EQ(CMiniMap::OwnArrowAngle(), 3.14f - 1.0f);
    g_Pc.m_MyEntry.nJob = 35;
    ASSERT_NE(g_Pc.m_MyCharacter.GetUniteKind(), 0);
    EXPECT_FLOAT_EQ(CMiniMap::OwnArrowAngle(), 3.14f - 0.5f);
    g_Pc.m_MyEntry.nJob = nJob;
}

} // namespace

TEST_F(MiniMapTest, TheWindowTexturesAreFilledAgainOnlyWhenWhatTheyShowChanges) {
    g_App.AdoptDevice(plat::CreateGfxDevice(plat::GfxBackend::Null, {800, 600}));
    g_pDevice = g_App.Device();
    ASSERT_NE(g_pDevice, nullptr);
    ASSERT_EQ(map.Create(), plat::kOk);
    const auto newPicture = [] {
        std::unique_ptr<plat::GfxTexture> picture = g_pDevice->CreateTexture(W, W, plat::GfxFormat::A8R8G8B8);
        picture->Fill(0xff204060u);
        return picture;
    };
    g_Map.m_pMiniMapTexture = newPicture();
    g_Map.m_bLoaded = 1;
    const int mode = g_App.m_nGameMode;
    g_App.m_nGameMode = CClientApp::kModeWorld;
    // Own cell column 100, row 100: the window's corner is at (36, 36).
    g_Pc.m_MyEntry.nCell = (W - 100) * W + 100;
    // A texture still holding the marker was not filled again.
    constexpr uint32_t kMarker = 0x12345678u;
    const auto mark = [&] {
        map.WindowImage()->Fill(kMarker);
        map.DotLayer()->Fill(kMarker);
    };
    const auto refilled = [](const plat::GfxTexture* texture) {
        return At(texture->ReadPixels(), 0, 0) != kMarker;
    };
    map.Render();
    mark();
    map.Render();
    EXPECT_FALSE(refilled(map.WindowImage())) << "nothing changed";
    EXPECT_FALSE(refilled(map.DotLayer())) << "nothing changed";

    AddNpc(0, 3, 86, W - 86); // window (50, 50)
    map.Render();
    EXPECT_FALSE(refilled(map.WindowImage()));
    EXPECT_TRUE(refilled(map.DotLayer()));
    EXPECT_EQ(At(map.DotLayer()->ReadPixels(), 51, 51), CMiniMap::kNpcDot);

    // A step east: the window image is made again and the dot moves west.
    mark();
    g_Pc.m_MyEntry.nCell += 1;
    map.Render();
    EXPECT_TRUE(refilled(map.WindowImage()));
    const std::vector<uint32_t> dots = map.DotLayer()->ReadPixels();
    EXPECT_EQ(At(dots, 49, 50), 0xffffffffu);
    EXPECT_EQ(At(dots, 50, 51), CMiniMap::kNpcDot);
    EXPECT_EQ(At(dots, 51, 51), 0u);

    // Another map picture: the window image is made again, the dots stay.
    mark();
    g_Map.m_pMiniMapTexture = newPicture();
    map.Render();
    EXPECT_TRUE(refilled(map.WindowImage()));
    EXPECT_FALSE(refilled(map.DotLayer()));

    map.Release();
    g_Map.m_pMiniMapTexture.reset();
    g_Map.m_bLoaded = 0;
    g_App.m_nGameMode = mode;
    g_App.AdoptDevice(nullptr);
    g_pDevice = nullptr;
}
