// The clock step of a map-object instance frame by frame: keys running
// through the last key and back, the selection marker playing once, the
// texture cycles and a stopped key animation.
#include "app/FrameTime.h"
#include "effect/EffectObjectDraw.h"
#include "world/MapObject.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

constexpr uint32_t kAdvanceStart = 700000;
constexpr float kAdvanceDuration = 200.0f;

class AdvancePartTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dwSaved = g_dwFrameTime;
        StoreFrameTime(kAdvanceStart);
        object.m_fKeyDuration = kAdvanceDuration;
        part.m_nKeyClock = static_cast<int32_t>(kAdvanceStart);
        part.m_bVisible = 1;
    }
    void TearDown() override { StoreFrameTime(m_dwSaved); }
    // Moves the frame clock on by ms and takes one clock step.
    void Step(uint32_t ms) {
        StoreFrameTime(g_dwFrameTime + ms);
        AdvancePart(object, part);
    }

    CMapObject object;
    CMapObjectPart part;
    uint32_t m_dwSaved = 0;
};

TEST_F(AdvancePartTest, KeysRunToTheLastAndBackAndTheMarkerPlaysOnce) {
    const struct {
        const char* what;
        int32_t nId, nLastKey;
        std::vector<int> keys;      // after each step of one duration
        std::vector<uint8_t> shown; // the visible flag after each step
    } rows[] = {
        {"last key 3", 1, 3, {1, 2, 3, 0, 1, 2}, {1, 1, 1, 1, 1, 1}},
        {"last key 0 stays 0", 1, 0, {0, 0, 0}, {1, 1, 1}},
        {"the marker hides as its keys wrap",
         CMapObject::kSelectionMarker,
         3,
         {1, 2, 3, 0, 1},
         {1, 1, 1, 0, 0}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        object.m_nId = r.nId;
        object.m_nLastKey = r.nLastKey;
        part.m_nCurrentKey = 0;
        part.m_bVisible = 1;
        part.m_nKeyClock = static_cast<int32_t>(g_dwFrameTime);
        for (size_t i = 0; i < r.keys.size(); ++i) {
            SCOPED_TRACE(i);
            // Half a key: no key moves, the fraction shows the progress.
            Step(100);
            EXPECT_FLOAT_EQ(part.m_fKeyFraction, 0.5f);
            Step(100);
            EXPECT_EQ(part.m_nCurrentKey, r.keys[i]);
            EXPECT_EQ(part.m_bVisible, r.shown[i]);
            EXPECT_EQ(part.m_fKeyFraction, 0.0f);
            EXPECT_EQ(part.m_nKeyClock, static_cast<int32_t>(g_dwFrameTime));
        }
    }

    // A frame that jumps past the wrap also hides the marker.
    object.m_nId = CMapObject::kSelectionMarker;
    part.m_nCurrentKey = 2;
    part.m_bVisible = 1;
    Step(500);
    EXPECT_EQ(part.m_nCurrentKey, 0);
    EXPECT_EQ(part.m_bVisible, 0);
    EXPECT_EQ(static_cast<int32_t>(g_dwFrameTime) - part.m_nKeyClock, 100);
}

TEST_F(AdvancePartTest, TextureCyclesMoveOncePerStepFromBeforeTheFirst) {
    object.m_nLastKey = 3;
    part.m_Cycles = {TextureCycle{0, -1, {40, 41, 42, 0, 0}, 3}, TextureCycle{1, -1, {50, 0, 0, 0, 0}, 1}};
    int nBefore = -1;
    for (int nPosition : {0, 1, 2, 0, 1}) {
        SCOPED_TRACE(nPosition);
        Step(150);
        EXPECT_EQ(part.m_Cycles[0].nPosition, nBefore) << "no move within the key";
        Step(50);
        EXPECT_EQ(part.m_Cycles[0].nPosition, nPosition);
        EXPECT_EQ(part.m_Cycles[1].nPosition, 0) << "one texture stays on it";
        nBefore = nPosition;
    }
    const TextureCycle& cycle = part.m_Cycles[0];
    EXPECT_EQ(cycle.nTexture[cycle.nPosition], 41);

    // A frame 2.5 durations late moves the keys by 2 but the cycles by one.
    const int nKey = part.m_nCurrentKey;
    Step(500);
    EXPECT_EQ(part.m_nCurrentKey, (nKey + 2) % 4);
    EXPECT_EQ(part.m_Cycles[0].nPosition, 2);

    // Without key animation the key holds and the cycles go on.
    object.m_bKeyAnimation = 0;
    Step(200);
    EXPECT_EQ(part.m_nCurrentKey, (nKey + 2) % 4);
    EXPECT_EQ(part.m_Cycles[0].nPosition, 0);
    EXPECT_EQ(part.m_nKeyClock, static_cast<int32_t>(g_dwFrameTime) - 100) << "the half is kept";
}

} // namespace
