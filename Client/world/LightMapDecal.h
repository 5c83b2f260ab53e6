#pragma once

#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>

namespace plat {
class GfxDevice;
class GfxIndexBuffer;
class GfxTexture;
class GfxVertexBuffer;
} // namespace plat

// A light picture projected from above a character onto the 3 x 3 terrain
// blocks around it and added to their colour. One object for the process;
// nothing in the game draws it yet.
class CLightMapDecal {
public:
    static constexpr const char* kTexturePath = "interface\\tex\\lightmap0.bmp";
    static constexpr uint32_t kVertexBytes = 32768;
    static constexpr uint32_t kIndexBytes = 3200;
    static constexpr float kProjectorHeight = 20.0f;
    static constexpr float kSecondStep = 0.33f;
    static constexpr int kReach = 1; // blocks each side of the character's

    // Position, colour, the block's tile coordinates and the decal's own.
    struct Vertex {
        float x, y, z;
        uint32_t colour;
        float u1, v1;
        float u2, v2;
    };
    static_assert(sizeof(Vertex) == 32);

    CLightMapDecal() = default;
    CLightMapDecal(const CLightMapDecal&) = delete;
    CLightMapDecal& operator=(const CLightMapDecal&) = delete;

    // The vertex and index buffers and the picture; kFail (nothing kept)
    // without a device or when one of them cannot be made.
    plat::HResult Init(plat::GfxDevice* pDevice);
    // Copies the built terrain blocks around a world point (the character's
    // position) into the buffers and aims the projector 20 units above it.
    // kFail before Init or when a buffer does not lock; no blocks (no
    // terrain, the point off the map) leave nothing to draw.
    plat::HResult Update(const plat::Vec3& vCharacter);
    // Draws the blocks with the picture added on stage 1, then puts stage 1
    // back as it was.
    void Render();
    void Release();

    int BlockCount() const { return m_nBlocks; }
    // The projector's view x projection x bias (the camera's inverse view
    // goes before it when drawn).
    const plat::Matrix4& ProjectorMatrix() const { return m_matProjector; }
    plat::GfxTexture* Texture() const { return m_pTexture.get(); }
    plat::GfxVertexBuffer* VertexBuffer() const { return m_pVB.get(); }
    plat::GfxIndexBuffer* IndexBuffer() const { return m_pIB.get(); }

private:
    plat::GfxDevice* m_pDevice = nullptr;
    std::unique_ptr<plat::GfxVertexBuffer> m_pVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pIB;
    std::unique_ptr<plat::GfxTexture> m_pTexture;
    int m_nBlocks = 0;
    // The tile of each drawn block (index and variant).
    int m_BlockTile[(2 * kReach + 1) * (2 * kReach + 1)] = {};
    uint8_t m_BlockVariant[(2 * kReach + 1) * (2 * kReach + 1)] = {};
    plat::Matrix4 m_matProjector = plat::Matrix4::Identity();
};

extern CLightMapDecal g_LightMapDecal;
