/*
 * Opens an installed face for a requested font, then measures and draws text with it. Text passes
 * through SplitLines, which turns code page 949 bytes into lines of code points, and then through
 * GetGlyph, which loads a glyph on first use and caches it in the font. Measuring and drawing
 * share both steps, so their widths agree. Text is split before the font's mutex is taken; that
 * mutex guards the glyph caches and the face's glyph slot, while the library mutex guards opening
 * and closing faces.
 */
#include "platform/TextFont.h"

#include "platform/Log.h"
#include "platform/TextEncoding.h"

#include <algorithm>
#include <ft2build.h>
#include <mutex>
#include <unordered_map>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

namespace plat {
namespace {

// One FreeType library for the process. Faces are made and freed under its
// lock; each font then renders under its own lock. Neither is ever freed, so
// fonts held by objects destroyed at exit stay valid.
std::mutex& LibraryMutex() {
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

FT_Library Library() {
    // The initialiser runs once, so a failed start is logged once and later calls return null,
    // which Open checks.
    static FT_Library library = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            LogLine("text: FreeType cannot start");
            return static_cast<FT_Library>(nullptr);
        }
        return l;
    }();
    return library;
}

struct Glyph {
    int left = 0;  // ink's offset from the pen
    int top = 0;   // ink's top above the baseline
    int width = 0; // ink size
    int height = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;
};

// Code points of UTF-8 text; a broken sequence gives U+FFFD.
std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // n is the number of continuation bytes the lead byte announces: 0xEA >> 4 is 14, so two
        // follow. A stray continuation byte such as 0x80 matches no case and gives -1.
        int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
        if (n < 0 || i + static_cast<size_t>(n) >= s.size()) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload bits. For EA B5 B4, 0xEA & 0x0F is 0xA, then
        // 0x2B5, then 0xAD74.
        char32_t cp = n == 0 ? c : c & (0x3F >> n);
        bool ok = true;
        for (int k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
            if ((d & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = cp << 6 | (d & 0x3F);
        }
        out.push_back(ok ? cp : 0xFFFD);
        // A broken sequence advances by one byte only, so a valid character right after the bad
        // lead byte is still decoded.
        i += ok ? static_cast<size_t>(n) + 1 : 1;
    }
    return out;
}

// The lines the text is laid out as, after prefix handling; control
// characters draw nothing.
std::vector<std::u32string> SplitLines(std::string_view cp949, uint32_t flags) {
    // Plain ASCII is the same in both encodings: no conversion.
    const bool bAscii = std::all_of(cp949.begin(), cp949.end(), [](char c) { return (c & 0x80) == 0; });
    // Widening char by char is right only below 0x80; a higher byte is part of a multi-byte
    // character and may be negative as a char.
    const std::u32string text =
        bAscii ? std::u32string(cp949.begin(), cp949.end()) : DecodeUtf8(Utf8FromCp949(cp949));
    // There is at least one line even for empty text, which MeasureLine relies on when it takes
    // front().
    std::vector<std::u32string> lines(1);
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c == '&' && !(flags & kTextNoPrefix)) {
            // The character after '&' is not tested as a prefix again, so "&&" leaves one '&'. A
            // lone '&' at the end draws nothing.
            if (++i == text.size())
                break;
            c = text[i];
        }
        // With kTextSingleLine a line break falls through to the control character test and
        // vanishes, joining the text on both sides.
        if (c == '\n' && !(flags & kTextSingleLine)) {
            lines.emplace_back();
            continue;
        }
        if (c < 0x20 || c == 0x7F)
            continue;
        lines.back().push_back(c);
    }
    return lines;
}

} // namespace

// Open sets the face, path and metrics before the font is handed out. The caches and the face's
// glyph slot still change under const calls, hence the mutable mutex.
struct TextFont::Impl {
    FT_Face face = nullptr;
    std::string path;
    bool bSynthBold = false;
    int ascent = 0;
    int lineHeight = 0;
    mutable std::mutex mutex;
    mutable std::unordered_map<char32_t, Glyph> glyphs;
    mutable std::unordered_map<char32_t, Glyph> monoGlyphs; // hinted for one bit, for 16-bit bitmaps

    ~Impl() {
        if (face != nullptr) {
            // Closing a face changes the library's own list of faces, so it takes the same lock as
            // FT_New_Face in Open.
            std::lock_guard<std::mutex> lock(LibraryMutex());
            FT_Done_Face(face);
        }
    }

    // Caller holds the mutex. A one-bit glyph keeps the advance of the
    // normal one, so that both lay out alike.
    const Glyph& GetGlyph(char32_t cp, bool bMono = false) const {
        auto& cache = bMono ? monoGlyphs : glyphs;
        auto it = cache.find(cp);
        if (it != cache.end())
            return it->second;
        // This must come before the load below: the nested call uses the same glyph slot of the
        // face and would overwrite a glyph loaded earlier.
        const int advance = bMono ? GetGlyph(cp).advance : 0;
        // The entry is made before loading, so a code point that fails stays cached as an empty
        // glyph and is not tried again. References into the map survive later insertions.
        Glyph& g = cache[cp];
        if (FT_Load_Char(face, cp, bMono ? FT_LOAD_TARGET_MONO : FT_LOAD_DEFAULT) != 0)
            return g;
        FT_GlyphSlot slot = face->glyph;
        if (bSynthBold)
            FT_GlyphSlot_Embolden(slot);
        // Advances are in 1/64 pixel and round to the nearest: 7.5 pixels is 480, and (480 + 32)
        // >> 6 gives 8. Emboldening comes first because it can widen the advance.
        g.advance = bMono ? advance : static_cast<int>((slot->advance.x + 32) >> 6);
        if (FT_Render_Glyph(slot, bMono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0)
            return g;
        const FT_Bitmap& bm = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bm.width);
        g.height = static_cast<int>(bm.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
        for (int y = 0; y < g.height; ++y) {
            // Rows are stepped by the bitmap's pitch, which can differ from the width through
            // padding or packed bits.
            const unsigned char* row = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
            for (int x = 0; x < g.width; ++x) {
                // One-bit rows hold eight pixels a byte, leftmost in the top bit: x = 10 reads bit
                // 5 of byte 1. The result is 0 or 255, so Draw handles both kinds alike.
                uint8_t v =
                    bm.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x >> 3] >> (7 - (x & 7))) & 1) * 255 : row[x];
                g.coverage[static_cast<size_t>(y) * static_cast<size_t>(g.width) + static_cast<size_t>(x)] =
                    v;
            }
        }
        return g;
    }

    // The caller holds the mutex, since GetGlyph may fill the cache. The sum equals the pen
    // movement in Draw for both pixel formats.
    int LineWidth(const std::u32string& line) const {
        int w = 0;
        for (char32_t c : line)
            w += GetGlyph(c).advance;
        return w;
    }
};

TextFont::TextFont(FontDesc desc, std::unique_ptr<Impl> impl)
    : m_desc(std::move(desc)), m_impl(std::move(impl)) {}

TextFont::~TextFont() = default;

std::unique_ptr<TextFont> TextFont::Open(const FontDesc& desc) {
    if (desc.height == 0)
        return nullptr;
    FontFile file = ResolveFontFace(desc.face, desc.weight, desc.bFixedPitch);
    if (file.path.empty())
        return nullptr;
    auto impl = std::make_unique<Impl>();
    {
        std::lock_guard<std::mutex> lock(LibraryMutex());
        FT_Library library = Library();
        if (library == nullptr || FT_New_Face(library, file.path.c_str(), file.index, &impl->face) != 0) {
            LogLine("text: cannot open the face %s", file.path.c_str());
            // The destructor closes any non-null face, so a failed open must leave null here.
            impl->face = nullptr;
            return nullptr;
        }
    }
    FT_Face face = impl->face;
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    FT_Size_RequestRec request{};
    // REAL_DIM fits ascent plus descent to the height, NOMINAL fits the em square. The size is
    // passed in 1/64 pixel, so 12 becomes 768.
    request.type = desc.height > 0 ? FT_SIZE_REQUEST_TYPE_REAL_DIM : FT_SIZE_REQUEST_TYPE_NOMINAL;
    request.height = static_cast<FT_Long>(desc.height > 0 ? desc.height : -desc.height) << 6;
    if (FT_Request_Size(face, &request) != 0) {
        LogLine("text: the face %s has no size %d", file.path.c_str(), desc.height);
        return nullptr;
    }
    impl->path = file.path;
    // Glyphs are thickened only when a bold weight found no bold file; a bold file would otherwise
    // be emboldened twice.
    impl->bSynthBold = desc.weight >= 600 && !file.bBold;
    const FT_Size_Metrics& m = face->size->metrics;
    // Both metrics round up to whole pixels so the line does not cut ink: 10.25 pixels is 656,
    // which gives 11. The descender is negative below the baseline and is negated first.
    impl->ascent = static_cast<int>((m.ascender + 63) >> 6);
    const int descent = static_cast<int>((-m.descender + 63) >> 6);
    impl->lineHeight = std::max(1, impl->ascent + descent);
    return std::unique_ptr<TextFont>(new TextFont(desc, std::move(impl)));
}

const std::string& TextFont::FacePath() const {
    return m_impl->path;
}

int TextFont::LineHeight() const {
    return m_impl->lineHeight;
}

int TextFont::Ascent() const {
    return m_impl->ascent;
}

TextExtent TextFont::MeasureLine(std::string_view text, uint32_t flags) const {
    const std::vector<std::u32string> lines = SplitLines(text, flags | kTextSingleLine);
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return {m_impl->LineWidth(lines.front()), m_impl->lineHeight};
}

std::vector<TextExtent> TextFont::MeasureLines(std::string_view text, uint32_t flags) const {
    const std::vector<std::u32string> lines = SplitLines(text, flags);
    std::vector<TextExtent> out;
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    for (const std::u32string& line : lines)
        out.push_back({m_impl->LineWidth(line), m_impl->lineHeight});
    return out;
}

namespace {

// Straight-alpha "over" of the colour with coverage a (0..255) onto a pixel.
uint32_t BlendArgb(uint32_t dst, uint32_t colour, unsigned a) {
    const float fa = static_cast<float>(a) / 255.0f;
    const float da = static_cast<float>(dst >> 24) / 255.0f;
    const float outA = fa + da * (1.0f - fa);
    // Nothing covers the pixel, and the division by outA below would be by zero.
    if (outA <= 0.0f)
        return 0;
    auto channel = [&](int shift) {
        const float s = static_cast<float>((colour >> shift) & 0xFF);
        const float d = static_cast<float>((dst >> shift) & 0xFF);
        // The colour's own alpha is not used here; Draw has already folded it into a. On an empty
        // pixel the result is the plain colour with alpha a, on an opaque one an ordinary mix.
        return static_cast<uint32_t>((s * fa + d * da * (1.0f - fa)) / outA + 0.5f) << shift;
    };
    return static_cast<uint32_t>(outA * 255.0f + 0.5f) << 24 | channel(16) | channel(8) | channel(0);
}

// Keeps the top five bits of each channel and drops alpha: 0xFFFF8000 gives 31, 16 and 0, which is
// 0x7E00.
uint16_t To555(uint32_t argb) {
    return static_cast<uint16_t>(((argb >> 19) & 0x1F) << 10 | ((argb >> 11) & 0x1F) << 5 |
                                 ((argb >> 3) & 0x1F));
}

} // namespace

int TextFont::Draw(TextBitmap& bitmap, const GfxRect& rect, std::string_view text, uint32_t flags,
                   uint32_t argb, const GfxRect* clip) const {
    if (bitmap.bits == nullptr || text.empty())
        return 0;
    const int bpp = bitmap.format == TextPixels::Argb8888 ? 4 : 2;
    if (bitmap.width <= 0 || bitmap.height <= 0 || bitmap.pitch < bitmap.width * bpp)
        return 0;
    // The clip inside the bitmap.
    const GfxRect& c = clip ? *clip : rect;
    // Limiting the clip to the bitmap keeps the pixel writes below inside its memory. A given clip
    // replaces the rectangle as the limit, so it may let text run past the rectangle.
    const int clipL = std::max(c.left, 0), clipT = std::max(c.top, 0);
    const int clipR = std::min(c.right, bitmap.width), clipB = std::min(c.bottom, bitmap.height);

    const std::vector<std::u32string> lines = SplitLines(text, flags);
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    const Impl& impl = *m_impl;
    const int lineHeight = impl.lineHeight;
    int y = rect.top;
    // A rectangle shorter than the line gives a negative offset, so the text starts above its top.
    if ((flags & kTextSingleLine) && (flags & kTextVCenter))
        y = rect.top + (rect.bottom - rect.top - lineHeight) / 2;
    const unsigned colourAlpha = argb >> 24;
    for (const std::u32string& line : lines) {
        const int width = impl.LineWidth(line);
        int x = rect.left;
        if (flags & kTextCenter)
            x = rect.left + (rect.right - rect.left - width) / 2;
        else if (flags & kTextRight)
            x = rect.right - width;
        const int baseline = y + impl.ascent;
        for (char32_t c : line) {
            const Glyph& g = impl.GetGlyph(c, bpp == 2);
            const int gx = x + g.left, gy = baseline - g.top;
            // Starts at the first visible row: with clipT 10 and gy 7, rows 0 to 2 are skipped.
            for (int row = std::max(0, clipT - gy); row < g.height && gy + row < clipB; ++row) {
                uint8_t* dstRow =
                    static_cast<uint8_t*>(bitmap.bits) + static_cast<ptrdiff_t>(gy + row) * bitmap.pitch;
                const uint8_t* cov =
                    g.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(g.width);
                for (int col = std::max(0, clipL - gx); col < g.width && gx + col < clipR; ++col) {
                    const unsigned a = cov[col] * colourAlpha / 255;
                    if (a == 0)
                        continue;
                    if (bpp == 4) {
                        uint32_t* p = reinterpret_cast<uint32_t*>(dstRow) + gx + col;
                        *p = BlendArgb(*p, argb, a);
                    } else if (a >= 128) {
                        // Coverage is 0 or 255 here, so the threshold really tests the colour's
                        // alpha: 128 sets the pixel, 127 leaves it.
                        reinterpret_cast<uint16_t*>(dstRow)[gx + col] = To555(argb);
                    }
                }
            }
            // The pen moves on for clipped and blank glyphs too, so the rest of the line keeps its
            // place.
            x += g.advance;
        }
        y += lineHeight;
    }
    // Counts clipped and empty lines as well: three lines of 14 pixels return 42.
    return lineHeight * static_cast<int>(lines.size());
}

} // namespace plat
