#pragma once

#include "platform/GfxFont.h"
#include "platform/GfxSprite.h"
#include "platform/GfxStates.h"
#include "platform/GfxTexture.h"
#include "platform/GfxTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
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

// What the device's sprites, fonts and textures know of it: the device while
// it exists, null afterwards.
struct GfxDeviceLife {
    GfxDevice* device = nullptr;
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

    // A texture of width x height texels (1 to 8192 each), all pixels 0;
    // nullptr (logged) when it cannot be made.
    virtual std::unique_ptr<GfxTexture> CreateTexture(int width, int height, GfxFormat format) = 0;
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

    // Between BeginScene and EndScene: draws primitiveCount primitives of the
    // set index buffer from startIndex on, whose indices (plus the base
    // vertex) lie in minIndex .. minIndex + numVertices - 1 of the set vertex
    // stream. kFail outside a scene, kInvalidArg for an empty or out-of-range
    // draw.
    virtual HResult DrawIndexedPrimitive(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                         uint32_t startIndex, uint32_t primitiveCount) = 0;

    // Indices a draw of primitiveCount primitives of the type reads; 0 for an
    // unknown type.
    static uint64_t IndexCountOf(GfxPrimitive type, uint32_t primitiveCount);

protected:
    virtual HResult ResetBuffers(int width, int height) = 0;
    // Checks a texture size and format for CreateTexture.
    static bool IsTextureSizeValid(int width, int height, GfxFormat format);

    std::shared_ptr<GfxDeviceLife> m_life;
    GfxDeviceDesc m_desc;
    int m_width = 0;
    int m_height = 0;
    uint32_t m_renderStates[rs::kCount];
    uint32_t m_stageStates[kStageCount][tss::kCount];

private:
    enum class LostState { None, Lost, NotReset };
    LostState m_lostState = LostState::None;
};

// Creates a device of the backend; the gl backend draws into the main window,
// which must exist. nullptr (logged) on failure.
std::unique_ptr<GfxDevice> CreateGfxDevice(GfxBackend backend, const GfxCreateParams& params);

} // namespace plat
