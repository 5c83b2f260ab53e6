// The map loader places the own character, and with it its effects, while
// the main thread runs the effect pass; both hold the world lock.
#include "EffectInstanceFixture.h"

#include "app/ClientApp.h"
#include "app/WorldLock.h"
#include "effect/EffectManager.h"
#include "player/PcManager.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>

using namespace effecttest;

namespace {

class EffectLoaderThreadTest : public EffectInstanceFixture {};

TEST_F(EffectLoaderThreadTest, PlacingTheOwnCharacterBesideTheEffectPass) {
    constexpr int kPlacings = 20;
    g_App.m_nGameMode = CClientApp::kModeMapLoading;
    PcTableEntry entry = g_Pc.m_MyEntry;
    entry.byState = 4; // shows effect set 48 while it lasts
    entry.nCell = -1;

    std::atomic<int> placed{0};
    std::thread loader([&] {
        for (int i = 0; i < kPlacings; ++i) {
            std::lock_guard world(g_csWorld);
            g_Pc.PlaceMyCharacterOnMap(entry);
            placed.fetch_add(1, std::memory_order_release);
        }
    });
    int frames = 0;
    while (placed.load(std::memory_order_acquire) < kPlacings || frames < 10) {
        std::lock_guard world(g_csWorld);
        Frame();
        ++frames;
    }
    loader.join();
    Frame();

    int started = 0;
    for (const CEffectInstance& inst : g_EffectManager.m_Instance)
        if (!inst.IsFree()) {
            EXPECT_EQ(inst.m_nSet, 48);
            started += inst.m_bStarted;
        }
    EXPECT_EQ(started, kPlacings);
}

} // namespace
