// JPEG through libjpeg-turbo: baseline and progressive, grey, YCbCr and RGB.
#include "platform/Image.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace plat {
namespace {

// A progressive file may hold any number of scans; far more than any real
// image has costs time on every one of them, so such files are refused.
constexpr int kMaxScans = 256;

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void OnJpegError(j_common_ptr cinfo) {
    auto* err = reinterpret_cast<JpegError*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void OnJpegEmit(j_common_ptr, int) {}

void OnJpegOutput(j_common_ptr) {}

void OnJpegProgress(j_common_ptr cinfo) {
    auto* d = reinterpret_cast<j_decompress_ptr>(cinfo);
    if (d->input_scan_number > kMaxScans) {
        auto* err = reinterpret_cast<JpegError*>(cinfo->err);
        std::snprintf(err->message, sizeof(err->message), "more than %d scans", kMaxScans);
        std::longjmp(err->jump, 1);
    }
}

// Decodes into pixels (sized and filled here). Only plain data lives in this
// frame across setjmp; the pixel vector belongs to the caller.
bool Decode(const uint8_t* data, size_t size, std::vector<uint32_t>& pixels, int& width, int& height,
            bool& bGrey, std::string& error, const ImageLimits& limits) {
    jpeg_decompress_struct cinfo;
    JpegError err;
    jpeg_progress_mgr progress;
    cinfo.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = OnJpegError;
    err.mgr.emit_message = OnJpegEmit;
    err.mgr.output_message = OnJpegOutput;
    err.message[0] = '\0';
    if (setjmp(err.jump)) {
        error = std::string("jpeg: ") + err.message;
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    progress.progress_monitor = OnJpegProgress;
    cinfo.progress = &progress;
    jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
    jpeg_read_header(&cinfo, TRUE);
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        error = "jpeg: CMYK images are not read";
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    if (!ImageSizeAllowed(cinfo.image_width, cinfo.image_height, limits, error)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    bGrey = cinfo.jpeg_color_space == JCS_GRAYSCALE;
    cinfo.out_color_space = JCS_EXT_BGRA; // little-endian 0xAARRGGBB with alpha 0xFF
    jpeg_start_decompress(&cinfo);
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels.data() + static_cast<size_t>(cinfo.output_scanline) *
                                                                      static_cast<size_t>(width));
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

} // namespace

bool DecodeJpeg(const uint8_t* data, size_t size, DecodedImage& out, std::string& error,
                const ImageLimits& limits) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    bool bGrey = false;
    if (size == 0 || !Decode(data, size, pixels, width, height, bGrey, error, limits))
        return false;
    out.type = ImageFileType::Jpeg;
    out.format = bGrey ? ImagePixelFormat::L8 : ImagePixelFormat::X8R8G8B8;
    out.width = width;
    out.height = height;
    out.levels.clear();
    out.levels.push_back(std::move(pixels));
    return true;
}

} // namespace plat
