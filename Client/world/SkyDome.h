#pragma once

#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace plat {
class GfxDevice;
class GfxIndexBuffer;
class GfxTexture;
class GfxVertexBuffer;
} // namespace plat

// The sky of the outdoor maps: a curved grid above the camera, textured with
// the map's sky picture and turning slowly about the vertical axis.
class CSkyDome {
public:
    static constexpr uint32_t kFvf = 0x102; // position, one texture pair
    struct Vertex {
        float x, y, z;
        float u, v;
    };
    static_assert(sizeof(Vertex) == 20);
    // (N + 1)^2 vertices must fit 16-bit indices.
    static constexpr int kMaxDivisions = 255;
    static constexpr float kRaise = 1600.0f; // above the camera

    // A map's sky: its picture ("sky0000") and the scene mood it sets.
    struct SkyChoice {
        const char* pszImage;
        int nMood;
    };

    CSkyDome();
    ~CSkyDome();
    CSkyDome(const CSkyDome&) = delete;
    CSkyDome& operator=(const CSkyDome&) = delete;

    // The device of the application and the dome of 48 divisions, inner
    // radius 600 and outer radius 2000 (start-up loading).
    void Init();
    // The grid of (N + 1)^2 vertices (N clamped to 1 .. 255) and 2 N^2
    // triangles in managed buffers; a buffer that cannot be made leaves the
    // dome without buffers (nothing is drawn). 0.
    int Build(int nDivisions, float fInner, float fOuter, float fTileH, float fTileV);
    // The whole set-up at once (nothing calls it): kFail when the buffers or
    // the picture are not made.
    plat::HResult Create(plat::GfxDevice* pDevice, const char* pszTexture, int nDivisions, float fInner,
                         float fOuter, float fTileH, float fTileV);
    // The sky of a map number (the map loader): the picture, and the scene
    // mood that goes with it. No sky indoors and on the maps without one.
    void LoadForMap(int nMapId);
    // The picture from a member of the pack; kFail (no texture) when the
    // member is missing or does not decode.
    plat::HResult LoadTexture(const char* pszPath);
    void ReleaseTexture();
    // The buffers and the picture go and the device is forgotten (before the
    // device itself goes); the grid is kept for the next Init.
    void DeleteDeviceObjects();
    // The world render's sky pass (its render states already set): turns the
    // dome by the time since the last draw and draws it around the camera.
    void Render(int nMapId);
    // The same around a given camera position.
    void Render(int nMapId, const plat::Vec3& vCamera);

    // Whether the map number has a sky at all.
    static bool HasSky(int nMapId);
    // The sky of a map with a sky.
    static SkyChoice SkyForMap(int nMapId);

    plat::GfxDevice* m_pDevice = nullptr;
    std::unique_ptr<plat::GfxVertexBuffer> m_pVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pIB;
    std::vector<Vertex> m_Vertices;
    std::vector<uint16_t> m_Indices;
    std::unique_ptr<plat::GfxTexture> m_pTexture;
    int32_t m_nDivisions = 0;
    float m_fInner = 0.0f;
    float m_fOuter = 0.0f;
    float m_fTileH = 1.0f;
    float m_fTileV = 1.0f;
    int32_t m_nIndices = 0;
    int32_t m_nVertices = 0;
    int32_t m_nTriangles = 0;
    plat::Matrix4 m_matWorld = plat::Matrix4::Identity();
    plat::Matrix4 m_matRotation = plat::Matrix4::Identity();
};

// The dome's turning angle in radians, the frame time of its last draw and
// the inner radius of the last build.
extern float g_fSkyAngle;
extern float g_fSkyLastDraw;
extern float g_fSkyInnerRadius;

extern CSkyDome g_SkyDome;
