// Footsteps: a moving character of the sample's tables on a small map plays
// the footstep of the ground under it (or of its mount) once at the motion's
// event frame, a runner a second one half a cycle later, with footstep
// particles on land and splashes on water.
#include "SoundTestKit.h"

#include "EngineLibs/OBJ/Character.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "effect/ParticleManager.h"
#include "fixtures/CharacterSlots.h"
#include "fixtures/CharacterWorld.h"
#include "fixtures/ObservedCalls.h"
#include "platform/NullDevice.h"
#include "sound/SoundSystem.h"
#include "world/MapBase.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace soundtest;
using Kind = plat::AudioEvent::Kind;

namespace {

// Walks a character through the frames of a motion and compares what is heard, and at which frame,
// with a table of grounds, gaits and mounts. The fixture swaps in a null graphics device, loads
// sample tables and a small map whose archive also carries the sounds. Cycle restarts the sound
// system and plays one motion; the tests set the character's cell, link, motion and action before
// calling it. Particle systems outlive a cycle, so they are counted after both cycles of a case.
constexpr int kPony = 14;
// The union of the sound numbers expected by the cases; each becomes a wav member of the map's
// archive.
constexpr int kSounds[] = {1, 25, 62, 64, 65, 67, 219, 220};

class CharacterMotionSoundTest : public SoundFixture {
protected:
    static void TearDownTestSuite() { chrworld::RemoveSampleFolder(); }
    void SetUp() override {
        SoundFixture::SetUp();
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
        savedDevice = g_pDevice;
        g_pDevice = device.get();
        StoreFrameTime(plat::TickCount());
        ASSERT_TRUE(chrworld::LoadSampleTables({kPony}));
        Members members = {{"sound\\ATTR.dat", AttrTable()}};
        for (int n : kSounds) {
            char name[32];
            std::snprintf(name, sizeof(name), "sound\\%04d.wav", n);
            members.emplace_back(name, Tone(30));
        }
        ASSERT_TRUE(chrworld::LoadSmallMap(dir.Path() / "main.cvf", device.get(), members));
        TakeObservedCalls();
    }
    void TearDown() override {
        g_ParticleManager.ReleaseData();
        g_SoundSystem.Release();
        chrworld::FreeSmallMap();
        chrworld::ResetTables();
        // The global goes back before the null device is destroyed, so it isn't left pointing at a
        // dead object. The map and tables are freed earlier, while that device still exists.
        g_pDevice = savedDevice;
        device.reset();
        TakeObservedCalls();
        SoundFixture::TearDown();
    }

    // One cycle of the character's motion on a fresh sound system: each frame
    // twice through the motion events. The frames at which something played
    // and the sounds that were played.
    struct Heard {
        // One entry per play event, so a frame with two plays appears twice.
        std::vector<int> frames;
        // Slot numbers that hold a clip after the cycle, in ascending order and without repeats.
        std::vector<int> sounds;
    };
    Heard Cycle(CCharacter& c) {
        // The restart drops the clips of the previous cycle; otherwise their slots would be
        // reported as heard in this one.
        g_SoundSystem.Release();
        g_SoundSystem.Init();
        // Fetched after Init, since the restart may have replaced the device.
        const plat::RecordingAudioDevice* recorder = Recorder(g_SoundSystem);
        Heard heard;
        if (recorder == nullptr) {
            ADD_FAILURE() << "no recording device";
            return heard;
        }
        // Both marks are reset by hand because the frame is set directly here; each cycle has to
        // begin without those of the one before.
        c.m_bMotionSound = c.m_bMotionSound2 = 0;
        for (int frame = 0; frame <= 30; ++frame) {
            c.m_nFrame = frame;
            const size_t before = EventsOf(*recorder, Kind::Play).size();
            c.PlayMotionEvents();
            // The second call on the same frame must add nothing: a repeated footstep would put
            // the frame into the list twice and fail the comparison.
            c.PlayMotionEvents();
            const size_t after = EventsOf(*recorder, Kind::Play).size();
            for (size_t k = before; k < after; ++k)
                heard.frames.push_back(frame);
        }
        for (int n = 0; n < CSoundSystem::kSoundCount; ++n) {
            const CSoundSlot* slot = g_SoundSystem.GetSlot(n);
            if (slot != nullptr && slot->m_pClip != nullptr)
                heard.sounds.push_back(n);
        }
        return heard;
    }

    std::unique_ptr<plat::NullDevice> device;
    plat::GfxDevice* savedDevice = nullptr;
};

TEST_F(CharacterMotionSoundTest, FootstepByGroundOrMountOncePerCycle) {
    struct Case {
        const char* name;
        int model;
        int cellX, cellZ; // row 0 runs through the ground kinds 0..5
        bool walking;
        bool riding;
        std::vector<int> sounds;
        int particle;           // the footstep particle system's type, -1 none
        // Cells are 8 units wide and the splash starts at the centre: cell 2,0 gives 2 * 8 + 4 =
        // 20 and 4, cell 1,13 gives 12 and 108.
        float splashX, splashZ; // where the splash (type 55) starts, on the water level
    };
    constexpr int kSteps = 5, kSplash = 55, kNone = -1;
    const Case cases[] = {
        {"ground 0 walking", 0, 0, 0, true, false, {1}, kSteps, 0, 0},
        {"ground 1", 0, 1, 0, true, false, {65}, kSteps, 0, 0},
        {"ground 2, water", 0, 2, 0, true, false, {67}, kSplash, 20.0f, 4.0f},
        {"the pond", 3, 1, 13, true, false, {67}, kSplash, 12.0f, 108.0f},
        {"ground 3", 0, 3, 0, true, false, {62}, kSteps, 0, 0},
        {"ground 4", 0, 4, 0, true, false, {64}, kSteps, 0, 0},
        {"ground 5 keeps the motion's own (none)", 0, 5, 0, true, false, {}, kSteps, 0, 0},
        {"running on ground 0", 0, 0, 0, false, false, {1}, kSteps, 0, 0},
        {"model 0 riding", 0, 1, 0, true, true, {25}, kNone, 0, 0},
        {"model 3 riding at a walk", 3, 1, 0, true, true, {220}, kNone, 0, 0},
        {"model 3 riding at a run", 3, 1, 0, false, true, {219}, kNone, 0, 0},
    };
    // Empty particle definitions (no files read), so that the systems start.
    constexpr int kPlayerUnique = 303;
    // Types are used as indices, so the splash type 55 needs an array of 56.
    g_ParticleManager.m_pParticleData = std::make_unique<CParticleData[]>(kSplash + 1);
    g_ParticleManager.m_nDataCount = g_ParticleManager.m_iParticle_Data_Count = kSplash + 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chrtest::ScopedPlayer p(3, c.model);
        chrtest::ScopedNpc horse(6, kPony);
        g_Pc.m_PcTable[3].nUnique = kPlayerUnique;
        // Systems left by the previous case would upset the count at the end of this one.
        g_ParticleManager.RemoveAllParticleSys();
        p.chr.CreatePcState();
        if (c.riding) {
            p.chr.m_LinkInfo.link = 1;
            // Slot 6 is where the pony was placed above; it exists in each case but is linked only
            // for riding.
            p.chr.m_LinkInfo.lkIdx = 6;
        }
        p.chr.m_LinkInfo.byDisplay = c.walking ? 1 : 0;
        p.chr.PlaceAtCell(c.cellX, c.cellZ);
        ASSERT_EQ(p.chr.SetMotion(7), 0);
        p.chr.m_Action.Clear();
        // Needed for any footstep: the test below expects silence while no action is set.
        p.chr.m_Action.code = 257;
        const int t = g_Player_Manager.GetMotionFrames(&p.chr, p.chr.m_nMotion);
        std::vector<int> frames;
        if (!c.sounds.empty()) {
            frames.push_back(t);
            // Applies to a runner on foot and to a mount at a run. With a last frame of 19 the
            // second footstep would come (19 + 1) / 2 = 10 frames after the first.
            if (!c.walking)
                frames.push_back(t + (p.chr.m_nFrameLast + 1) / 2); // the runner's second footstep
        }
        TakeObservedCalls();
        // A second pass shows that the footstep comes back in the next cycle rather than once per
        // motion.
        for (int cycle = 0; cycle < 2; ++cycle) {
            const Heard heard = Cycle(p.chr);
            EXPECT_EQ(heard.sounds, c.sounds) << cycle;
            EXPECT_EQ(heard.frames, frames) << cycle;
        }
        const auto& systems = g_ParticleManager.m_vecParticleSystem;
        if (c.particle == kNone) {
            EXPECT_TRUE(systems.empty());
            continue;
        }
        // Two cycles give two systems even for the runner, whose four plays include two second
        // footsteps; those bring no particles. Ground 5 gets its particles although it is silent.
        ASSERT_EQ(systems.size(), 2u) << "once a cycle";
        for (const auto& sys : systems) {
            EXPECT_EQ(sys->m_pData, g_ParticleManager.GetData(c.particle));
            // A splash stays at a fixed point and has no target, while footstep particles are tied
            // to the player by its unique number.
            if (c.particle == kSplash) {
                EXPECT_EQ(sys->m_lTargetUnique, -1);
                EXPECT_FLOAT_EQ(sys->m_vPos.x, c.splashX);
                EXPECT_FLOAT_EQ(sys->m_vPos.y, g_fWaterLevel);
                EXPECT_FLOAT_EQ(sys->m_vPos.z, c.splashZ);
            } else {
                EXPECT_EQ(sys->m_lTargetUnique, kPlayerUnique);
                EXPECT_EQ(sys->m_nTargetIndex, -1);
            }
        }
    }
}

TEST_F(CharacterMotionSoundTest, NothingOutsideTheWorldOrWithoutAction) {
    chrtest::ScopedPlayer p(3, 0);
    p.chr.CreatePcState();
    p.chr.PlaceAtCell(0, 0);
    ASSERT_EQ(p.chr.SetMotion(7), 0);
    EXPECT_TRUE(Cycle(p.chr).sounds.empty()) << "no action";
    p.chr.m_Action.code = 257;
    g_App.m_nGameMode = CClientApp::kModeCharacterSelect;
    EXPECT_TRUE(Cycle(p.chr).frames.empty());
    // Back in the world the same character is heard, so the silence before came from the game
    // mode. This also restores the global for later tests.
    g_App.m_nGameMode = CClientApp::kModeWorld;
    EXPECT_EQ(Cycle(p.chr).sounds, std::vector<int>{1});
}

} // namespace
