// Fuzzes the "NPC\\NPC_EFF.dat" reader into a fresh table of 650 rows.
// Seeds: fuzz/corpus/npc_effect/ holds the head of the sample's table.
#include "EffectFuzz.h"
#include "effect/EffectManager.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16))
        return 0;
    static auto manager = std::make_unique<CEffectManager>();
    manager->ClearNpcEffects();
    fuzz::MemoryMember member(data, size);
    manager->ReadNpcEffectTable(member.file);
    return 0;
}
