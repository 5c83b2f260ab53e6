// Fuzzes the ".eff" reader: the three counts stay within 0..10.
// Seeds: fuzz/corpus/effect_set/ holds sample sets (one of each list, a hit
// spark set, a set with an effect object).
#include "EffectFuzz.h"
#include "effect/EffectSet.h"
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    fuzz::MemoryMember member(data, size);
    CEffectSet set;
    set.LoadFrom(member.file);
    for (int32_t n : {set.m_nParticleCount, set.m_nBillboardCount, set.m_nObjectCount})
        if (n < 0 || n > CEffectSet::kMaxEntries)
            __builtin_trap();
    return 0;
}
