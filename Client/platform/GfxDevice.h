#pragma once

#include "platform/GfxBuffer.h"
#include "platform/GfxFont.h"
#include "platform/GfxRenderTarget.h"
#include "platform/GfxSprite.h"
#include "platform/GfxStates.h"
#include "platform/GfxTexture.h"
#include "platform/GfxTypes.h"
#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

// The drawing device. Two backends: "gl" draws with OpenGL 2.1 (compatibility
// profile) into the main window; "null" draws nothing and records the calls,
// for tests. The back buffer is addressed top-down like the game's rectangles.
namespace plat {

enum class GfxBackend { Gl, Null };

// The backend named by VERHOLT_GFX ("gl" or "null"); gl when unset or unknown.
GfxBackend GfxBackendFromEnvironment();
const char* GfxBackendName(GfxBackend backend);

// Clear flags (the values the game passes).
constexpr uint32_t kClearTarget = 1;
constexpr uint32_t kClearZBuffer = 2;
constexpr uint32_t kClearStencil = 4;

struct GfxDeviceDesc {
    std::string videoDriver; // SDL video driver, "none" for the null backend
    std::string renderer;    // GL_RENDERER
    std::string vendor;      // GL_VENDOR
    std::string version;     // GL_VERSION
    // The adapter as the game describes it: its name and the driver version
    // (high: major << 16 | minor, low: patch << 16 | build).
    std::string adapterDescription;
    uint32_t driverVersionHigh = 0;
    uint32_t driverVersionLow = 0;
};

struct GfxCreateParams {
    int backBufferWidth = 800;
    int backBufferHeight = 600;
};

class GfxDevice;

// What one frame (from one Present to the next) sent to the device: draws
// (sprites included) and state changes (gl: the pipeline settings sent after
// the state cache; null: render states, stage states and textures that took
// another value).
struct GfxFrameCounts {
    uint32_t draws = 0;
    uint32_t stateChanges = 0;
    uint64_t uploadBytes = 0; // textures, buffers and vertices from memory copied to the card
    uint32_t stateHits = 0;   // gl: settings the state cache found in place and did not send
};

// What the device's sprites, fonts, textures and buffers know of it: the
// device while it exists, null afterwards, and the resources released since
// the device last looked (so that it never draws with one that is gone).
struct GfxDeviceLife {
    GfxDevice* device = nullptr;

    // Any thread: a texture or buffer of the device goes.
    void Released(const void* resource);
    // The resources released since the last call.
    std::vector<const void*> TakeReleased();

    std::mutex mutex;
    bool bAlive = true;
    std::vector<const void*> released;
    // Set with the first release since the last take: a take with nothing
    // released does not lock.
    std::atomic<bool> bAnyReleased{false};
};

// D3DX-style "default" for the sizes, levels and filters of GfxImageLoad.
constexpr uint32_t kGfxDefault = 0xFFFFFFFFu;

// Image filters (low byte) of GfxImageLoad.
constexpr uint32_t kImageFilterNone = 1;
constexpr uint32_t kImageFilterPoint = 2;
constexpr uint32_t kImageFilterLinear = 3;
constexpr uint32_t kImageFilterTriangle = 4;
constexpr uint32_t kImageFilterBox = 5;

// How a texture is made from an image file held in memory.
struct GfxImageLoad {
    uint32_t width = kGfxDefault;          // kGfxDefault or 0: the image's own
    uint32_t height = kGfxDefault;         //
    uint32_t mipLevels = kGfxDefault;      // kGfxDefault or 0: the full chain
    uint32_t usage = 0;                    //
    GfxFormat format = GfxFormat::Unknown; // Unknown: the file's (with alpha when keyed)
    GfxPool pool = GfxPool::Managed;       //
    uint32_t filter = kGfxDefault;         // resizing to width x height: kImageFilter*
    uint32_t mipFilter = kGfxDefault;      // making the lower levels: kImageFilter*
    uint32_t colourKey = 0;                // 0xAARRGGBB made transparent black; 0 none
};

class GfxDevice {
public:
    GfxDevice();
    virtual ~GfxDevice();
    GfxDevice(const GfxDevice&) = delete;
    GfxDevice& operator=(const GfxDevice&) = delete;

    virtual GfxBackend Backend() const = 0;
    const GfxDeviceDesc& Desc() const { return m_desc; }
    int BackBufferWidth() const { return m_width; }
    int BackBufferHeight() const { return m_height; }

    // kOk, kDeviceLost (nothing may be drawn) or kDeviceNotReset (Reset due).
    HResult TestCooperativeLevel();
    // Re-creates the back buffer in the given size; the device is usable again.
    HResult Reset(int width, int height);
    // Marks the device lost: the next TestCooperativeLevel says lost, the
    // following ones not-reset until Reset.
    void MarkLost() { m_lostState = LostState::Lost; }

    virtual HResult Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) = 0;
    virtual HResult BeginScene() = 0;
    virtual HResult EndScene() = 0;
    // Shows the back buffer: the whole of it (both null), or the source
    // rectangle of the back buffer into the destination rectangle of the
    // window (in back-buffer coordinates); the rest of the window keeps what
    // it showed before.
    virtual HResult Present(const GfxRect* source, const GfxRect* destination) = 0;
    // The back buffer as 0xAARRGGBB pixels, rows top-down.
    virtual HResult ReadBackBuffer(std::vector<uint32_t>& pixels) = 0;

    // A texture of width x height texels (1 to 8192 each) in format
    // A8R8G8B8 with levels mip levels (clamped to 1 .. the full chain), all
    // pixels 0; nullptr (logged) when it cannot be made. Any thread.
    std::unique_ptr<GfxTexture> CreateTexture(int width, int height, GfxFormat format, int levels = 1);
    // A texture from an image file held in memory (BMP, TGA, JPEG, PNG, DDS),
    // made as load says: the pixels are kept as A8R8G8B8 with the alpha the
    // asked-for format keeps (none for formats without alpha, one bit for
    // DXT1 and A1R5G5B5, four for A4R4G4B4). kFail with a reason in error
    // when the image does not decode, kInvalidArg for null data. Any thread.
    HResult CreateTextureFromFileInMemory(const void* data, size_t size, const GfxImageLoad& load,
                                          std::unique_ptr<GfxTexture>& out, std::string* error = nullptr);
    // A vertex buffer of length bytes whose vertices have the format fvf, or
    // an index buffer of 16-bit (Index16) or 32-bit (Index32) indices; all
    // bytes 0. kInvalidArg for an empty buffer or an unknown format. Any thread.
    HResult CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, GfxPool pool,
                               std::unique_ptr<GfxVertexBuffer>& out);
    HResult CreateIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format, GfxPool pool,
                              std::unique_ptr<GfxIndexBuffer>& out);
    std::unique_ptr<GfxSprite> CreateSprite();
    // A font of the nearest installed face; nullptr (logged) when none.
    std::unique_ptr<GfxFont> CreateFont(const FontDesc& desc);

    // Between BeginScene and EndScene: draws one sprite (kFail outside a
    // scene, kInvalidArg for a texture of another device).
    virtual HResult DrawSprite(const GfxSpriteDraw& draw) = 0;
    // Between BeginScene and EndScene: draws a font's text (GfxFont::DrawText).
    virtual int DrawFontText(GfxFont& font, std::string_view text, const GfxRect& rect, uint32_t flags,
                             uint32_t argb);

    // Render states (rs::k*) and texture-stage states (tss::k*) of stages 0
    // to 7, kept by number from the device's defaults on; the backend applies
    // them when it draws. kInvalidArg for a number outside the kept range.
    virtual HResult SetRenderState(uint32_t state, uint32_t value);
    uint32_t GetRenderState(uint32_t state) const;
    virtual HResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value);
    uint32_t GetTextureStageState(uint32_t stage, uint32_t type) const;
    // All render states (rs::kCount) and one stage's states (tss::kCount,
    // stage below kStageCount) as kept.
    const uint32_t* RenderStates() const { return m_renderStates; }
    const uint32_t* StageStates(uint32_t stage) const { return m_stageStates[stage]; }

    // The texture of a stage (null: none), the vertex stream (stream 0 only)
    // with its stride in bytes, the index buffer with the vertex number that
    // index 0 means, and the vertex format the stream is read with. A texture
    // or buffer that is released drops out of these by itself.
    virtual HResult SetTexture(uint32_t stage, GfxTexture* texture);
    GfxTexture* GetTexture(uint32_t stage);
    virtual HResult SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t stride);
    // Where the next stream draws read their positions instead of stream 0:
    // three floats a vertex, 12 bytes apart, vertex firstVertex of the
    // buffer standing for vertex 0 of stream 0 (so the base vertex of the
    // indices moves both). Null: from stream 0 again. A draw from memory
    // drops it, as it drops stream 0.
    virtual HResult SetPositionStream(GfxVertexBuffer* buffer, uint32_t firstVertex);
    GfxVertexBuffer* GetPositionStream() const { return m_positions; }
    virtual HResult SetIndices(GfxIndexBuffer* buffer, uint32_t baseVertexIndex);
    virtual HResult SetVertexShader(uint32_t fvf);
    uint32_t GetVertexShader() const { return m_fvf; }
    // The world, view, projection and texture-stage transforms
    // (kTransform*); kInvalidArg for another number.
    virtual HResult SetTransform(uint32_t state, const Matrix4& matrix);
    HResult GetTransform(uint32_t state, Matrix4& matrix) const;
    // Lights 0 to 7: the values and whether each is on; kInvalidArg for
    // another index. The gl backend lights with the directional ones.
    virtual HResult SetLight(uint32_t index, const GfxLight& light);
    HResult GetLight(uint32_t index, GfxLight& light) const;
    virtual HResult LightEnable(uint32_t index, bool bEnable);
    // The material of lit vertices (a vertex colour stands in for its diffuse).
    virtual HResult SetMaterial(const GfxMaterial& material);
    const GfxMaterial& GetMaterial() const { return m_material; }
    bool IsLightEnabled(uint32_t index) const { return index < kLightCount && m_lightOn[index]; }
    static constexpr uint32_t kLightCount = 8;

    // A texture to draw into, width x height (1 to 8192 each) of a colour
    // format (A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4),
    // one level, with a depth buffer of its own when bDepth; nullptr
    // (logged) when it cannot be made. Any thread.
    std::unique_ptr<GfxRenderTarget> CreateRenderTarget(int width, int height, GfxFormat format, bool bDepth);
    // Outside a scene: clears and draws go into the target, whose size is
    // the viewport, until EndTargetScene ends that scene (kFail inside a
    // scene or without one; kInvalidArg for a target of another device).
    virtual HResult BeginTargetScene(GfxRenderTarget& target);
    virtual HResult EndTargetScene();

    // The graphics card's memory in KiB, where the driver tells it.
    virtual bool QueryVideoMemory(uint32_t& totalKiB, uint32_t& freeKiB) {
        (void)totalKiB;
        (void)freeKiB;
        return false;
    }

    // Between BeginScene and EndScene: draws primitiveCount primitives of the
    // set index buffer from startIndex on, whose indices (plus the base
    // vertex) lie in minIndex .. minIndex + numVertices - 1 of the set vertex
    // stream. kFail outside a scene, kInvalidArg for an empty or out-of-range
    // draw.
    virtual HResult DrawIndexedPrimitive(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                         uint32_t startIndex, uint32_t primitiveCount) = 0;

    // Between BeginScene and EndScene: draws primitiveCount primitives of the
    // set vertex stream from vertex startVertex on. kFail outside a scene,
    // kInvalidArg for an empty draw or one past the stream.
    virtual HResult DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount) = 0;
    // The same from vertices in memory, stride bytes apart, in the set vertex
    // format; afterwards no vertex stream is set.
    virtual HResult DrawPrimitiveUP(GfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                                    uint32_t stride) = 0;

    // Indices a draw of primitiveCount primitives of the type reads; 0 for an
    // unknown type.
    static uint64_t IndexCountOf(GfxPrimitive type, uint32_t primitiveCount);

    // Whether point-list draws of a format with kFvfPSize take each point's
    // size from its vertex (in place of rs::kPointSize, scaled and held like
    // it); where not, the vertex sizes are passed over.
    virtual bool DrawsVertexPointSizes() const { return false; }

    // Skinned instances drawn by the device (GL with a vertex program). A
    // record an instance: the world matrix's first three columns (m[0..3][j]
    // each; normals go through the inverse transpose of its 3 x 3), the
    // material's ambient, diffuse and emissive, and its palette: the first
    // bone matrix (x 3) and the bone count.
    struct SkinInstance {
        float world[3][4];
        GfxColourValue ambient, diffuse, emissive;
        float palette[4];
    };
    static SkinInstance MakeSkinInstance(const Matrix4& world, const GfxMaterial& material,
                                         uint32_t firstBone, uint32_t boneCount);
    // Whether DrawSkinned draws.
    virtual bool SkinsOnGpu() const { return false; }
    // The bone matrices and instance records the next skinned draws read
    // (copied, in place of the last); kFail where they do not fit.
    virtual HResult SetSkinData(const Matrix4* bones, uint32_t boneCount, const SkinInstance* instances,
                                uint32_t instanceCount) {
        (void)bones;
        (void)boneCount;
        (void)instances;
        (void)instanceCount;
        return kFail;
    }
    // Between BeginScene and EndScene: the triangle list of the set index
    // buffer from startIndex on, over vertices 0 .. numVertices - 1 of the
    // set stream (plus the base vertex; of a
    // format with a normal and one texture set), once for each instance
    // firstInstance .. firstInstance + instanceCount - 1: each vertex moved
    // by the bone of its instance's palette that the float at boneOffset of
    // the vertex names (one outside the palette leaves the vertex), then by
    // the instance's world and the set transforms; lit with the instance's
    // material and the vertex's unmoved normal. kFail where texture
    // coordinates are generated or the device cannot. The program stays
    // until EndSkinnedDraws or another draw.
    virtual HResult DrawSkinned(uint32_t boneOffset, uint32_t numVertices, uint32_t startIndex,
                                uint32_t primitiveCount, uint32_t firstInstance, uint32_t instanceCount) {
        (void)boneOffset;
        (void)numVertices;
        (void)startIndex;
        (void)primitiveCount;
        (void)firstInstance;
        (void)instanceCount;
        return kFail;
    }
    virtual void EndSkinnedDraws() {}

    // The counts of the last presented frame.
    const GfxFrameCounts& LastFrameCounts() const { return m_lastFrame; }
    // What follows counts to the pass named (a string that lives on) as well,
    // until the next call; "other" at the start of each frame. The last
    // frame's passes in the order first named (at most kCountedPasses, a
    // name past those counting as "other").
    void CountPass(const char* name);
    struct PassCounts {
        const char* name = nullptr; // null: unused
        GfxFrameCounts counts;
    };
    static constexpr size_t kCountedPasses = 8;
    const PassCounts* LastPassCounts() const { return m_lastPasses; }

protected:
    void CountDraw() {
        ++m_frame.draws;
        ++m_passes[m_pass].counts.draws;
    }
    void CountStateChanges(uint32_t n) {
        m_frame.stateChanges += n;
        m_passes[m_pass].counts.stateChanges += n;
    }
    void CountStateHits(uint32_t n) {
        m_frame.stateHits += n;
        m_passes[m_pass].counts.stateHits += n;
    }
    void CountUploadBytes(uint64_t n) {
        m_frame.uploadBytes += n;
        m_passes[m_pass].counts.uploadBytes += n;
    }
    // Counts the backend keeps apart (state changes, uploaded bytes) into the
    // running pass's.
    virtual void TakePendingCounts() {}
    // At Present: the running frame's counts become the last frame's.
    void EndFrameCounts();

    virtual HResult ResetBuffers(int width, int height) = 0;
    virtual std::unique_ptr<GfxTexture> MakeTexture(int width, int height, GfxFormat format, int levels) = 0;
    virtual std::unique_ptr<GfxVertexBuffer> MakeVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                                              GfxPool pool);
    virtual std::unique_ptr<GfxIndexBuffer> MakeIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format,
                                                            GfxPool pool);
    virtual std::unique_ptr<GfxRenderTarget> MakeRenderTarget(int width, int height, GfxFormat format,
                                                              bool bDepth);
    // Checks a texture size and format for CreateTexture.
    static bool IsTextureSizeValid(int width, int height, GfxFormat format);
    // Forgets the textures and buffers released since the last look.
    void DropReleased() {
        if (m_life->bAnyReleased.load(std::memory_order_acquire))
            DropReleasedNow();
    }
    void DropReleasedNow();
    // Checks an indexed draw against the set buffers: every index it reads
    // lies in its buffer, and every vertex they name (plus the base vertex)
    // in the stream. Fills the draw's stream facts on success.
    struct IndexedDraw {
        GfxVertexBuffer* vertices = nullptr;
        GfxIndexBuffer* indices = nullptr;
        uint32_t stride = 0;
        uint32_t fvf = 0;
        uint32_t baseVertex = 0;
        uint64_t indexCount = 0;
        // The position stream and its vertex that stands for vertex 0.
        GfxVertexBuffer* positions = nullptr;
        uint32_t positionFirst = 0;
    };
    HResult CheckIndexedDraw(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices, uint32_t startIndex,
                             uint32_t primitiveCount, IndexedDraw& draw);
    // Checks a draw of the set stream from startVertex on (DrawPrimitive);
    // fills the draw's stream facts (no indices) on success.
    HResult CheckStreamDraw(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount,
                            IndexedDraw& draw);
    // Checks that the position stream, if one is set, holds the positions of
    // stream vertices 0 .. streamEnd - 1; puts it into the draw.
    HResult CheckPositions(uint64_t streamEnd, IndexedDraw& draw) const;
    static constexpr uint32_t kPositionBytes = 12;
    // Checks a draw from memory (DrawPrimitiveUP) and drops the stream setting.
    HResult CheckMemoryDraw(GfxPrimitive type, uint32_t primitiveCount, const void* vertices, uint32_t stride,
                            IndexedDraw& draw);

    struct Transforms {
        Matrix4 world = Matrix4::Identity();
        Matrix4 view = Matrix4::Identity();
        Matrix4 projection = Matrix4::Identity();
        Matrix4 texture[kStageCount];
    };

    std::shared_ptr<GfxDeviceLife> m_life;
    GfxDeviceDesc m_desc;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_renderStates[rs::kCount];
    uint32_t m_stageStates[kStageCount][tss::kCount];
    GfxTexture* m_textures[kStageCount] = {};
    GfxVertexBuffer* m_stream = nullptr;
    uint32_t m_streamStride = 0;
    GfxVertexBuffer* m_positions = nullptr;
    uint32_t m_positionFirst = 0;
    GfxIndexBuffer* m_indices = nullptr;
    uint32_t m_baseVertex = 0;
    uint32_t m_fvf = 0;
    uint32_t m_fvfSize = 0; // FvfVertexSize(m_fvf)
    GfxLight m_lights[kLightCount] = {};
    bool m_lightOn[kLightCount] = {};
    GfxMaterial m_material;
    Transforms m_transforms;

private:
    GfxFrameCounts m_frame;
    GfxFrameCounts m_lastFrame;
    PassCounts m_passes[kCountedPasses] = {{"other", {}}};
    PassCounts m_lastPasses[kCountedPasses];
    size_t m_pass = 0;
    enum class LostState { None, Lost, NotReset };
    LostState m_lostState = LostState::None;
};

// Creates a device of the backend; the gl backend draws into the main window,
// which must exist. nullptr (logged) on failure.
std::unique_ptr<GfxDevice> CreateGfxDevice(GfxBackend backend, const GfxCreateParams& params);

} // namespace plat
