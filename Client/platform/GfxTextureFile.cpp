/*
 * Reads an image file into memory and has the device make a texture from the bytes, passing on the
 * device's result.
 */
#include "platform/GfxTextureFile.h"

#include "platform/DiskPath.h"

#include <cstdint>
#include <vector>

namespace plat {

HResult CreateTextureFromDiskFile(GfxDevice& device, std::string_view path, const GfxImageLoad& load,
                                  std::unique_ptr<GfxTexture>& out) {
    constexpr size_t kMaxImageFile = 16u << 20;
    // Cleared first, so a failed read leaves no earlier texture in out.
    out.reset();
    std::vector<uint8_t> bytes;
    if (!ReadDiskFile(path, bytes, kMaxImageFile + 1) || bytes.empty() || bytes.size() > kMaxImageFile)
        return kFail;
    return device.CreateTextureFromFileInMemory(bytes.data(), bytes.size(), load, out);
}

} // namespace plat
