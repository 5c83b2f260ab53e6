// A rising point total (message 317) is heard: sound 71, without a position.
#include "SoundTestKit.h"

#include "app/ClientApp.h"
#include "net/ClientSession.h"
#include "net/MessageSizeTable.h"
#include "sound/SoundSystem.h"
#include "ui/InterfaceManager.h"

#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace soundtest;
using Kind = plat::AudioEvent::Kind;

namespace {

class PointTotalSoundTest : public SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        // Only sound 71 exists: any other number would fail to load.
        ASSERT_NO_FATAL_FAILURE(
            UseArchive({{"sound\\ATTR.dat", AttrTable()}, {"sound\\0071.wav", Tone(200)}}));
        g_SoundSystem.Init();
        recorder = Recorder(g_SoundSystem);
        ASSERT_NE(recorder, nullptr);
        CClientSession::InitMessageSizes();
        g_InterfaceManager.m_nPoints = 0;
    }
    void TearDown() override {
        g_SoundSystem.Release();
        g_InterfaceManager.m_nPoints = 0;
        SoundFixture::TearDown();
    }
    // Dispatches message 317 with the total; returns the plays it caused.
    size_t PlaysOf(uint32_t total) {
        std::vector<uint8_t> m(static_cast<size_t>(g_MessageSizeTable[317]), 0);
        m[0] = 317 & 0xFF;
        m[1] = 317 >> 8;
        std::memcpy(m.data() + 8, &total, 4);
        recorder->ClearEvents();
        g_Session.HandleMessage(m.data(), static_cast<int>(m.size()));
        return EventsOf(*recorder, Kind::Play).size();
    }

    plat::RecordingAudioDevice* recorder = nullptr;
};

TEST_F(PointTotalSoundTest, ARisingTotalPlaysSound71) {
    struct Row {
        uint32_t stored, total;
        size_t plays;
    } rows[] = {
        {100, 130, 1}, // more points: the line and the sound
        {130, 130, 0}, // the same total
        {130, 20, 0},  // a lower total
        {0, 1, 1},
    };
    for (const Row& r : rows) {
        g_InterfaceManager.m_nPoints = r.stored;
        EXPECT_EQ(PlaysOf(r.total), r.plays) << r.stored << " -> " << r.total;
    }
    EXPECT_TRUE(ErrorLines().empty()) << "no other sound was asked for";
}

} // namespace
