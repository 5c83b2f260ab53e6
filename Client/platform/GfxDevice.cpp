/*
 * Keeps the drawing state that both backends share and checks draws against it before a backend
 * sends anything. Setters store states, transforms, lights and plain pointers to the bound
 * textures and buffers; the Check functions then turn the bound streams, strides and vertex format
 * into an IndexedDraw or refuse it. The bound pointers own nothing, so resources report their end
 * through the shared GfxDeviceLife, and the device clears matching bindings before it reads or
 * changes them. Creation works in two steps: arguments are checked here, then a virtual Make
 * function builds the object and it is tied to that life record. Draw and state counts are
 * gathered per frame and per named pass until the frame is closed.
 */
#include "platform/GfxDevice.h"

#include "platform/GlDevice.h"
#include "platform/Log.h"
#include "platform/NullDevice.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <utility>

namespace plat {

namespace {
// 256 MiB, or 268435456 bytes; a buffer of exactly this length is still accepted.
constexpr uint32_t kMaxBufferBytes = 256u << 20;
} // namespace

// Adds up the bytes of one vertex from the format bits. Zero means the position type is not
// supported, and callers use it as their test for a bad format. For example, kFvfXyz with a
// normal, a diffuse colour and one two-float texture set gives 12 + 12 + 4 + 8 = 36.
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
    if (fvf & kFvfPSize)
        size += 4;
    if (fvf & kFvfDiffuse)
        size += 4;
    if (fvf & kFvfSpecular)
        size += 4;
    const uint32_t sets = (fvf & kFvfTexCountMask) >> kFvfTexCountShift;
    // Each set has two size bits from bit 16 up, so the eighth set uses bits 30 and 31. The bound
    // of 8 keeps a larger count in the format from shifting a 32-bit value by 32 or more, which is
    // undefined.
    for (uint32_t i = 0; i < sets && i < 8; ++i) {
        static constexpr uint32_t kFloats[4] = {2, 3, 4, 1}; // by the set's size bits
        // The size bits are not the float count itself: 0 means two floats, so a format that
        // leaves them clear gets 8 bytes a set, while 3 means a single float of 4 bytes.
        size += 4 * kFloats[(fvf >> (16 + 2 * i)) & 3];
    }
    return size;
}

GfxBackend GfxBackendFromEnvironment() {
    const char* value = std::getenv("VERHOLT_GFX");
    // The comparison ignores case, so "NULL" selects the null backend too.
    if (value != nullptr && ::strcasecmp(value, "null") == 0)
        return GfxBackend::Null;
    return GfxBackend::Gl;
}

const char* GfxBackendName(GfxBackend backend) {
    return backend == GfxBackend::Null ? "null" : "gl";
}

// Writes the defaults straight into the arrays, because a virtual setter called from this
// constructor would not reach the backend's override.
GfxDevice::GfxDevice() : m_life(std::make_shared<GfxDeviceLife>()) {
    m_life->device = this;
    // The defaults of a fresh device with a depth buffer.
    std::memset(m_renderStates, 0, sizeof(m_renderStates));
    // Float-valued states are kept as their bit patterns in the same uint32_t array: 1.0f is
    // stored as 0x3F800000, not as 1. Code that reads them must cast the bits back.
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
        {rs::kPointSize, std::bit_cast<uint32_t>(1.0f)},
        {rs::kPointSizeMin, std::bit_cast<uint32_t>(1.0f)},
        {rs::kPointScaleA, std::bit_cast<uint32_t>(1.0f)},
        {rs::kPointScaleB, std::bit_cast<uint32_t>(0.0f)},
        {rs::kPointScaleC, std::bit_cast<uint32_t>(0.0f)},
        {rs::kMultisampleAntialias, 1},
        {162, 0xFFFFFFFFu}, // multisample mask
        {rs::kPointSizeMax, std::bit_cast<uint32_t>(64.0f)},
        {rs::kColorWriteEnable, 0xF},
    };
    // These writes have no range check, so every state number in the table must stay below
    // rs::kCount.
    for (const auto& [state, value] : defaults)
        m_renderStates[state] = value;
    // Only stage 0 starts with working colour and alpha operations; the others start disabled.
    // Each stage reads the texture coordinate set of its own number.
    for (uint32_t stage = 0; stage < kStageCount; ++stage) {
        m_transforms.texture[stage] = Matrix4::Identity();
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

// Sprites, fonts and resources can hold the life record longer than the device exists. Clearing it
// under the mutex means a release on another thread is either queued before this point and
// discarded, or finds bAlive false and queues nothing.
GfxDevice::~GfxDevice() {
    std::lock_guard<std::mutex> lock(m_life->mutex);
    m_life->device = nullptr;
    m_life->bAlive = false;
    m_life->released.clear();
}

// The pointer is queued only as an address to compare with the bindings; it is not followed, since
// the object behind it is going away.
void GfxDeviceLife::Released(const void* resource) {
    std::lock_guard<std::mutex> lock(mutex);
    if (bAlive) {
        released.push_back(resource);
        bAnyReleased.store(true, std::memory_order_release);
    }
}

std::vector<const void*> GfxDeviceLife::TakeReleased() {
    std::vector<const void*> out;
    // The check without the lock keeps the common case cheap. A release that arrives just after it
    // is not lost: it stays queued with the flag set for the next call.
    if (!bAnyReleased.load(std::memory_order_acquire))
        return out;
    std::lock_guard<std::mutex> lock(mutex);
    out.swap(released);
    // The flag is cleared while the mutex is still held, so a later release can only set it after
    // this store. Clearing it after unlocking could wipe out the flag of a newly queued release.
    bAnyReleased.store(false, std::memory_order_relaxed);
    return out;
}

std::unique_ptr<GfxTexture> GfxDevice::CreateTexture(int width, int height, GfxFormat format, int levels) {
    if (!IsTextureSizeValid(width, height, format))
        return nullptr;
    std::unique_ptr<GfxTexture> texture = MakeTexture(width, height, format, levels);
    // Ties the texture to the life record, through which its release is reported so that bindings
    // to it can be dropped.
    if (texture)
        texture->SetDeviceLife(m_life);
    return texture;
}

std::unique_ptr<GfxVertexBuffer> GfxDevice::MakeVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                                             GfxPool pool) {
    return std::make_unique<GfxVertexBuffer>(length, usage, fvf, pool);
}

std::unique_ptr<GfxIndexBuffer> GfxDevice::MakeIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format,
                                                           GfxPool pool) {
    return std::make_unique<GfxIndexBuffer>(length, usage, format, pool);
}

HResult GfxDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                                      std::unique_ptr<GfxVertexBuffer>& out) {
    // The caller's old buffer goes first, so out is null after any refusal.
    out.reset();
    // A format of 0 is accepted as "none given"; a nonzero one must have a size that FvfVertexSize
    // can work out.
    if (length == 0 || length > kMaxBufferBytes || (fvf != 0 && FvfVertexSize(fvf) == 0)) {
        LogLine("gfx: cannot make a vertex buffer of %u bytes in format 0x%x", length, fvf);
        return kInvalidArg;
    }
    out = MakeVertexBuffer(length, usage, fvf, pool);
    out->SetDeviceLife(m_life);
    return kOk;
}

HResult GfxDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                                     std::unique_ptr<GfxIndexBuffer>& out) {
    out.reset();
    if (length == 0 || length > kMaxBufferBytes ||
        (format != GfxFormat::Index16 && format != GfxFormat::Index32)) {
        LogLine("gfx: cannot make an index buffer of %u bytes in format %u", length,
                static_cast<unsigned>(format));
        return kInvalidArg;
    }
    out = MakeIndexBuffer(length, usage, format, pool);
    out->SetDeviceLife(m_life);
    return kOk;
}

void GfxDevice::CountPass(const char* name) {
    // Counts still pending belong to the pass that was running, so they must be taken before
    // m_pass changes.
    TakePendingCounts();
    size_t n = 0;
    while (n < kCountedPasses && m_passes[n].name != nullptr && std::strcmp(m_passes[n].name, name) != 0)
        ++n;
    // Slot 0 is always "other", which leaves seven slots for new names. With the table full, an
    // unknown name counts to slot 0.
    if (n == kCountedPasses) {
        m_pass = 0;
        return;
    }
    // Only the pointer is kept, though names are compared by content, so the string must outlive
    // both the running and the last frame's table.
    if (m_passes[n].name == nullptr)
        m_passes[n].name = name;
    m_pass = n;
}

void GfxDevice::EndFrameCounts() {
    m_lastFrame = m_frame;
    m_frame = {};
    std::copy(std::begin(m_passes), std::end(m_passes), std::begin(m_lastPasses));
    std::fill(std::begin(m_passes), std::end(m_passes), PassCounts{});
    // The fill above also wiped the name of slot 0. CountPass looks for the first unnamed slot, so
    // without this the first pass named would take the place of "other".
    m_passes[0].name = "other";
    m_pass = 0;
}

// Clears every binding whose address was released. The stride and first vertex beside a cleared
// pointer may stay as they were, because the draw checks test the pointer first.
void GfxDevice::DropReleasedNow() {
    for (const void* gone : m_life->TakeReleased()) {
        for (GfxTexture*& t : m_textures)
            if (t == gone)
                t = nullptr;
        if (m_stream == gone)
            m_stream = nullptr;
        if (m_positions == gone)
            m_positions = nullptr;
        if (m_indices == gone)
            m_indices = nullptr;
    }
}

HResult GfxDevice::SetTexture(uint32_t stage, GfxTexture* texture) {
    if (stage >= kStageCount)
        return kInvalidArg;
    // Must come before the new pointer is stored. A new texture can be allocated at the address of
    // a released one, and a release still queued for that address would otherwise clear the fresh
    // binding at the next look. The other binding setters keep the same order.
    DropReleased();
    m_textures[stage] = texture;
    return kOk;
}

GfxTexture* GfxDevice::GetTexture(uint32_t stage) {
    if (stage >= kStageCount)
        return nullptr;
    DropReleased();
    return m_textures[stage];
}

HResult GfxDevice::SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t stride) {
    if (stream != 0)
        return kInvalidArg;
    DropReleased();
    m_stream = buffer;
    m_streamStride = stride;
    return kOk;
}

HResult GfxDevice::SetPositionStream(GfxVertexBuffer* buffer, uint32_t firstVertex) {
    DropReleased();
    m_positions = buffer;
    // A null buffer also resets the offset, so no old first vertex is left behind.
    m_positionFirst = buffer != nullptr ? firstVertex : 0;
    return kOk;
}

HResult GfxDevice::SetIndices(GfxIndexBuffer* buffer, uint32_t baseVertexIndex) {
    DropReleased();
    m_indices = buffer;
    m_baseVertex = baseVertexIndex;
    return kOk;
}

HResult GfxDevice::SetVertexShader(uint32_t fvf) {
    const uint32_t size = FvfVertexSize(fvf);
    if (size == 0)
        return kInvalidArg;
    // The size is cached with the format so that draws need not work it out again; the two must
    // change together. A refused format leaves the previous pair in place.
    m_fvf = fvf;
    m_fvfSize = size;
    return kOk;
}

HResult GfxDevice::SetTransform(uint32_t state, const Matrix4& matrix) {
    if (state == kTransformWorld)
        m_transforms.world = matrix;
    else if (state == kTransformView)
        m_transforms.view = matrix;
    else if (state == kTransformProjection)
        m_transforms.projection = matrix;
    else if (state >= kTransformTexture0 && state < kTransformTexture0 + kStageCount)
        m_transforms.texture[state - kTransformTexture0] = matrix;
    else
        return kInvalidArg;
    return kOk;
}

HResult GfxDevice::SetLight(uint32_t index, const GfxLight& light) {
    if (index >= kLightCount)
        return kInvalidArg;
    m_lights[index] = light;
    return kOk;
}

HResult GfxDevice::GetLight(uint32_t index, GfxLight& light) const {
    if (index >= kLightCount)
        return kInvalidArg;
    light = m_lights[index];
    return kOk;
}

HResult GfxDevice::LightEnable(uint32_t index, bool bEnable) {
    if (index >= kLightCount)
        return kInvalidArg;
    m_lightOn[index] = bEnable;
    return kOk;
}

HResult GfxDevice::SetMaterial(const GfxMaterial& material) {
    m_material = material;
    return kOk;
}

// Fills the draw as it goes, so its contents are meaningful only when kOk is returned.
HResult GfxDevice::CheckStreamDraw(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount,
                                   IndexedDraw& draw) {
    DropReleased();
    draw = {};
    draw.indexCount = IndexCountOf(type, primitiveCount);
    draw.vertices = m_stream;
    draw.stride = m_streamStride;
    draw.fvf = m_fvf;
    const uint32_t vertexSize = m_fvfSize;
    if (draw.indexCount == 0 || draw.vertices == nullptr || vertexSize == 0 || draw.stride < vertexSize)
        return kInvalidArg;
    // The last vertex needs only its own bytes, not a full stride. With 100 bytes, a vertex size
    // of 20 and a stride of 32, (100 - 20) / 32 + 1 = 3 vertices fit, the last ending at byte 84.
    // The length test in front stops the unsigned subtraction from wrapping.
    const uint64_t streamVertices =
        draw.vertices->Length() < vertexSize ? 0 : (draw.vertices->Length() - vertexSize) / draw.stride + 1;
    // The sum is made in 64 bits, so a large startVertex cannot wrap round to a small number and
    // pass.
    if (uint64_t{startVertex} + draw.indexCount > streamVertices)
        return kInvalidArg;
    draw.baseVertex = startVertex;
    return CheckPositions(uint64_t{startVertex} + draw.indexCount, draw);
}

HResult GfxDevice::CheckPositions(uint64_t streamEnd, IndexedDraw& draw) const {
    if (m_positions == nullptr)
        return kOk;
    if ((draw.fvf & 0x00E) == kFvfXyzRhw)
        return kInvalidArg; // transformed vertices carry four floats
    // For example, a first vertex of 100 and a streamEnd of 50 need (100 + 50) * 12 = 1800 bytes.
    // The test covers the range from stream vertex 0, not just the vertices that the draw reads.
    if ((uint64_t{m_positionFirst} + streamEnd) * kPositionBytes > m_positions->Length())
        return kInvalidArg;
    draw.positions = m_positions;
    draw.positionFirst = m_positionFirst;
    return kOk;
}

HResult GfxDevice::CheckMemoryDraw(GfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                                   uint32_t stride, IndexedDraw& draw) {
    DropReleased();
    // The stream bindings are dropped before the arguments are checked, so a refused draw loses
    // them as well. The index buffer stays set.
    m_stream = nullptr;
    m_streamStride = 0;
    m_positions = nullptr;
    m_positionFirst = 0;
    draw = {};
    draw.indexCount = IndexCountOf(type, primitiveCount);
    draw.stride = stride;
    draw.fvf = m_fvf;
    const uint32_t vertexSize = m_fvfSize;
    if (draw.indexCount == 0 || vertices == nullptr || vertexSize == 0 || stride < vertexSize)
        return kInvalidArg;
    return kOk;
}

HResult GfxDevice::GetTransform(uint32_t state, Matrix4& matrix) const {
    if (state == kTransformWorld)
        matrix = m_transforms.world;
    else if (state == kTransformView)
        matrix = m_transforms.view;
    else if (state == kTransformProjection)
        matrix = m_transforms.projection;
    else if (state >= kTransformTexture0 && state < kTransformTexture0 + kStageCount)
        matrix = m_transforms.texture[state - kTransformTexture0];
    else
        return kInvalidArg;
    return kOk;
}

HResult GfxDevice::CheckIndexedDraw(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                    uint32_t startIndex, uint32_t primitiveCount, IndexedDraw& draw) {
    DropReleased();
    draw = {};
    draw.indexCount = IndexCountOf(type, primitiveCount);
    // primitiveCount needs its own test, because a strip or fan of zero primitives still gives an
    // index count of 2.
    if (numVertices == 0 || primitiveCount == 0 || draw.indexCount == 0)
        return kInvalidArg;
    draw.vertices = m_stream;
    draw.indices = m_indices;
    draw.stride = m_streamStride;
    draw.fvf = m_fvf;
    draw.baseVertex = m_baseVertex;
    const uint32_t vertexSize = m_fvfSize;
    if (draw.vertices == nullptr || draw.indices == nullptr || vertexSize == 0 || draw.stride < vertexSize)
        return kInvalidArg;
    // Whole vertices in the stream.
    const uint64_t streamVertices =
        draw.vertices->Length() < vertexSize ? 0 : (draw.vertices->Length() - vertexSize) / draw.stride + 1;
    // end is one past the last stream vertex the draw may name, base vertex included, in 64 bits
    // so that the sums cannot wrap.
    const uint64_t first = uint64_t{draw.baseVertex} + minIndex, end = first + numVertices;
    if (end > streamVertices)
        return kInvalidArg;
    uint32_t lo = 0, hi = 0;
    if (!draw.indices->IndexRange(startIndex, draw.indexCount, lo, hi))
        return kInvalidArg;
    // Compares the indices actually read with the range the caller promised. The first test must
    // come first, since it keeps hi - minIndex from wrapping. With minIndex 10 and numVertices 4,
    // a highest index of 13 passes (3 < 4) and 14 is refused.
    if (lo < minIndex || hi - minIndex >= numVertices)
        return kInvalidArg;
    return CheckPositions(end, draw);
}

std::unique_ptr<GfxSprite> GfxDevice::CreateSprite() {
    // The sprite shares the life record instead of holding a bare device pointer, so it can tell
    // when the device has gone.
    return std::make_unique<GfxSprite>(m_life);
}

std::unique_ptr<GfxFont> GfxDevice::CreateFont(const FontDesc& desc) {
    std::unique_ptr<TextFont> text = TextFont::Open(desc);
    if (!text)
        return nullptr;
    return std::make_unique<GfxFont>(m_life, std::move(text));
}

// Both limits are inclusive, so 1 and 8192 pass. A8R8G8B8 is the only format accepted here.
bool GfxDevice::IsTextureSizeValid(int width, int height, GfxFormat format) {
    if (width < 1 || height < 1 || width > 8192 || height > 8192 || format != GfxFormat::A8R8G8B8) {
        LogLine("gfx: cannot make a texture of %dx%d in format %u", width, height,
                static_cast<unsigned>(format));
        return false;
    }
    return true;
}

// Gets the text as a ready-made texture block from the font, places it and draws it as one sprite.
// Returns the block's height, or 0 when there is no block or the sprite could not be drawn.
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
    // Vertical centring takes effect only together with kTextSingleLine; otherwise the text starts
    // at the top.
    if ((flags & kTextSingleLine) && (flags & kTextVCenter))
        y = rect.top + (rect.bottom - rect.top - block->height) / 2;
    GfxSpriteDraw d;
    d.texture = block->texture.get();
    d.source = {0, 0, block->texture->Width(), block->texture->Height()};
    // The whole texture is drawn, margin included, so it is moved back by the margin to put the
    // text itself at x, y.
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
    // An out-of-range number reads as 0, which cannot be told apart from a state that holds 0.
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

GfxDevice::SkinInstance GfxDevice::MakeSkinInstance(const Matrix4& world, const GfxMaterial& material,
                                                    uint32_t firstBone, uint32_t boneCount) {
    // The zero initialisation matters for the last two palette floats, which are not set below.
    SkinInstance r{};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 4; ++i)
            r.world[j][i] = world.m[i][j];
    r.ambient = material.ambient;
    r.diffuse = material.diffuse;
    r.emissive = material.emissive;
    // The first bone is scaled by 3, so bone 5 is stored as 15; the bone count beside it is not
    // scaled.
    r.palette[0] = static_cast<float>(firstBone) * 3.0f;
    r.palette[1] = static_cast<float>(boneCount);
    return r;
}

uint64_t GfxDevice::IndexCountOf(GfxPrimitive type, uint32_t primitiveCount) {
    // Widened before the arithmetic, since three times a large 32-bit count would overflow. Four
    // triangles read 12 indices as a list but 6 as a strip or fan.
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
        // Asking changes the answer: the loss is reported once, and later calls return
        // kDeviceNotReset until a Reset succeeds. A caller that ignores the first result will not
        // see kDeviceLost again for the same loss.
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
    // The size and the lost state change only after the buffers were made, so a failed Reset keeps
    // the old size and leaves a lost device lost.
    if (Succeeded(hr)) {
        m_width = width;
        m_height = height;
        m_lostState = LostState::None;
    }
    return hr;
}

std::unique_ptr<GfxDevice> CreateGfxDevice(GfxBackend backend, const GfxCreateParams& params) {
    // The size is checked before the backend is chosen, so both backends refuse the same sizes.
    if (params.backBufferWidth <= 0 || params.backBufferHeight <= 0) {
        LogLine("gfx: bad back-buffer size %dx%d", params.backBufferWidth, params.backBufferHeight);
        return nullptr;
    }
    if (backend == GfxBackend::Null)
        return std::make_unique<NullDevice>(params);
    return GlDevice::Create(params);
}

} // namespace plat
