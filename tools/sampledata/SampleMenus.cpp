#include "SampleMenus.h"
#include "SampleDrawnTexts.h"
#include "SampleSharedTextures.h"

#include "platform/TextEncoding.h"
#include "platform/TextFont.h"
#include "ui/MenuControl.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

namespace {

// A 5 x 7 pixel font for the labels: rows of five bits, the left pixel high.
struct Glyph {
    char c;
    uint8_t rows[7];
};
constexpr Glyph kFont[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},
    {'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}}, {'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},
    {'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}}, {'^', {0x04, 0x0E, 0x1F, 0x00, 0x00, 0x00, 0x00}},
    {'v', {0x00, 0x00, 0x00, 0x00, 0x1F, 0x0E, 0x04}}, {',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {'/', {0x01, 0x01, 0x02, 0x04, 0x08, 0x10, 0x10}}, {':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}}, {')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},
    {'`', {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00}},
};

uint32_t Mix(uint32_t a, uint32_t b, int num, int den) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const int ca = static_cast<int>((a >> shift) & 0xFF), cb = static_cast<int>((b >> shift) & 0xFF);
        out |= static_cast<uint32_t>(ca + (cb - ca) * num / (den > 0 ? den : 1)) << shift;
    }
    return out;
}

// A picture of 0xAARRGGBB pixels, written as a 32-bit TGA. Pixels never
// drawn stay transparent. It grows downward as it is drawn on, to a height
// of a power of two.
class Canvas {
public:
    Canvas(int w, int h) : m_w(w), m_h(h), m_px(static_cast<size_t>(w * h), 0) {}

    void Put(int x, int y, uint32_t argb) {
        if (x < 0 || y < 0 || x >= m_w)
            return;
        while (y >= m_h) {
            m_h *= 2;
            m_px.resize(static_cast<size_t>(m_w * m_h), 0);
        }
        m_px[static_cast<size_t>(y * m_w + x)] = argb;
    }
    // A vertical gradient with a two-pixel light outline.
    void Panel(int x, int y, int w, int h, uint32_t top, uint32_t bottom, uint32_t edge) {
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const bool bEdge = i < 2 || j < 2 || i >= w - 2 || j >= h - 2;
                Put(x + i, y + j, bEdge ? edge : Mix(top, bottom, j, h));
            }
    }
    void Outline(int x, int y, int w, int h, uint32_t argb) {
        for (int i = 0; i < w; ++i) {
            Put(x + i, y, argb);
            Put(x + i, y + h - 1, argb);
        }
        for (int j = 0; j < h; ++j) {
            Put(x, y + j, argb);
            Put(x + w - 1, y + j, argb);
        }
    }
    // Text in the 5 x 7 font, each font pixel scale x scale. A text with
    // Korean (UTF-8) is drawn in the game's Korean face instead, its line
    // centred where the 5 x 7 line would stand.
    void Text(int x, int y, const char* text, uint32_t argb, int scale = 1) {
        if (IsKorean(text)) {
            const plat::TextFont* font = KoreanFont(scale);
            if (font == nullptr)
                return;
            const int top = y + (7 * scale - font->LineHeight()) / 2;
            Grow(top + font->LineHeight());
            plat::TextBitmap bitmap{m_px.data(), m_w, m_h, m_w * 4, plat::TextPixels::Argb8888};
            const plat::GfxRect rect{x, top, m_w, top + font->LineHeight()};
            font->Draw(bitmap, rect, plat::Cp949FromUtf8(text), plat::kTextSingleLine | plat::kTextNoPrefix,
                       argb);
            return;
        }
        for (; *text != '\0'; ++text, x += 6 * scale)
            for (const Glyph& g : kFont)
                if (g.c == *text)
                    for (int r = 0; r < 7; ++r)
                        for (int b = 0; b < 5; ++b)
                            if (g.rows[r] & (0x10 >> b))
                                for (int s = 0; s < scale * scale; ++s)
                                    Put(x + b * scale + s % scale, y + r * scale + s / scale, argb);
    }
    int TextWidth(const char* text, int scale = 1) const {
        if (IsKorean(text)) {
            const plat::TextFont* font = KoreanFont(scale);
            return font != nullptr ? font->MeasureLine(plat::Cp949FromUtf8(text)).width : 0;
        }
        return static_cast<int>(std::strlen(text)) * 6 * scale - scale;
    }

    std::string Tga() const {
        std::string tga(18, '\0');
        tga[2] = 2;
        tga[12] = static_cast<char>(m_w & 0xFF);
        tga[13] = static_cast<char>(m_w >> 8);
        tga[14] = static_cast<char>(m_h & 0xFF);
        tga[15] = static_cast<char>(m_h >> 8);
        tga[16] = 32;
        tga[17] = 0x28; // 8 alpha bits, rows from the top
        for (uint32_t p : m_px) {
            const char bgra[4] = {static_cast<char>(p & 0xFF), static_cast<char>((p >> 8) & 0xFF),
                                  static_cast<char>((p >> 16) & 0xFF), static_cast<char>(p >> 24)};
            tga.append(bgra, 4);
        }
        return tga;
    }

private:
    static bool IsKorean(const char* text) {
        for (; *text != '\0'; ++text)
            if (static_cast<unsigned char>(*text) >= 0x80)
                return true;
        return false;
    }
    // The face the game's texts use, 12 pixels a character at scale 1.
    static const plat::TextFont* KoreanFont(int scale) {
        static std::map<int, std::unique_ptr<plat::TextFont>> fonts;
        auto it = fonts.find(scale);
        if (it == fonts.end()) {
            plat::FontDesc desc;
            desc.face = plat::Cp949FromUtf8("굴림");
            desc.height = -12 * scale;
            it = fonts.emplace(scale, plat::TextFont::Open(desc)).first;
            if (it->second == nullptr)
                std::fprintf(stderr, "sampledata: no Korean face for the window labels\n");
        }
        return it->second.get();
    }
    void Grow(int h) {
        while (h > m_h) {
            m_h *= 2;
            m_px.resize(static_cast<size_t>(m_w * m_h), 0);
        }
    }

    int m_w, m_h;
    std::vector<uint32_t> m_px;
};

constexpr uint32_t kPanelTop = 0xFF2A3550u, kPanelBottom = 0xFF10141Eu, kEdge = 0xFFC8B070u;
constexpr uint32_t kLabel = 0xFFF0E6C8u, kField = 0xFF06080Cu, kLightField = 0xFFF4F0E4u;
constexpr int kAtlas = 512;

// One window: its texture (an atlas of the panels and buttons it shows) and
// its controls in control-number order.
class MenuBuilder {
public:
    explicit MenuBuilder(int nAtlasWidth = kAtlas) : m_tex(nAtlasWidth, 256), m_nAtlasWidth(nAtlasWidth) {}

    // A panel with a title at the window's place (x, y).
    int Panel(int x, int y, int w, int h, const char* title) {
        const auto [ax, ay] = Allocate(w, h);
        m_tex.Panel(ax, ay, w, h, kPanelTop, kPanelBottom, kEdge);
        if (title != nullptr && title[0] != '\0')
            m_tex.Text(ax + (w - m_tex.TextWidth(title, 2)) / 2, ay + 8, title, kLabel, 2);
        return Add(ax, ay, w, h, x, y);
    }
    // A label drawn on a panel control at (x, y) within it.
    void Label(int panel, int x, int y, const char* text) {
        const MenuControl& c = m_controls[static_cast<size_t>(panel)];
        m_tex.Text(c.m_rcSource[0] + x, c.m_rcSource[1] + y, text, kLabel);
    }
    // A text field's box drawn on a panel control at (x, y) within it.
    void Inset(int panel, int x, int y, int w, int h, uint32_t fill) {
        const MenuControl& c = m_controls[static_cast<size_t>(panel)];
        m_tex.Panel(c.m_rcSource[0] + x, c.m_rcSource[1] + y, w, h, fill, fill, 0xFF607090u);
    }
    // A light well painted on a panel control at (x, y) within it: where
    // the render writes a text in black or in the money colours.
    void Well(int panel, int x, int y, int w, int h) { Inset(panel, x, y, w, h, kLightField); }
    // Cells drawn on a panel control: cols x rows outlined cells of the
    // size, from (x, y) within the panel.
    void Cells(int panel, int x, int y, int cols, int rows, int cell, uint32_t argb = 0xFF505C78u) {
        const MenuControl& c = m_controls[static_cast<size_t>(panel)];
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < cols; ++k)
                m_tex.Outline(c.m_rcSource[0] + x + k * cell, c.m_rcSource[1] + y + r * cell, cell, cell,
                              argb);
    }
    // A push button with its three rows: normal, hover (lighter), pressed
    // (darker, label moved down by one pixel).
    int Button(int x, int y, int w, int h, const char* label) {
        const auto [ax, ay] = Allocate(w, 3 * h);
        const uint32_t tops[3] = {0xFF4A5A80u, 0xFF6A80B0u, 0xFF20283Cu};
        for (int row = 0; row < 3; ++row) {
            m_tex.Panel(ax, ay + row * h, w, h, tops[row], 0xFF141A28u, kEdge);
            m_tex.Text(ax + (w - m_tex.TextWidth(label)) / 2, ay + row * h + (h - 7) / 2 + (row == 2 ? 1 : 0),
                       label, kLabel);
        }
        const int i = Add(ax, ay, w, h, x, y);
        m_controls.back().m_bButton = 1;
        m_controls.back().m_bPush = 1;
        return i;
    }
    // A push button on a plate of its own (4 pixels round it, 1 above):
    // for buttons that stand alone over the scene.
    int PlatedButton(int x, int y, int w, int h, const char* label) {
        const int pw = w + 8, ph = h + 5;
        const auto [ax, ay] = Allocate(pw, 3 * ph);
        const uint32_t tops[3] = {0xFF4A5A80u, 0xFF6A80B0u, 0xFF20283Cu};
        for (int row = 0; row < 3; ++row) {
            m_tex.Panel(ax, ay + row * ph, pw, ph, kPanelTop, kPanelBottom, kEdge);
            m_tex.Panel(ax + 4, ay + row * ph + 1, w, h, tops[row], 0xFF141A28u, kEdge);
            m_tex.Text(ax + 4 + (w - m_tex.TextWidth(label)) / 2,
                       ay + row * ph + 1 + (h - 7) / 2 + (row == 2 ? 1 : 0), label, kLabel);
        }
        const int i = Add(ax, ay, pw, ph, x - 4, y - 1);
        m_controls.back().m_bButton = 1;
        m_controls.back().m_bPush = 1;
        return i;
    }
    // A state mark that is no button: its second row (the label on) shows
    // while it is pressed.
    int Mark(int x, int y, int w, int h, const char* off, const char* on) {
        const auto [ax, ay] = Allocate(w, 2 * h);
        const char* labels[2] = {off, on};
        const uint32_t fills[2] = {0xFF303848u, 0xFF805020u};
        for (int row = 0; row < 2; ++row) {
            m_tex.Panel(ax, ay + row * h, w, h, fills[row], fills[row], 0xFF607090u);
            m_tex.Text(ax + (w - m_tex.TextWidth(labels[row])) / 2, ay + row * h + (h - 7) / 2, labels[row],
                       kLabel);
        }
        return Add(ax, ay, w, h, x, y);
    }
    // A check box with an optional label on its right: two rows (clear,
    // checked); a toggle.
    int CheckBox(int x, int y, const char* label = "") {
        const int w = 12 + (label[0] != '\0' ? 6 + m_tex.TextWidth(label) : 0);
        const auto [ax, ay] = Allocate(w, 24);
        for (int row = 0; row < 2; ++row) {
            m_tex.Panel(ax, ay + row * 12, 12, 12, kField, kField, kEdge);
            if (row == 1)
                m_tex.Panel(ax + 3, ay + 15, 6, 6, kLabel, kLabel, kLabel);
            m_tex.Text(ax + 18, ay + row * 12 + 3, label, kLabel);
        }
        const int i = Add(ax, ay, w, 12, x, y);
        m_controls.back().m_bToggle = 1;
        return i;
    }
    // A text field with an outline (a text box is drawn over it): dark for
    // the boxes drawn in white, light for those drawn in black.
    int Field(int x, int y, int w, int h, uint32_t fill = kField) {
        const auto [ax, ay] = Allocate(w, h);
        m_tex.Panel(ax, ay, w, h, fill, fill, 0xFF607090u);
        return Add(ax, ay, w, h, x, y);
    }
    // An outline frame; a hidden-by-default selection mark.
    int Frame(int x, int y, int w, int h, uint32_t argb) {
        const auto [ax, ay] = Allocate(w, h);
        m_tex.Outline(ax, ay, w, h, argb);
        m_tex.Outline(ax + 1, ay + 1, w - 2, h - 2, argb);
        return Add(ax, ay, w, h, x, y);
    }
    // A frame that shows only while its control is pressed: a clear first
    // row, the outline in the second.
    int SelectionFrame(int x, int y, int w, int h, uint32_t argb) {
        const auto [ax, ay] = Allocate(w, 2 * h);
        m_tex.Outline(ax, ay + h, w, h, argb);
        m_tex.Outline(ax + 1, ay + h + 1, w - 2, h - 2, argb);
        return Add(ax, ay, w, h, x, y);
    }
    // A picture at atlas place (ax, ay) that no control shows: the marks a
    // window's contents draw from its texture.
    void AtlasPicture(int ax, int ay, int w, int h, uint32_t fill, uint32_t edge) {
        m_tex.Panel(ax, ay, w, h, fill, fill, edge);
    }
    // A control over a transparent area (it is hit but shows nothing).
    int Area(int x, int y, int w, int h) {
        const auto [ax, ay] = Allocate(w, h);
        return Add(ax, ay, w, h, x, y);
    }

    // A list row whose text the render draws: light rows (normal, hover,
    // pressed) for the dark row texts; a push button.
    int ListRow(int x, int y, int w, int h) {
        const auto [ax, ay] = Allocate(w, 3 * h);
        const uint32_t fills[3] = {0xFFD8D0B8u, 0xFFF0E8D0u, 0xFFB8C8E8u};
        for (int row = 0; row < 3; ++row)
            m_tex.Panel(ax, ay + row * h, w, h, fills[row], fills[row], kEdge);
        const int i = Add(ax, ay, w, h, x, y);
        m_controls.back().m_bButton = 1;
        m_controls.back().m_bPush = 1;
        return i;
    }

    // A hue bar: one colour a row, red through yellow, green, cyan, blue
    // and magenta back toward red from the top.
    int HueBar(int x, int y, int w, int h) {
        const auto [ax, ay] = Allocate(w, h);
        for (int j = 0; j < h; ++j) {
            const int t = j * 6 * 255 / h; // 0 .. 6 * 255
            const int seg = t / 255, f = t % 255;
            int r = 0, g = 0, b = 0;
            switch (seg) {
            case 0:
                r = 255, g = f;
                break;
            case 1:
                r = 255 - f, g = 255;
                break;
            case 2:
                g = 255, b = f;
                break;
            case 3:
                g = 255 - f, b = 255;
                break;
            case 4:
                r = f, b = 255;
                break;
            default:
                r = 255, b = 255 - f;
                break;
            }
            const uint32_t argb = 0xFF000000u | static_cast<uint32_t>(r) << 16 |
                                  static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b);
            for (int i = 0; i < w; ++i)
                m_tex.Put(ax + i, ay + j, argb);
        }
        return Add(ax, ay, w, h, x, y);
    }

    MenuControl& Control(int i) { return m_controls[static_cast<size_t>(i)]; }

    // The ".menu" file naming the texture file.
    std::string MenuFile(const std::string& textureName) const {
        std::string s;
        const int32_t counts[2] = {1, static_cast<int32_t>(m_controls.size())};
        s.append(reinterpret_cast<const char*>(counts), sizeof(counts));
        s.append(128, '\0');
        std::string name = textureName;
        name.resize(64, '\0');
        s += name;
        for (const MenuControl& c : m_controls)
            s.append(reinterpret_cast<const char*>(&c), sizeof(c));
        return s;
    }
    std::string Texture() const { return m_tex.Tga(); }

private:
    std::pair<int, int> Allocate(int w, int h) {
        if (m_x + w > m_nAtlasWidth) {
            m_x = 0;
            m_y += m_rowHeight + 1;
            m_rowHeight = 0;
        }
        const std::pair<int, int> at{m_x, m_y};
        m_x += w + 1;
        m_rowHeight = std::max(m_rowHeight, h);
        return at;
    }
    int Add(int ax, int ay, int w, int h, int x, int y) {
        MenuControl c;
        c.m_rcSource[0] = ax;
        c.m_rcSource[1] = ay;
        c.m_rcSource[2] = ax + w;
        c.m_rcSource[3] = ay + h;
        c.m_fScaleX = c.m_fScaleY = 1.0f;
        c.m_fX = static_cast<float>(x);
        c.m_fY = static_cast<float>(y);
        m_controls.push_back(c);
        return static_cast<int>(m_controls.size()) - 1;
    }

    Canvas m_tex;
    int m_nAtlasWidth;
    std::vector<MenuControl> m_controls;
    int m_x = 0, m_y = 0, m_rowHeight = 0;
};

using Members = std::vector<std::pair<std::string, std::string>>;

void AddWindow(Members& out, int n, const MenuBuilder& menu) {
    const std::string tex = "sample" + std::to_string(n) + ".tga";
    out.emplace_back("interface\\" + std::to_string(n) + ".menu", menu.MenuFile(tex));
    out.emplace_back("interface\\tex\\" + tex, menu.Texture());
}

// Window 0: 0 panel, 1 login, 2 cancel, 3 home page, 4 remember id, 5 id
// box, 6 password box.
MenuBuilder LoginWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 218, 200, "LOGIN");
    m.Label(panel, 16, 50, "ID");
    m.Label(panel, 16, 84, "PASSWORD");
    m.Label(panel, 34, 122, "REMEMBER ID");
    m.Button(18, 160, 84, 24, "LOGIN");
    m.Button(116, 160, 84, 24, "CANCEL");
    m.Button(150, 118, 54, 16, "WEB");
    m.CheckBox(16, 120);
    m.Field(76, 46, 126, 16);
    m.Field(76, 80, 126, 16);
    return m;
}

// Window 1: 0 panel, 1 connect, 2 back, 3..12 the ten server groups: rows
// 30 pixels apart, 206 wide, where the render writes the group names.
MenuBuilder ServerSelectWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 250, 390, "SERVER");
    m.Button(20, 350, 100, 24, "CONNECT");
    m.Button(130, 350, 100, 24, "BACK");
    for (int g = 0; g < 10; ++g)
        m.ListRow(22, 40 + g * 30, 206, 27);
    return m;
}

// Window 47: 0 panel, 1..10 the server lines: rows 30 pixels apart, the
// name in the first 156 pixels, the state from 162 to 205.
MenuBuilder ServerListWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 221, 350, "SERVERS");
    for (int i = 0; i < 10; ++i)
        m.ListRow(8, 40 + i * 30, 205, 27);
    return m;
}

// Window 2's controls 13 and 14: nothing to show, but the message box's
// button releases control 14 (areas without size are never hit).
void AddSelectExtras(MenuBuilder& m) {
    m.Area(0, 0, 0, 0);
    m.Area(0, 0, 0, 0);
}

constexpr int kSlotHeight = 316 + 135 + 4;
constexpr int kSlotWidth = 120; // the plate (107) and its inset

// Window 2: 0..2 the slots, 3..5 their frames, 6 new, 7 delete, 8 back,
// 9 start, 10 exit, 11 and 12 the costume check boxes.
MenuBuilder CharacterSelectWindow() {
    MenuBuilder m;
    // A slot is the figure and its name plate (drawn 316 pixels below the
    // slot's top, 135 high): a click on either chooses the character. The
    // slots stand under the figures as the select camera (AutoCamera_0)
    // shows them; the farther ones are nearer the middle.
    constexpr int kSlotX[3] = {130, 296, 439};
    for (int x : kSlotX)
        m.Area(x, 40, kSlotWidth, kSlotHeight);
    for (int x : kSlotX)
        m.Frame(x, 40, kSlotWidth, kSlotHeight, 0xFFF0D060u);
    m.Button(0, 500, 100, 24, "NEW");
    m.Button(110, 500, 100, 24, "DELETE");
    m.Button(220, 500, 100, 24, "BACK");
    m.Button(560, 500, 100, 24, "START");
    m.Button(670, 500, 100, 24, "EXIT");
    m.CheckBox(340, 506, "COSTUME");
    m.CheckBox(440, 506, "HORSE");
    AddSelectExtras(m);
    return m;
}

// Window 18: 0 panel, 1 OK, 2 cancel, 3 the password field.
MenuBuilder DeletionCheckWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 260, 130, "DELETE");
    m.Label(panel, 20, 50, "PASSWORD");
    m.Button(30, 94, 90, 24, "OK");
    m.Button(140, 94, 90, 24, "CANCEL");
    m.Field(90, 46, 150, 16);
    return m;
}

// Window 3: 0 panel, 1 and 2 turn the preview, 3..5 class pictures, 6..8
// class marks, 9..11 class buttons, 12 name field, 13 first body, 14..19
// hair colour, hair style and face down and up, 20 create, 21 cancel,
// 22 second body.
MenuBuilder CharacterCreationWindow() {
    // The panel stands left of the window's base point; the preview figure
    // (as the select camera, AutoCamera_0, shows it) stands right of it,
    // left of the class text, its feet between the two turn buttons.
    constexpr int p = -45;
    MenuBuilder m;
    const int panel = m.Panel(p, 0, 250, 460, "CREATE");
    m.Button(211, 334, 40, 24, "<");
    m.Button(302, 334, 40, 24, ">");
    // The second class (job 4) has no body choice; the third is job 30.
    const char* classes[3] = {"WARRIOR", "MAGE", "ARCHER"};
    for (int k = 0; k < 3; ++k)
        m.Frame(p + 20 + k * 72, 40, 64, 64, 0xFF8090C0u);
    for (int k = 0; k < 3; ++k)
        m.Frame(p + 16 + k * 72, 36, 72, 72, 0xFFF0D060u);
    for (int k = 0; k < 3; ++k)
        m.Button(p + 20 + k * 72, 110, 64, 20, classes[k]);
    m.Label(panel, 20, 146, "NAME");
    m.Field(p + 70, 142, 160, 18, kLightField); // the name is drawn in black
    m.Button(p + 20, 176, 100, 20, "BODY 1");
    const char* rows[3] = {"HAIR COLOUR", "HAIR STYLE", "FACE"};
    for (int r = 0; r < 3; ++r) {
        m.Label(panel, 50, 214 + r * 30, rows[r]);
        m.Button(p + 20, 210 + r * 30, 24, 18, "-");
        m.Button(p + 206, 210 + r * 30, 24, 18, "+");
    }
    m.Button(p + 20, 410, 100, 24, "CREATE");
    m.Button(p + 130, 410, 100, 24, "CANCEL");
    m.Button(p + 130, 176, 100, 20, "BODY 2");
    return m;
}

// Window 4, the chat log: 0 panel, 1 scroll bar frame, 2 title strip, 3
// input line, 4 the expand button of the collapsed log, 5, 6 and 9 chat
// commands, 7 the scroll track (64 pixels of thumb travel) and 8 its thumb,
// 10..15 the six chat tabs, 16 the size button.
MenuBuilder ChatWindow() {
    MenuBuilder m;
    m.Panel(0, 20, 400, 110, "");
    m.Field(388, 22, 10, 106);
    m.Field(0, 0, 400, 18);
    m.Field(0, 132, 400, 16);
    m.Button(0, 132, 60, 16, "CHAT");
    m.Button(404, 20, 60, 20, "ALL");
    m.Button(404, 42, 60, 20, "WHISPER");
    m.Field(390, 30, 6, 72, 0xFF303848u);
    m.Button(389, 30, 8, 8, "");
    m.Button(404, 64, 60, 20, "SHOUT");
    for (int t = 0; t < 6; ++t) {
        const std::string label = "T" + std::to_string(t + 1);
        const int tab = m.Button(4 + t * 40, 2, 36, 14, label.c_str());
        m.Control(tab).m_bPush = 0;
        m.Control(tab).m_bToggle = 1;
    }
    m.Button(250, 2, 40, 14, "SIZE");
    return m;
}

// The main bar's buttons from control 21 on: 22 and 23 the quick bar's
// pages, 24 the quick bar; the chat line's mode button 29, its mode list 30..34, the modes'
// marks 35..39 and the no-mode mark 40 (one place), 41 whisper, 42 the
// line; 43..45 the mode requests, 46..51 inventory, character, wiki, game
// menu, cash shop and billing (52..55 the first four again, for the wider
// layouts), 56 the item mall's question, 63 the lower interface, 65..67
// quests, skills and the help (window 15), 72 the names over the characters.
void AddMainBarButtons(MenuBuilder& m) {
    const auto row = [&](int nFirst, int nLast, int y, const char* const* labels) {
        for (int c = nFirst; c <= nLast; ++c)
            m.Button(470 + 36 * (c - nFirst), y, 34, 14, labels[c - nFirst]);
    };
    m.Area(0, 0, 0, 0); // 21
    // 22 to 24 move right with the screen's width and keep their height: the
    // quick bar stands at the top, left of the inventory at every size.
    m.Button(466, 6, 22, 14, "1");
    m.Button(466, 22, 22, 14, "2");
    // 24: the quick bar's plate: the current skill's box at (4, 4) and the
    // eight slots from (48, 15), 29 pixels apart, each framed where the
    // client places and hits it (the box in gold, the slots in grey).
    const int plate = m.Panel(180, 4, 282, 46, "");
    m.Cells(plate, 3, 3, 1, 1, 40, 0xFFE0B040u);
    m.Cells(plate, 4, 4, 1, 1, 38, 0xFFE0B040u);
    for (int k = 0; k < 8; ++k) {
        m.Cells(plate, 47 + 29 * k, 14, 1, 1, 30, 0xFF8090B0u);
        m.Cells(plate, 48 + 29 * k, 15, 1, 1, 28, 0xFF06080Cu);
    }
    m.Area(680, 40, 0, 0); // 25: the quest panels start 120 left of it and 100 below it: under the minimap
    m.Area(0, 0, 0, 0);
    m.Area(0, 0, 0, 0);
    m.Area(0, 562, 0, 0); // 28, the chat's anchor
    const int modes = m.Button(2, 586, 22, 12, "M");
    m.Control(modes).m_bPush = 0;
    m.Control(modes).m_bToggle = 1;
    for (int k = 0; k < 5; ++k) {
        const std::string label = "C" + std::to_string(k + 1);
        m.Button(2, 496 + 16 * k, 22, 14, label.c_str());
    }
    for (int k = 0; k < 5; ++k) {
        const std::string label = "C" + std::to_string(k + 1);
        m.Button(2, 566, 22, 16, label.c_str());
    }
    m.Button(2, 566, 22, 16, "-");
    const int whisper = m.Button(104, 566, 18, 16, "W");
    m.Control(whisper).m_bPush = 0;
    m.Control(whisper).m_bToggle = 1;
    m.Area(125, 566, 300, 16);
    const char* const upper[] = {"M4", "M2", "REST", "INV", "CHAR", "WIKI", "MENU", "SHOP", "BILL"};
    row(43, 51, 484, upper);
    // The same four of the wider layouts (one set is used at a size).
    for (int c = 52; c <= 55; ++c)
        m.Button(470 + 36 * (c - 49), 484, 34, 14, upper[c - 49]);
    m.Button(614, 500, 34, 14, "MALL"); // 56: asks to open the item mall (right of HELP)
    for (int c = 57; c <= 62; ++c)
        m.Area(0, 0, 0, 0);
    m.Button(470, 500, 34, 14, "HIDE"); // 63
    m.Area(0, 0, 0, 0);
    const char* const lower[] = {"QUEST", "SKILL", "HELP"};
    for (int c = 65; c <= 67; ++c)
        m.Button(506 + 36 * (c - 65), 500, 34, 14, lower[c - 65]);
    m.Area(0, 0, 0, 0); // 68
    m.Panel(700, 520, 96, 36, "");
    m.Area(236, 566, 150, 12);
    m.Area(236, 582, 150, 12);
    // 72: the client moves it by the width over 800 and 85 pixels down (and
    // half the height over 768): at 1024 x 768 it ends the lower row, right
    // of HELP, left of and below the windows at the right edge.
    m.Button(390, 583, 34, 14, "NAMES");
}

// Window 5, the main bar: 16 the progress counters' plate (shown while 20
// is pressed), 17 and 18 the two gauges, 19 the progress bar, 20 the
// progress button, 25 the minimap's place, 28 the chat's anchor (the chat rows end 7 pixels above
// it, inside window 4's panel), 69 the booster counters' plate, 70 and 71
// the gauges' texts; the buttons from 21 on as AddMainBarButtons places
// them. The other controls take no room and show nothing.
MenuBuilder MainBarWindow() {
    MenuBuilder m;
    for (int i = 0; i < 16; ++i)
        m.Area(0, 0, 0, 0);
    m.Panel(480, 516, 200, 32, "");
    m.Field(236, 566, 150, 12, 0xFFC03030u);
    m.Field(236, 582, 150, 12, 0xFF3050C8u);
    m.Field(400, 590, 240, 6, 0xFFE0C040u);
    const int progress = m.Button(652, 582, 40, 14, "EXP");
    m.Control(progress).m_bPush = 0;
    m.Control(progress).m_bToggle = 1;
    AddMainBarButtons(m);
    return m;
}

// Window 88, the popup of a name clicked in the chat: 0 panel, 1 the name
// strip, 2..6 its commands (its control 2 opens at the mouse; 6 is hidden
// when the chat opens it).
MenuBuilder ChatNamePopup() {
    MenuBuilder m;
    m.Panel(0, 0, 96, 124, "");
    m.Field(4, 4, 88, 14);
    const char* commands[5] = {"WHISPER", "FRIEND", "PARTY", "GUILD", "TRADE"};
    for (int i = 0; i < 5; ++i)
        m.Button(4, 22 + i * 20, 88, 18, commands[i]);
    return m;
}

// Window 15, the help over the darkened screen (H or the bar's HELP): 0
// the keys, 1 the windows, in the game's Korean (SampleDrawnTexts.cpp); the
// client places them apart (0 at (31, 107), 1 at (201, 107) from
// 1024 x 768 on, 1 at the right edge on wider screens).
MenuBuilder HelpWindow() {
    MenuBuilder m(1024);
    const int left = m.Panel(0, 0, 164, 520, SampleHelpKeysTitle());
    const int right = m.Panel(0, 0, 760, 520, SampleHelpWindowsTitle());
    int y = 44;
    for (const auto& [key, text] : SampleHelpKeys()) {
        m.Label(left, 6, y, key.c_str());
        m.Label(left, 50, y, text.c_str());
        y += 15;
    }
    y = 48;
    for (const std::string& line : SampleHelpWindowLines()) {
        m.Label(right, 14, y, line.c_str());
        y += 19;
    }
    return m;
}

// Window 12 (the notice panel draws the text): 0 the box's own button of
// an informing message, 1 OK and 2 cancel of a question. The text's bubble
// ends 3 pixels above the window's base point (its channels lie at y 132 to
// 166, the window at y 169), and the base point lies 61 pixels left of the
// screen's centre: the buttons sit right under the bubble, centred on it,
// each on its plate.
MenuBuilder MessageBoxWindow() {
    MenuBuilder m;
    m.PlatedButton(16, 2, 90, 24, "OK");
    m.PlatedButton(-39, 2, 90, 24, "OK");
    m.PlatedButton(71, 2, 90, 24, "CANCEL");
    return m;
}

// Window 11, the game menu: 0 panel, 1 close, 2 options, 3 back to the
// character select, 4 back to the server select, 5 quit.
MenuBuilder GameMenuWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 152, 168, "MENU");
    m.Button(122, 8, 22, 16, "X");
    const char* labels[4] = {"OPTIONS", "CHARACTERS", "SERVERS", "QUIT"};
    for (int i = 0; i < 4; ++i)
        m.Button(16, 40 + i * 30, 120, 24, labels[i]);
    return m;
}

// Window 46, the amount of points to buy: 0 panel (text box 10 is drawn at
// 15, 28), 1 the amount field, 2 OK, 3 close.
// Windows 20 (an amount of money: text box 0 is drawn at 10, 29) and 38
// (the price of a sale entry: text box 0 at 11, 31): 0 panel, 1 the field
// (38: a click gives the box the keyboard), 2 OK, 3 cancel.
MenuBuilder AmountWindow(const char* title) {
    MenuBuilder m;
    m.Panel(0, 0, 136, 84, title);
    // Amounts under 10000 are written in black.
    m.Field(8, 26, 120, 18, kLightField);
    m.Button(12, 52, 54, 22, "OK");
    m.Button(70, 52, 54, 22, "CLOSE");
    return m;
}

MenuBuilder PointsAmountWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 136, 84, "AMOUNT");
    m.Field(12, 24, 112, 18, kLightField);
    m.Button(12, 52, 54, 22, "OK");
    m.Button(70, 52, 54, 22, "CLOSE");
    return m;
}

// Window 59, the second-factor code: 0 panel, 1 OK, 2 back, 3 the code
// field (text box 13 is drawn at 85, 71), 4 the time-left area, 5 the page
// that explains the code.
MenuBuilder SecondFactorWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 218, 200, "CODE");
    m.Label(panel, 16, 50, "SIX DIGITS");
    m.Button(18, 160, 84, 24, "OK");
    m.Button(116, 160, 84, 24, "BACK");
    m.Field(80, 66, 120, 18);
    m.Area(16, 100, 186, 20);
    m.Button(16, 126, 186, 20, "WEB");
    return m;
}

// Window 6, the inventory (at the right edge, 245 pixels wide): 0 panel,
// 1 shown for body models 2..4 only (no room), 2 and 3 the booster slots,
// 4..13 the equipment slots (where the client draws their items), 14 the
// horse's equipment window, 15 the trade request, 16 the item grid (8 x 6
// cells of 28 pixels from (9, 315)), 17..19 its pages, 20 and 21 the view
// without and with the horse's equipment, 22 close, 23 ride, 24 the
// warehouse. The booster counters are drawn under the booster slots, the
// money right of "MONEY" on a light well (every money colour reads there). "6_d.menu" is the layout of the
// second body models (the same places: the client draws the slots there).
MenuBuilder InventoryWindow(bool bSecondLayout) {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 244, 530, "");
    m.Label(panel, 105, 5, bSecondLayout ? "BAG" : "INVENTORY");
    m.Label(panel, 128, 270, "MONEY");
    m.Well(panel, 166, 264, 68, 19);
    m.Label(panel, 130, 296, "PAGE");
    m.Cells(panel, 9, 315, 8, 6, 28);
    m.Area(0, 0, 0, 0);
    // Booster slots, then the equipment: (x, y, w, h) of each slot's item.
    for (int b = 0; b < 2; ++b)
        m.Frame(30, 15 + 48 * b, 33, 33, 0xFFE0C040u);
    constexpr int kEquip[10][4] = {
        {92, 69, 61, 61},  {92, 169, 61, 92}, {167, 71, 61, 92}, {167, 183, 61, 61}, {16, 113, 61, 61},
        {16, 184, 61, 61}, {105, 17, 31, 31}, {136, 17, 31, 31}, {167, 17, 31, 31},  {198, 17, 31, 31}};
    for (const auto& e : kEquip)
        m.Frame(e[0] - 1, e[1] - 1, e[2] + 2, e[3] + 2, 0xFF8090C0u);
    const int horse = m.Button(9, 512, 54, 16, "HORSE");
    m.Control(horse).m_bPush = 0;
    m.Control(horse).m_bToggle = 1;
    // Stays pressed until a player is clicked.
    const int trade = m.Button(9, 492, 74, 16, "TRADE");
    m.Control(trade).m_bPush = 0;
    m.Control(trade).m_bToggle = 1;
    m.Area(9, 315, 8 * 28, 6 * 28);
    // The tabs keep the page pressed (the hover reads it).
    for (int p = 0; p < 3; ++p) {
        const int tab = m.Button(9 + 40 * p, 292, 36, 16, std::to_string(p + 1).c_str());
        m.Control(tab).m_bPush = 0;
        m.Control(tab).m_bToggle = 1;
    }
    m.Button(67, 512, 54, 16, "BAG");
    m.Button(125, 512, 54, 16, "GEAR");
    m.Button(183, 512, 54, 16, "CLOSE");
    m.Button(85, 492, 74, 16, "RIDE");
    m.Button(161, 492, 76, 16, "STORAGE");
    return m;
}

// Window 28, the horse's equipment, opened with the inventory (the same base
// point): 0 panel, 1 the horse's picture, 2..6 the level buttons, 7..9
// empty, 10 and 11 the two gear slots (each the place of a slot and its
// alternative), 12 and 13 empty, 14 the name, 15 the state, 16 the level, 17
// and 18 the two bonus values, 19 the progress, 20 and 21 the kind's bonus
// lines. It stands left of the widest window that opens beside the
// inventory (the warehouse, 265 pixels), so that both can be used at once.
MenuBuilder HorseEquipWindow() {
    MenuBuilder m;
    constexpr int x = -484, y = 220;
    m.Panel(x, y, 210, 212, "HORSE");
    m.Frame(x + 8, y + 30, 64, 64, 0xFF605040u);
    for (int i = 0; i < 5; ++i)
        m.Button(x + 80 + i * 18, y + 30, 16, 16, std::to_string(i + 1).c_str());
    for (int i = 0; i < 3; ++i)
        m.Area(0, 0, 0, 0);
    // The gear slots take the 61-pixel box that marks where a held gear goes.
    m.Frame(x + 80, y + 50, 61, 61, 0xFF8090C0u);
    m.Frame(x + 143, y + 50, 61, 61, 0xFF8090C0u);
    for (int i = 0; i < 2; ++i)
        m.Area(0, 0, 0, 0);
    m.Field(x + 10, y + 118, 190, 14, kLightField);
    for (int row = 0; row < 2; ++row) {
        m.Field(x + 10, y + 136 + 18 * row, 92, 14, kLightField);
        m.Field(x + 108, y + 136 + 18 * row, 92, 14, kLightField);
    }
    m.Field(x + 10, y + 172, 190, 14, kLightField);
    m.Field(x + 10, y + 190, 92, 16, kLightField);
    m.Field(x + 108, y + 190, 92, 16, kLightField);
    return m;
}

// Window 90, the third equipment group (its base point 55 pixels left of the
// inventory's): 0 panel, 1..7 its slots (the client draws each item small, 4
// pixels inside). A strip above the inventory's top-left, left of the
// minimap: the windows that open beside the inventory stay clear of it.
MenuBuilder ThirdEquipWindow() {
    MenuBuilder m;
    constexpr int x = -48, y = -36;
    const int panel = m.Panel(x, y, 224, 30, "");
    m.Label(panel, 6, 12, "STYLE");
    for (int e = 0; e < 7; ++e)
        m.Frame(x + 42 + 25 * e, y + 5, 20, 20, 0xFF8090C0u);
    return m;
}

// Windows 35 and 36, charm making: 0 panel, 1 nothing, 2..6 nothing (no
// service buttons), 7 make, 8 close, 9 and 10 the page back and forward, 11
// close, 12..20 the nine material slots, 21..30 the ten product lines, 31
// the material mark, 32 the product mark, 33 and 34 the product list's
// scroll track and thumb. The instruction lines are written in black from
// (78, 34) over 310 pixels; the product is drawn at (9, 45) or, small, at
// (24, 60). 388 wide: the window ends where the inventory begins.
MenuBuilder CharmWindow(bool bSecond) {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 388, 420, bSecond ? "CHARM II" : "CHARM");
    // The instruction lines' light ground and the product's frame, painted
    // on the panel.
    const int32_t* at = m.Control(panel).m_rcSource;
    m.AtlasPicture(at[0] + 76, at[1] + 32, 310, 62, kLightField, 0xFF607090u);
    m.AtlasPicture(at[0] + 6, at[1] + 42, 68, 100, 0xFF1C2234u, 0xFF8090C0u);
    m.Label(panel, 10, 146, "PRODUCT");
    m.Label(panel, 14, 288, "MATERIALS");
    m.Area(0, 0, 0, 0);
    for (int b = 0; b < 5; ++b)
        m.Area(0, 0, 0, 0);
    m.Button(212, 390, 80, 20, "MAKE");
    m.Button(298, 390, 80, 20, "CLOSE");
    m.Button(12, 390, 40, 20, "<");
    m.Button(56, 390, 40, 20, ">");
    m.Button(360, 6, 20, 16, "X");
    for (int k = 0; k < 9; ++k)
        m.Frame(110 + (k % 5) * 36, 276 + (k / 5) * 36, 31, 31, 0xFF8090C0u);
    for (int line = 0; line < 10; ++line)
        m.ListRow(78, 100 + line * 17, 240, 16);
    m.Frame(110, 276, 31, 31, 0xFFE0C040u);
    m.Frame(78, 100, 240, 16, 0xFFE0C040u);
    m.Field(324, 100, 12, 170);
    m.Field(324, 100, 12, 20, 0xFF607090u);
    return m;
}

// Window 42, the item billing list: 0 panel, 1 close, 2..5 the four rows
// (the render writes each entry's number, name, explanation and icon), 6
// the field of the own name, 7 and 8 scroll up and down, 13..16 the rows'
// "take" buttons, 17..20 their "gift" buttons; the other numbers take no
// room.
MenuBuilder ItemBillingWindow() {
    MenuBuilder m;
    const int panel = m.Panel(120, 80, 380, 400, "");
    m.Label(panel, 200, 14, "ITEM BILLING");
    m.Button(470, 88, 22, 16, "X");
    for (int r = 0; r < 4; ++r)
        m.Field(130, 116 + 84 * r, 280, 80, kLightField);
    m.Field(148, 91, 110, 16, kLightField);
    m.Button(416, 452, 34, 18, "UP");
    m.Button(454, 452, 34, 18, "DN");
    for (int c = 9; c <= 12; ++c)
        m.Area(0, 0, 0, 0);
    for (int r = 0; r < 4; ++r)
        m.Button(416, 126 + 84 * r, 72, 22, "TAKE");
    for (int r = 0; r < 4; ++r)
        m.Button(416, 156 + 84 * r, 72, 22, "GIFT");
    return m;
}

// Window 63, the item mall: a strip over the mall page, which covers the
// game window from 14 pixels below the window's top, so the close button
// stays in reach in those 14 rows; 0 panel, 1 close.
MenuBuilder ItemMallWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 240, 14, "");
    m.Label(0, 6, 4, "ITEM MALL");
    m.Button(222, 1, 16, 12, "X");
    return m;
}

void AddItemBillingMenus(Members& out) {
    AddWindow(out, 42, ItemBillingWindow()); // window 45 is with the item windows
    AddWindow(out, 63, ItemMallWindow());
}

// "6.menu" and "6_d.menu" with their textures.
void AddInventoryMenus(Members& out) {
    AddWindow(out, 6, InventoryWindow(false));
    const MenuBuilder second = InventoryWindow(true);
    out.emplace_back("interface\\6_d.menu", second.MenuFile("sample6_d.tga"));
    out.emplace_back("interface\\tex\\sample6_d.tga", second.Texture());
}

// "interface\\tex\\img_bg.tga": the plate drawn under each character-select
// slot is its rectangle (73, 61)-(210, 196): a dark band for the name (light
// text) over a light field for the level, job and guild lines (dark text),
// each labelled on the left where the render writes nothing.
std::string SlotPlate() {
    Canvas c(256, 256);
    constexpr int x = 73, y = 61;
    c.Panel(x, y, 137, 135, 0xFFE8DEC4u, 0xFFC8BC9Cu, kEdge);
    c.Panel(x, y, 137, 34, 0xFF403828u, 0xFF181410u, kEdge);
    const char* labels[3] = {"LV", "JOB", "GUILD"};
    for (int i = 0; i < 3; ++i)
        c.Text(x + 10, y + 45 + 23 * i, labels[i], 0xFF504630u);
    return c.Tga();
}

// "interface\\tex\\ExplanTex.tga": the server-select notice's box and the
// banner's band, drawn from its first texel and tinted, and the help
// popups' shape (up to 200 x 282), drawn from its top-left corner.
std::string ExplanBox() {
    Canvas c(200, 282);
    for (int y = 0; y < 282; ++y)
        for (int x = 0; x < 200; ++x)
            c.Put(x, y, 0xFFFFFFFFu);
    return c.Tga();
}

// Window 8, the character page: 0 panel, 1 and 2 close, 3..5 a point for
// each main stat, 6..9 the tab row, 10 the tabs' hint, 11..18 name, job,
// guild, title and four values, 19..21 the main stats, 22..24 their bonuses,
// 25..32 the derived values, 33 the free points, 34 the point split, 35 the
// detail switch. The values are drawn in black on light fields.
MenuBuilder CharacterWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 250, 430, "CHARACTER");
    m.Button(226, 8, 18, 16, "X");
    m.Button(170, 400, 70, 16, "CLOSE");
    for (int i = 0; i < 3; ++i)
        m.Button(214, 226 + 22 * i, 18, 16, "+");
    const char* tabs[4] = {"STAT", "SKILL", "COMM", "QUEST"};
    for (int i = 0; i < 4; ++i)
        m.Button(10 + 58 * i, 28, 54, 16, tabs[i]);
    m.Area(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i)
        m.Field(80, 54 + 20 * i, 150, 16, kLightField);
    for (int i = 0; i < 4; ++i)
        m.Field(80 + 80 * (i % 2), 138 + 20 * (i / 2), 70, 16, kLightField);
    for (int i = 0; i < 3; ++i)
        m.Field(80, 226 + 22 * i, 60, 16, kLightField);
    for (int i = 0; i < 3; ++i)
        m.Field(144, 226 + 22 * i, 60, 16, kLightField);
    for (int i = 0; i < 8; ++i)
        m.Field(80 + 80 * (i % 2), 300 + 20 * (i / 2), 70, 16, kLightField);
    m.Field(80, 384, 60, 16, kLightField);
    m.Button(10, 400, 70, 16, "SPLIT");
    m.Button(90, 400, 70, 16, "MORE");
    // The main stats' names beside their values; the fourth row of the
    // derived values holds the two gauges' maxima.
    const std::pair<int, const char*> labels[] = {
        {58, "NAME"}, {78, "JOB"},  {98, "GUILD"}, {118, "TITLE"}, {142, "VALUES"}, {230, "POW"},
        {252, "DEX"}, {274, "WIS"}, {304, "MORE"}, {344, "HP MP"}, {388, "POINTS"}};
    for (const auto& [y, label] : labels)
        m.Label(0, 10, y, label);
    return m;
}

// Window 21, the warehouse: 0 panel, 1 the grid (8 x 12 cells of 31
// pixels from (10, 57)), 2..5 the pages, 6 and 7 the money buttons (they
// stay down while their amount is asked), 8 close, 9 the money.
MenuBuilder WarehouseWindow() {
    MenuBuilder m;
    // 264 wide: it ends where the inventory begins.
    const int panel = m.Panel(0, 0, 264, 470, "STORAGE");
    m.Cells(panel, 10, 57, 8, 12, 31);
    m.Label(panel, 104, 445, "MONEY");
    m.Area(10, 57, 8 * 31, 12 * 31);
    for (int p = 0; p < 4; ++p) {
        const int tab = m.Button(10 + 40 * p, 34, 36, 16, std::to_string(p + 1).c_str());
        m.Control(tab).m_bPush = 0;
        m.Control(tab).m_bToggle = 1;
    }
    // The amount window opens 134 pixels left of and 408 below the button.
    m.Control(m.Button(172, 34, 38, 16, "PUT")).m_bPush = 0;
    m.Control(m.Button(214, 34, 40, 16, "TAKE")).m_bPush = 0;
    m.Button(238, 8, 18, 16, "X");
    m.Field(146, 440, 108, 16, kLightField);
    return m;
}

// Window 10, trade, left of the inventory: 0 panel (the names and offers
// where the render writes them), 1 trade (both locked), 2 the money offer, 3
// the own lock, 4 cancel, 5 the partner's lock (a mark the replies set, no
// button), 7 the own grid of 6 x 6 cells of 28 pixels from (6, 27), 8 the
// partner's from (6, 266).
MenuBuilder TradeWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 178, 470, "");
    m.Cells(panel, 6, 27, 6, 6, 28);
    m.Cells(panel, 6, 266, 6, 6, 28);
    m.Button(114, 440, 60, 16, "TRADE");
    m.Button(66, 201, 44, 16, "MONEY");
    m.Control(m.Button(114, 201, 60, 16, "LOCK")).m_bPush = 0;
    m.Button(154, 4, 18, 16, "X");
    m.Mark(66, 440, 44, 16, "OPEN", "LOCKED");
    m.Area(0, 0, 0, 0);
    m.Area(6, 27, 6 * 28, 6 * 28);
    m.Area(6, 266, 6 * 28, 6 * 28);
    m.Label(panel, 90, 11, "ME");
    m.Label(panel, 90, 250, "PARTNER");
    // The names and the money offers, written in black and the money colours.
    m.Well(panel, 6, 6, 81, 17);
    m.Well(panel, 6, 201, 58, 17);
    m.Well(panel, 6, 245, 81, 17);
    m.Well(panel, 6, 440, 58, 17);
    return m;
}

// Windows 37 (a private shop: the own one being set up, or another's being
// visited) and 39 (the own shop while it is open): 0 panel (two title lines
// written in black at (10, 28) and (10, 42)), 1 close, 2 the second close,
// 3 open the shop (37, hidden for a visitor) or take it back to its set-up
// (39), 4 edit the title and message (37), 5 the grid of 6 x 10 cells of 28
// pixels from (6, 65), 6 the owner's name.
MenuBuilder PrivateShopWindow(bool bOpenShop) {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 182, 380, "");
    const int32_t* at = m.Control(panel).m_rcSource;
    m.AtlasPicture(at[0] + 6, at[1] + 26, 170, 32, kLightField, 0xFF607090u);
    m.Cells(panel, 6, 65, 6, 10, 28);
    m.Button(160, 4, 18, 16, "X");
    m.Button(6, 352, 54, 16, "CLOSE");
    m.Button(64, 352, 54, 16, bOpenShop ? "SET UP" : "OPEN");
    if (bOpenShop)
        m.Area(0, 0, 0, 0);
    else
        m.Button(122, 352, 54, 16, "EDIT");
    m.Area(6, 65, 6 * 28, 10 * 28);
    m.Field(40, 6, 100, 16, kLightField);
    return m;
}

// Window 45, the item service: 0 panel (the 8 x 12 cells of 31 pixels from
// (10, 57), the price at (91, 439)), 1..4 its buttons.
MenuBuilder ItemServiceWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 268, 470, "SERVICE");
    m.Button(244, 8, 18, 16, "X");
    m.Button(10, 436, 70, 16, "OK");
    m.Button(180, 436, 70, 16, "");
    m.Area(0, 0, 0, 0);
    m.Label(0, 40, 441, "PRICE");
    return m;
}

// Window 62, automatic play: 0 panel, 1..7 its switches, 8 and 9 the two
// number boxes (the text boxes draw 2 pixels inside), 10 start.
MenuBuilder AutoPlayWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 220, 200, "AUTO");
    for (int i = 0; i < 7; ++i)
        m.CheckBox(10, 30 + 16 * i);
    m.Field(120, 30, 40, 16, kLightField);
    m.Field(120, 50, 40, 16, kLightField);
    m.Button(140, 172, 70, 16, "START");
    return m;
}

// Window 9, the NPC shop, left of the inventory: 0 panel (the goods in 7 x
// 10 cells of 31 pixels from (9, 8)), 1..3 the pages, 4 close. The
// portrait of the shop's NPC is drawn 192 pixels above page 1's tab: under
// the goods, above the tabs.
MenuBuilder NpcShopWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 232, 534, "");
    m.Cells(panel, 9, 8, 7, 10, 31);
    for (int page = 0; page < 3; ++page) {
        const int tab = m.Button(9 + 36 * page, 512, 32, 16, std::to_string(page + 1).c_str());
        m.Control(tab).m_bPush = 0;
        m.Control(tab).m_bToggle = 1;
    }
    m.Button(204, 512, 20, 16, "X");
    return m;
}

// Window 30, the text input: 0 panel (text box 4 over the field), 1 OK,
// 2 cancel, 3 the field.
MenuBuilder TextInputWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 200, 80, "");
    m.Button(40, 56, 50, 16, "OK");
    m.Button(110, 56, 50, 16, "X");
    m.Field(10, 26, 180, 18, kLightField);
    return m;
}

// Window 31, the item services: 0 panel, 1 upgrade, 2 choose an item,
// 3 all worn items, 4 close. 100 high: window 32 opens right below it.
MenuBuilder ItemChoiceWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 160, 100, "");
    m.Button(10, 8, 140, 16, "UPGRADE");
    m.Button(10, 30, 140, 16, "CHOOSE");
    m.Button(10, 52, 140, 16, "ALL");
    m.Button(10, 78, 140, 16, "X");
    return m;
}

// Window 32, the repair cost and its request: 0 the place the cost is
// written from (hidden once a mode is set), 1..3 the window's face for
// each mode (one item, all worn items, a third), 4 the cost's light well
// (the cost writes from (11, 32) in the money colours), 5 request, 6 close.
MenuBuilder ChosenItemWindow() {
    MenuBuilder m;
    m.Area(0, 0, 180, 84);
    for (const char* title : {"REPAIR", "REPAIR ALL", ""}) {
        const int face = m.Panel(0, 0, 180, 84, title);
        m.Label(face, 114, 35, "MONEY");
    }
    m.Field(8, 30, 100, 18, kLightField);
    m.Button(20, 60, 60, 16, "OK");
    m.Button(100, 60, 60, 16, "X");
    return m;
}

// The windows of the NPC shop and the item services.
void AddShopAndServiceWindows(Members& out) {
    AddWindow(out, 9, NpcShopWindow());
    AddWindow(out, 30, TextInputWindow());
    AddWindow(out, 31, ItemChoiceWindow());
    AddWindow(out, 32, ChosenItemWindow());
}

// The game windows that show the own character's and his items' values.
void AddGameValueWindows(Members& out) {
    AddWindow(out, 37, PrivateShopWindow(false));
    AddWindow(out, 39, PrivateShopWindow(true));
    AddWindow(out, 45, ItemServiceWindow());
    AddWindow(out, 62, AutoPlayWindow());
    AddWindow(out, 8, CharacterWindow());
    AddWindow(out, 10, TradeWindow());
    AddWindow(out, 21, WarehouseWindow());
}

// A rolling counter's strip: the digits 0..9 one under the other, 11 pixels
// apart on an opaque black ground (transparent once keyed), and the 0 again
// below the 9 so that a roll past 9 shows it.
std::string DigitStrip(uint32_t ink) {
    Canvas c(9, 121);
    for (int y = 0; y < 121; ++y)
        for (int x = 0; x < 9; ++x)
            c.Put(x, y, 0xFF000000u);
    for (int d = 0; d <= 10; ++d) {
        const char digit[2] = {static_cast<char>('0' + d % 10), '\0'};
        c.Text(2, 11 * d + 2, digit, ink);
    }
    return c.Tga();
}

// The four strips of the digit counters.
void AddDigitStrips(Members& out) {
    const std::pair<const char*, uint32_t> strips[] = {
        {"NumCir", 0xFFF0F0F0u},
        {"NumCirBlack", 0xFF202020u},
        {"NumCirLine", 0xFFFFFFFFu},
        {"NumCirOrange", 0xFFFF9A30u},
    };
    for (const auto& [name, ink] : strips)
        out.emplace_back(std::string("interface\\tex\\") + name + ".tga", DigitStrip(ink));
}

// Window 7, the party list: eight rows from the top (controls 0..7 the name
// plates, 8..15 the state bars, 16..23 the icon frames), then the job icons:
// 19 per row, the icon j of the row i (from the bottom) is control
// 175 - 19 i - j, drawn in the row's frame.
MenuBuilder PartyListWindow() {
    MenuBuilder m;
    constexpr int x = 640, y = 150, pitch = 28;
    for (int r = 0; r < 8; ++r)
        m.Field(x + 24, y + r * pitch, 132, 24, kLightField);
    for (int r = 0; r < 8; ++r) {
        const int bar = m.Field(x + 28, y + r * pitch + 17, 124, 4, 0xFFC03028u);
        m.Control(bar).m_bGauge = 1;
    }
    for (int r = 0; r < 8; ++r)
        m.Frame(x, y + r * pitch, 22, 24, kEdge);
    for (int n = 24; n < 24 + 8 * 19; ++n) {
        const int row = 7 - (175 - n) / 19; // from the top
        const int job = (175 - n) % 19;
        const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(0x30 + job * 9) << 16 |
                                static_cast<uint32_t>(0xE0 - job * 8) << 8 |
                                static_cast<uint32_t>(0x40 + job * 5);
        m.Field(x + 3, y + row * pitch + 3, 16, 18, colour);
    }
    return m;
}

// Window 14, the community window, with its three tabs. 0 the party tab's
// panel, 1 the friend and guild tabs' panel, 2 close, 3..5 the tabs (party,
// guild, friends), 6 make the chosen member the leader, 7..14 the members'
// state bars, 15..18 the party buttons (create, invite, mode 10, leave or
// expel), 19..26 the party rows (24 pixels apart from control 0's y + 75:
// the names at x + 99, the jobs at x + 197), 27, 28 spare, 29..38
// the guild rows' online marks, 39 where the chosen guild member is, 40..42
// unused, 43 and 44 the list's arrows (up and down, either end of the
// track), 45 and 46 the friend buttons (47 unused), 48..57 the friend rows' marks, 58..67
// the ten list rows (20 pixels apart from control 0's y + 71), 68 the cover
// of the empty rows (one pixel high, scaled to them), 69..72 spare toggles,
// 73 and 74 spare, 75..84 the guild rows' offline marks, 85 writing the
// guild's notice, 86..95 the guild rows' job fields, 96..99 the grade icons
// (master, 70, 90, 80), 100..109 the plain members' marks, 110 the guild's
// notice, 111 the scroll track, 112 its thumb, 113 the list's header.
MenuBuilder CommunityWindow() {
    MenuBuilder m;
    constexpr int w = 300, h = 380, rows = 71, partyRows = 78, kMarkX = 10;
    m.Panel(0, 0, w, h, "PARTY");
    m.Panel(0, 0, w, h, "COMMUNITY");
    m.Button(w - 30, 8, 22, 16, "X");
    const char* tabs[3] = {"PARTY", "GUILD", "FRIENDS"};
    for (int t = 0; t < 3; ++t) {
        const int tab = m.Button(10 + t * 80, 36, 76, 18, tabs[t]);
        m.Control(tab).m_bPush = 0;
        m.Control(tab).m_bToggle = 1;
    }
    m.Button(250, 36, 40, 18, "LEAD");
    for (int r = 0; r < 8; ++r) {
        const int bar = m.Field(99, partyRows + r * 24 + 15, 88, 4, 0xFFC03028u);
        m.Control(bar).m_bGauge = 1;
    }
    const char* partyButtons[4] = {"CREATE", "INVITE", "MODE", "LEAVE"};
    for (int b = 0; b < 4; ++b)
        m.Button(10 + b * 70, 282, 66, 18, partyButtons[b]);
    for (int r = 0; r < 8; ++r)
        m.ListRow(10, partyRows + r * 24 - 3, 280, 20);
    m.Area(0, 0, 0, 0);
    m.Area(0, 0, 0, 0);
    for (int r = 0; r < 10; ++r)
        m.Field(kMarkX, rows + r * 20 + 4, 12, 12, 0xFF30C040u);
    // 39 asks where the chosen member is; 40..42 have no use and take no room.
    m.Button(10, 300, 76, 18, "WHERE");
    for (int c = 40; c <= 42; ++c)
        m.Area(0, 0, 0, 0);
    m.Button(284, rows, 12, 12, "^");       // 43: the list up a row while held
    m.Button(284, rows + 188, 12, 12, "v"); // 44: down
    m.Button(10, 346, 76, 18, "ADD");
    m.Button(90, 346, 76, 18, "REMOVE");
    m.Area(0, 0, 0, 0); // 47: no use
    for (int r = 0; r < 10; ++r)
        m.Field(kMarkX, rows + r * 20 + 4, 12, 12, 0xFF4080E0u);
    // The names are written from 24 pixels in: the light rows start left of
    // them, the marks end before them.
    for (int r = 0; r < 10; ++r)
        m.ListRow(23, rows + r * 20, 203, 20);
    // The cover: one texel row (out of three of its colour), scaled to the
    // empty rows.
    const int cover = m.Field(10, 0, 220, 3, 0xFF607090u);
    m.Control(cover).m_rcSource[1] += 1;
    m.Control(cover).m_rcSource[3] = m.Control(cover).m_rcSource[1] + 1;
    for (int t = 0; t < 4; ++t)
        m.Area(0, 0, 0, 0);
    m.Area(0, 0, 0, 0);
    m.Area(0, 0, 0, 0);
    for (int r = 0; r < 10; ++r)
        m.Field(kMarkX, rows + r * 20 + 4, 12, 12, 0xFF707070u);
    m.Button(90, 300, 76, 18, "WRITE"); // 85: the notice written (master, grade 70)
    for (int r = 0; r < 10; ++r)
        m.Area(170, rows + r * 20, 56, 20);
    const uint32_t grades[4] = {0xFFE0C020u, 0xFF40C0C0u, 0xFFC040C0u, 0xFF8080E0u};
    for (uint32_t colour : grades)
        m.Field(0, 0, 10, 10, colour);
    for (int r = 0; r < 10; ++r)
        m.Field(158, rows + r * 20 + 5, 10, 10, 0xFFA0A0A0u);
    m.Button(170, 300, 76, 18, "NOTICE"); // 110: the guild's notice
    m.Field(284, rows + 14, 12, 172, 0xFF303848u);
    m.Button(284, rows + 14, 12, 12, "");
    m.Field(10, rows - 14, 220, 12, 0xFF283040u);
    return m;
}

// Window 16, the invitation: 0, 1, 2, 7 and 8 the panel of each kind
// (party, unite, trade, friend, guild), 3 the text's place (its black lines
// from 10 pixels below its top), 4 spare, 5 yes, 6 no.
MenuBuilder InvitationWindow() {
    MenuBuilder m;
    const char* kinds[5] = {"PARTY", "UNITE", "TRADE", "FRIEND", "GUILD"};
    m.Panel(0, 0, 150, 110, kinds[0]);
    m.Panel(0, 0, 150, 110, kinds[1]);
    m.Panel(0, 0, 150, 110, kinds[2]);
    m.Area(0, 26, 150, 50);
    m.Area(0, 0, 0, 0);
    m.Button(12, 82, 60, 20, "YES");
    m.Button(78, 82, 60, 20, "NO");
    m.Panel(0, 0, 150, 110, kinds[3]);
    m.Panel(0, 0, 150, 110, kinds[4]);
    return m;
}

// Windows 22 and 23, the character popups, which share one texture: 22 the
// own modes (0..4: modes 3, 10, 12, 11 and 16), 23 the actions on another
// player (0 unite, 1 trade, 2 party, 3 separate, 4 friend, 5 whisper,
// 6 guild, 7 the name's information). Each opens with its control 0 at the
// mouse.
void AddCharacterPopups(Members& out) {
    MenuBuilder m;
    const std::vector<std::string>& own = SampleOwnModeLabels();
    const char* other[8] = {"UNITE", "TRADE", "PARTY", "SEPARATE", "FRIEND", "WHISPER", "GUILD", "INFO"};
    for (int i = 0; i < 5; ++i) {
        const int b = m.Button(0, i * 20, 90, 18, own[static_cast<size_t>(i)].c_str());
        m.Control(b).m_bPush = 0;
        m.Control(b).m_bToggle = 1;
    }
    for (int i = 0; i < 8; ++i)
        m.Button(0, (i == 3 ? 0 : i) * 20, 90, 18, other[i]);
    auto menuFile = [&](int first, int count) {
        std::string s;
        const int32_t counts[2] = {1, count};
        s.append(reinterpret_cast<const char*>(counts), sizeof(counts));
        s.append(128, '\0');
        std::string name = "sample22.tga";
        name.resize(64, '\0');
        s += name;
        for (int i = first; i < first + count; ++i)
            s.append(reinterpret_cast<const char*>(&m.Control(i)), sizeof(MenuControl));
        return s;
    };
    out.emplace_back("interface\\22.menu", menuFile(0, 5));
    out.emplace_back("interface\\23.menu", menuFile(5, 8));
    out.emplace_back("interface\\tex\\sample22.tga", m.Texture());
}

// Window 64, founding a guild: 0 panel, 1 the colour gradient (drawn by
// the interface), 2 the hue bar, 3..5 the red, green and blue values, 6 the
// name field, 7 found, 8 cancel, 9 the colour under the cursor, 10 the
// chosen colour.
MenuBuilder GuildCreateWindow() {
    MenuBuilder m;
    constexpr int x = 220, y = 120;
    m.Panel(x, y, 300, 260, "NEW GUILD");
    m.Area(x + 16, y + 40, 128, 128);
    m.HueBar(x + 152, y + 40, 16, 128);
    for (int k = 0; k < 3; ++k)
        m.Field(x + 180, y + 40 + 22 * k, 40, 16);
    m.Field(x + 16, y + 188, 140, 18, kLightField);
    m.Button(x + 170, y + 224, 56, 20, "FOUND");
    m.Button(x + 232, y + 224, 56, 20, "CANCEL");
    m.Frame(x + 236, y + 40, 24, 24, kEdge);
    m.Frame(x + 236, y + 84, 24, 24, kEdge);
    return m;
}

// Window 65, the guild marks: 0 panel, 1 edit, 2 upload, 3 close, 4 and 5
// the list's pages back and on, 6 the chosen mark's place (40 x 40), 7 a
// new mark, 8 the list (11 x 5 cells of 26 pixels).
MenuBuilder GuildMarkListWindow() {
    MenuBuilder m;
    constexpr int x = 200, y = 100;
    m.Panel(x, y, 320, 290, "GUILD MARKS");
    m.Button(x + 70, y + 250, 56, 20, "EDIT");
    m.Button(x + 132, y + 250, 56, 20, "UPLOAD");
    m.Button(x + 290, y + 8, 22, 16, "X");
    m.Button(x + 17, y + 190, 30, 18, "<");
    m.Button(x + 273, y + 190, 30, 18, ">");
    m.Frame(x + 16, y + 236, 44, 44, kEdge);
    m.Button(x + 194, y + 250, 56, 20, "NEW");
    m.Field(x + 17, y + 44, 286, 130, 0xFF1C2234u);
    return m;
}

// Window 66, the mark editor: 0 panel, 1 the canvas (144 x 144), 2 the
// mark at its size, 3 the gradient, 4 the hue bar (the hue strip is read
// from its picture), 5 the colour under the cursor, 6 the chosen colour,
// 7..9 the red, green and blue values, 10 upload, 11 close, 12 undo the
// edits, 13 white.
MenuBuilder GuildMarkEditorWindow() {
    MenuBuilder m;
    constexpr int x = 180, y = 90;
    m.Panel(x, y, 360, 300, "MARK EDITOR");
    m.Area(x + 16, y + 44, 144, 144);
    m.Area(x + 172, y + 44, 16, 16);
    m.Area(x + 172, y + 70, 128, 128);
    m.HueBar(x + 308, y + 70, 16, 128);
    m.Frame(x + 200, y + 40, 24, 24, kEdge);
    m.Frame(x + 232, y + 40, 24, 24, kEdge);
    for (int k = 0; k < 3; ++k)
        m.Field(x + 16 + 48 * k, y + 204, 40, 16);
    m.Button(x + 16, y + 266, 64, 20, "UPLOAD");
    m.Button(x + 330, y + 8, 22, 16, "X");
    m.Button(x + 88, y + 266, 64, 20, "UNDO");
    m.Button(x + 172, y + 206, 64, 20, "WHITE");
    return m;
}

// Windows 67 and 76, a name to invite or to expel: 0 panel, 1 the name
// field, 2 OK, 3 cancel.
MenuBuilder GuildNameWindow(const char* title) {
    MenuBuilder m;
    constexpr int x = 300, y = 200;
    m.Panel(x, y, 200, 100, title);
    m.Field(x + 20, y + 36, 160, 18, kLightField);
    m.Button(x + 40, y + 68, 56, 20, "OK");
    m.Button(x + 104, y + 68, 56, 20, "CANCEL");
    return m;
}

// Window 71, the guild members: 0 panel, 1 the guild name, 2..4 the first
// row's grade, name and job columns, 5 the list's field, 6..15 the rows'
// leave or expel buttons, 16 and 17 scroll up and down, 18 close, 19 the
// title column, 20..28 spare, 29 the scroll track, 30 its thumb.
MenuBuilder GuildMembersWindow() {
    MenuBuilder m;
    constexpr int x = 200, y = 80, rows = 66;
    m.Panel(x, y, 380, 290, "MEMBERS");
    m.Field(x + 16, y + 34, 200, 18, kLightField);
    m.Area(x + 186, y + rows, 60, 20);
    m.Area(x + 20, y + rows, 90, 20);
    m.Area(x + 112, y + rows, 72, 20);
    m.Field(x + 16, y + rows, 300, 200, kLightField);
    for (int r = 0; r < 10; ++r)
        m.Button(x + 320, y + rows + 20 * r + 1, 26, 18, "X");
    m.Button(x + 350, y + rows, 18, 16, "<");
    m.Button(x + 350, y + rows + 184, 18, 16, ">");
    m.Button(x + 350, y + 8, 22, 16, "X");
    m.Area(x + 248, y + rows, 66, 20);
    for (int i = 20; i <= 28; ++i)
        m.Area(0, 0, 0, 0);
    m.Field(x + 352, y + rows + 18, 14, 164, 0xFF303848u);
    m.Button(x + 352, y + rows + 18, 14, 14, "");
    return m;
}

// Window 72, the grades: 0 panel, 1..3 the label fields of the grades 70,
// 80 and 90 (their names drawn in them), 4..6 their buttons, 7..9 their
// check marks, 10 OK, 11 cancel.
MenuBuilder GuildGradeWindow() {
    MenuBuilder m;
    constexpr int x = 300, y = 160;
    m.Panel(x, y, 220, 170, "GRADES");
    for (int k = 0; k < 3; ++k)
        m.Field(x + 16, y + 38 + 30 * k, 120, 22, kLightField);
    for (int k = 0; k < 3; ++k)
        m.Button(x + 142, y + 39 + 30 * k, 40, 20, "SET");
    for (int k = 0; k < 3; ++k)
        m.Field(x + 190, y + 43 + 30 * k, 12, 12, 0xFFE0C020u);
    m.Button(x + 40, y + 138, 64, 20, "OK");
    m.Button(x + 116, y + 138, 64, 20, "CANCEL");
    return m;
}

// Window 73, the guild notice: 0 panel, 1 the text field, 2 OK, 3 cancel.
MenuBuilder GuildNoticeWindow() {
    MenuBuilder m;
    constexpr int x = 240, y = 160;
    m.Panel(x, y, 300, 180, "NOTICE");
    m.Field(x + 16, y + 36, 268, 100, kLightField);
    m.Button(x + 80, y + 148, 64, 20, "OK");
    m.Button(x + 156, y + 148, 64, 20, "CANCEL");
    return m;
}

// Window 74, the guild notice: 0 panel, 1 the notice's place, 2 close.
// Window 75, the hourly reminder: its panel alone.
void AddGuildMenus(Members& out) {
    AddWindow(out, 64, GuildCreateWindow());
    AddWindow(out, 65, GuildMarkListWindow());
    AddWindow(out, 66, GuildMarkEditorWindow());
    AddWindow(out, 67, GuildNameWindow("INVITE"));
    AddWindow(out, 71, GuildMembersWindow());
    AddWindow(out, 72, GuildGradeWindow());
    AddWindow(out, 73, GuildNoticeWindow());
    MenuBuilder info;
    info.Panel(250, 180, 300, 150, "GUILD NOTICE");
    info.Field(266, 214, 268, 80, kLightField);
    info.Button(372, 302, 56, 20, "CLOSE");
    AddWindow(out, 74, info);
    MenuBuilder reminder;
    reminder.Panel(250, 60, 300, 40, "ONE HOUR PLAYED");
    AddWindow(out, 75, reminder);
    AddWindow(out, 76, GuildNameWindow("EXPEL"));
}

void AddCommunityMenus(Members& out) {
    AddWindow(out, 7, PartyListWindow());
    AddWindow(out, 14, CommunityWindow());
    AddWindow(out, 16, InvitationWindow());
    AddCharacterPopups(out);
    // Window 43, a friend's name: 0 panel, 1 add, 2 cancel, 3 the name's
    // field (edit box 9 drawn at control 0 + (14, 48)).
    MenuBuilder name;
    name.Panel(270, 200, 220, 110, "ADD A FRIEND");
    name.Button(300, 278, 70, 20, "ADD");
    name.Button(390, 278, 70, 20, "CANCEL");
    name.Field(280, 245, 200, 18, kLightField);
    AddWindow(out, 43, name);
    // Window 84 is with the catalogue's windows.
}

} // namespace

// Window 13, the area map: 0 panel, 1 close, markers in pairs from control 2
// (2k the normal marker, 2k + 1 the highlighted one) for eight places, then
// six controls that are not markers (the map's own buttons). A marked
// place's name is written under its marker (from 30 pixels below its top,
// 7 pixels a character, centred): the markers stand in staggered rows so
// that the names do not run into each other.
MenuBuilder AreaMapWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 300, 260, "AREA MAP");
    const int32_t* at = m.Control(panel).m_rcSource;
    m.AtlasPicture(at[0] + 8, at[1] + 30, 284, 200, 0xFF3C6A3Cu, 0xFF607090u);
    m.AtlasPicture(at[0] + 150, at[1] + 40, 8, 180, 0xFF5A8AB8u, 0xFF5A8AB8u);
    m.Button(270, 6, 22, 16, "X");
    constexpr int kPlaces[8][2] = {{30, 36},  {170, 36},  {100, 86},  {230, 86},
                                   {30, 136}, {170, 136}, {100, 186}, {230, 186}};
    for (const auto& [x, y] : kPlaces) {
        m.Frame(x, y, 32, 32, 0xFF8090A0u);
        m.Frame(x, y, 32, 32, 0xFFF0D040u);
    }
    for (int i = 0; i < 6; ++i)
        m.Area(20 + i * 44, 236, 40, 16);
    return m;
}

// Window 19, the quests: 0 panel, 1 close, 2 the detail view's place, 3
// and 4 the accepted and available tabs, 5 the available list's label, 6
// give up, 7 the detail's text ground, 8 and 9 unused, 10..13 open the
// character, skill, community and quest windows, 14 unused, 15 the accepted
// list's ground, 16 unused, 17 the available list's ground, 18..23 unused,
// 24..26 the detail's counts, 27 and 28 the available list's scroll track
// and thumb, 29 and 30 the map buttons of the progress and the return NPC,
// 31 unused. The marks the lists draw lie at the texture's foot: the ready
// and in-progress marks at (1, 985) and (1, 998), the two kind marks at
// (15, 985) and (29, 985).
MenuBuilder QuestWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 300, 330, "QUESTS");
    m.Button(272, 6, 22, 16, "X");
    m.Area(0, 0, 290, 240);
    m.Button(12, 34, 90, 18, "ACCEPTED");
    m.Button(106, 34, 90, 18, "AVAILABLE");
    m.Area(200, 34, 88, 18);
    m.Button(12, 290, 70, 16, "GIVE UP");
    m.Field(60, 72, 228, 212, kLightField);
    m.Area(0, 0, 0, 0);
    m.Area(0, 0, 0, 0);
    const char* tabs[4] = {"CHAR", "SKILL", "COMM", "QUEST"};
    for (int i = 0; i < 4; ++i)
        m.Button(8 + 52 * i, 310, 50, 16, tabs[i]);
    m.Area(0, 0, 0, 0);
    m.Field(12, 72, 274, 232, kLightField);
    m.Area(0, 0, 0, 0);
    m.Field(12, 94, 252, 196, kLightField);
    for (int i = 18; i <= 23; ++i)
        m.Area(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        m.Area(200, 236 + 16 * i, 80, 14);
    m.Field(270, 94, 12, 196);
    m.Field(270, 94, 12, 20, 0xFF607090u);
    m.Button(90, 290, 60, 16, "MAP");
    m.Button(156, 290, 60, 16, "MAP");
    m.Area(0, 0, 0, 0);
    m.AtlasPicture(1, 985, 14, 13, 0xFFF0C020u, 0xFF805000u);
    m.AtlasPicture(1, 998, 8, 8, 0xFF40C040u, 0xFF205020u);
    m.AtlasPicture(15, 985, 14, 13, 0xFF4080F0u, 0xFF203060u);
    m.AtlasPicture(29, 985, 15, 13, 0xFFE04040u, 0xFF602020u);
    return m;
}

// Window 26, the skill-learning page of an NPC: 0 panel, 1..10 five rows of
// a skill and its learn button, 11 unused, 12 and 13 the list up and down,
// 14 close, 15..19 unused areas, 20 and 21 the list's scroll track and thumb.
MenuBuilder LearningWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 220, 200, "LEARN");
    for (int r = 0; r < 5; ++r) {
        m.ListRow(12, 28 + r * 30, 140, 24);
        m.Button(158, 28 + r * 30, 40, 24, "OK");
    }
    m.Area(0, 0, 0, 0);
    m.Button(202, 180, 14, 14, "^");
    m.Button(186, 180, 14, 14, "V");
    m.Button(190, 6, 22, 16, "X");
    for (int i = 0; i < 5; ++i)
        m.Area(0, 0, 0, 0);
    m.Field(204, 28, 8, 150);
    m.Field(204, 28, 8, 16, 0xFF607090u);
    return m;
}

// Window 17, the skill window: 0 panel, 1 and 8 close, 2 and 3 scroll the
// list up and down, 4..7 raise the skill of a row, 9..12 open the
// character, skill, community and quest windows, 13..16 the four rows, 17
// the tab hint (none; the unspent points stand on the panel's light box),
// 18 and 19 the list's scroll track and thumb.
MenuBuilder SkillWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 290, 300, "SKILLS");
    m.Label(panel, 40, 36, "POINTS");
    m.Button(262, 6, 22, 16, "X");
    m.Button(268, 40, 16, 14, "^");
    m.Button(268, 260, 16, 14, "V");
    for (int r = 0; r < 4; ++r)
        m.Button(244, 72 + 55 * r, 20, 18, "+");
    m.Button(226, 278, 56, 16, "CLOSE");
    const char* tabs[4] = {"CHAR", "SKILL", "COMM", "QUEST"};
    for (int i = 0; i < 4; ++i)
        m.Button(8 + 52 * i, 278, 50, 16, tabs[i]);
    for (int r = 0; r < 4; ++r)
        m.ListRow(8, 56 + 55 * r, 232, 50);
    // 17 is the hint the four tab windows show while the mouse is on their
    // tabs' place: none here. The points are written in black on the box
    // that the panel holds.
    m.Inset(panel, 111, 31, 84, 16, kLightField);
    m.Area(0, 0, 0, 0);
    m.Field(270, 56, 12, 200);
    m.Field(270, 56, 12, 20, 0xFF607090u);
    return m;
}

// Window 25, a learned skill's details: 0 panel, 1 the name, 2..5 the
// level, kind, value and highest level, 6 the description.
MenuBuilder SkillDetailWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 195, 184, "");
    const char* labels[4] = {"LEVEL", "KIND", "VALUE", "MAX"};
    for (int i = 0; i < 4; ++i)
        m.Label(panel, 12, 48 + 18 * i, labels[i]);
    m.Frame(15, 25, 36, 36, 0xFF8090C0u);
    m.Field(58, 25, 126, 16, kLightField);
    for (int i = 0; i < 4; ++i)
        m.Field(113, 43 + 18 * i, 74, 16, kLightField);
    m.Field(8, 118, 180, 60, kLightField);
    return m;
}

// Window 27, learning a skill: 0 panel, 1 learn, 2 cancel, 3 empty, 4 the
// unspent points, 5 the cost, 6 the base value, 7 the description.
MenuBuilder LearnConfirmWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 190, 180, "");
    m.Label(panel, 56, 30, "POINTS");
    m.Label(panel, 56, 46, "COST");
    m.Label(panel, 56, 62, "VALUE");
    m.Button(20, 156, 70, 18, "LEARN");
    m.Button(100, 156, 70, 18, "CANCEL");
    m.Area(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i)
        m.Field(110, 27 + 16 * i, 70, 14, kLightField);
    m.Field(8, 74, 174, 74, kLightField);
    return m;
}

// Window 29, the own horse: 0 panel, 1 the horse's status box, 2..8 empty,
// 9 close, 10 the owner's name.
MenuBuilder HorseListWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 160, 84, "");
    m.Frame(14, 40, 33, 33, 0xFF8090C0u);
    for (int i = 0; i < 7; ++i)
        m.Area(0, 0, 0, 0);
    m.Button(134, 4, 22, 16, "X");
    m.Field(28, 15, 100, 18, kLightField);
    return m;
}

// The windows of the NPC services, the upgrade forms and the mail.

// Window 24, the upgrade: 0 panel, 1 the target, 2..6 five materials, 7 and
// 8 the recipe list up and down, 9 upgrade, 10 X, 11 close, 12 and 13
// unused, 14 and 15 the recipe list's track and thumb. The window writes in
// black on the panel: the instruction line at (14, 190), eight recipe lines
// from (14, 218), 14 pixels apart, 200 wide, and the chosen materials and
// their cost at (14, 347) and (14, 361), 250 wide: each on a light ground.
MenuBuilder UpgradeWindow() {
    MenuBuilder m;
    // 228 wide: the window ends where the inventory (opened with it) begins.
    const int panel = m.Panel(0, 0, 228, 420, "UPGRADE");
    const int32_t* at = m.Control(panel).m_rcSource;
    m.AtlasPicture(at[0] + 8, at[1] + 186, 212, 22, kLightField, 0xFF607090u);
    m.AtlasPicture(at[0] + 8, at[1] + 214, 202, 120, kLightField, 0xFF607090u);
    m.AtlasPicture(at[0] + 8, at[1] + 343, 212, 36, kLightField, 0xFF607090u);
    m.Label(panel, 26, 130, "ITEM");
    m.Label(panel, 80, 112, "MATERIALS");
    m.Frame(8, 30, 64, 96, 0xFF8090C0u);
    for (int i = 0; i < 5; ++i)
        m.Frame(80 + 40 * (i % 3), 30 + 40 * (i / 3), 33, 33, 0xFF8090C0u);
    m.Button(212, 214, 14, 14, "^");
    m.Button(212, 320, 14, 14, "V");
    m.Button(8, 392, 80, 18, "UPGRADE");
    m.Button(204, 6, 18, 16, "X");
    m.Button(140, 392, 80, 18, "CLOSE");
    m.Area(0, 0, 0, 0);
    m.Area(0, 0, 0, 0);
    m.Field(212, 230, 14, 88);
    m.Field(212, 230, 14, 16, 0xFF607090u);
    return m;
}

// Window 33, the code entry (the shopkeeper's 쿠폰을 등록한다): 0 panel
// (clears both boxes), 1 OK, 2 close, 3 the first box's field, 4 the
// second's. The boxes write from (40, 7) and (40, 27) of the window.
MenuBuilder NameChangeWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 220, 78, "");
    m.Label(panel, 6, 9, "CODE");
    m.Button(30, 52, 70, 18, "OK");
    m.Button(120, 52, 70, 18, "CLOSE");
    m.Field(36, 4, 178, 18, kLightField);
    m.Field(36, 24, 178, 18, kLightField);
    return m;
}

// Window 48, a letter written: 0 panel, 1 X, 2 close, 3 send, 4 friends,
// 5 guild, 6 the mailbox, 7 the name field (text box 11), 8 the title field
// (box 12), 9 the text field (the multi-line box), 10 money, 11 the
// attachment's slot, 12 the money sent and 13 the fee.
MenuBuilder MailWriteWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 400, 330, "LETTER");
    const std::pair<int, const char*> labels[] = {{60, "TO"}, {78, "TITLE"}, {98, "TEXT"}, {268, "ITEM"}};
    for (const auto& [y, label] : labels)
        m.Label(panel, 14, y, label);
    m.Label(panel, 214, 254, "MONEY");
    m.Label(panel, 232, 276, "FEE");
    m.Button(372, 6, 20, 16, "X");
    m.Button(300, 300, 80, 18, "CLOSE");
    m.Button(210, 300, 80, 18, "SEND");
    m.Button(260, 54, 60, 16, "FRIEND");
    m.Button(326, 54, 60, 16, "GUILD");
    m.Button(20, 300, 80, 18, "MAILBOX");
    m.Field(60, 56, 190, 16, kLightField);
    m.Field(60, 74, 320, 16, kLightField);
    m.Field(60, 94, 320, 150, kLightField);
    // The amount window opens at (325, 302) of the window, under the fields.
    m.Control(m.Button(104, 262, 70, 18, "MONEY")).m_bPush = 0;
    m.Frame(60, 256, 33, 33, 0xFF8090C0u);
    m.Field(280, 250, 100, 16, kLightField);
    m.Field(280, 272, 100, 16, kLightField);
    return m;
}

// Window 49, the mailbox: 0 panel, 1 X, 2 close, 3 and 4 unused, 5 down, 6
// up, then four controls a line for ten lines (7 + 4k the sender, 8 + 4k
// the title that opens the letter, 9 + 4k and 10 + 4k two marks), 47 and 48
// the list's track and thumb.
MenuBuilder MailboxWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 360, 300, "MAILBOX");
    m.Button(332, 6, 20, 16, "X");
    m.Button(270, 274, 80, 18, "CLOSE");
    m.Area(0, 0, 0, 0);
    m.Area(0, 0, 0, 0);
    m.Button(330, 246, 18, 14, "V");
    m.Button(330, 30, 18, 14, "^");
    for (int k = 0; k < 10; ++k) {
        const int y = 30 + 22 * k;
        m.Field(10, y, 90, 18, kLightField);
        m.ListRow(104, y, 180, 18);
        m.Frame(288, y, 16, 18, 0xFF8090C0u);
        m.Frame(308, y, 16, 18, 0xFFE0C040u);
    }
    m.Field(332, 48, 14, 194);
    m.Field(332, 48, 14, 20, 0xFF607090u);
    return m;
}

// Windows 50 and 52, the friend and guild lists for a letter: 0 panel, 1
// X, 2 close, 3 up, 4 down, 5 unused, 6..15 ten name lines.
MenuBuilder MailNamesWindow(const char* title) {
    MenuBuilder m;
    m.Panel(0, 0, 160, 280, title);
    m.Button(134, 6, 20, 16, "X");
    m.Button(40, 254, 80, 18, "CLOSE");
    m.Button(136, 30, 18, 14, "^");
    m.Button(136, 230, 18, 14, "V");
    m.Area(0, 0, 0, 0);
    for (int k = 0; k < 10; ++k)
        m.ListRow(10, 30 + 22 * k, 120, 18);
    return m;
}

// Window 51, a letter read: 0 panel, 1 X, 2 close, 3 take the attachment, 4
// delete, 5 reply, 6 back to the mailbox, 7 the attachment's frame, 8 the
// money's field, 9..11 the fields of the sender, the title and the text.
MenuBuilder MailReadWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 400, 330, "READ");
    m.Button(372, 6, 20, 16, "X");
    m.Button(310, 300, 70, 18, "CLOSE");
    m.Button(20, 300, 70, 18, "TAKE");
    m.Button(100, 300, 70, 18, "DELETE");
    m.Button(180, 300, 70, 18, "REPLY");
    m.Button(260, 300, 44, 18, "BACK");
    m.Frame(120, 262, 33, 33, 0xFF8090C0u);
    m.Field(198, 280, 82, 18, kLightField);
    m.Field(60, 52, 256, 18, kLightField);
    m.Field(60, 73, 256, 18, kLightField);
    m.Field(60, 93, 320, 160, kLightField);
    return m;
}

// Window 53, the upgrade chooser: 0 panel, 1 close, 2..4 the three forms.
MenuBuilder UpgradeChooserWindow() {
    MenuBuilder m;
    m.Panel(0, 0, 160, 120, "FORMS");
    m.Button(134, 6, 20, 16, "X");
    const char* labels[3] = {"ENCHANT", "REFINE", "GRADE"};
    for (int i = 0; i < 3; ++i)
        m.Button(20, 30 + 26 * i, 120, 20, labels[i]);
    return m;
}

// Windows 54, 55 and 56, the upgrade forms: 0 panel, 1 X, 2 close, 3 the
// request, 4 the target, 5..10 six materials (window 54 takes none: it is
// narrower, so that it ends left of the inventory).
MenuBuilder UpgradeFormWindow(const char* title, bool bMaterials) {
    MenuBuilder m;
    const int w = bMaterials ? 280 : 236;
    const int panel = m.Panel(0, 0, w, 200, title);
    m.Label(panel, 26, 130, "ITEM");
    m.Button(w - 26, 6, 20, 16, "X");
    m.Button(w - 90, 172, 80, 18, "CLOSE");
    m.Button(10, 172, 80, 18, "OK");
    m.Frame(12, 30, 64, 96, 0xFF8090C0u);
    if (bMaterials)
        m.Label(panel, 90, 112, "MATERIALS");
    for (int i = 0; i < 6; ++i) {
        if (bMaterials)
            m.Frame(90 + 62 * (i % 3), 30 + 40 * (i / 3), 33, 33, 0xFF8090C0u);
        else
            m.Area(0, 0, 0, 0);
    }
    return m;
}

void AddServiceMenus(Members& out) {
    AddWindow(out, 24, UpgradeWindow());
    AddWindow(out, 33, NameChangeWindow());
    AddWindow(out, 48, MailWriteWindow());
    AddWindow(out, 49, MailboxWindow());
    AddWindow(out, 50, MailNamesWindow("FRIENDS"));
    AddWindow(out, 51, MailReadWindow());
    AddWindow(out, 52, MailNamesWindow("GUILD"));
    AddWindow(out, 53, UpgradeChooserWindow());
    AddWindow(out, 54, UpgradeFormWindow("ENCHANT", false));
    AddWindow(out, 55, UpgradeFormWindow("REFINE", true));
    AddWindow(out, 56, UpgradeFormWindow("GRADE", true));
}

// Window 40, the options: 0 panel, 5 the changed mark, 6..9 and 56..60
// the screen sizes (6..9 sizes 0..3, 56..60 sizes 4..8; 54 and 55, sizes 2
// and 3 again, take no room: each size is listed once), 10 and 11 full
// screen or window, 12..16 the effect sound's and 22..26 the music's
// levels, 32 and 33 the cursor, 34..36 the shadow, 38 and 39 the effects,
// 40 and 41 the game type, 44 apply, 45 cancel, 46 defaults, 47..53 the
// frames that mark the size in use.
MenuBuilder OptionsWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 500, 330, "OPTIONS");
    const std::pair<int, const char*> labels[] = {{40, "SCREEN"},   {100, "DISPLAY"},  {122, "EFFECT SOUND"},
                                                  {144, "MUSIC"},   {166, "CURSOR"},   {188, "SHADOW"},
                                                  {210, "EFFECTS"}, {232, "GAME TYPE"}};
    for (const auto& [y, label] : labels)
        m.Label(panel, 12, y, label);
    const auto radio = [&](int x, int y, const char* label) { m.CheckBox(x, y, label); };
    const auto empty = [&](int n) {
        for (int i = 0; i < n; ++i)
            m.Area(0, 0, 0, 0);
    };
    empty(4);                   // 1..4
    radio(380, 304, "CHANGED"); // 5
    const char* sizes[4] = {"800X600", "800X600 II", "1024X768", "1024X768 II"};
    for (int i = 0; i < 4; ++i)
        radio(110 + 90 * i, 40, sizes[i]); // 6..9
    radio(110, 100, "FULL");
    radio(200, 100, "WINDOW");
    for (int i = 0; i < 5; ++i)
        radio(110 + 40 * i, 122, std::to_string(i).c_str()); // 12..16
    empty(5);                                                // 17..21
    for (int i = 0; i < 5; ++i)
        radio(110 + 40 * i, 144, std::to_string(i).c_str()); // 22..26
    empty(5);                                                // 27..31
    radio(110, 166, "GAME");
    radio(200, 166, "SYSTEM");
    for (int i = 0; i < 3; ++i)
        radio(110 + 50 * i, 188, std::to_string(i).c_str()); // 34..36
    empty(1);                                                // 37
    radio(110, 210, "OFF");
    radio(200, 210, "ON");
    radio(110, 232, "0");
    radio(200, 232, "1");
    empty(2); // 42, 43
    m.Button(250, 300, 56, 20, "APPLY");
    m.Button(316, 300, 56, 20, "CANCEL");
    m.Button(12, 300, 70, 20, "DEFAULT");
    // The frame of the size in use: 47 round both 800 x 600 boxes (sizes 0
    // and 1), 48 round both 1024 x 768 boxes (2 and 3), 49..53 round the
    // boxes of sizes 4..8.
    m.SelectionFrame(107, 37, 176, 18, 0xFFE0C040u); // 47
    m.SelectionFrame(287, 37, 176, 18, 0xFFE0C040u); // 48
    const auto wide = [](int i) { return std::pair<int, int>{110 + 90 * (i % 4), 60 + 20 * (i / 4)}; };
    for (int i = 0; i < 5; ++i) {
        const auto [x, y] = wide(i);
        m.SelectionFrame(x - 3, y - 3, 86, 18, 0xFFE0C040u); // 49..53
    }
    // 54 and 55 would be sizes 2 and 3 again, which 8 and 9 show: no room.
    empty(2);
    const char* more[5] = {"1280X800", "1440X900", "1280X720", "1600X900", "1920X1080"};
    for (int i = 0; i < 5; ++i) {
        const auto [x, y] = wide(i);
        radio(x, y, more[i]); // 56..60
    }
    return m;
}

// Window 81, the cash shop: 0 panel, 1 and 2 the balance's fields, 3
// close, 4 the billing page (the page number is written left of it), 5..9
// the categories, 10..54 the fifteen goods of a page in three columns,
// each a light tile (the icon at (15, 11), the name at (85, 7)), its buy
// and its gift button (the price and the label are written above them),
// 55 and 56 scroll, 57 and 58 the own-job filter on and off (one place),
// 59..61 take no room. The panel is wider than the usual atlas.
MenuBuilder CashShopWindow() {
    MenuBuilder m(1024);
    m.Panel(150, 40, 642, 540, "CASH SHOP");
    m.Field(162, 552, 150, 20, kLightField);
    m.Field(320, 552, 100, 20, kLightField);
    m.Button(762, 48, 22, 16, "X");
    m.Button(690, 552, 88, 20, "BILLING");
    const char* categories[5] = {"ALL", "WEAR", "ARMS", "USE", "ETC"};
    for (int i = 0; i < 5; ++i)
        m.Button(162 + 70 * i, 74, 66, 18, categories[i]);
    for (int r = 0; r < 15; ++r) {
        const int tx = 162 + 206 * (r % 3), ty = 100 + 88 * (r / 3);
        m.Field(tx, ty, 200, 84, kLightField);
        m.Button(tx + 140, ty + 62, 54, 17, "BUY");
        m.Button(tx + 80, ty + 62, 57, 17, "GIFT");
    }
    m.Button(770, 100, 16, 30, "-");
    m.Button(770, 510, 16, 30, "+");
    m.Button(520, 74, 70, 18, "MY JOB");
    m.Button(520, 74, 70, 18, "ALL JOBS");
    for (int c = 59; c <= 61; ++c)
        m.Area(0, 0, 0, 0);
    return m;
}

// Window 82, buying the chosen goods: 0 panel, 1 and 2 close, 3 buy, 4 buy
// for a friend (one place: 4 while the friend list is open), 5 the light
// ground of the goods' picture, name and explanation.
MenuBuilder CashPurchaseWindow() {
    MenuBuilder m;
    m.Panel(300, 250, 290, 176, "BUY");
    m.Button(560, 258, 22, 16, "X");
    m.Button(505, 398, 75, 20, "CANCEL");
    m.Button(310, 398, 90, 20, "BUY");
    m.Button(310, 398, 90, 20, "GIFT");
    m.Field(310, 276, 270, 114, kLightField);
    return m;
}

// Window 83, the friends a gift may go to: 0 panel, 1 and 2 scroll, 3..7
// the shown names.
MenuBuilder GiftFriendWindow() {
    MenuBuilder m;
    m.Panel(596, 250, 140, 160, "FRIENDS");
    m.Button(712, 280, 20, 16, "-");
    m.Button(712, 384, 20, 16, "+");
    for (int r = 0; r < 5; ++r)
        m.ListRow(604, 280 + 24 * r, 100, 20);
    return m;
}

// Window 84, the reward board: 0 panel, 1 close, 2..7 the large reward
// slots, 8..11 the small ones, 12 and 13 take no room, 14..25 the board's
// labels (14..17 wide, 18..25 narrow), 26 add the name as a friend, 27
// whisper to it.
MenuBuilder RewardBoardWindow() {
    MenuBuilder m;
    m.Panel(260, 150, 420, 320, "REWARD");
    m.Button(650, 158, 22, 16, "X");
    for (int i = 0; i < 6; ++i)
        m.Frame(272 + 66 * i, 270, 64, 64, 0xFF8090C0u);
    for (int i = 0; i < 4; ++i)
        m.Frame(272 + 40 * i, 344, 34, 34, 0xFF8090C0u);
    m.Area(0, 0, 0, 0);
    m.Area(0, 0, 0, 0);
    for (int i = 0; i < 4; ++i)
        m.Field(272 + 99 * i, 190, 94, 16, kLightField);
    for (int i = 0; i < 8; ++i)
        m.Field(272 + 99 * (i % 4), 214 + 24 * (i / 4), 72, 16, kLightField);
    m.Button(272, 436, 90, 22, "FRIEND");
    m.Button(372, 436, 90, 22, "WHISPER");
    return m;
}

// Window 86, the stat-point split: 0 panel, 1..3 the three stats' amounts
// (text box 10 is drawn over the chosen one), 4 the points left, 5 OK, 6
// close.
MenuBuilder StatSplitWindow() {
    MenuBuilder m;
    const int panel = m.Panel(0, 0, 200, 190, "POINTS");
    const char* stats[3] = {"POW", "DEX", "WIS"};
    // The points are centred in (x, y + 2) to (x + 50, y + 30) of each place.
    for (int i = 0; i < 3; ++i) {
        m.Label(panel, 12, 40 + 32 * i, stats[i]);
        m.ListRow(80, 30 + 32 * i, 50, 32);
    }
    m.Label(panel, 12, 136, "LEFT");
    m.Field(80, 126, 50, 32, kLightField);
    m.Button(12, 166, 80, 18, "OK");
    m.Button(108, 166, 80, 18, "CLOSE");
    return m;
}

void AddBarMenus(Members& out) {
    AddWindow(out, 40, OptionsWindow());
    AddWindow(out, 81, CashShopWindow());
    AddWindow(out, 82, CashPurchaseWindow());
    AddWindow(out, 83, GiftFriendWindow());
    AddWindow(out, 84, RewardBoardWindow());
    AddWindow(out, 86, StatSplitWindow());
}

std::vector<std::pair<std::string, std::string>> SampleMenus() {
    Members out;
    AddWindow(out, 0, LoginWindow());
    AddWindow(out, 1, ServerSelectWindow());
    AddWindow(out, 47, ServerListWindow());
    AddWindow(out, 2, CharacterSelectWindow());
    AddWindow(out, 18, DeletionCheckWindow());
    AddWindow(out, 3, CharacterCreationWindow());
    AddWindow(out, 4, ChatWindow());
    AddWindow(out, 5, MainBarWindow());
    AddWindow(out, 88, ChatNamePopup());
    AddWindow(out, 11, GameMenuWindow());
    AddWindow(out, 12, MessageBoxWindow());
    AddWindow(out, 15, HelpWindow());
    AddWindow(out, 46, PointsAmountWindow());
    AddWindow(out, 20, AmountWindow("MONEY"));
    AddWindow(out, 38, AmountWindow("PRICE"));
    AddWindow(out, 59, SecondFactorWindow());
    AddInventoryMenus(out);
    AddDigitStrips(out);
    AddGameValueWindows(out);
    AddShopAndServiceWindows(out);
    AddCommunityMenus(out);
    AddGuildMenus(out);
    AddWindow(out, 28, HorseEquipWindow());
    AddWindow(out, 90, ThirdEquipWindow());
    AddWindow(out, 35, CharmWindow(false));
    AddWindow(out, 36, CharmWindow(true));
    AddItemBillingMenus(out);
    AddWindow(out, 13, AreaMapWindow());
    AddWindow(out, 19, QuestWindow());
    AddWindow(out, 26, LearningWindow());
    AddWindow(out, 17, SkillWindow());
    AddWindow(out, 25, SkillDetailWindow());
    AddWindow(out, 27, LearnConfirmWindow());
    AddWindow(out, 29, HorseListWindow());
    AddServiceMenus(out);
    AddBarMenus(out);
    out.emplace_back("interface\\tex\\img_bg.tga", SlotPlate());
    out.emplace_back("interface\\tex\\ExplanTex.tga", ExplanBox());
    JoinSharedMenuTextures(out);
    return out;
}
