#pragma once

// Billboards on the null device: kinds defined in code over the shared
// meshes, animated set 0 (two frames of 0.1 s), the own character, one other
// player and one NPC placed by the test, and the draws of each frame.
#include "EffectFixture.h"

#include "effect/BillboardData.h"

#include <string>
#include <vector>

namespace effecttest {

// A kind: number, mesh type, a cycle of 1 s, one cycle, scale 1.
BillboardAttr BillboardKind(int32_t nNumber, int32_t nMeshType = 1);

class BillboardFixture : public EffectFixture {
protected:
    static constexpr int kOwnId = 1001;
    static constexpr int kOtherId = 2002;
    static constexpr int kOtherSlot = 4;
    static constexpr int kNpcKind = 12;
    static constexpr int kNpcId = 3003;
    static constexpr int kNpcSlot = 0;

    void SetUp() override;
    void TearDown() override;
    // Replaces the billboard definitions (type n = kinds[n]).
    void Define(const std::vector<BillboardAttr>& kinds);
    // One frame of the manager; the draw calls it made.
    std::vector<std::string> Frame(float fElapsed);
    // Body bounds: the players' model 0 and the NPC's kind.
    void SetBodyBounds(float fPcHeight, const float vNpcMin[3], const float vNpcMax[3]);
    // The owning instance slot with a set and a kind.
    void SetOwner(int nSlot, int nSet, int nKind, float x = 0.0f, float y = 0.0f, float z = 0.0f);

private:
    int m_nSavedMode = 0;
    int m_nSavedMood = 0;
};

} // namespace effecttest
