/*
 * Tells what kind of image a block of bytes holds and hands it to the decoder for that kind.
 * DecodeImage clears the result, picks the decoder from DetectImageFile's answer and clears the
 * result again if that decoder fails, so a caller sees either a whole image or an empty one.
 * ImageSizeAllowed is the shared size check for decoders to call before they allocate pixels.
 */
#include "platform/Image.h"

#include <cstring>

namespace plat {

// Both sides are held to maxSide before the product is formed, and || stops at the first true
// test, so the 64-bit multiplication cannot overflow.
bool ImageSizeAllowed(int64_t width, int64_t height, const ImageLimits& limits, std::string& error) {
    if (width < 1 || height < 1) {
        error = "empty image";
        return false;
    }
    if (width > limits.maxSide || height > limits.maxSide ||
        static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > limits.maxPixels) {
        error = "image of " + std::to_string(width) + "x" + std::to_string(height) + " is too large";
        return false;
    }
    return true;
}

namespace {

// A TGA header is plausible when its types, depths and sizes are ones the
// format has.
bool LooksLikeTga(const uint8_t* d, size_t size) {
    if (size < 18)
        return false;
    const uint8_t mapType = d[1], imageType = d[2], mapBits = d[7], depth = d[16];
    const uint16_t width = static_cast<uint16_t>(d[12] | d[13] << 8);
    const uint16_t height = static_cast<uint16_t>(d[14] | d[15] << 8);
    if (mapType > 1 || width == 0 || height == 0)
        return false;
    if (mapType == 1 && mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32)
        return false;
    // Clearing bit 3 folds the run-length types 9, 10 and 11 into their plain forms 1, 2 and 3, so
    // one set of depth rules serves both.
    switch (imageType & ~8) {
    case 1:
        return mapType == 1 && (depth == 8 || depth == 16);
    case 2:
        return depth == 15 || depth == 16 || depth == 24 || depth == 32;
    case 3:
        return depth == 8 || depth == 16;
    default:
        return false;
    }
}

} // namespace

ImageFileType DetectImageFile(const uint8_t* data, size_t size) {
    if (data == nullptr)
        return ImageFileType::Unknown;
    if (size >= 2 && data[0] == 'B' && data[1] == 'M')
        return ImageFileType::Bmp;
    if (size >= 4 && std::memcmp(data, "DDS ", 4) == 0)
        return ImageFileType::Dds;
    if (size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return ImageFileType::Png;
    if (size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return ImageFileType::Jpeg;
    // This test comes last because it only judges plausibility; exact signatures must have their
    // turn first.
    if (LooksLikeTga(data, size))
        return ImageFileType::Tga;
    return ImageFileType::Unknown;
}

bool DecodeImage(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
                 const ImageLimits& limits) {
    out = {};
    bool ok = false;
    switch (DetectImageFile(data, size)) {
    case ImageFileType::Bmp:
        ok = DecodeBmp(data, size, out, error, limits);
        break;
    case ImageFileType::Tga:
        ok = DecodeTga(data, size, out, error, limits);
        break;
    case ImageFileType::Jpeg:
        ok = DecodeJpeg(data, size, out, error, limits);
        break;
    case ImageFileType::Png:
        ok = DecodePng(data, size, out, error, limits);
        break;
    case ImageFileType::Dds:
        ok = DecodeDds(data, size, out, error, limits);
        break;
    case ImageFileType::Unknown:
        error = "not an image file";
        return false;
    }
    // A decoder may fail with out partly filled, so its leftovers are dropped here.
    if (!ok)
        out = {};
    return ok;
}

} // namespace plat
