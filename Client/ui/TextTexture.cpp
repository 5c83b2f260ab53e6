/*
 * Draws text through the current font into a 16-bit bitmap in memory, then converts that bitmap to
 * 32-bit texels and copies it into a texture. Each draw operation runs the same path: measure the
 * text or take the rectangle's size, EnsureSize, Fill, one or more DrawBitmapText passes, Upload.
 * The bitmap, the texel copy and the texture share one size, which only EnsureSize and Release
 * change. A font must be set before text can be measured or drawn, and Release forgets it again.
 */
#include "ui/TextTexture.h"

#include "app/D3DApplication.h"
#include "net/DbcsText.h"
#include "platform/GfxDevice.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

constexpr int kMinSide = 8;
constexpr int kMaxSide = 1024;
constexpr int kFormatSize = 256;

// Doubles from 8 until the side holds n: 100 gives 128, while 0 or a negative n gives 8. Above
// 1024 the result stays 1024, so a longer text is cut by the bitmap.
int RoundSide(int n) {
    int side = kMinSide;
    while (side < kMaxSide && side < n)
        side *= 2;
    return side;
}

// Swaps red and blue and forces full alpha: 0x00000AFF (red 255, green 10) becomes 0xFFFF0A00. The
// top byte of the input is dropped.
uint32_t ToArgb(uint32_t colour) {
    return 0xFF000000u | (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// Formats into buf; a text cut at the end loses a split character too.
void FormatBounded(char (&buf)[kFormatSize], const char* pszFormat, va_list args) {
    buf[0] = '\0';
    if (pszFormat == nullptr)
        return;
    // The return value is the length the whole text needs, so 256 or more means it was cut to 255
    // bytes. That cut may fall between the two bytes of a character; the terminator then moves
    // back to a character boundary.
    const int n = std::vsnprintf(buf, sizeof(buf), pszFormat, args);
    if (n < 0)
        buf[0] = '\0';
    else if (n >= kFormatSize)
        buf[DbcsCutLength(buf, kFormatSize, kFormatSize - 1)] = '\0';
}

} // namespace

CTextTexture::CTextTexture(plat::GfxDevice* pDevice) : m_pDevice(pDevice) {}

CTextTexture::~CTextTexture() {
    Release();
}

// Looked up at each use rather than kept by the constructor, so an object built before the
// application exists still finds its device later. The result may be null.
plat::GfxDevice* CTextTexture::Device() const {
    if (m_pDevice != nullptr)
        return m_pDevice;
    return g_pFrameworkApp != nullptr ? g_pFrameworkApp->Device() : nullptr;
}

plat::HResult CTextTexture::EnsureSize(int w, int h) {
    w = RoundSide(w);
    h = RoundSide(h);
    // The rounded sides are compared: after 100 x 14 (128 x 16), a 120 x 12 text reuses
    // everything. The old pixels remain, which is why the draw operations fill first.
    if (w == m_nWidth && h == m_nHeight && m_pTexture != nullptr)
        return plat::kOk;
    // The old state goes before the new texture is requested, so a failure leaves size 0 x 0 and
    // empty buffers, and the next call tries again.
    m_pTexture.reset();
    m_Bits.clear();
    m_Texels.clear();
    m_nWidth = 0;
    m_nHeight = 0;
    plat::GfxDevice* pDevice = Device();
    if (pDevice != nullptr)
        m_pTexture = pDevice->CreateTexture(w, h, plat::GfxFormat::A8R8G8B8);
    if (m_pTexture == nullptr)
        return plat::kFail;
    m_nWidth = w;
    m_nHeight = h;
    // Both buffers get the same length; Upload writes one texel for each pixel and relies on it.
    const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
    m_Bits.assign(n, 0);
    m_Texels.assign(n, 0u);
    return plat::kOk;
}

// The top bit is the alpha bit. Black (0) becomes 0x8000 and stays opaque; only the key pixel
// becomes 0.
uint16_t CTextTexture::ToTexel(uint16_t pixel) {
    return pixel == kKeyPixel ? 0 : static_cast<uint16_t>(pixel | 0x8000);
}

uint32_t CTextTexture::TexelToArgb(uint16_t texel) {
    // Widens 5 bits to 8 by repeating the top three below: 31 gives 255 and 16 gives 132, so full
    // intensity stays full.
    auto expand = [texel](int shift) {
        const uint32_t v = (texel >> shift) & 0x1F;
        return v << 3 | v >> 2;
    };
    const uint32_t a = (texel & 0x8000) ? 0xFFu : 0u;
    return a << 24 | expand(10) << 16 | expand(5) << 8 | expand(0);
}

// The low three bits of each channel are lost, so colours close to the key also turn into the key
// pixel and vanish. kRectFillColour avoids this: its green of 10 becomes 1, giving 0x7C3F instead
// of 0x7C1F.
uint16_t CTextTexture::ToPixel(uint32_t colour) {
    const uint32_t r = colour & 0xFF, g = colour >> 8 & 0xFF, b = colour >> 16 & 0xFF;
    return static_cast<uint16_t>((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
}

plat::HResult CTextTexture::Upload() {
    if (m_pTexture == nullptr || m_Bits.empty())
        return plat::kFail;
    // The texture holds 32-bit texels: each 5-5-5 pixel goes through its
    // A1R5G5B5 form, so a texel is transparent black or opaque.
    std::transform(m_Bits.begin(), m_Bits.end(), m_Texels.begin(),
                   [](uint16_t pixel) { return TexelToArgb(ToTexel(pixel)); });
    return m_pTexture->Update(m_Texels.data(), m_nWidth);
}

void CTextTexture::Release() {
    m_pTexture.reset();
    m_pFont = nullptr;
    // Swapping with an empty vector gives the memory back; clear() would keep the capacity.
    std::vector<uint16_t>().swap(m_Bits);
    std::vector<uint32_t>().swap(m_Texels);
    m_nWidth = 0;
    m_nHeight = 0;
}

plat::TextExtent CTextTexture::MeasureText(const char* pszText) const {
    if (pszText == nullptr || m_pFont == nullptr)
        return {};
    const int n = static_cast<int>(std::strlen(pszText));
    int nWidth = 0, nLineHeight = 0, nLines = 0;
    int pos = 0, start = 0, length = 0;
    // start counts from pos, so pos moves to the end of the token and the next call skips the line
    // feeds: in "ab\n\ncd" the second token has start 2.
    while (DbcsFirstToken(pszText + pos, n - pos, "\n", &start, &length)) {
        const plat::TextExtent e =
            m_pFont->MeasureLine(std::string_view(pszText + pos + start, static_cast<size_t>(length)));
        nWidth = std::max(nWidth, e.width);
        nLineHeight = e.height;
        ++nLines;
        pos += start + length;
    }
    if (nLines == 0)
        return {};
    // Two pixels separate the lines: three lines of height 12 give 12 + 14 x 2 = 40.
    return {nWidth, nLineHeight + (nLineHeight + 2) * (nLines - 1)};
}

void CTextTexture::Fill(uint32_t colour) {
    std::fill(m_Bits.begin(), m_Bits.end(), ToPixel(colour));
}

void CTextTexture::DrawBitmapText(const plat::GfxRect& rect, const char* pszText, uint32_t dwFlags,
                                  uint32_t colour, bool bClipToBitmap) {
    // Returns silently, so the caller still uploads the bare fill.
    if (m_pFont == nullptr || pszText == nullptr || m_Bits.empty())
        return;
    // Wraps m_Bits without a copy; the pitch is in bytes, two for each pixel.
    plat::TextBitmap bitmap{m_Bits.data(), m_nWidth, m_nHeight, m_nWidth * 2, plat::TextPixels::Xrgb1555};
    const plat::GfxRect whole{0, 0, m_nWidth, m_nHeight};
    m_pFont->Draw(bitmap, rect, pszText, dwFlags, ToArgb(colour), bClipToBitmap ? &whole : nullptr);
}

plat::HResult CTextTexture::DrawTextLine(uint32_t colour, const char* pszText) {
    const plat::TextExtent e = MeasureText(pszText);
    if (e.height == 0)
        return plat::kFail;
    const plat::HResult hr = EnsureSize(e.width, e.height);
    if (plat::Failed(hr))
        return hr;
    Fill(kKeyColour);
    DrawBitmapText({0, 0, e.width, e.height}, pszText,
                   plat::kTextNoPrefix | plat::kTextSingleLine | plat::kTextVCenter, colour);
    return Upload();
}

// Nothing is measured up front, so a null text or a missing font still yields a texture filled
// with kRectFillColour.
plat::HResult CTextTexture::DrawTextInRect(const plat::GfxRect& rect, uint32_t colour, uint32_t dwFlags,
                                           const char* pszText) {
    const int nWidth = rect.right - rect.left;
    const plat::HResult hr = EnsureSize(nWidth, rect.bottom - rect.top);
    if (plat::Failed(hr))
        return hr;
    Fill(kRectFillColour);
    if ((dwFlags & plat::kTextSingleLine) && m_pFont != nullptr && pszText != nullptr &&
        m_pFont->MeasureLine(pszText).width > nWidth)
        dwFlags |= plat::kTextRight; // the end of a text that does not fit shows
    DrawBitmapText(rect, pszText, dwFlags | plat::kTextNoPrefix, colour);
    return Upload();
}

plat::HResult CTextTexture::DrawShadowText(uint32_t colour, uint32_t shadowColour, const char* pszText) {
    const plat::TextExtent e = MeasureText(pszText);
    if (e.height == 0)
        return plat::kFail;
    const plat::HResult hr = EnsureSize(e.width, e.height);
    if (plat::Failed(hr))
        return hr;
    Fill(kKeyColour);
    const uint32_t flags = plat::kTextNoPrefix | plat::kTextVCenter;
    // The shadow goes first so that the text covers it where they overlap.
    DrawBitmapText({1, 1, e.width + 1, e.height + 1}, pszText, flags, shadowColour, true);
    DrawBitmapText({0, 0, e.width, e.height}, pszText, flags, colour, true);
    return Upload();
}

plat::HResult CTextTexture::DrawOutlinedText(uint32_t colour, uint32_t outlineColour, const char* pszText) {
    const plat::TextExtent e = MeasureText(pszText);
    if (e.height == 0)
        return plat::kFail;
    const plat::HResult hr = EnsureSize(e.width, e.height);
    if (plat::Failed(hr))
        return hr;
    Fill(kKeyColour);
    const uint32_t flags = plat::kTextNoPrefix | plat::kTextVCenter;
    // Inset by one pixel to leave room for the moved copies: at width 50 the base spans 1 to 49,
    // the left copy 0 to 48 and the right copy 2 to 50.
    const plat::GfxRect base{1, 1, e.width - 1, e.height - 1};
    // The base rectangle is narrower than the text: only the bitmap clips.
    static constexpr int kMoves[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const auto& m : kMoves)
        DrawBitmapText({base.left + m[0], base.top + m[1], base.right + m[0], base.bottom + m[1]}, pszText,
                       flags, outlineColour, true);
    // Drawn last, over the four outline copies, which would otherwise cover the glyphs.
    DrawBitmapText(base, pszText, flags, colour, true);
    return Upload();
}

// A null format or a failed conversion leaves an empty text, which measures (0, 0) and returns
// kFail.
plat::HResult CTextTexture::DrawTextLineF(uint32_t colour, const char* pszFormat, ...) {
    char buf[kFormatSize];
    va_list args;
    va_start(args, pszFormat);
    FormatBounded(buf, pszFormat, args);
    va_end(args);
    return DrawTextLine(colour, buf);
}

plat::HResult CTextTexture::DrawTextInRectF(const plat::GfxRect& rect, uint32_t colour, uint32_t dwFlags,
                                            const char* pszFormat, ...) {
    char buf[kFormatSize];
    va_list args;
    va_start(args, pszFormat);
    FormatBounded(buf, pszFormat, args);
    va_end(args);
    return DrawTextInRect(rect, colour, dwFlags, buf);
}

plat::HResult CTextTexture::DrawShadowTextF(uint32_t colour, uint32_t shadowColour, const char* pszFormat,
                                            ...) {
    char buf[kFormatSize];
    va_list args;
    va_start(args, pszFormat);
    FormatBounded(buf, pszFormat, args);
    va_end(args);
    return DrawShadowText(colour, shadowColour, buf);
}

plat::HResult CTextTexture::DrawOutlinedTextF(uint32_t colour, uint32_t outlineColour, const char* pszFormat,
                                              ...) {
    char buf[kFormatSize];
    va_list args;
    va_start(args, pszFormat);
    FormatBounded(buf, pszFormat, args);
    va_end(args);
    return DrawOutlinedText(colour, outlineColour, buf);
}
