#include "platform/GfxDevice.h"

#include "platform/GlDevice.h"
#include "platform/Log.h"
#include "platform/NullDevice.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <utility>

namespace plat {

uint32_t FvfVertexSize(uint32_t fvf) {
    uint32_t size = 0;
    switch (fvf & 0x00E) {
    case kFvfXyz:
        size = 12;
        break;
    case kFvfXyzRhw:
        size = 16;
        break;
    default:
        return 0;
    }
    if (fvf & kFvfNormal)
        size += 12;
    if (fvf & 0x020) // point size
        size += 4;
    if (fvf & kFvfDiffuse)
        size += 4;
    if (fvf & kFvfSpecular)
        size += 4;
    const uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    for (uint32_t i = 0; i < sets && i < 8; ++i) {
        static constexpr uint32_t kFloats[4] = {2, 3, 4, 1}; // by the set's size bits
        size += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
    }
    return size;
}

GfxBackend GfxBackendFromEnvironment() {
    const char* value = std::getenv("VERHOLT_GFX");
    if (value != nullptr && ::strcasecmp(value, "null") == 0)
        return GfxBackend::Null;
    return GfxBackend::Gl;
}

const char* GfxBackendName(GfxBackend backend) {
    return backend == GfxBackend::Null ? "null" : "gl";
}

GfxDevice::GfxDevice() : m_life(std::make_shared<GfxDeviceLife>()) {
    m_life->device = this;
    // The defaults of a fresh device with a depth buffer.
    std::memset(m_renderStates, 0, sizeof(m_renderStates));
    const std::pair<uint32_t, uint32_t> defaults[] = {
        {rs::kZEnable, kZTrue},
        {rs::kFillMode, kFillSolid},
        {rs::kShadeMode, 2},
        {rs::kZWriteEnable, 1},
        {rs::kSrcBlend, kBlendOne},
        {rs::kDestBlend, kBlendZero},
        {rs::kCullMode, kCullCcw},
        {rs::kZFunc, kCmpLessEqual},
        {rs::kAlphaFunc, kCmpAlways},
        {rs::kFogStart, std::bit_cast<uint32_t>(0.0f)},
        {rs::kFogEnd, std::bit_cast<uint32_t>(1.0f)},
        {rs::kFogDensity, std::bit_cast<uint32_t>(1.0f)},
        {53, 1},           // stencil fail: keep
        {54, 1},           // stencil z fail: keep
        {55, 1},           // stencil pass: keep
        {56, kCmpAlways},  // stencil function
        {58, 0xFFFFFFFFu}, // stencil mask
        {59, 0xFFFFFFFFu}, // stencil write mask
        {rs::kTextureFactor, 0xFFFFFFFFu},
        {136, 1}, // clipping
        {rs::kLighting, 1},
        {rs::kColorVertex, 1},
        {142, 1}, // local viewer
        {145, 1}, // diffuse material source: colour 1
        {146, 2}, // specular material source: colour 2
        {rs::kMultisampleAntialias, 1},
        {162, 0xFFFFFFFFu}, // multisample mask
        {rs::kColorWriteEnable, 0xF},
    };
    for (const auto& [state, value] : defaults)
        m_renderStates[state] = value;
    for (uint32_t stage = 0; stage < kStageCount; ++stage) {
        uint32_t* s = m_stageStates[stage];
        std::memset(s, 0, sizeof(m_stageStates[stage]));
        s[tss::kColorOp] = stage == 0 ? kTopModulate : kTopDisable;
        s[tss::kColorArg1] = kTaTexture;
        s[tss::kColorArg2] = kTaCurrent;
        s[tss::kAlphaOp] = stage == 0 ? kTopSelectArg1 : kTopDisable;
        s[tss::kAlphaArg1] = kTaTexture;
        s[tss::kAlphaArg2] = kTaCurrent;
        s[tss::kTexCoordIndex] = stage;
        s[tss::kAddressU] = s[tss::kAddressV] = s[tss::kAddressW] = kAddressWrap;
        s[tss::kMagFilter] = s[tss::kMinFilter] = kFilterPoint;
        s[tss::kMipFilter] = kFilterNone;
    }
}

GfxDevice::~GfxDevice() {
    m_life->device = nullptr;
}

std::unique_ptr<GfxSprite> GfxDevice::CreateSprite() {
    return std::make_unique<GfxSprite>(m_life);
}

std::unique_ptr<GfxFont> GfxDevice::CreateFont(const FontDesc& desc) {
    std::unique_ptr<TextFont> text = TextFont::Open(desc);
    if (!text)
        return nullptr;
    return std::make_unique<GfxFont>(m_life, std::move(text));
}

bool GfxDevice::IsTextureSizeValid(int width, int height, GfxFormat format) {
    if (width < 1 || height < 1 || width > 8192 || height > 8192 || format != GfxFormat::A8R8G8B8) {
        LogLine("gfx: cannot make a texture of %dx%d in format %u", width, height,
                static_cast<unsigned>(format));
        return false;
    }
    return true;
}

int GfxDevice::DrawFontText(GfxFont& font, std::string_view text, const GfxRect& rect, uint32_t flags,
                            uint32_t argb) {
    const GfxFont::Block* block = font.RenderBlock(*this, text, flags);
    if (block == nullptr)
        return 0;
    // The block goes where its lines belong in the rectangle.
    int x = rect.left;
    if (flags & kTextCenter)
        x = rect.left + (rect.right - rect.left - block->width) / 2;
    else if (flags & kTextRight)
        x = rect.right - block->width;
    int y = rect.top;
    if ((flags & kTextSingleLine) && (flags & kTextVCenter))
        y = rect.top + (rect.bottom - rect.top - block->height) / 2;
    GfxSpriteDraw d;
    d.texture = block->texture.get();
    d.source = {0, 0, block->texture->Width(), block->texture->Height()};
    d.translation = {static_cast<float>(x - block->margin), static_cast<float>(y - block->margin)};
    d.colour = argb;
    d.bClip = true;
    d.clip = rect;
    if (Failed(DrawSprite(d)))
        return 0;
    return block->height;
}

HResult GfxDevice::SetRenderState(uint32_t state, uint32_t value) {
    if (state >= rs::kCount)
        return kInvalidArg;
    m_renderStates[state] = value;
    return kOk;
}

uint32_t GfxDevice::GetRenderState(uint32_t state) const {
    return state < rs::kCount ? m_renderStates[state] : 0;
}

HResult GfxDevice::SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) {
    if (stage >= kStageCount || type >= tss::kCount)
        return kInvalidArg;
    m_stageStates[stage][type] = value;
    return kOk;
}

uint32_t GfxDevice::GetTextureStageState(uint32_t stage, uint32_t type) const {
    return stage < kStageCount && type < tss::kCount ? m_stageStates[stage][type] : 0;
}

uint64_t GfxDevice::IndexCountOf(GfxPrimitive type, uint32_t primitiveCount) {
    const uint64_t n = primitiveCount;
    switch (type) {
    case GfxPrimitive::PointList:
        return n;
    case GfxPrimitive::LineList:
        return n * 2;
    case GfxPrimitive::LineStrip:
        return n + 1;
    case GfxPrimitive::TriangleList:
        return n * 3;
    case GfxPrimitive::TriangleStrip:
    case GfxPrimitive::TriangleFan:
        return n + 2;
    }
    return 0;
}

HResult GfxDevice::TestCooperativeLevel() {
    switch (m_lostState) {
    case LostState::Lost:
        m_lostState = LostState::NotReset;
        return kDeviceLost;
    case LostState::NotReset:
        return kDeviceNotReset;
    case LostState::None:
        break;
    }
    return kOk;
}

HResult GfxDevice::Reset(int width, int height) {
    if (width <= 0 || height <= 0)
        return kInvalidArg;
    HResult hr = ResetBuffers(width, height);
    if (Succeeded(hr)) {
        m_width = width;
        m_height = height;
        m_lostState = LostState::None;
    }
    return hr;
}

std::unique_ptr<GfxDevice> CreateGfxDevice(GfxBackend backend, const GfxCreateParams& params) {
    if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) {
        LogLine("gfx: bad back-buffer size %dx%d", params.backBufferWidth, params.backBufferHeight);
        return nullptr;
    }
    if (backend == GfxBackend::Null)
        return std::make_unique<NullDevice>(params);
    return GlDevice::Create(params);
}

} // namespace plat
