#pragma once

#include <cstdint>
#include <string>
#include <vector>

// A small picture builder for the sample data: fills, gradients, outlines
// and block-letter text, written as a TGA file.
class SamplePicture {
public:
    SamplePicture(int width, int height);

    // 0xAARRGGBB.
    void Fill(uint32_t argb);
    // A vertical gradient from top to bottom colour.
    void Gradient(uint32_t top, uint32_t bottom);
    void Rect(int x, int y, int w, int h, uint32_t argb);
    void Outline(int x, int y, int w, int h, int thickness, uint32_t argb);
    // Upper-case letters, digits and a few signs in 3 x 5 blocks of scale pixels.
    void Text(int x, int y, int scale, const std::string& text, uint32_t argb);
    // UTF-8 text (Korean) in the game's Korean face, nPixels a character,
    // centred on the line (x, y) to (x + w, y + nPixels + nPixels / 2).
    void KoreanText(int x, int y, int w, int nPixels, const std::string& text, uint32_t argb);
    void Set(int x, int y, uint32_t argb);

    // 32-bit TGA, rows from the top.
    std::string Tga() const;
    // 24-bit BMP, rows from the bottom (alpha dropped).
    std::string Bmp() const;
    // Baseline colour JPEG (alpha dropped).
    std::string Jpeg(int quality) const;

private:
    int m_width, m_height;
    std::vector<uint32_t> m_pixels;
};
