#pragma once

#include "platform/GfxDevice.h"
#include "platform/GlTexture.h"
#include "platform/GlWorldProgram.h"

#include <memory>

// The OpenGL device. The back buffer is a framebuffer object of the
// requested size (colour, depth 24, stencil 8), scaled into the window by
// Present. Presenting rectangles goes through a second one that keeps what
// the window shows outside them.
namespace plat {

class GlTexture;

class GlDevice : public GfxDevice {
public:
    static std::unique_ptr<GlDevice> Create(const GfxCreateParams& params);
    ~GlDevice() override;

    GfxBackend Backend() const override { return GfxBackend::Gl; }
    // Where the driver runs a vertex program (GLSL 1.20).
    bool DrawsVertexPointSizes() const override;
    bool TargetKeepsAlpha() const override; // GlDraw.cpp
    // Where the skinning program (GlSkinProgram) built.
    bool SkinsOnGpu() const override;
    HResult SetSkinData(const Matrix4* bones, uint32_t boneCount, const SkinInstance* instances,
                        uint32_t instanceCount) override;
    HResult DrawSkinned(uint32_t boneOffset, uint32_t numVertices, uint32_t startIndex,
                        uint32_t primitiveCount, uint32_t firstInstance, uint32_t instanceCount) override;
    void EndSkinnedDraws() override;
    HResult Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil) override;
    HResult BeginScene() override;
    HResult EndScene() override;
    HResult Present(const GfxRect* source, const GfxRect* destination) override;
    HResult ReadBackBuffer(std::vector<uint32_t>& pixels) override;
    // Buffer stores the driver has been asked to give new memory so far (the
    // streams of vertices from memory and the dynamic buffers).
    uint64_t StoresMade() const;
    // What the device holds in the driver.
    GlObjectCounts DriverObjects() const;
    // Draws made through the world program so far.
    uint64_t WorldProgramDraws() const;
    HResult DrawSprite(const GfxSpriteDraw& draw) override;
    HResult SetRenderState(uint32_t state, uint32_t value) override;
    // These note a change of the stages or the lighting (GlDraw.cpp), so
    // that a draw after none sends nothing of them.
    HResult SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override;
    HResult SetTransform(uint32_t state, const Matrix4& matrix) override;
    HResult SetLight(uint32_t index, const GfxLight& light) override;
    HResult LightEnable(uint32_t index, bool bEnable) override;
    HResult SetMaterial(const GfxMaterial& material) override;
    // From GL_NVX_gpu_memory_info or GL_ATI_meminfo where the driver has one
    // (the ATI query tells no total: it is given as the free amount).
    bool QueryVideoMemory(uint32_t& totalKiB, uint32_t& freeKiB) override;
    HResult DrawIndexedPrimitive(GfxPrimitive type, uint32_t minIndex, uint32_t numVertices,
                                 uint32_t startIndex, uint32_t primitiveCount) override;
    HResult DrawPrimitive(GfxPrimitive type, uint32_t startVertex, uint32_t primitiveCount) override;
    HResult DrawPrimitiveUP(GfxPrimitive type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride) override;
    // GlRenderTarget.cpp: draws into a framebuffer object with the texture.
    HResult BeginTargetScene(GfxRenderTarget& target) override;
    HResult EndTargetScene() override;

protected:
    void TakePendingCounts() override;
    HResult ResetBuffers(int width, int height) override;
    std::unique_ptr<GfxTexture> MakeTexture(int width, int height, GfxFormat format, int levels) override;
    std::unique_ptr<GfxVertexBuffer> MakeVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf,
                                                      GfxPool pool) override;
    std::unique_ptr<GfxIndexBuffer> MakeIndexBuffer(uint32_t length, uint32_t usage, GfxFormat format,
                                                    GfxPool pool) override;
    std::unique_ptr<GfxRenderTarget> MakeRenderTarget(int width, int height, GfxFormat format,
                                                      bool bDepth) override;

private:
    struct Impl;
    GlDevice();
    // GlDraw.cpp: the device's states into GL before a draw; the render
    // states only when they or the pipeline's settings of them changed.
    void ApplyRenderStates();
    void ApplyRenderStatesNow();
    // The stages' textures bound with their sampling (which units are on).
    void ApplyStages();
    void ApplyStageSettings(const IndexedDraw& draw);
    // The settings above when a stage, the units on or the format changed.
    void ApplyStageSettingsIfChanged(const IndexedDraw& draw);
    // Only the units' level-of-detail biases (a program's draw).
    void ApplyLodBiases();
    void ApplyTransforms(bool bPretransformed);
    void ApplyLighting(uint32_t fvf, bool bPretransformed);
    // Point size (unless the point program sizes the points), scaling and
    // sprites for a point draw; sprites off for others.
    void ApplyPoints(bool bPoints, bool bProgramSizes);
    // Counts the draw's setup (VERHOLT_GL_SETUPS), written out by WriteSetups.
    void CountSetup(GfxPrimitive type, uint32_t fvf, bool bProgram);
    void WriteSetups() const;
    // The world program's key for the draw (its stages applied); false
    // where the program does not cover it.
    bool WorldKey(GfxPrimitive type, uint32_t fvf, GlWorldProgram::Key& key) const;
    // Draws from now on with the program of the key and the device's values;
    // false where it cannot.
    bool ApplyWorldProgram(const GlWorldProgram::Key& key, uint32_t fvf);
    // Draws a checked draw: from the vertex buffer or from memory, by the
    // index buffer from startIndex on or by the vertices in order.
    HResult DrawChecked(GfxPrimitive type, const IndexedDraw& draw, const void* memory, uint32_t startIndex);
    // The pipeline as the sprite draw expects it (through the state cache).
    void PrepareSpriteState();
    // GlDraw.cpp: opens a sprite run of the texture with the draw's clip,
    // its pixels copied to GL now (false, none open, when that fails); sends
    // the open run's quads as one draw and closes it.
    bool OpenSprites(GlTexture& texture, const GfxSpriteDraw& draw);
    void FlushSprites();
    // Draws the open run through the world program; false where it cannot.
    bool DrawSpriteRun();
    // The open run's states and its quads' draw, for either path.
    void SetSpriteRunStates();
    void DrawSpriteArrays(uintptr_t at);

    std::unique_ptr<Impl> m_impl;
};

// Splits a GL_VERSION text into the driver version: the last dotted number
// ("Mesa 22.3.6" -> high 22 << 16 | 3, low 6 << 16).
void ParseGlDriverVersion(const std::string& version, uint32_t& high, uint32_t& low);

} // namespace plat
