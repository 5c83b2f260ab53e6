// The chat keywords and the creatures they call, the special summons with
// their ground mark and effect schedule, and the state waits, on the small
// map with the sample's tables.
#include "app/GameFunctions.h"
#include "EngineLibs/OBJ/CharPcState.h"
#include "EngineLibs/OBJ/Character.h"
#include "ResFixture.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "fixtures/AddedEffects.h"
#include "fixtures/CharacterSlots.h"
#include "fixtures/CharacterWorld.h"
#include "platform/Clock.h"
#include "platform/TextEncoding.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/NoticePanel.h"
#include "world/Camera.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using namespace chrworld;
using chrtest::ScopedNpc;

namespace {

constexpr int kFireBird = 87, kIceSpirit = 173, kWindSpirit = 175, kEarthSpirit = 212;
constexpr int kNone = CMapBase::kNpcSlots;

// A placed effect: its delay, set, parameter and the cell it stands on.
struct PlacedEffect {
    float fDelay;
    int nSet;
    float fParam;
    int nCellX, nCellZ;
};

class GameFunctionsTest : public restest::ResFixture {
protected:
    static void TearDownTestSuite() { RemoveSampleFolder(); }
    void SetUp() override {
        ResFixture::SetUp();
        ASSERT_TRUE(LoadSampleTables({0, kFireBird, kIceSpirit, kWindSpirit, kEarthSpirit}));
        ASSERT_TRUE(LoadSmallMap(dir / "main.cvf", device.get()));
        plat::SetClock(&clock);
        StoreFrameTime(plat::TickCount());
        g_App.m_nGameMode = CClientApp::kModeWorld;
        ClearWorld();
        for (int entry : {1, 48, 49, 50})
            std::memset(g_InterfaceManager.m_InterfaceStrTable.szLong2[entry], 0, 128);
    }
    void TearDown() override {
        ClearWorld();
        for (int entry : {1, 48, 49, 50})
            std::memset(g_InterfaceManager.m_InterfaceStrTable.szLong2[entry], 0, 128);
        FreeSmallMap();
        ResetTables();
        plat::SetClock(nullptr);
        ResFixture::TearDown();
    }
    static void ClearWorld() {
        for (int i = 0; i < CMapBase::kNpcSlots; ++i)
            if (g_Map.m_NpcInfo[i].idx != -1 || g_Map.m_NpcTable[i].m_bActive != 0)
                g_Map.m_NpcTable[i].Destroy();
        g_Map.ClearNpcTable();
        g_Map.m_nNpcCount = 0;
        g_Map.ClearGroundMarks();
        effecttest::TakeAddedEffects();
        g_SceneTint.m_bTimed = 0;
        g_Camera.m_byShakeState = 0;
    }
    static void SetKeyword(int nEntry, const char* pszUtf8) {
        std::strcpy(g_InterfaceManager.m_InterfaceStrTable.szLong2[nEntry],
                    plat::Cp949FromUtf8(pszUtf8).c_str());
    }
    // An NPC of the kind that stands on the map as the server put it there.
    static int PlaceNpc(int nKind, int nUnique, int nX, int nZ) {
        return g_Map.SpawnLocalNpc(nKind, nUnique, nZ * g_Pc.m_nMapWidth + nX, 0, nullptr, -1);
    }
    static CharAction Summon(int nCode, int nX, int nZ) {
        CharAction a{};
        a.Clear();
        a.code = 377;
        a.skill = nCode;
        a.cellX = nX;
        a.cellZ = nZ;
        return a;
    }
    // The busy effect instances (freed), with the cell of their position.
    static std::vector<PlacedEffect> TakePlaced() {
        std::vector<PlacedEffect> out;
        for (CEffectInstance& inst : g_EffectManager.m_Instance) {
            if (inst.IsFree())
                continue;
            out.push_back({inst.m_fDelay, inst.m_nSet, inst.m_fLife,
                           static_cast<int>(std::floor(inst.m_vPos[0] / 8.0f)),
                           static_cast<int>(std::floor(inst.m_vPos[2] / 8.0f))});
            inst.Clear();
        }
        return out;
    }
    static std::set<std::pair<int, int>> Cells(const std::vector<PlacedEffect>& placed) {
        std::set<std::pair<int, int>> cells;
        for (const PlacedEffect& p : placed)
            cells.insert({p.nCellX, p.nCellZ});
        return cells;
    }

    plat::ManualClock clock{1'000'000'000};
};

TEST_F(GameFunctionsTest, AKeywordCallsItsCreatureBesideAnNpcOfItsKind) {
    SetKeyword(1, "불새여 오라");
    SetKeyword(48, "바람");
    SetKeyword(49, "얼음");
    SetKeyword(50, "대지");
    const int bird = PlaceNpc(kFireBird, 5060, 6, 5);
    ASSERT_NE(bird, -1);
    PlaceNpc(kIceSpirit, 5061, 3, 3);
    const float birdScale = g_Map.m_NpcTable[bird].m_vScale[0];

    // No NPC of the wind's kind: nothing, whatever else the line holds later.
    EXPECT_EQ(CheckChatKeyword(plat::Cp949FromUtf8("바람과 얼음").c_str()), kNone);
    EXPECT_EQ(g_SceneTint.m_bTimed, 0);
    EXPECT_EQ(g_Camera.m_byShakeState, 0);
    EXPECT_EQ(g_Map.FindNpc(kIceSpirit, 256), kNone);

    // Two keywords: the first in the table's order decides.
    const int slot = CheckChatKeyword(plat::Cp949FromUtf8("얼음 위에서 불새여 오라!").c_str());
    ASSERT_NE(slot, kNone);
    EXPECT_EQ(slot, g_Map.FindNpc(kFireBird, 256));
    EXPECT_EQ(g_Map.m_NpcInfo[slot].cell, g_Map.m_NpcInfo[bird].cell) << "beside the bird of the map";
    const CCharacter& called = g_Map.m_NpcTable[slot];
    EXPECT_EQ(called.m_nMotion, 18);
    EXPECT_EQ(called.m_Action.code, 200);
    EXPECT_FLOAT_EQ(called.m_Action.time, 0.3f);
    EXPECT_FLOAT_EQ(called.m_vScale[0], birdScale * 10.0f);
    EXPECT_EQ(g_Camera.m_byShakeState, 1);
    EXPECT_FLOAT_EQ(g_Camera.m_fShakeDelay, 1.0f);

    // Said again while it stays: the same creature, not grown again.
    EXPECT_EQ(CheckChatKeyword(plat::Cp949FromUtf8("불새여 오라").c_str()), slot);
    EXPECT_FLOAT_EQ(g_Map.m_NpcTable[slot].m_vScale[0], birdScale * 10.0f);

    // Lines without a keyword, an empty text and no text.
    for (const char* text : {"", "hello", "\xB9\xD9"})
        EXPECT_EQ(CheckChatKeyword(text), kNone) << text;
    EXPECT_EQ(CheckChatKeyword(nullptr), kNone);
}

TEST_F(GameFunctionsTest, AnEmptyKeywordMatchesNothing) {
    PlaceNpc(kFireBird, 5060, 6, 5);
    PlaceNpc(kEarthSpirit, 5062, 8, 8);
    SetKeyword(50, "대지");
    // Entries 1, 48 and 49 are empty: they occur in no line.
    EXPECT_EQ(CheckChatKeyword("any line"), kNone);
    EXPECT_EQ(g_Map.FindNpc(kFireBird, 256), kNone);
    const int slot = CheckChatKeyword(plat::Cp949FromUtf8("대지가 울린다").c_str());
    ASSERT_NE(slot, kNone);
    EXPECT_EQ(g_Map.m_NpcInfo[slot].idx, kEarthSpirit);
    // Through the notice panel as well.
    g_Map.RemoveNpc(kEarthSpirit, 256);
    const int noticed = NoticeKeywordEvent(plat::Cp949FromUtf8("공지: 대지").c_str());
    EXPECT_NE(noticed, kNone);
    EXPECT_EQ(noticed, g_Map.FindNpc(kEarthSpirit, 256));
}

TEST_F(GameFunctionsTest, SpecialNpcKinds) {
    const std::pair<int, int> rows[] = {{200, 87}, {201, 173}, {202, 175}, {203, 212},
                                        {199, -1}, {204, -1},  {0, -1},    {-200, -1}};
    for (const auto& [code, kind] : rows)
        EXPECT_EQ(GetSpecialNpcKind(code), kind) << code;
}

TEST_F(GameFunctionsTest, TheFireBirdsSummonWithItsMarkAndDelayedEffects) {
    ScopedOwn own(0, 900);
    own.chr.CreatePcState();
    own.chr.PlaceAtCell(5, 6);
    ASSERT_TRUE(SpawnSpecialNpc(Summon(200, 7, 9), own.chr));
    const int slot = g_Map.FindNpc(kFireBird, 256);
    ASSERT_NE(slot, kNone);
    const CCharacter& bird = g_Map.m_NpcTable[slot];
    EXPECT_EQ(g_Map.m_NpcInfo[slot].cell, 9 * kCells + 7);
    EXPECT_EQ(std::memcmp(&bird.m_matWorld, &own.chr.m_matWorld, sizeof(plat::Matrix4)), 0)
        << "it takes the acting character's place";
    EXPECT_EQ(bird.m_nMotion, 19);
    EXPECT_EQ(bird.m_Action.code, 200);
    EXPECT_FLOAT_EQ(bird.m_Action.time, 0.5f);
    const int mark = g_Map.FindGroundMark(kFireBird, 256);
    ASSERT_GE(mark, 0);
    EXPECT_EQ(g_Map.m_GroundMarks[mark].nType, 200);

    // d: motion 19 of the sample (12 frames of 84 ms).
    const float d = bird.GetMotionTimeOf(19, 0) * 0.001f;
    ASSERT_GT(d, 0.0f);
    char line[160];
    std::vector<std::string> expected;
    for (auto [delay, set, kind, life] : {std::tuple{0.0f, 61, 0, 3.0f}, std::tuple{d, 67, 30, 0.6f},
                                          std::tuple{d, 72, 30, 0.6f}, std::tuple{1.5f, 66, 29, 1.0f}}) {
        std::snprintf(line, sizeof(line), "CEffectManager::AddEffect(%.2f,%d,%d,%.1f,256,87)", delay, set,
                      kind, life);
        expected.emplace_back(line);
    }
    EXPECT_EQ(effecttest::TakeAddedEffects(), expected);
}

TEST_F(GameFunctionsTest, SummonsRefusedOffTheMapOrForOtherCodes) {
    ScopedOwn own(0, 900);
    own.chr.CreatePcState();
    for (const CharAction& a : {Summon(204, 5, 5), Summon(199, 5, 5), Summon(201, -1, 5),
                                Summon(201, 5, kCells), Summon(202, kCells, 0)})
        EXPECT_FALSE(SpawnSpecialNpc(a, own.chr)) << a.skill << " " << a.cellX << "," << a.cellZ;
    EXPECT_EQ(g_Map.m_nNpcCount, 0);
    EXPECT_TRUE(effecttest::TakeAddedEffects().empty());
    // Through the skill starter: the summon fails, nothing is stored.
    EXPECT_FALSE(own.chr.StartSkillAction(Summon(201, kCells + 3, 2)));
    EXPECT_EQ(own.chr.m_Action.code, 0);
}

TEST_F(GameFunctionsTest, TheSpiritsPlaceTheirRingsOfEffects) {
    ScopedOwn own(0, 900);
    own.chr.CreatePcState();
    // Per code: the effects of one position.
    const struct {
        int code, kind;
        size_t perPosition;
    } rows[] = {{201, kIceSpirit, 4}, {202, kWindSpirit, 1}, {203, kEarthSpirit, 15}};
    for (const auto& r : rows) {
        ClearWorld();
        ASSERT_TRUE(SpawnSpecialNpc(Summon(r.code, 8, 8), own.chr)) << r.code;
        const int slot = g_Map.FindNpc(r.kind, 256);
        ASSERT_NE(slot, kNone);
        const float d = g_Map.m_NpcTable[slot].GetMotionTimeOf(19, 0) * 0.001f;
        const std::vector<PlacedEffect> placed = TakePlaced();
        // 4 + 8 x 4 positions, all inside the 16-cell map round (8, 8).
        ASSERT_EQ(placed.size(), 36 * r.perPosition) << r.code;
        // The first position's lead effect starts at d, the last at d + 3.5.
        float first = 1e9f, last = 0.0f;
        for (const PlacedEffect& p : placed)
            if (p.nSet == (r.code == 201   ? 99
                           : r.code == 202 ? 93
                                           : 153) &&
                std::fabs(p.fDelay - 5.04f) > 1e-4f) {
                first = std::min(first, p.fDelay);
                last = std::max(last, p.fDelay);
            }
        EXPECT_NEAR(first, d, 1e-4f) << r.code;
        EXPECT_NEAR(last, d + 3.5f, 1e-3f) << r.code;
        // The corners and edge middles of the square rings of radius 1..4.
        const auto cells = Cells(placed);
        EXPECT_EQ(cells.size(), 1u + 8u * 4u) << r.code;
        for (const auto& [x, z] : cells)
            EXPECT_LE(std::max(std::abs(x - 8), std::abs(z - 8)), 4) << r.code;
    }
    // Code 203's schedule: ring 0 puts four positions on the centre, 0.1 s apart.
    ClearWorld();
    ScopedNpc spirit(3, kEarthSpirit);
    spirit.chr.CreateNonPlayer();
    const float d = spirit.chr.GetMotionTimeOf(19, 0) * 0.001f;
    PlaceSpecialNpcEffects(Summon(203, 8, 8), 3, 1);
    const std::pair<float, int> schedule[] = {{0.0f, 153},  {0.3f, 154}, {0.35f, 160}, {0.4f, 161},
                                              {0.5f, 155},  {0.6f, 162}, {0.7f, 156},  {0.8f, 163},
                                              {0.85f, 160}, {0.9f, 157}, {1.0f, 154},  {1.1f, 158},
                                              {1.2f, 155},  {1.3f, 159}, {1.4f, 160}};
    std::vector<std::pair<int, int>> expected, actual;
    for (int k = 0; k < 4; ++k)
        for (const auto& [after, set] : schedule)
            expected.emplace_back(static_cast<int>(std::lround((0.1f * k + after) * 1000.0f)), set);
    for (const PlacedEffect& p : TakePlaced()) {
        EXPECT_TRUE(p.nCellX == 8 && p.nCellZ == 8);
        actual.emplace_back(static_cast<int>(std::lround((p.fDelay - d) * 1000.0f)), p.nSet);
    }
    std::sort(expected.begin(), expected.end());
    std::sort(actual.begin(), actual.end());
    EXPECT_EQ(actual, expected);
}

TEST_F(GameFunctionsTest, RingPositionsByMapWidthAndAtTheEdge) {
    // The walk in cells: rings round the centre on a 64- and a 512-cell row
    // alike (the linear index moves by the row width); at an edge the cells
    // outside the map start nothing.
    ScopedNpc spirit(3, kWindSpirit);
    spirit.chr.CreateNonPlayer();
    const struct {
        int width, x, z;
        size_t cells;
    } rows[] = {
        {64, 30, 40, 33},
        {512, 300, 200, 33},
        {64, 0, 0, 1 + 3 * 4},   // three of each ring's eight: x >= 0, z >= 0
        {64, 63, 10, 1 + 5 * 4}, // five of eight: x <= 63
    };
    for (const auto& r : rows) {
        g_Pc.m_nMapWidth = r.width;
        PlaceSpecialNpcEffects(Summon(202, r.x, r.z), 3, 5);
        const auto cells = Cells(TakePlaced());
        EXPECT_EQ(cells.size(), r.cells) << r.width << " " << r.x << "," << r.z;
        for (const auto& [x, z] : cells) {
            EXPECT_TRUE(x >= 0 && z >= 0 && x < r.width && z < r.width) << x << "," << z;
            EXPECT_LE(std::max(std::abs(x - r.x), std::abs(z - r.z)), 4);
        }
    }
    g_Pc.m_nMapWidth = kCells;
    // Ring 0 alone: four effects on the centre, 0.1 s apart.
    PlaceSpecialNpcEffects(Summon(202, 5, 5), 3, 1);
    const auto placed = TakePlaced();
    ASSERT_EQ(placed.size(), 4u);
    for (size_t i = 1; i < placed.size(); ++i)
        EXPECT_NEAR(placed[i].fDelay - placed[i - 1].fDelay, 0.1f, 1e-5f);
    // Code 200 places no rings.
    PlaceSpecialNpcEffects(Summon(200, 5, 5), 3, 5);
    EXPECT_TRUE(TakePlaced().empty());
}

TEST_F(GameFunctionsTest, StateWaitsOnTheMarkAndTheLevel) {
    ScopedOwn own(0, 900);
    CharPcState& state = own.chr.CreatePcState();
    StampStateMarks();
    const uint32_t mark = g_dwStateMarkTime;
    EXPECT_EQ(g_dwStateMarkTime2, mark);
    // The flag clear: always over, always free.
    EXPECT_TRUE(IsStateWaitOver());
    g_Pc.m_MyEntry.byLevel = 45;
    EXPECT_TRUE(IsStateLevelFree());

    state.flags[15] = 1;
    const std::pair<uint32_t, bool> waits[] = {{0, false}, {179999, false}, {180000, true}, {400000, true}};
    for (const auto& [after, over] : waits) {
        g_dwFrameTime = mark + after;
        EXPECT_EQ(IsStateWaitOver(), over) << after;
    }
    const std::pair<int, bool> levels[] = {{29, true}, {30, false}, {60, false}, {61, true}};
    for (const auto& [level, free] : levels) {
        g_Pc.m_MyEntry.byLevel = static_cast<uint8_t>(level);
        EXPECT_EQ(IsStateLevelFree(), free) << level;
    }
    // The frame clock wrapping past the mark still counts forward.
    g_dwStateMarkTime = 0xFFFFFF00u;
    g_dwFrameTime = 180000 - 0x100;
    EXPECT_TRUE(IsStateWaitOver());
}

} // namespace
