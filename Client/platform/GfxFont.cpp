/*
 * Draws text through the device and keeps the results of layout and rendering for reuse. DrawText
 * passes this font to the device's DrawFontText, while RenderBlock and TextHeight each look in
 * their own Recent store before they ask m_text to measure or draw. A returned Block belongs to
 * its store and may be dropped once enough other texts have been added, so it is not for keeping.
 */
#include "platform/GfxFont.h"

#include "platform/DrawnFrame.h"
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
    // Recorded before the draw, so the text is noted whatever DrawFontText returns.
    DrawnFrame::AddText(text, rect);
    return device->DrawFontText(*this, text, rect, flags, argb);
}

template <class Entry> Entry* GfxFont::Recent<Entry>::Find(std::string_view text, uint32_t flags) {
    const auto found = m_index.find(Key{text, flags});
    if (found == m_index.end())
        return nullptr;
    // Splicing relinks the node without moving it, so the iterator and the text view in the index
    // stay valid.
    m_list.splice(m_list.begin(), m_list, found->second);
    return &m_list.front();
}

template <class Entry> Entry& GfxFont::Recent<Entry>::Add(Entry entry) {
    m_list.push_front(std::move(entry));
    // The key views the text inside the list's node, which never moves.
    m_index[Key{m_list.front().text, m_list.front().flags}] = m_list.begin();
    if (m_list.size() > kMaxBlocks) {
        // The index entry goes first, because its key views text that pop_back destroys.
        m_index.erase(Key{m_list.back().text, m_list.back().flags});
        m_list.pop_back();
    }
    return m_list.front();
}

int GfxFont::TextHeight(std::string_view text, uint32_t flags) {
    if (const Height* kept = m_heights.Find(text, flags))
        return kept->height;
    int height = 0;
    for (const TextExtent& e : m_text->MeasureLines(text, flags))
        height += e.height;
    m_heights.Add({std::string(text), flags, height});
    return height;
}

const GfxFont::Block* GfxFont::RenderBlock(GfxDevice& device, std::string_view text, uint32_t flags) {
    if (const Block* kept = m_blocks.Find(text, flags))
        return kept;
    const std::vector<TextExtent> lines = m_text->MeasureLines(text, flags);
    Block block;
    for (const TextExtent& e : lines) {
        block.width = std::max(block.width, e.width);
        block.height += e.height;
    }
    // Nothing is stored on a failing path, so the next call measures again.
    if (block.width <= 0 || block.height <= 0)
        return nullptr;
    // A line height of 15 gives a margin of 8, so a block 100 wide needs a texture 116 wide.
    block.margin = m_text->LineHeight() / 2 + 1;
    const int w = block.width + 2 * block.margin, h = block.height + 2 * block.margin;
    block.texture = device.CreateTexture(w, h, GfxFormat::A8R8G8B8);
    if (!block.texture)
        return nullptr;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0u);
    TextBitmap bitmap{pixels.data(), w, h, w * 4, TextPixels::Argb8888};
    const GfxRect layout{block.margin, block.margin, block.margin + block.width, block.margin + block.height};
    const GfxRect all{0, 0, w, h};
    // The layout is exactly as tall as the measured lines, so centring is masked out; clipping to
    // the whole bitmap lets ink reach the margin.
    m_text->Draw(bitmap, layout, text, flags & ~kTextVCenter, 0xFFFFFFFFu, &all);
    block.texture->Update(pixels.data(), w);
    block.text = std::string(text);
    block.flags = flags;
    return &m_blocks.Add(std::move(block));
}

} // namespace plat
