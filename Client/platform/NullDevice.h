#pragma once

#include "platform/GfxDevice.h"

#include <cstddef>
#include <string>
#include <vector>

// The device without pixels: every call succeeds and leaves a line in the
// call log ("Clear 1 ff000000", "Present 0,0,800,14 0,0,800,14", ...).
namespace plat {

class NullDevice : public GfxDevice {
public:
    explicit NullDevice(const GfxCreateParams& params);

    GfxBackend Backend() const override { return GfxBackend::Null; }
    bool DrawsVertexPointSizes() const override { return true; }
    bool TargetKeepsAlpha() const override; // NullRenderTarget.cpp: as the gl backend's
    HResult Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    HResult BeginScene() override;
    HResult EndScene() override;
    HResult Present(const GfxRect* source, const GfxRect* destination) override;
    // There are no pixels: a black image of the back buffer's size.
    HResult ReadBackBuffer(std::vector<uint32_t>& pixels) override;
    // "DrawSprite 64x32 0,0,64,32 ffffffff"
    HResult DrawSprite(const GfxSpriteDraw& draw) override;
    // "DrawText 10,580,400,595 0 ffffffff <text as UTF-8>"; returns the
    // height the text measures.
    int DrawFontText(GfxFont& font, std::string_view text, const GfxRect& rect, uint32_t flags,
                     uint32_t argb) override;
    // "SetRenderState 7 1"
    HResult SetRenderState(uint32_t state, uint32_t value) override;
    // "SetTextureStageState 0 1 4"
    HResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    // "SetTexture 0 4x4" (or "SetTexture 0 null")
    HResult SetTexture(uint32_t stage, GfxTexture* texture) override;
    // "SetStreamSource 0 32", "SetIndices 0", "SetVertexShader 274",
    // "SetTransform 256"
    HResult SetStreamSource(uint32_t stream, GfxVertexBuffer* buffer, uint32_t stride) override;
    HResult SetIndices(GfxIndexBuffer* buffer, uint32_t baseVertexIndex) override;
    HResult SetVertexShader(uint32_t fvf) override;
    HResult SetTransform(uint32_t state, const Matrix4& matrix) override;
    // "SetLight 0 3", "LightEnable 0 1", "SetMaterial" (type of the light)
    HResult SetLight(uint32_t index, const GfxLight& light) override;
    HResult LightEnable(uint32_t index, bool bEnable) override;
    HResult SetMaterial(const GfxMaterial& material) override;
    // "DrawPrimitive 2 0 12" (type, start vertex, primitives) and
    // "DrawPrimitiveUP 4 2 24" (type, primitives, stride)
    HResult DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount) override;
    HResult DrawPrimitiveUP(GfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override;
    // "DrawIndexedPrimitive 4 0 3 0 1" (type, minimum index, vertices, start
    // index, primitives), checked against the set buffers as the gl backend
    // checks it
    HResult DrawIndexedPrimitive(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                 uint32_t startIndex, uint32_t primitiveCount) override;

    // "BeginTargetScene 64x64" and "EndTargetScene": a scene whose draws go
    // into the target (checked and logged like the others).
    HResult BeginTargetScene(GfxRenderTarget& target) override;
    HResult EndTargetScene() override;
    // The target of the running target scene; null when none.
    GfxRenderTarget* CurrentTarget() const { return m_pTarget; }

    // The nth draw from now (1: the next) answers kInvalidCall; 0 none.
    void AnswerInvalidCallAt(uint64_t nDraw) { m_nInvalidDraw = nDraw; }

    // Whether devices made from now on keep their call log (default yes); a
    // device that keeps none spends nothing on it while it draws.
    static void KeepCallLogs(bool bKeep);

    // The calls since the last ClearCallLog; past kMaxLogEntries a Present
    // drops the oldest ones.
    static constexpr size_t kMaxLogEntries = 1u << 18;
    const std::vector<std::string>& CallLog() const { return m_calls; }
    void ClearCallLog() {
        m_calls.clear();
        m_sprites.clear();
        m_texts.clear();
    }
    // The sprite draws and texts since the last ClearCallLog, in order.
    struct TextDraw {
        std::string text; // code page 949
        GfxRect rect;
        uint32_t flags = 0;
        uint32_t colour = 0;
    };
    const std::vector<GfxSpriteDraw>& SpriteDraws() const { return m_sprites; }
    const std::vector<TextDraw>& TextDraws() const { return m_texts; }

protected:
    HResult ResetBuffers(int width, int height) override;
    // Textures and buffers that keep their bytes in memory.
    std::unique_ptr<GfxTexture> MakeTexture(int width, int height, GfxFormat format, int levels) override;

private:
    // True for the draw chosen by AnswerInvalidCallAt.
    bool TakeInvalidCall() { return m_nInvalidDraw != 0 && --m_nInvalidDraw == 0; }
    // Sprites count as the gl backend sends them: a run of one texture and
    // clip is one draw, ended by anything else that draws or by the frame.
    void EndSpriteRun() { m_pSpriteRun = nullptr; }

    bool m_bKeepLog;
    uint64_t m_nInvalidDraw = 0;
    std::vector<std::string> m_calls;
    std::vector<GfxSpriteDraw> m_sprites;
    std::vector<TextDraw> m_texts;
    bool m_bInScene = false;
    GfxRenderTarget* m_pTarget = nullptr;
    const GfxTexture* m_pSpriteRun = nullptr; // null: no run
    bool m_bRunClip = false;
    GfxRect m_runClip;
};

} // namespace plat
