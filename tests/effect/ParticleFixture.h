#pragma once

// Particle definitions written in code (the data of type n is definition n
// unless a test changes it), the null device inside a scene, a small map
// and the own character, and the random generator at seed 1.
#include "EffectFixture.h"

#include "effect/ParticleManager.h"
#include "effect/ParticleSystem.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace effecttest {

class ParticleFixture : public EffectFixture {
protected:
    static constexpr int kDefinitions = 60;
    static constexpr int kMe = 1001;

    void SetUp() override;
    void TearDown() override;

    // Definition n: one quad particle of life 10 s at rest, nothing emitted.
    static ParticleAttr& Def(int n);
    static std::vector<std::unique_ptr<CParticleSystem>>& Systems() {
        return g_ParticleManager.m_vecParticleSystem;
    }
    // A system at a point (owner -1, no delay), the last one added.
    static CParticleSystem& AddAt(int nType, const plat::Vec3& vPos, float fLife = 100.0f);
    static CParticleSystem& Last() { return *Systems().back(); }
    static void Step(float fElapsed) { g_ParticleManager.FrameMove(fElapsed); }
    // The device calls since the last look.
    std::vector<std::string> TakeCalls();
    // Puts an NPC of kind nKind and id nUnique at slot nSlot, at vPos.
    static void PlaceNpc(int nSlot, int nKind, int nUnique, const plat::Vec3& vPos);
    // The draws among the calls, each with the texture of stage 0 then
    // ("WxH", "null"; "" when the calls never set it).
    static std::vector<std::pair<std::string, std::string>>
    DrawsWithTexture(const std::vector<std::string>& calls);
    // A render state's value at each draw among the calls: the last value
    // set before it, else before.
    static std::vector<uint32_t> StateAtDraws(const std::vector<std::string>& calls, uint32_t state,
                                              uint32_t before);
};

} // namespace effecttest
