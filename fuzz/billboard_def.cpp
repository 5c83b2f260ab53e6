// Fuzzes the ".eb" billboard definition reader: any size, the texture name
// always ends within its field.
// Seeds: fuzz/corpus/billboard_def/ holds sample kinds (plain and animated).
#include "EffectFuzz.h"
#include "effect/BillboardData.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 4096)
        return 0;
    fuzz::MemoryMember member(data, size);
    CBillboardData definition;
    const bool bWhole = definition.Read(member.file);
    if (bWhole != (size >= sizeof(BillboardAttr)) || strnlen(definition.m_Attr.m_szTexture, 256) > 255)
        __builtin_trap();
    return 0;
}
