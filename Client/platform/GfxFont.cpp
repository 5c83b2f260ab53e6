#include "platform/GfxFont.h"

#include "platform/GfxDevice.h"

#include <algorithm>
#include <vector>

namespace plat {

GfxFont::GfxFont(std::shared_ptr<GfxDeviceLife> life, std::unique_ptr<TextFont> text)
    : m_life(std::move(life)), m_text(std::move(text)) {}

GfxFont::~GfxFont() = default;

HResult GfxFont::Begin() {
    return m_life->device ? kOk : kFail;
}

HResult GfxFont::End() {
    return m_life->device ? kOk : kFail;
}

int GfxFont::DrawText(std::string_view text, const GfxRect& rect, uint32_t flags, uint32_t argb) {
    GfxDevice* device = m_life->device;
    if (device == nullptr || text.empty())
        return 0;
    return device->DrawFontText(*this, text, rect, flags, argb);
}

int GfxFont::TextHeight(std::string_view text, uint32_t flags) {
    for (auto it = m_heights.begin(); it != m_heights.end(); ++it) {
        if (it->flags == flags && it->text == text) {
            m_heights.splice(m_heights.begin(), m_heights, it);
            return it->height;
        }
    }
    int height = 0;
    for (const TextExtent& e : m_text->MeasureLines(text, flags))
        height += e.height;
    m_heights.push_front({std::string(text), flags, height});
    if (m_heights.size() > kMaxBlocks)
        m_heights.pop_back();
    return height;
}

const GfxFont::Block* GfxFont::RenderBlock(GfxDevice& device, std::string_view text, uint32_t flags) {
    std::string key(text);
    key.push_back('\0');
    key += std::to_string(flags);
    for (auto it = m_blocks.begin(); it != m_blocks.end(); ++it) {
        if (it->key == key) {
            m_blocks.splice(m_blocks.begin(), m_blocks, it);
            return &m_blocks.front();
        }
    }
    const std::vector<TextExtent> lines = m_text->MeasureLines(text, flags);
    Block block;
    block.key = std::move(key);
    for (const TextExtent& e : lines) {
        block.width = std::max(block.width, e.width);
        block.height += e.height;
    }
    if (block.width <= 0 || block.height <= 0)
        return nullptr;
    block.margin = m_text->LineHeight() / 2 + 1;
    const int w = block.width + 2 * block.margin, h = block.height + 2 * block.margin;
    block.texture = device.CreateTexture(w, h, GfxFormat::A8R8G8B8);
    if (!block.texture)
        return nullptr;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    TextBitmap bitmap{pixels.data(), w, h, w * 4, TextPixels::Argb8888};
    const GfxRect layout{block.margin, block.margin, block.margin + block.width, block.margin + block.height};
    const GfxRect all{0, 0, w, h};
    m_text->Draw(bitmap, layout, text, flags & ~kTextVCenter, 0xFFFFFFFFu, &all);
    block.texture->Update(pixels.data(), w);
    m_blocks.push_front(std::move(block));
    if (m_blocks.size() > kMaxBlocks)
        m_blocks.pop_back();
    return &m_blocks.front();
}

} // namespace plat
