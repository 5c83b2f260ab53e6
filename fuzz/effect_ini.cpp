// Fuzzes the "effect\\effect.ini" reader: every count it keeps is 0..4096,
// or the count it started with.
// Seeds: fuzz/corpus/effect_ini/ holds the sample's file.
#include "EffectFuzz.h"
#include "effect/EffectManager.h"
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    fuzz::MemoryMember member(data, size);
    EffectIniCounts counts{-7, -7, -7, -7};
    CEffectManager::ReadEffectIni(member.file, counts);
    for (int32_t v : {counts.nParticles, counts.nBillboards, counts.nTextureSets, counts.nEffectSets})
        if (v != -7 && (v < 0 || v > CEffectManager::kMaxEffectSets))
            __builtin_trap();
    return 0;
}
