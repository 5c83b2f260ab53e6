// Fuzzes the image decoders: the input is decoded as an image file held in
// memory (BMP, TGA, JPEG, PNG or DDS by its first bytes); a decoded image
// must have the levels its size says.
// Seeds: fuzz/corpus/image_decode/ holds 4 x 4 images of each kind, a few
// dozen bytes to under a kilobyte each, written by the tests' image writers:
// 24-bit and RLE8 bitmaps, RLE true-colour and colour-mapped targas, a PNG
// with a palette, a JPEG and DXT1/DXT5 surfaces.
#include "platform/Image.h"

#include <algorithm>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    plat::ImageLimits limits;
    limits.maxSide = 1024;
    limits.maxPixels = 1u << 18;
    plat::DecodedImage image;
    std::string error;
    if (!plat::DecodeImage(data, size, image, error)) {
        if (error.empty() || !image.levels.empty())
            __builtin_trap();
        return 0;
    }
    if (image.levels.empty() || image.width < 1 || image.height < 1)
        __builtin_trap();
    for (size_t level = 0; level < image.levels.size(); ++level) {
        const size_t w = std::max(1, image.width >> level), h = std::max(1, image.height >> level);
        if (image.levels[level].size() != w * h)
            __builtin_trap();
    }
    return 0;
}
