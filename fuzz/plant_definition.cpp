// Fuzzes the plant definition reader (".fng"): whatever the bytes, a
// definition that loads has its 160-byte vertex and 24-byte index buffers
// and sways and draws on the null device.
// Seeds: fuzz/corpus/plant_definition/ holds a plant of height 10 on
// texture 2 (tall.fng) and one naming texture 300 (bad_texture.fng).
#include "FuzzSupport.h"

#include "platform/NullDevice.h"
#include "world/DecorationList.h"
#include "world/Environment.h"

#include <cstdint>
#include <span>

namespace {

plat::NullDevice& PlantFuzzDevice() {
    static plat::NullDevice* s_pDevice = [] {
        plat::NullDevice::KeepCallLogs(false);
        return new plat::NullDevice(plat::GfxCreateParams{16, 16});
    }();
    return *s_pDevice;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::AddDefaultFlags(argc, argv, {"-max_len=64"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlantDefinition definition;
    const bool bLoaded = definition.LoadFromBytes(&PlantFuzzDevice(), std::span<const uint8_t>(data, size));
    if (bLoaded != (size >= static_cast<size_t>(PlantDefinition::kFileSize)))
        __builtin_trap();
    if (!bLoaded)
        return 0;
    if (definition.m_pVB->Length() != 160u || definition.m_pIB->Length() != 24u)
        __builtin_trap();
    for (uint32_t dwNow : {0u, 450u, 5000u, 0xFFFFFFF0u})
        definition.Update(dwNow);
    DecorationRecord plant;
    plant.pDefinition = &definition;
    PlantFuzzDevice().BeginScene();
    definition.Draw(plant);
    PlantFuzzDevice().EndScene();
    return 0;
}
