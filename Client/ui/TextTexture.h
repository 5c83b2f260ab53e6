#pragma once

#include "platform/GfxTypes.h"
#include "platform/Result.h"
#include "platform/TextFont.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class GfxDevice;
class GfxTexture;
} // namespace plat

// A colour of the text drawing: 0x00BBGGRR.
constexpr uint32_t TextRgb(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint32_t>(r) | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b) << 16;
}

// A text rendered once into a 16-bit 5-5-5 bitmap and copied into a texture
// that a sprite then draws every frame. Pixels of the key colour become
// transparent in the texture, every other pixel opaque (one-bit alpha: a
// glyph pixel is drawn where its coverage is at least half).
class CTextTexture {
public:
    static constexpr uint32_t kKeyColour = TextRgb(255, 0, 255);
    static constexpr uint16_t kKeyPixel = 0x7C1F;
    // The fill of DrawTextInRect; it is not the key colour, so it is opaque.
    static constexpr uint32_t kRectFillColour = TextRgb(255, 10, 255);

    // The texture is made on pDevice, or on the application's device when null.
    explicit CTextTexture(plat::GfxDevice* pDevice = nullptr);
    virtual ~CTextTexture();
    CTextTexture(const CTextTexture&) = delete;
    CTextTexture& operator=(const CTextTexture&) = delete;

    // Makes the bitmap and the texture at least w x h, each side rounded up
    // to a power of two from 8 to 1024. Sizes that round to the current ones
    // keep the bitmap, its pixels and the texture. kFail (nothing kept) when
    // the texture cannot be made.
    plat::HResult EnsureSize(int w, int h);
    // Copies the bitmap into the texture: the key colour becomes transparent.
    // kFail without a texture, else the result of the texture update.
    plat::HResult Upload();
    // Frees the texture and the bitmap and forgets the font.
    void Release();

    // The font of the drawing operations (not owned).
    void SetFont(const plat::TextFont* pFont) { m_pFont = pFont; }
    const plat::TextFont* GetFont() const { return m_pFont; }

    // The size of the text cut at line feeds (empty lines vanish): the widest
    // line, and h + (h + 2) x (lines - 1) high. (0, 0) without a line or a font.
    plat::TextExtent MeasureText(const char* pszText) const;

    // Each sizes the bitmap, fills it, draws and uploads; kFail for a text
    // that measures (0, 0) or when no texture can be made. Colours are
    // TextRgb values. The F forms format into 256 bytes first.
    plat::HResult DrawTextLine(uint32_t colour, const char* pszText);
    plat::HResult DrawTextLineF(uint32_t colour, const char* pszFormat, ...)
        __attribute__((format(printf, 3, 4)));
    // The bitmap has the rectangle's size and is filled with kRectFillColour;
    // a single-line text wider than the rectangle is right-aligned.
    plat::HResult DrawTextInRect(const plat::GfxRect& rect, uint32_t colour, uint32_t dwFlags,
                                 const char* pszText);
    plat::HResult DrawTextInRectF(const plat::GfxRect& rect, uint32_t colour, uint32_t dwFlags,
                                  const char* pszFormat, ...) __attribute__((format(printf, 5, 6)));
    // The text with its shadow one pixel right and down.
    plat::HResult DrawShadowText(uint32_t colour, uint32_t shadowColour, const char* pszText);
    plat::HResult DrawShadowTextF(uint32_t colour, uint32_t shadowColour, const char* pszFormat, ...)
        __attribute__((format(printf, 4, 5)));
    // The text with the outline colour one pixel left, right, up and down of it.
    plat::HResult DrawOutlinedText(uint32_t colour, uint32_t outlineColour, const char* pszText);
    plat::HResult DrawOutlinedTextF(uint32_t colour, uint32_t outlineColour, const char* pszFormat, ...)
        __attribute__((format(printf, 4, 5)));

    plat::GfxTexture* GetTexture() const { return m_pTexture.get(); }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    // The bitmap's pixels, rows top-down, width pixels each; null before a size.
    const uint16_t* GetBits() const { return m_Bits.empty() ? nullptr : m_Bits.data(); }

    // A pixel of the bitmap as the texture's A1R5G5B5 texel, and as 32-bit ARGB.
    static uint16_t ToTexel(uint16_t pixel);
    static uint32_t TexelToArgb(uint16_t texel);
    // The 5-5-5 pixel of a TextRgb colour.
    static uint16_t ToPixel(uint32_t colour);

protected:
    // The drawing steps the operations are made of, for derived tags.
    void Fill(uint32_t colour);
    // Draws with the font in the colour; clipped to the rectangle, or to the
    // whole bitmap when bClipToBitmap.
    void DrawBitmapText(const plat::GfxRect& rect, const char* pszText, uint32_t dwFlags, uint32_t colour,
                        bool bClipToBitmap = false);

private:
    plat::GfxDevice* Device() const;

    plat::GfxDevice* m_pDevice = nullptr;
    std::unique_ptr<plat::GfxTexture> m_pTexture;
    int m_nWidth = 0;
    int m_nHeight = 0;
    const plat::TextFont* m_pFont = nullptr;
    std::vector<uint16_t> m_Bits;
    std::vector<uint32_t> m_Texels; // the upload's 32-bit copy
};
