// The sound attributes "sound\\ATTR.dat" (CSoundSystem::LoadAttributes, read
// from the game's data through the folder archive of "sound\\"): one line of
// numbers per sound, at most 247 records. The input is the file; the
// attribute table is made as Init makes it, without a sound device.
// Seeds: fuzz/corpus/sound_attr/ holds a table with comments and short lines.
#include "FuzzSupport.h"

#include "sound/SoundSystem.h"

#include <cstdint>
#include <memory>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view file(reinterpret_cast<const char*>(data), size);
    if (!fuzz::OpenGameData({{"sound\\ATTR.dat", file}}))
        return 0;
    static auto* sound = new CSoundSystem();
    sound->m_pSlots = std::make_unique<CSoundSlot[]>(CSoundSystem::kSoundCount);
    sound->m_pAttrs = std::make_unique<SoundAttr[]>(CSoundSystem::kSoundCount);
    sound->m_nSlotCount.store(CSoundSystem::kSoundCount);
    sound->LoadAttributes();
    g_FileManager.CloseAll();
    for (int n = 0; n < CSoundSystem::kSoundCount; ++n) {
        const SoundAttr* attr = sound->GetAttr(n);
        if (attr == nullptr || attr->byLoop > 1)
            __builtin_trap();
    }
    if (sound->GetAttr(CSoundSystem::kSoundCount) != nullptr || sound->GetAttr(-1) != nullptr)
        __builtin_trap();
    return 0;
}
