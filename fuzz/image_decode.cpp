// Fuzzes the image decoders and the texture loader every texture from the
// pack goes through. The input is an image file held in memory (BMP, TGA,
// JPEG, PNG or DDS by its first bytes); it is decoded within size limits,
// and a decoded image must have the levels its size says. An image within
// the limits is then made into a texture on the null drawing device
// (plat::GfxDevice::CreateTextureFromFileInMemory), with the load options
// (size, levels, format, filters, colour key) chosen by the input's last
// four bytes, so that resizing, the half levels, the colour key and the
// format's alpha run over every decoded image.
// Seeds: fuzz/corpus/image_decode/ holds 4 x 4 images of each kind, a few
// dozen bytes to under a kilobyte each, written by the tests' image writers:
// 24-bit and RLE8 bitmaps, RLE true-colour and colour-mapped targas, a PNG
// with a palette, a JPEG and DXT1/DXT5 surfaces.
#include "platform/GfxDevice.h"
#include "platform/GfxTexture.h"
#include "platform/Image.h"
#include "platform/NullDevice.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>

namespace {

plat::GfxImageLoad LoadOptions(const uint8_t* p) {
    static const uint32_t kSides[] = {plat::kGfxDefault, 0, 1, 2, 3, 5, 16, 33, 64, 100};
    static const uint32_t kLevels[] = {plat::kGfxDefault, 0, 1, 2, 3, 11};
    static const plat::GfxFormat kFormats[] = {
        plat::GfxFormat::Unknown,  plat::GfxFormat::A8R8G8B8, plat::GfxFormat::X8R8G8B8,
        plat::GfxFormat::R5G6B5,   plat::GfxFormat::X1R5G5B5, plat::GfxFormat::A1R5G5B5,
        plat::GfxFormat::A4R4G4B4, plat::GfxFormat::A8,       plat::GfxFormat::L8,
        plat::GfxFormat::Dxt1,     plat::GfxFormat::Dxt3,     plat::GfxFormat::Dxt5};
    static const uint32_t kFilters[] = {plat::kGfxDefault,
                                        plat::kImageFilterNone,
                                        plat::kImageFilterPoint,
                                        plat::kImageFilterLinear,
                                        plat::kImageFilterTriangle,
                                        plat::kImageFilterBox,
                                        77};
    static const uint32_t kKeys[] = {0, 0xFF000000u, 0xFFFFFFFFu, 0xFF00FF00u};
    plat::GfxImageLoad load;
    load.width = kSides[p[0] % std::size(kSides)];
    load.height = kSides[(p[0] / 16) % std::size(kSides)];
    load.mipLevels = kLevels[p[1] % std::size(kLevels)];
    load.format = kFormats[(p[1] / 8) % std::size(kFormats)];
    load.filter = kFilters[p[2] % std::size(kFilters)];
    load.mipFilter = kFilters[(p[2] / 16) % std::size(kFilters)];
    load.colourKey = kKeys[p[3] % std::size(kKeys)];
    return load;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto* device = new plat::NullDevice(plat::GfxCreateParams{});
    plat::ImageLimits limits;
    limits.maxSide = 1024;
    limits.maxPixels = 1u << 18;
    plat::DecodedImage image;
    std::string error;
    if (!plat::DecodeImage(data, size, image, error, limits)) {
        if (error.empty() || !image.levels.empty())
            __builtin_trap();
        return 0;
    }
    if (image.levels.empty() || image.width < 1 || image.height < 1 || image.width > limits.maxSide ||
        image.height > limits.maxSide)
        __builtin_trap();
    for (size_t level = 0; level < image.levels.size(); ++level) {
        const size_t w = std::max(1, image.width >> level), h = std::max(1, image.height >> level);
        if (image.levels[level].size() != w * h)
            __builtin_trap();
    }

    if (size < 4)
        return 0;
    const plat::GfxImageLoad load = LoadOptions(data + size - 4);
    std::unique_ptr<plat::GfxTexture> texture;
    std::string reason;
    const plat::HResult hr = device->CreateTextureFromFileInMemory(data, size, load, texture, &reason);
    if (plat::Succeeded(hr)) {
        if (!texture || texture->Width() < 1 || texture->Height() < 1 || texture->LevelCount() < 1)
            __builtin_trap();
        const uint32_t w = load.width == plat::kGfxDefault || load.width == 0 ? image.width : load.width;
        if (static_cast<uint32_t>(texture->Width()) != w)
            __builtin_trap();
    } else if (texture || reason.empty()) {
        __builtin_trap();
    }
    return 0;
}
