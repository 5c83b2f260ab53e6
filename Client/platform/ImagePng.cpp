// PNG through libpng: every colour type and depth, transparency chunks and
// interlacing; 16-bit channels are reduced to 8.
#include "platform/Image.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <png.h>

namespace plat {
namespace {

// Reads and writes PNG images in memory by giving libpng callbacks in place of a file. DecodePng
// and EncodePngRgb own the vectors and the source or sink, while Decode and Encode run the
// library. Errors leave libpng through a long jump to the setjmp in those two functions, which
// destroy the library's structures and return false. The message therefore travels in the source
// or sink, which serves as both the I/O and the error pointer. Decoding yields 32-bit pixels with
// alpha on top; encoding drops the alpha.
struct PngSource {
    const uint8_t* data;
    size_t size;
    size_t pos;
    char message[160];
};

void OnPngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* src = static_cast<PngSource*>(png_get_io_ptr(png));
    // pos never exceeds size, so the subtraction can't wrap, as adding n to pos could. libpng
    // expects all n bytes or no return at all, hence the jump.
    if (n > src->size - src->pos) {
        std::snprintf(src->message, sizeof(src->message), "truncated file");
        png_longjmp(png, 1);
    }
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

// libpng requires that an error handler does not return. The text is copied because it has to
// outlive the jump; a longer one is cut to fit.
void OnPngError(png_structp png, png_const_charp message) {
    auto* src = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(src->message, sizeof(src->message), "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped when reading and when writing; they don't stop either.
void OnPngWarning(png_structp, png_const_charp) {}

// Decodes into pixels (sized and filled here); the vectors belong to the
// caller so that nothing with a destructor lives in this frame across setjmp.
bool Decode(PngSource& src, std::vector<uint32_t>& pixels, std::vector<png_bytep>& rows, int& width,
            int& height, bool& bAlpha, bool& bGrey, std::string& error, const ImageLimits& limits) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, OnPngError, OnPngWarning);
    if (png == nullptr) {
        error = "png: out of memory";
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        error = "png: out of memory";
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Errors in the calls below come back here, so this must stand before the first of them. png
    // and info are set before it and not changed afterwards while a jump is possible, which keeps
    // their values valid in this branch.
    if (setjmp(png_jmpbuf(png))) {
        error = std::string("png: ") + src.message;
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &src, OnPngRead);
    // Makes libpng itself refuse larger sides while it reads the header, before ImageSizeAllowed
    // is asked.
    png_set_user_limits(png, static_cast<png_uint_32>(limits.maxSide),
                        static_cast<png_uint_32>(limits.maxSide));
    // Limits the memory for a single chunk to 8 MiB, so that a small compressed chunk can't expand
    // without bound.
    png_set_chunk_malloc_max(png, 8u << 20);
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    if (!ImageSizeAllowed(w, h, limits, error)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    const int colourType = png_get_color_type(png, info);
    // A transparency chunk counts as alpha, since the expansion below turns it into a full
    // channel.
    bAlpha = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Palette images carry the colour bit as well, so they don't count as grey, even when all
    // their entries are.
    bGrey = (colourType & PNG_COLOR_MASK_COLOR) == 0;
    png_set_expand(png); // palette to RGB, grey below 8 bits to 8, tRNS to alpha
    // Together with the expansion, these steps bring each colour type to four bytes in the order
    // B, G, R, A, which a little-endian machine reads as 0xAARRGGBB.
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER); // no effect when alpha is there
    png_set_interlace_handling(png);
    // Applies the chosen transformations to info, so that the row size tested next is that of the
    // output and not of the file. Further transformations must be requested before this call.
    png_read_update_info(png, info);
    // The rows are written straight into pixels; a longer row would run into the next one and, at
    // the end, past the vector.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(w) * 4)
        png_error(png, "unexpected row layout");
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    // The row pointers point into this vector, so it must not be resized again before the image is
    // read.
    pixels.resize(static_cast<size_t>(w) * h);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = reinterpret_cast<png_bytep>(pixels.data() + static_cast<size_t>(y) * w);
    png_read_image(png, rows.data());
    // Reads the remaining chunks up to the end mark. A file cut off after its pixels therefore
    // still fails.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

} // namespace

// out is changed only after a complete decode; on failure it keeps its old content.
bool DecodePng(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
               const ImageLimits& limits) {
    PngSource src{data, size, 0, "bad file"};
    std::vector<uint32_t> pixels;
    std::vector<png_bytep> rows;
    int width = 0, height = 0;
    bool bAlpha = false, bGrey = false;
    if (!Decode(src, pixels, rows, width, height, bAlpha, bGrey, error, limits))
        return false;
    out.type = ImageFileType::Png;
    // Alpha is tested first, so grey with alpha is reported as A8R8G8B8 and only grey without it
    // as L8.
    out.format =
        bAlpha ? ImagePixelFormat::A8R8G8B8 : (bGrey ? ImagePixelFormat::L8 : ImagePixelFormat::X8R8G8B8);
    out.width = width;
    out.height = height;
    out.levels.clear();
    out.levels.push_back(std::move(pixels));
    return true;
}

namespace {

// Target of the encoder: bytes are appended to a vector that the caller owns, and message keeps
// the error text across the jump.
struct PngSink {
    std::vector<uint8_t>* out;
    char message[128];
};

void OnPngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->out->insert(sink->out->end(), data, data + n);
}

void OnPngWriteError(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof(sink->message), "%s", message);
    png_longjmp(png, 1);
}

// Memory needs no flushing, but without a function here libpng would use its default one, which
// takes the I/O pointer for a FILE.
void OnPngFlush(png_structp) {}

// Writes the rows; the caller owns every object with a destructor.
bool Encode(PngSink& sink, std::vector<png_bytep>& rows, int width, int height) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, OnPngWriteError, OnPngWarning);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // One test covers both allocations, as info is also null when png is.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(sink.message, sizeof(sink.message), "out of memory");
        return false;
    }
    // The message was already stored by OnPngWriteError, so only the clean-up is left.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, OnPngWrite, OnPngFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

// pixels must hold width * height words, rows from the top without gaps. A bad size leaves out
// untouched; a later failure may leave part of a file in it.
bool EncodePngRgb(const uint32_t* pixels, int width, int height, std::vector<uint8_t>& out,
                  std::string& error) {
    // At the largest size the RGB copy takes 16384 * 16384 * 3 = 805306368 bytes, which still fits
    // a 32-bit size.
    if (pixels == nullptr || width < 1 || height < 1 || width > 16384 || height > 16384) {
        error = "png: bad size";
        return false;
    }
    const size_t stride = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> rgb(stride * static_cast<size_t>(height));
    for (size_t i = 0; i < static_cast<size_t>(width) * static_cast<size_t>(height); ++i) {
        // The word 0xFF102030 becomes the bytes 0x10, 0x20, 0x30.
        rgb[3 * i] = static_cast<uint8_t>(pixels[i] >> 16);
        rgb[3 * i + 1] = static_cast<uint8_t>(pixels[i] >> 8);
        rgb[3 * i + 2] = static_cast<uint8_t>(pixels[i]);
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (size_t y = 0; y < rows.size(); ++y)
        rows[y] = rgb.data() + y * stride;
    // The sink only appends, so old content would otherwise end up in front of the signature.
    out.clear();
    PngSink sink{&out, ""};
    if (Encode(sink, rows, width, height))
        return true;
    error = std::string("png: ") + sink.message;
    return false;
}

} // namespace plat
