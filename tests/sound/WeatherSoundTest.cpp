// The scene tint's weather sound: value 2048 plays sound 20, value 0 stops
// every sound, on outdoor maps only.
#include "SoundTestKit.h"

#include "app/ClientApp.h"
#include "app/FrameTime.h"
#include "sound/SoundSystem.h"
#include "world/Map.h"
#include "world/SceneTint.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace soundtest;
using Kind = plat::AudioEvent::Kind;

namespace {

class WeatherSoundTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        // A fatal failure inside UseArchive only leaves that function; the wrapper makes it end
        // SetUp too, before Init runs without its files.
        ASSERT_NO_FATAL_FAILURE(UseArchive({{"sound\\ATTR.dat", AttrTable()},
                                            {"sound\\0020.wav", Tone(300)},
                                            {"sound\\0177.wav", Tone(300)}}));
        g_SoundSystem.Init();
        recorder = Recorder(g_SoundSystem);
        ASSERT_NE(recorder, nullptr);
        StoreFrameTime(plat::TickCount());
    }
    void TearDown() override {
        g_Map.m_nLoadedMap = -1;
        g_Map.m_nMapType = 0;
        // Released while the archive and the manual clock are still in place, as the base TearDown
        // takes both away.
        g_SoundSystem.Release();
        SoundFixture::TearDown();
    }
    // The clips that started and the clips whose voices stopped.
    std::vector<int> Clips(Kind kind) const {
        std::vector<int> out;
        // Only neighbouring repeats are merged: clips 5, 5, 7 give 5, 7, but 5, 7, 5 stays three
        // entries. A clip stopped on several voices in a row thus counts once.
        for (const plat::AudioEvent& e : recorder->Events())
            if (e.kind == kind && (out.empty() || out.back() != e.clip))
                out.push_back(e.clip);
        return out;
    }

    plat::RecordingAudioDevice* recorder = nullptr;
};

TEST_F(WeatherSoundTest, OutdoorMapsPlayAndStopIndoorMapsKeepQuiet) {
    // Map 1 appears with types 0 and 1, and type 0 with maps 1 and 8, so the rows show that either
    // the type or the map number alone can silence the weather.
    struct Row {
        const char* name;
        int map, type;
        bool outdoor;
    } rows[] = {
        {"outdoor map", 1, 0, true},
        {"outdoor map of type 2", 3, 2, true},
        {"a map of type 1", 1, 1, false},
        {"an indoor map number", 8, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        g_Map.m_nLoadedMap = r.map;
        g_Map.m_nMapType = static_cast<uint8_t>(r.type);
        // A sound already playing: the rain's stop ends it too.
        g_SoundSystem.PlaySound(177, 0.0f, 0.0f, 0.0f);
        // The clip number is taken from the recorded event, since it need not equal the sound
        // number 177.
        const std::vector<int> before = Clips(Kind::Play);
        ASSERT_EQ(before.size(), 1u);
        const int nOther = before.back();
        recorder->ClearEvents();

        CSceneTint::SwitchWeatherSound(1024);
        EXPECT_TRUE(Clips(Kind::Play).empty()) << "another value plays nothing";
        EXPECT_TRUE(Clips(Kind::Stop).empty()) << "and stops nothing";

        CSceneTint::SwitchWeatherSound(CSceneTint::kWeatherSoundValue);
        const std::vector<int> plays = Clips(Kind::Play);
        if (r.outdoor) {
            ASSERT_EQ(plays.size(), 1u);
            EXPECT_NE(plays[0], nOther) << "sound 20, not the one playing";
        } else {
            EXPECT_TRUE(plays.empty());
        }
        // Starting the weather sound must leave the sound already playing alone, on every kind of
        // map.
        EXPECT_TRUE(Clips(Kind::Stop).empty());

        recorder->ClearEvents();
        CSceneTint::SwitchWeatherSound(0);
        const std::vector<int> stops = Clips(Kind::Stop);
        if (r.outdoor) {
            // Searched for rather than compared as a list, so the order of the stops does not
            // matter.
            EXPECT_NE(std::find(stops.begin(), stops.end(), nOther), stops.end()) << "the other sound stops";
            EXPECT_NE(std::find(stops.begin(), stops.end(), plays.at(0)), stops.end()) << "sound 20 stops";
        } else {
            EXPECT_TRUE(stops.empty());
        }
        EXPECT_TRUE(Clips(Kind::Play).empty());
        // On the indoor rows sound 177 is still playing here. Stopping it and clearing the events
        // lets the next row find exactly one started clip.
        g_SoundSystem.StopAllSounds();
        recorder->ClearEvents();
    }
    // Comes last because ErrorLines closes the logs.
    EXPECT_TRUE(ErrorLines().empty());
}

} // namespace
