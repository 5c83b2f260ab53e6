#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Images read from files held in memory: BMP, TGA, JPEG, PNG and DDS. The
// bytes are outside input; every size, count and offset in them is checked
// before it is used, and an image that does not decode is an error with a
// short reason, never a crash.
namespace plat {

enum class ImageFileType { Unknown, Bmp, Tga, Jpeg, Png, Dds };

// What the file's pixels are, with the drawing device's format numbers (the
// format a texture takes when it is made "in the file's format").
enum class ImagePixelFormat : uint32_t {
    R8G8B8 = 20,
    A8R8G8B8 = 21,
    X8R8G8B8 = 22,
    R5G6B5 = 23,
    X1R5G5B5 = 24,
    A1R5G5B5 = 25,
    A4R4G4B4 = 26,
    A8 = 28,
    P8 = 41,
    L8 = 50,
    A8L8 = 51,
    Dxt1 = 0x31545844,
    Dxt2 = 0x32545844,
    Dxt3 = 0x33545844,
    Dxt4 = 0x34545844,
    Dxt5 = 0x35545844,
};

// A decoded image: levels of 0xAARRGGBB pixels, rows top-down. Formats
// without alpha give opaque pixels. Level n is max(1, width >> n) by
// max(1, height >> n); only DDS files bring more than level 0.
struct DecodedImage {
    ImageFileType type = ImageFileType::Unknown;
    ImagePixelFormat format = ImagePixelFormat::A8R8G8B8;
    int width = 0;
    int height = 0;
    std::vector<std::vector<uint32_t>> levels;
};

// Bounds on what a decoder makes: a side above maxSide or more than
// maxPixels pixels in level 0 fails the decode before anything is allocated.
struct ImageLimits {
    int maxSide = 8192;
    uint64_t maxPixels = uint64_t{8192} * 8192;
};

// The file type by its first bytes (TGA, which has no signature, by a header
// that makes sense).
ImageFileType DetectImageFile(const uint8_t* data, size_t size);

// Decodes the image; false with a reason in error when it cannot.
bool DecodeImage(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
                 const ImageLimits& limits = {});

// The decoders one by one (same contract as DecodeImage).
bool DecodeBmp(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               const ImageLimits& limits);
bool DecodeTga(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               const ImageLimits& limits);
bool DecodeDds(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               const ImageLimits& limits);
bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
                const ImageLimits& limits);
bool DecodePng(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               const ImageLimits& limits);

// A PNG file of 0xAARRGGBB pixels (rows from the top) without their alpha:
// 8-bit RGB. False with a reason in error when it cannot be made.
bool EncodePngRgb(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out,
                  std::string& error);

// Checks a size against the limits (and that both sides are at least 1).
bool ImageSizeAllowed(int64_t width, int64_t height, const ImageLimits& limits, std::string& error);

} // namespace plat
