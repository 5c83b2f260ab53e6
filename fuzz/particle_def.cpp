// Fuzzes the ".nb" particle definition reader: any size, the texture name
// always ends within its field.
// Seeds: fuzz/corpus/particle_def/ holds sample definitions of each look.
#include "EffectFuzz.h"
#include "effect/ParticleData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    fuzz::MemoryMember member(data, size);
    CParticleData definition;
    const bool bWhole = definition.Read(member.file);
    if (bWhole != (size >= sizeof(ParticleAttr)) || strnlen(definition.m_Attr.m_szTexture, 256) > 255)
        __builtin_trap();
    return 0;
}
