// The scene tint: moods by map, the timed black-out, the clear colour. The
// terrain tint itself is the map's: its state is read back here.
#include "world/SceneTint.h"
#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "fixtures/ObservedCalls.h"
#include "platform/Clock.h"
#include "player/PcManager.h"
#include "world/Map.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <utility>

namespace {

// Puts the globals that the scene tint reads into a known state: world mode, map 1, the own cell
// (12, 20) and a clock that moves only by Advance. TearDown puts the mode, map width and cell back
// and resets the tints and the map, as these objects are shared with other tests.
class SceneTintTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The manual clock has to be in place before the next line, which copies its tick count
        // into the frame time.
        plat::SetClock(&clock);
        StoreFrameTime(plat::TickCount());
        savedMode = g_App.m_nGameMode;
        g_App.m_nGameMode = CClientApp::kModeWorld;
        savedWidth = g_Pc.m_nMapWidth;
        savedCell = g_Pc.m_MyEntry.nCell;
        g_Pc.m_nMapWidth = 64;
        // Cells are numbered row by row: 20 * 64 + 12 = 1292, and with a width of 64 that divides
        // back into row 20 and column 12. The width set above must match.
        g_Pc.m_MyEntry.nCell = 20 * 64 + 12; // cell (12, 20)
        SetMap(1, 0);
        g_SceneTint = CSceneTint();
        g_Map.m_TerrainTint = Untouched();
        TakeObservedCalls();
    }
    void TearDown() override {
        g_SceneTint = CSceneTint();
        g_Map.m_TerrainTint = TerrainTint();
        g_App.m_nGameMode = savedMode;
        g_Pc.m_nMapWidth = savedWidth;
        g_Pc.m_MyEntry.nCell = savedCell;
        SetMap(-1, 0);
        g_Map.m_nRequestedMap = -1;
        // The clock is a member of the fixture and is destroyed after TearDown, so the platform
        // must stop pointing to it first.
        plat::SetClock(nullptr);
        TakeObservedCalls();
    }
    // The loaded and the requested map are set together, so code that reads either one sees the
    // same number.
    static void SetMap(int nMap, int nType) {
        g_Map.m_nLoadedMap = nMap;
        g_Map.m_nRequestedMap = nMap;
        g_Map.m_nMapType = static_cast<uint8_t>(nType);
    }
    // A terrain tint no call of the tests writes: switched off, odd colours.
    static TerrainTint Untouched() {
        // The fields not set here keep the defaults of TerrainTint. The packed colour agrees with
        // red 1, green 2 and blue 3.
        TerrainTint t;
        t.cellX = -7;
        t.cellZ = -8;
        t.startTime = 1.0f;
        t.duration = 2.0f;
        t.red = 1;
        t.green = 2;
        t.blue = 3;
        t.packed = 0xFF010203u;
        return t;
    }
    // Puts the whole tint into one line of text, so that a single comparison covers each field and
    // a failure shows both sides in readable form. Times are rounded to one decimal.
    static std::string Describe(const TerrainTint& t) {
        char text[160];
        std::snprintf(text, sizeof(text),
                      "on %d cell (%d,%d) rgb (%d,%d,%d) %08X from %.1f for %.1f until %.1f", t.on, t.cellX,
                      t.cellZ, t.red, t.green, t.blue, t.packed, t.startTime, t.duration, t.endTime);
        return text;
    }
    // Alpha is fixed at 0xFF, followed by red, green and blue: (130, 160, 160) gives 0xFF82A0A0.
    static uint32_t Packed(int r, int g, int b) {
        return 0xFF000000u | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
               static_cast<uint32_t>(b);
    }
    // The tint around the own cell (12, 20) for 10 s, from now on, without end.
    static std::string Tint(int r, int g, int b) {
        TerrainTint t;
        t.on = 1;
        t.cellX = 12;
        t.cellZ = 20;
        // The start is the frame time at the moment of this call. An expected text must therefore
        // be built at the same frame time as the Apply or Update it is compared with, not after a
        // later Advance.
        t.startTime = static_cast<float>(LoadFrameTime());
        t.duration = 10000.0f;
        // An end time of -1 is the value a tint without end carries.
        t.endTime = -1.0f;
        t.red = r;
        t.green = g;
        t.blue = b;
        t.packed = Packed(r, g, b);
        return Describe(t);
    }
    // Only the colours of the untouched tint, switched on.
    static std::string TintColour(int r, int g, int b) {
        // Starting from the untouched tint keeps its odd cell and times in the expected text, so a
        // SetMood that wrote them too would be noticed.
        TerrainTint t = Untouched();
        t.on = 1;
        t.red = r;
        t.green = g;
        t.blue = b;
        t.packed = Packed(r, g, b);
        return Describe(t);
    }
    static std::string TerrainTintNow() { return Describe(g_Map.m_TerrainTint); }
    void Advance(int ms) {
        // The clock counts in microseconds while the tests think in milliseconds.
        clock.Advance(static_cast<uint64_t>(ms) * 1000);
        // The frame time is a stored copy of the tick count; moving the clock alone would leave it
        // at the old value.
        StoreFrameTime(plat::TickCount());
    }

    // In microseconds, so the tests start at a frame time of 9000 ms.
    plat::ManualClock clock{9000000};
    int savedMode = 0;
    int savedWidth = 0;
    int savedCell = 0;
};

// Checks Apply with duration 0. On map 1 a known mood sets the terrain tint around the own cell
// and the fog colour; an unknown mood, and maps 8, 39 and 43, leave both alone. The expected texts
// are built with the table, which works because the clock stands still in this test.
TEST_F(SceneTintTest, MoodsTintTheTerrainOnTintedMapsOnly) {
    const std::string untouched = Describe(Untouched());
    struct Row {
        const char* name;
        int map, type, mood;
        std::string terrain;
        uint32_t fog;
    } rows[] = {
        {"mood 0", 1, 0, 0, Tint(130, 160, 160), 0xFFD5E4C6u},
        {"mood 2", 1, 0, 2, Tint(220, 220, 220), 0xFFD5E4C6u},
        {"mood 3", 1, 0, 3, Tint(180, 150, 110), 0xFF0A1E08u},
        {"mood 5", 1, 0, 5, Tint(80, 80, 90), 0xFF000000u},
        {"no such mood", 1, 0, 6, untouched, 0x12345678u},
        {"mood 3 indoors", 8, 0, 3, untouched, 0x12345678u},
        {"mood 3 on map 39", 39, 0, 3, untouched, 0x12345678u},
        {"mood 3 on map 43", 43, 0, 3, untouched, 0x12345678u},
    };
    for (const Row& r : rows) {
        SetMap(r.map, r.type);
        g_Map.m_TerrainTint = Untouched();
        CSceneTint& tint = g_SceneTint;
        // A colour that no mood sets, so finding it afterwards proves that the fog was not
        // written.
        tint.m_dwFogColour = 0x12345678u;
        // Mood 4 appears in no row, so a mood stored by Apply would show up.
        tint.m_nMood = 4;
        tint.Apply(r.mood, 0);
        EXPECT_EQ(TerrainTintNow(), r.terrain) << r.name;
        EXPECT_EQ(tint.m_dwFogColour, r.fog) << r.name;
        EXPECT_EQ(tint.m_nMood, 4) << r.name << ": Apply keeps the stored mood";
    }
}

// Unlike Apply, SetMood stores the mood and changes just the switch and the colours of the tint,
// not its cell or times. Mood 1 switches the tint off, moods 3 and 5 switch it on with their
// colours, and mood 2 is stored without touching tint or fog. For mood 3 the fog is the packed
// terrain colour, 0xFFB4966E for (180, 150, 110), whereas Apply gives 0xFF0A1E08.
TEST_F(SceneTintTest, SetMoodStoresTheMoodAndItsColours) {
    TerrainTint on = Untouched();
    on.on = 1;
    struct Row {
        int mood;
        TerrainTint before;
        std::string terrain;
        uint32_t fog;
    } rows[] = {
        {1, on, Describe(Untouched()), 0xFFD5E4C6u}, // switched off, colours kept
        {3, Untouched(), TintColour(180, 150, 110), 0xFFB4966Eu},
        {5, Untouched(), TintColour(80, 80, 90), 0xFF000000u},
        {2, on, Describe(on), 0x12345678u},
    };
    for (const Row& r : rows) {
        g_Map.m_TerrainTint = r.before;
        g_SceneTint.m_dwFogColour = 0x12345678u;
        g_SceneTint.SetMood(r.mood);
        EXPECT_EQ(g_SceneTint.m_nMood, r.mood);
        EXPECT_EQ(TerrainTintNow(), r.terrain) << r.mood;
        EXPECT_EQ(g_SceneTint.m_dwFogColour, r.fog) << r.mood;
    }
}

// The black-out starts at 9000 ms and lasts 5000 ms. At 13999 ms Update leaves it alone; at 14000
// ms it applies the stored mood 3 and clears the timed flag. Apply with the timed mood must
// therefore not overwrite the mood that SetMood stored.
TEST_F(SceneTintTest, ATimedBlackOutGivesWayToTheStoredMood) {
    g_SceneTint.SetMood(3);
    g_SceneTint.Apply(CSceneTint::kTimedMood, 5000);
    // Built before the clock moves, so it holds the start 9000. The tint's own duration stays 10 s
    // even though the black-out lasts 5 s: its end comes from Update, not from the terrain tint.
    const std::string blackOut = Tint(30, 30, 30);
    EXPECT_EQ(TerrainTintNow(), blackOut);
    EXPECT_EQ(g_SceneTint.m_dwFogColour, 0xFF000000u);
    EXPECT_EQ(g_SceneTint.m_bTimed, 1);
    Advance(4999);
    g_SceneTint.Update();
    EXPECT_EQ(TerrainTintNow(), blackOut);
    Advance(1);
    g_SceneTint.Update();
    // Built after the second Advance, as the restored tint starts at 14000 ms. The same text is
    // compared again 1 ms later, so a second Apply would show as a start of 14001.
    const std::string mood = Tint(180, 150, 110);
    EXPECT_EQ(TerrainTintNow(), mood);
    EXPECT_EQ(g_SceneTint.m_dwFogColour, 0xFF0A1E08u);
    EXPECT_EQ(g_SceneTint.m_bTimed, 0);
    Advance(1);
    g_SceneTint.Update();
    EXPECT_EQ(TerrainTintNow(), mood) << "once: the tint keeps its start";
}

// In world mode the clear colour is forced to black on maps 39 and 8, and on map 1 for moods 3 and
// 5; otherwise there is no override. Mood 2 does not tint objects on either map tried. The login
// row shows that outside the world neither the override nor the object tint applies, while
// IsDimMood still answers from the mood alone.
TEST_F(SceneTintTest, ClearColourAndObjectTint) {
    constexpr uint32_t kNone = CSceneTint::kNoOverride, kBlack = 0xFF000000u;
    struct Row {
        int mode, map, mood;
        uint32_t clear;
        bool tintsObjects, dim;
    } rows[] = {
        {CClientApp::kModeWorld, 39, 0, kBlack, true, true},
        {CClientApp::kModeWorld, 39, 2, kBlack, false, false},
        {CClientApp::kModeWorld, 8, 1, kBlack, true, false},
        {CClientApp::kModeWorld, 1, 1, kNone, true, false},
        {CClientApp::kModeWorld, 1, 2, kNone, false, false},
        {CClientApp::kModeWorld, 1, 3, kBlack, true, true},
        {CClientApp::kModeWorld, 1, 5, kBlack, true, true},
        {CClientApp::kModeLogin, 39, 3, kNone, false, true},
    };
    for (const Row& r : rows) {
        g_App.m_nGameMode = r.mode;
        SetMap(r.map, 0);
        // Written directly, not through SetMood, so that the terrain tint and the fog colour stay
        // out of this test.
        g_SceneTint.m_nMood = r.mood;
        EXPECT_EQ(g_SceneTint.GetClearColour(), r.clear) << r.map << " mood " << r.mood;
        EXPECT_EQ(g_SceneTint.TintsObjects(), r.tintsObjects) << r.map << " mood " << r.mood;
        EXPECT_EQ(g_SceneTint.IsDimMood(), r.dim) << r.mood;
    }
}

// SetMood(3) comes first so that mood, fog and tint hold values that differ from a reset tint; a
// message that reset any of them would be seen.
TEST_F(SceneTintTest, TheWeatherMessageLeavesTheTint) {
    g_SceneTint.SetMood(3);
    const std::string before = TerrainTintNow();
    // Sub-type 2 starts the scene particles, with the tint as it was.
    for (const auto& [kind, value] : {std::pair{1, 2048}, std::pair{2, 1}}) {
        g_SceneTint.HandleMessage(kind, value);
        EXPECT_EQ(g_SceneTint.m_nMood, 3);
        EXPECT_EQ(g_SceneTint.m_dwFogColour, 0xFFB4966Eu);
        EXPECT_EQ(TerrainTintNow(), before);
    }
    EXPECT_EQ(g_EffectManager.m_bSceneRunning, 1);
    // TearDown does not restore the effect manager, so the flag that the second message raised is
    // lowered here.
    g_EffectManager.m_bSceneRunning = 0;
}

} // namespace
