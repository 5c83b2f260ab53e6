#pragma once

#include "platform/GfxTypes.h"
#include "platform/Result.h"
#include "platform/TextFont.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

// The device font: draws code-page-949 text into a rectangle of the back
// buffer in a colour (GfxDevice::CreateFont makes it). Rendered texts are kept
// as textures, so a text drawn every frame costs one sprite draw. Once the
// device is gone its draws do nothing. Used on the drawing thread.
namespace plat {

class GfxDevice;
class GfxTexture;
struct GfxDeviceLife;

class GfxFont {
public:
    GfxFont(std::shared_ptr<GfxDeviceLife> life, std::unique_ptr<TextFont> text);
    ~GfxFont();
    GfxFont(const GfxFont&) = delete;
    GfxFont& operator=(const GfxFont&) = delete;

    const TextFont& Text() const { return *m_text; }

    // Bracket a run of draws; a draw also works on its own.
    HResult Begin();
    HResult End();

    // Draws the text in the rectangle by the flags (TextFont.h) in the colour;
    // nothing outside the rectangle. Returns the height of the text, 0 when
    // nothing was drawn.
    int DrawText(std::string_view text, const GfxRect& rect, uint32_t flags, uint32_t argb);

    // A text rendered white (its alpha the coverage) into a texture: the
    // block of its lines, aligned among themselves by the flags, with a margin
    // for ink outside the advance.
    struct Block {
        std::string text;
        uint32_t flags = 0;
        std::unique_ptr<GfxTexture> texture;
        int width = 0; // the block without the margin
        int height = 0;
        int margin = 0;
    };
    // The block of the text, rendered on first use; nullptr for an empty text
    // or when the device cannot make the texture.
    const Block* RenderBlock(GfxDevice& device, std::string_view text, uint32_t flags);

    // The height of the text's lines by the flags (what DrawText returns when
    // it draws). The texts measured last are kept, so a text drawn every
    // frame is laid out once.
    int TextHeight(std::string_view text, uint32_t flags);

private:
    static constexpr size_t kMaxBlocks = 128;

    // The entries (each with its text and flags) used last, at most
    // kMaxBlocks, found by text and flags through a hash index.
    template <class Entry> class Recent {
    public:
        // The entry, now the most recently used; nullptr when not kept.
        Entry* Find(std::string_view text, uint32_t flags);
        // Keeps the entry as the most recently used (its text and flags not
        // kept yet); drops the least recently used past kMaxBlocks.
        Entry& Add(Entry entry);

    private:
        struct Key {
            std::string_view text; // the entry's own text
            uint32_t flags = 0;
            bool operator==(const Key&) const = default;
        };
        struct KeyHash {
            size_t operator()(const Key& k) const {
                return std::hash<std::string_view>()(k.text) ^ (size_t{k.flags} * 0x9E3779B97F4A7C15ull);
            }
        };
        std::list<Entry> m_list; // most recently used first
        std::unordered_map<Key, typename std::list<Entry>::iterator, KeyHash> m_index;
    };

    std::shared_ptr<GfxDeviceLife> m_life;
    std::unique_ptr<TextFont> m_text;
    Recent<Block> m_blocks;
    struct Height {
        std::string text;
        uint32_t flags = 0;
        int height = 0;
    };
    Recent<Height> m_heights;
};

} // namespace plat
