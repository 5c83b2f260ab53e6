// Fuzzes the TGA reader of the cursor pictures (members of the pack).
// Seed: fuzz/corpus/tga_picture/cursor.tga, a sample cursor (32 x 32, 32 bits).
#include "platform/Cursor.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    int w = 0, h = 0;
    std::vector<uint32_t> argb;
    if (plat::DecodeTga(data, size, 512, w, h, argb) && argb.size() != static_cast<size_t>(w) * h)
        __builtin_trap();
    plat::CursorImageFromTga(data, size);
    return 0;
}
