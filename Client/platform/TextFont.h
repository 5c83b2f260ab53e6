#pragma once

#include "platform/GfxTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// Text: fonts by the face names the game asks for, measuring and drawing
// code-page-949 text into bitmaps (FreeType and fontconfig underneath).
namespace plat {

// Format flags of text drawing, with the numbers the game passes.
constexpr uint32_t kTextLeft = 0x0000;
constexpr uint32_t kTextCenter = 0x0001;
constexpr uint32_t kTextRight = 0x0002;
constexpr uint32_t kTextVCenter = 0x0004; // only with kTextSingleLine
constexpr uint32_t kTextSingleLine = 0x0020;
constexpr uint32_t kTextNoPrefix = 0x0800; // '&' is drawn; otherwise "&x" draws x and "&&" draws '&'

// Font weights.
constexpr int kFontNormal = 400;
constexpr int kFontBold = 700;
constexpr int kFontHeavy = 900;

struct FontDesc {
    std::string face; // code page 949, as the game names it ("굴림", "Courier", ...)
    // Positive: the cell height in pixels (ascent + descent); negative: the
    // character height (em size) in pixels.
    int height = 12;
    int weight = kFontNormal;
    int width = 0;            // average character width asked for; 0: the face's own
    bool bFixedPitch = false; // a fixed-pitch face is preferred
};

struct TextExtent {
    int width = 0;
    int height = 0;
};

// A bitmap that text is drawn into: rows top-down, pitch bytes apart.
enum class TextPixels {
    Argb8888, // 32 bits: text is blended in by coverage
    Xrgb1555, // 16 bits, 5-5-5: glyphs rendered with one bit (hinted for it) set their pixels
};

struct TextBitmap {
    void* bits = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;
    TextPixels format = TextPixels::Argb8888;
};

class TextFont {
public:
    // The font of the nearest installed face; nullptr (logged) when none.
    static std::unique_ptr<TextFont> Open(const FontDesc& desc);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    const FontDesc& Desc() const { return m_desc; }
    // The face file in use.
    const std::string& FacePath() const;
    // Height of one line and the baseline's distance from its top.
    int LineHeight() const;
    int Ascent() const;

    // The extent of the text as one line (line breaks measure as nothing).
    TextExtent MeasureLine(std::string_view text, uint32_t flags = kTextNoPrefix) const;
    // The extent of each line the text is drawn as: split at line breaks
    // unless kTextSingleLine.
    std::vector<TextExtent> MeasureLines(std::string_view text, uint32_t flags) const;

    // Draws the text into the rectangle of the bitmap by the flags, in the
    // colour (0xAARRGGBB; its alpha scales the coverage), leaving the
    // background. Nothing is drawn outside the clip (the rectangle when
    // null). Returns the height of the laid-out text, 0 for an empty text.
    int Draw(TextBitmap& bitmap, const GfxRect& rect, std::string_view text, uint32_t flags, uint32_t argb,
             const GfxRect* clip = nullptr) const;

private:
    struct Impl;
    TextFont(FontDesc desc, std::unique_ptr<Impl> impl);

    FontDesc m_desc;
    std::unique_ptr<Impl> m_impl;
};

// The face file that a face name (code page 949) and weight resolve to, from
// the table of the game's faces or fontconfig; empty when none. A
// fixed-pitch request takes the fixed-pitch Korean face for a face that
// would otherwise resolve to a proportional one.
struct FontFile {
    std::string path;
    int index = 0;
    bool bBold = false; // the file is a bold face
};
FontFile ResolveFontFace(std::string_view face, int weight, bool bFixedPitch = false);

} // namespace plat
