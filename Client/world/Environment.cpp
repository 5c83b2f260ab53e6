/*
 * Gives each plant kind two crossed quads and makes their top edges swing. CEnvironment loads the
 * definitions; each takes a texture index and a height from its data, builds its buffers and
 * starts its oscillators. Update steps the angles and writes the leaned shape into the buffers,
 * and Draw places that one shape at a decoration's matrix, so plants of a kind move together. The
 * free buffer functions keep no state of their own, which lets plants outside CEnvironment use
 * them. A process-wide counter varies the sway from one definition to the next.
 */
#include "world/Environment.h"

#include "app/D3DApplication.h"
#include "app/ErrorLog.h"
#include "app/FrameTime.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/DiskPath.h"
#include "platform/GfxDevice.h"
#include "world/DecorationList.h"
#include "world/GrassTextures.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace {

struct PlantVertex {
    float x, y, z;
    float u, v;
};
static_assert(sizeof(PlantVertex) == 20);

// Position and one set of texture coordinates, in the order of PlantVertex; a new vertex member
// needs a change here and in the size check above.
constexpr uint32_t kPlantFvf = plat::kFvfXyz | (1u << plat::kFvfTexCountShift); // 0x102
// Vertices 0 to 3 are the first quad and 4 to 7 the second; the two triangles of a quad share the
// diagonal between its second and third vertex.
constexpr uint16_t kPlantIndices[PlantDefinition::kIndexCount] = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
constexpr float kPlantSwingMs = 4500.0f;

struct SwayPreset {
    float fMax, fMin, fStart;
    int32_t nLastStep;
    uint8_t byRising;
};
constexpr SwayPreset kSwayPresets[4] = {
    {20.0f, -20.0f, 10.0f, 80, 1},
    {20.0f, -20.0f, 10.0f, 90, 0},
    {18.0f, -16.0f, 3.0f, 85, 0},
    {18.0f, -23.0f, 17.0f, 120, 1},
};

std::atomic<int> g_nLoadedPlantDefinitions{0};

} // namespace

void WritePlantShape(void* pVertices, float fHeight, const float* pAngles) {
    constexpr float kDegToRad = std::numbers::pi_v<float> / 180.0f;
    const float h = fHeight;
    PlantVertex v[PlantDefinition::kVertexCount] = {
        {0, 0, 4, 0.1f, 0.9f}, {8, 0, 4, 0.9f, 0.9f}, {0, h, 4, 0.1f, 0.1f}, {8, h, 4, 0.9f, 0.1f},
        {4, 0, 0, 0.1f, 0.9f}, {4, 0, 8, 0.9f, 0.9f}, {4, h, 0, 0.1f, 0.1f}, {4, h, 8, 0.9f, 0.1f},
    };
    if (pAngles != nullptr) {
        // The angle counts from the upright and is turned into one from the x axis: height 10 and
        // 20 degrees give 70 degrees, hence x = 3.4 and y = 9.4, so the edge leans without growing
        // longer.
        const float a0 = (90.0f - pAngles[0]) * kDegToRad;
        const float a1 = (90.0f - pAngles[1]) * kDegToRad;
        v[2].x = h * std::cos(a0);
        v[2].y = h * std::sin(a0);
        v[3].x = v[2].x + 10.0f;
        v[3].y = v[2].y;
        v[6].x = 0.25f * h + h * std::cos(a1);
        v[6].y = h * std::sin(a1);
        v[7].x = v[6].x;
        v[7].y = v[6].y;
    }
    std::memcpy(pVertices, v, sizeof(v));
}

bool WritePlantBuffers(plat::GfxVertexBuffer& vb, plat::GfxIndexBuffer& ib, float fHeight,
                       const float* pAngles) {
    void* pBytes = nullptr;
    if (plat::Failed(vb.Lock(0, 0, &pBytes)))
        return false;
    WritePlantShape(pBytes, fHeight, pAngles);
    vb.Unlock();
    if (plat::Failed(ib.Lock(0, 0, &pBytes)))
        return false;
    std::memcpy(pBytes, kPlantIndices, sizeof(kPlantIndices));
    ib.Unlock();
    return true;
}

bool CreatePlantBuffers(plat::GfxDevice& device, float fHeight, std::unique_ptr<plat::GfxVertexBuffer>& pVB,
                        std::unique_ptr<plat::GfxIndexBuffer>& pIB) {
    // The conditions run in order and stop at the first failure, so the fill dereferences the two
    // buffers only when both exist.
    if (plat::Failed(device.CreateIndexBuffer(sizeof(kPlantIndices), plat::kUsageWriteOnly,
                                              plat::GfxFormat::Index16, plat::GfxPool::Managed, pIB)) ||
        plat::Failed(device.CreateVertexBuffer(PlantDefinition::kVertexCount * sizeof(PlantVertex),
                                               plat::kUsageWriteOnly, kPlantFvf, plat::GfxPool::Managed,
                                               pVB)) ||
        !WritePlantBuffers(*pVB, *pIB, fHeight, nullptr)) {
        pVB.reset();
        pIB.reset();
        return false;
    }
    return true;
}

void DrawPlantBuffers(plat::GfxDevice& device, plat::GfxTexture* pTexture, const plat::Matrix4& matWorld,
                      plat::GfxVertexBuffer& vb, plat::GfxIndexBuffer& ib) {
    device.SetTexture(0, pTexture);
    device.SetTransform(plat::kTransformWorld, matWorld);
    device.SetStreamSource(0, &vb, sizeof(PlantVertex));
    device.SetVertexShader(kPlantFvf);
    device.SetIndices(&ib, 0);
    device.DrawIndexedPrimitive(plat::GfxPrimitive::TriangleList, 0, PlantDefinition::kVertexCount, 0, 4);
}

void SwayOscillator::Start(int nPreset) {
    // The second modulo brings a negative preset into range: -1 % 4 is -1, and (-1 + 4) % 4 is 3.
    const SwayPreset& p = kSwayPresets[((nPreset % 4) + 4) % 4];
    fMax = p.fMax;
    fMin = p.fMin;
    fAngle = p.fStart;
    nLastStep = p.nLastStep;
    byRising = p.byRising;
}

void SwayOscillator::Step(uint32_t dwNow) {
    // Unsigned subtraction keeps the elapsed time right when the millisecond clock wraps. With
    // bounds of 20 and -20, 45 ms give f = 0.01 and a move of 0.4 degrees.
    const float f = static_cast<float>(dwNow - static_cast<uint32_t>(nLastStep)) / kPlantSwingMs;
    // The bounds are tested before the move, so an angle can stand past a bound until the next
    // step sets it back and turns the direction.
    if (fAngle < fMin) {
        fAngle = fMin;
        byRising = 1;
    } else if (fAngle > fMax) {
        fAngle = fMax;
        byRising = 0;
    }
    const float fMove = (fMax - fMin) * f;
    fAngle += byRising != 0 ? fMove : -fMove;
    nLastStep = static_cast<int32_t>(dwNow);
}

int LoadedPlantDefinitions() {
    return g_nLoadedPlantDefinitions.load(std::memory_order_relaxed);
}

void ResetLoadedPlantDefinitions() {
    g_nLoadedPlantDefinitions.store(0, std::memory_order_relaxed);
}

PlantDefinition::PlantDefinition() = default;

PlantDefinition::~PlantDefinition() = default;

// A member that does not open or is short returns before LoadFromBytes, so buffers from an earlier
// load stay in place.
bool PlantDefinition::Load(plat::GfxDevice* pDevice, const char* pszPath) {
    CPackFile* pFile = g_FileManager.OpenDataFile(pszPath);
    if (pFile == nullptr)
        return false;
    uint8_t bytes[kFileSize] = {};
    const int nRead = pFile->ReadBytes(bytes, kFileSize);
    // Closed before the length check, so that a short member is closed as well.
    g_FileManager.CloseDataFile(pFile);
    if (nRead != kFileSize)
        return false;
    return LoadFromBytes(pDevice, bytes);
}

bool PlantDefinition::LoadFromBytes(plat::GfxDevice* pDevice, std::span<const uint8_t> bytes) {
    // Starting from empty buffers means that a failure below leaves the definition unloaded.
    Release();
    if (pDevice == nullptr || bytes.size() < static_cast<size_t>(kFileSize))
        return false;
    // A 16-bit texture index is followed at once by a 32-bit float. The float starts at offset 2,
    // where a direct read could be misaligned, so the bytes are copied.
    std::memcpy(&m_nTexture, bytes.data(), sizeof(m_nTexture));
    std::memcpy(&m_fHeight, bytes.data() + 2, sizeof(m_fHeight));
    // A NaN or infinite height would spread into the top vertices; 0 collapses the plant instead.
    if (!std::isfinite(m_fHeight))
        m_fHeight = 0.0f;
    m_pDevice = pDevice;
    if (!CreatePlantBuffers(*pDevice, m_fHeight, m_pVB, m_pIB)) {
        Release();
        return false;
    }
    // Only a successful load advances the counter: the first four after a reset take presets 0 to
    // 3 and the fifth takes 0 again. Both oscillators get the same preset and therefore swing in
    // step.
    const int nPreset = g_nLoadedPlantDefinitions.fetch_add(1, std::memory_order_relaxed) % 4;
    m_Sway[0].Start(nPreset);
    m_Sway[1].Start(nPreset);
    return true;
}

void PlantDefinition::Update(uint32_t dwNow) {
    for (SwayOscillator& sway : m_Sway)
        sway.Step(dwNow);
    if (!IsLoaded())
        return;
    WriteVertices();
}

bool PlantDefinition::WriteVertices() {
    const float angles[2] = {m_Sway[0].fAngle, m_Sway[1].fAngle};
    return WritePlantBuffers(*m_pVB, *m_pIB, m_fHeight, angles);
}

void PlantDefinition::Draw(const DecorationRecord& plant) {
    if (m_pDevice == nullptr || !IsLoaded())
        return;
    plat::GfxTexture* pTexture = g_GrassTextures.Get(m_nTexture);
    if (pTexture == nullptr) {
        // Logs once per load rather than on each draw; Release clears the flag, so a reload can
        // report again.
        if (!m_bTextureLogged) {
            m_bTextureLogged = true;
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("plant texture %d is not loaded", static_cast<int>(m_nTexture));
        }
        return;
    }
    DrawPlantBuffers(*m_pDevice, pTexture, plant.matWorld, *m_pVB, *m_pIB);
}

void PlantDefinition::Release() {
    m_pVB.reset();
    m_pIB.reset();
    m_bTextureLogged = false;
}

plat::HResult CEnvironment::Load() {
    return Load(g_pDevice);
}

plat::HResult CEnvironment::Load(plat::GfxDevice* pDevice) {
    if (pDevice == nullptr)
        return plat::kFail;
    m_pDevice = pDevice;
    m_nCount = kDefinitionCount;
    for (int i = 0; i < kDefinitionCount; ++i) {
        // The name is stored before the load and stays after a failure, so FindByName and Get can
        // lead to a definition that is not loaded.
        std::snprintf(m_szNames[i], kNameSize, "Env\\%d.fng", i);
        if (!m_Definitions[i].Load(pDevice, m_szNames[i])) {
            ErrorLogLocation(__FILE__, __LINE__);
            ErrorLogPrintf("plant %s does not load", m_szNames[i]);
        }
    }
    return plat::kOk;
}

void CEnvironment::Update() {
    Update(g_dwFrameTime);
}

void CEnvironment::Update(uint32_t dwNow) {
    for (int i = 0; i < m_nCount; ++i)
        m_Definitions[i].Update(dwNow);
}

int CEnvironment::FindByName(const char* pszName) const {
    if (pszName == nullptr)
        return 0;
    for (int i = 0; i < m_nCount; ++i)
        if (std::strcmp(m_szNames[i], pszName) == 0)
            return i;
    return 0;
}

int CEnvironment::CountDefinitionFiles() {
    // Looks at files on disk only; neither m_nCount nor the number of definitions Load tries
    // depends on the result.
    return static_cast<int>(plat::ListDiskFiles(plat::GameFolder() + "/Env", ".fng").size());
}

PlantDefinition* CEnvironment::Get(int nIndex) {
    if (nIndex < 0 || nIndex >= m_nCount)
        return nullptr;
    return &m_Definitions[nIndex];
}

void CEnvironment::Release() {
    for (PlantDefinition& definition : m_Definitions)
        definition.Release();
    // With the count at 0, Get returns null and Update steps nothing until the next Load.
    m_nCount = 0;
}
