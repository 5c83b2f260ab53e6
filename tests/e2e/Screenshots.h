#pragma once
// The client's screenshots (24-bit BMP files in the game folder's Capture):
// listed in the order taken, read as pixels, compared.

#include "ChildProcess.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace e2e {

// The order a screenshot was taken in, from the client's name for it:
// "Y-M-D(Hh.Mm.Ss).bmp", "-2", "-3" ... before ".bmp" for more in the same
// second (the numbers are not zero-padded, so names do not sort as text).
// False for another name.
inline bool ShotOrderKey(const std::string& name, std::vector<int>& key) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, used = 0;
    if (std::sscanf(name.c_str(), "%d-%d-%d(%dh.%dm.%ds)%n", &y, &mo, &d, &h, &mi, &s, &used) != 6 ||
        used <= 0)
        return false;
    std::string rest = name.substr(static_cast<size_t>(used));
    int n = 1;
    if (!rest.empty() && rest[0] == '-') {
        size_t digits = 1;
        while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        if (digits == 1 || digits > 6)
            return false;
        n = std::stoi(rest.substr(1, digits - 1));
        rest.erase(0, digits);
    }
    if (rest != ".bmp" && rest != ".BMP")
        return false;
    key = {y, mo, d, h, mi, s, n};
    return true;
}

// The BMP files of a folder in the order taken: by the time and number in
// their names, or by modification time when a name is not the client's (file
// times can tie on a coarse clock).
inline std::vector<fs::path> Screenshots(const fs::path& folder) {
    std::vector<fs::path> shots;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.path().extension() == ".bmp" || entry.path().extension() == ".BMP")
            shots.push_back(entry.path());
    std::vector<int> ka, kb;
    const bool bNamed = std::all_of(shots.begin(), shots.end(), [&ka](const fs::path& p) {
        return ShotOrderKey(p.filename().string(), ka);
    });
    std::sort(shots.begin(), shots.end(), [&](const fs::path& a, const fs::path& b) {
        if (bNamed && ShotOrderKey(a.filename().string(), ka) && ShotOrderKey(b.filename().string(), kb))
            return ka < kb;
        std::error_code e1, e2;
        const auto ta = fs::last_write_time(a, e1), tb = fs::last_write_time(b, e2);
        return ta < tb || (ta == tb && a < b);
    });
    return shots;
}

// A 24-bit BMP screenshot: its pixels as 0xRRGGBB, rows top-down.
struct Shot {
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    // Pixels in [x0, x1) x [y0, y1) for which pred(0xRRGGBB) holds.
    template <class Pred> int CountIf(int x0, int y0, int x1, int y1, Pred pred) const {
        int n = 0;
        for (int y = std::max(y0, 0); y < y1 && y < h; ++y)
            for (int x = std::max(x0, 0); x < x1 && x < w; ++x)
                n += pred(px[static_cast<size_t>(y * w + x)]) ? 1 : 0;
        return n;
    }
    // Pixels of exactly the colour in [x0, x1) x [y0, y1).
    int Count(int x0, int y0, int x1, int y1, uint32_t rgb) const {
        return CountIf(x0, y0, x1, y1, [rgb](uint32_t p) { return p == rgb; });
    }
    // Pixels of exactly the colour on the whole shot.
    int Count(uint32_t rgb) const { return Count(0, 0, w, h, rgb); }
    uint32_t At(int x, int y) const { return px[static_cast<size_t>(y * w + x)]; }
    // Pixels in [x0, x1) x [y0, y1) that differ from the other shot; every
    // pixel of the rectangle when the sizes differ.
    int CountChanged(const Shot& other, int x0, int y0, int x1, int y1) const {
        x0 = std::max(x0, 0);
        y0 = std::max(y0, 0);
        x1 = std::min(x1, w);
        y1 = std::min(y1, h);
        if (x1 <= x0 || y1 <= y0)
            return 0;
        if (other.w != w || other.h != h)
            return (x1 - x0) * (y1 - y0);
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += At(x, y) != other.At(x, y) ? 1 : 0;
        return n;
    }
    int CountChanged(const Shot& other) const { return CountChanged(other, 0, 0, w, h); }
};

// An empty shot when the file is no 24-bit BMP of its stated size.
inline Shot ReadShot(const fs::path& path) {
    const std::string b = ReadText(path);
    Shot s;
    if (b.size() < 54 || b.compare(0, 2, "BM") != 0)
        return s;
    int32_t offset = 0, w = 0, h = 0;
    std::memcpy(&offset, b.data() + 10, 4);
    std::memcpy(&w, b.data() + 18, 4);
    std::memcpy(&h, b.data() + 22, 4);
    const int rows = h < 0 ? -h : h;
    const int64_t stride = (static_cast<int64_t>(w) * 3 + 3) / 4 * 4;
    if (w <= 0 || rows <= 0 || offset < 54 || b.size() < static_cast<size_t>(offset) + stride * rows)
        return s;
    s.w = w;
    s.h = rows;
    s.px.resize(static_cast<size_t>(w) * rows);
    for (int y = 0; y < rows; ++y) {
        const int src = h > 0 ? rows - 1 - y : y;
        const auto* p = reinterpret_cast<const unsigned char*>(b.data() + offset + stride * src);
        for (int x = 0; x < w; ++x)
            s.px[static_cast<size_t>(y * w + x)] = p[3 * x] | p[3 * x + 1] << 8 | p[3 * x + 2] << 16;
    }
    return s;
}

// Pixels that differ between two screenshot files of the same size inside
// the rectangle (top-down screen coordinates).
inline int ChangedPixels(const std::string& a, const std::string& b, int left, int top, int right,
                         int bottom) {
    const auto u32 = [&a](size_t at) {
        uint32_t v = 0;
        if (at + 4 <= a.size())
            std::memcpy(&v, a.data() + at, 4);
        return v;
    };
    const uint32_t offset = u32(10), width = u32(18), height = u32(22);
    const uint32_t bytes = u32(28) / 8;
    const size_t row = (width * bytes + 3) / 4 * 4;
    int changed = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const size_t at =
                offset + (height - 1 - static_cast<size_t>(y)) * row + static_cast<size_t>(x) * bytes;
            if (at + bytes <= a.size() && a.compare(at, bytes, b, at, bytes) != 0)
                ++changed;
        }
    return changed;
}

} // namespace e2e
