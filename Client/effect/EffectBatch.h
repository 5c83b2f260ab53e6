#pragma once

#include "platform/GfxDevice.h"
#include "platform/GfxTypes.h"
#include "platform/MathTypes.h"

#include <cstdint>
#include <iterator>
#include <vector>

// The device settings an effect pass (particles, billboards) changes, kept here while the pass
// runs and sent to the device only when a draw needs them. A draw from
// memory that meets the same settings, primitive list and stride as the
// draw gathered before it joins that draw: neighbouring systems that look
// alike go to the device as one vertex stream and one draw, in their order.
// Where the device takes a size from each vertex, points carry the point
// size in their vertices, so that points of other sizes join too.
// Draws that only add to the target (blending on, depth writes off, no
// stencil, a destination factor of one, a source factor that reads no
// destination) give the same pixels in any order: while only such draws
// come, each joins the gathered draw of its own settings, whichever came
// last; the gathered draws go out in the order their first draw came.
// At the end the device holds what the pass's settings left. Render states
// outside kStates, lights and the view go to the device at once (a state
// sent flushes the gathered draw first).
class CEffectBatch {
public:
    // The render states the pass may change.
    static constexpr uint32_t kStates[] = {
        plat::rs::kLighting,  plat::rs::kAlphaBlendEnable,  plat::rs::kZWriteEnable,     plat::rs::kSrcBlend,
        plat::rs::kDestBlend, plat::rs::kPointSpriteEnable, plat::rs::kPointScaleEnable, plat::rs::kPointSize,
    };
    static constexpr int kStateCount = static_cast<int>(std::size(kStates));
    static constexpr int kPointSizeSlot = 7;

    // Opens a pass on the device (null: nothing is drawn or set).
    void Begin(plat::GfxDevice* pDevice);
    // Draws what is gathered and leaves the device as the pass left it.
    void End();
    bool InPass() const { return m_bInPass; }

    // The settings as the pass has them now. A render state other than
    // kStates goes to the device at once.
    void SetRenderState(uint32_t state, uint32_t value);
    uint32_t GetRenderState(uint32_t state) const;
    void SetTexture(plat::GfxTexture* pTexture); // stage 0
    void SetStreamSource(plat::GfxVertexBuffer* pBuffer, uint32_t stride);
    void SetIndices(plat::GfxIndexBuffer* pBuffer);
    void SetVertexShader(uint32_t fvf);
    uint32_t GetVertexShader() const { return m_want.fvf; }
    void SetWorld(const plat::Matrix4& world);
    void SetMaterial(const plat::GfxMaterial& material);

    // Told (with the owner and its nMode) when the device refuses the draw
    // that held the owner's vertices.
    using RefusedFn = void (*)(void* pOwner, int nMode);
    // A draw of count primitives from vertices stride bytes apart, copied
    // when it is a list that may be joined.
    void Draw(plat::GfxPrimitive type, uint32_t count, const void* pVertices, uint32_t stride, void* pOwner,
              RefusedFn onRefused, int nMode);
    // Draws sent to the device since the pass began.
    uint32_t DrawsSent() const { return m_nDrawsSent; }

private:
    // What a draw depends on.
    struct DrawSettings {
        uint32_t states[kStateCount] = {};
        plat::GfxTexture* texture = nullptr;
        uint32_t fvf = 0;
        plat::Matrix4 world = plat::Matrix4::Identity();
        // The points carry their sizes: the size state is not sent (its
        // slot holds 0).
        bool bSizesInVertices = false;
        bool operator==(const DrawSettings& o) const;
    };
    struct Held {
        void* pOwner;
        RefusedFn onRefused;
        int nMode;
    };
    // A gathered draw.
    struct Gathered {
        DrawSettings settings;
        plat::GfxPrimitive type = plat::GfxPrimitive::PointList;
        uint32_t count = 0;
        uint32_t stride = 0;
        std::vector<uint8_t> vertices;
        std::vector<Held> held;
    };

    // The slot of a render state in kStates, -1 for others.
    static constexpr int StateSlot(uint32_t state) {
        for (int i = 0; i < kStateCount; ++i)
            if (kStates[i] == state)
                return i;
        return -1;
    }
    // Appends count vertices to the gathered draw, each with the size
    // written after its position (and normal).
    void AppendSized(Gathered& g, const uint8_t* p, uint32_t count, uint32_t stride, uint32_t sizeBits);
    // Draws of these settings add to the target whatever came before.
    bool OnlyAdds(const DrawSettings& settings) const;
    // Sends the settings that differ from the device's.
    void Apply(const DrawSettings& settings);
    // Sends the gathered draw, if any.
    void Flush();

    plat::GfxDevice* m_pDevice = nullptr;
    bool m_bInPass = false;
    bool m_bVertexSizes = false; // the device draws sizes from the vertices
    DrawSettings m_want;
    plat::GfxMaterial m_material;
    bool m_bMaterialSet = false;
    plat::GfxVertexBuffer* m_pStream = nullptr;
    uint32_t m_nStreamStride = 0;
    bool m_bStreamSet = false;
    plat::GfxIndexBuffer* m_pIndices = nullptr;
    bool m_bIndicesSet = false;

    // The gathered draws (the first m_nGathered, their buffers kept for
    // reuse); more than one only while every draw gathered only adds.
    std::vector<Gathered> m_gathered;
    size_t m_nGathered = 0;
    bool m_bOnlyAdding = false;
    uint32_t m_nDrawsSent = 0;
};

static_assert(CEffectBatch::kStates[CEffectBatch::kPointSizeSlot] == plat::rs::kPointSize);
