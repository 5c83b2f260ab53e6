#pragma once

#include "platform/MathTypes.h"
#include "platform/Result.h"

#include <cstdint>
#include <memory>
#include <span>

namespace plat {
class GfxDevice;
class GfxIndexBuffer;
class GfxTexture;
class GfxVertexBuffer;
} // namespace plat

struct DecorationRecord;

// One swinging angle of a plant's top edge, in degrees.
struct SwayOscillator {
    float fMax = 0.0f;
    float fMin = 0.0f;
    float fAngle = 0.0f;
    int32_t nLastStep = 0; // ms
    int32_t nUnused = 0;
    uint8_t byRising = 0;

    // Preset 0..3 (taken modulo 4).
    void Start(int nPreset);
    // A full swing between the bounds takes 4500 ms.
    void Step(uint32_t dwNow);
};

// A pair of crossed textured quads whose top edges sway; shared by every
// plant of its kind.
class PlantDefinition {
public:
    static constexpr int kVertexCount = 8;
    static constexpr int kIndexCount = 12;
    static constexpr int kFileSize = 6;

    PlantDefinition();
    ~PlantDefinition();
    PlantDefinition(const PlantDefinition&) = delete;
    PlantDefinition& operator=(const PlantDefinition&) = delete;

    // Reads the ".fng" member and builds the buffers; false when the member
    // does not open or is short, or a buffer is not made.
    bool Load(plat::GfxDevice* pDevice, const char* pszPath);
    // The same from the member's bytes.
    bool LoadFromBytes(plat::GfxDevice* pDevice, std::span<const uint8_t> bytes);
    // Steps the sway and rewrites the top vertices.
    void Update(uint32_t dwNow);
    // The plant with its matrix; render states are the caller's. Nothing
    // without buffers or grass texture.
    void Draw(const DecorationRecord& plant);
    void Release();
    bool IsLoaded() const { return m_pVB != nullptr && m_pIB != nullptr; }

    plat::GfxDevice* m_pDevice = nullptr;
    std::unique_ptr<plat::GfxVertexBuffer> m_pVB;
    std::unique_ptr<plat::GfxIndexBuffer> m_pIB;
    // Two more are stepped but never started.
    SwayOscillator m_Sway[4];
    float m_fHeight = 0.0f;
    int16_t m_nTexture = 0;

private:
    bool WriteVertices();
    bool m_bTextureLogged = false;
};

// The shape of a swaying plant (8 vertices of position and texture
// coordinates, 20 bytes each) of height fHeight: the rest shape, or with
// pAngles the tops leaned by the two angles (degrees).
void WritePlantShape(void* pVertices, float fHeight, const float* pAngles);
// The shape and the 12 indices into the buffers; false when one does not lock.
bool WritePlantBuffers(plat::GfxVertexBuffer& vb, plat::GfxIndexBuffer& ib, float fHeight,
                       const float* pAngles);
// The managed buffers of a plant with the rest shape; false (both empty)
// when one is not made or does not lock.
bool CreatePlantBuffers(plat::GfxDevice& device, float fHeight, std::unique_ptr<plat::GfxVertexBuffer>& pVB,
                        std::unique_ptr<plat::GfxIndexBuffer>& pIB);
// Draws a plant's two quads with the texture and matrix; states are the caller's.
void DrawPlantBuffers(plat::GfxDevice& device, plat::GfxTexture* pTexture, const plat::Matrix4& matWorld,
                      plat::GfxVertexBuffer& vb, plat::GfxIndexBuffer& ib);

// The process-wide count of loaded definitions; it picks the sway preset.
int LoadedPlantDefinitions();
void ResetLoadedPlantDefinitions();

// The plant definitions "Env\\%d.fng".
class CEnvironment {
public:
    ~CEnvironment() { Release(); }

    static constexpr int kDefinitionCount = 24;
    static constexpr int kNameSize = 128;

    // On the application's device.
    plat::HResult Load();
    // kFail for a null device; kOk even when single definitions fail.
    plat::HResult Load(plat::GfxDevice* pDevice);
    // The per-frame sway step of every definition.
    void Update();
    void Update(uint32_t dwNow);
    // The index of the definition named exactly pszName; 0 when none.
    int FindByName(const char* pszName) const;
    // The "*.fng" files in the folder "Env" of the game folder; 0 without.
    static int CountDefinitionFiles();
    // Definition nIndex; null outside the count.
    PlantDefinition* Get(int nIndex);
    int GetCount() const { return m_nCount; }
    void Release();

    plat::GfxDevice* m_pDevice = nullptr;
    int16_t m_nCount = 0;
    char m_szNames[kDefinitionCount][kNameSize] = {};
    PlantDefinition m_Definitions[kDefinitionCount];
};

extern CEnvironment g_Environment;
