// Fuzzes the ".fnx_obj" model reader: a model that loads has as many mesh
// entries as its count, texture numbers from its table and cycles of 1..5.
// Each instance of a loaded model is then drawn a few frames on the null
// device as an effect object (effect meshes 0..2: static, keys of type 1 and
// of type 3; effect textures 0..9).
// Seeds: fuzz/corpus/fnx_obj/ holds the sample's ring and key-animated pillar.
#include "EffectFuzz.h"
#include "EngineLibs/OBJ/AniKey.h"
#include "app/D3DApplication.h"
#include "app/FrameTime.h"
#include "effect/EffectManager.h"
#include "effect/EffectObjectDraw.h"
#include "platform/NullDevice.h"
#include "world/MapObject.h"

#include <string>

namespace {

template <typename T> void PutFuzzValue(std::string& s, const T& v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

// A ".msh" triangle with nKeys keys of the key type.
std::string FuzzMesh(int32_t nKeyType, int32_t nKeys) {
    std::string s;
    for (int32_t v : {3, 1, 0, 0, 0, nKeys})
        PutFuzzValue(s, v);
    for (int i = 0; i < 3; ++i)
        for (float f : {float(i), float(i == 2), 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f})
            PutFuzzValue(s, f);
    for (int i = 0; i < 3; ++i)
        PutFuzzValue(s, int32_t(0));
    for (uint16_t i : {0, 1, 2})
        PutFuzzValue(s, i);
    PutFuzzValue(s, nKeyType);
    for (int32_t k = 0; k < nKeys; ++k) {
        PutFuzzValue(s, AniKey{0.0f, 0.6f, 0.0f, 0.8f, float(k), 1.0f, 2.0f});
        if (nKeyType == 3)
            for (float f : {1.0f + float(k), 1.0f, 0.5f})
                PutFuzzValue(s, f);
    }
    return s;
}

// A 2 x 2 picture (TGA, 32 bits).
std::string FuzzPicture() {
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = 2;
    s[14] = 2;
    s[16] = 32;
    s[17] = 8;
    for (int i = 0; i < 4; ++i)
        PutFuzzValue(s, uint32_t{0xFF80FF40u});
    return s;
}

bool SetUpEffectResources() {
    plat::NullDevice::KeepCallLogs(false);
    auto* pDevice = new plat::NullDevice(plat::GfxCreateParams{16, 16});
    pDevice->BeginScene();
    g_pDevice = pDevice;
    const std::string meshes[3] = {FuzzMesh(0, 0), FuzzMesh(1, 2), FuzzMesh(3, 3)};
    for (int n = 0; n < 3; ++n)
        if (!g_EffectManager.m_EffectMesh[n].LoadFromMemory(
                reinterpret_cast<const uint8_t*>(meshes[n].data()), meshes[n].size(), 1, "fuzz mesh"))
            return false;
    const std::string picture = FuzzPicture();
    for (int n = 0; n < 10; ++n)
        if (!g_EffectManager.m_EffectTexture[n].LoadFromMemory(picture.data(), picture.size()))
            return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool bResources = SetUpEffectResources();
    if (!bResources)
        __builtin_trap();
    if (size < 1 || size > (1u << 18))
        return 0;
    const int nParts = data[0] % 8;
    const int bFixedPhase = data[0] & 8 ? 1 : 0;
    fuzz::MemoryMember member(data + 1, size - 1);
    CMapObject object;
    object.m_nPartCount = nParts;
    object.m_nId = 0;
    if (!object.LoadFrom(member.file, bFixedPhase, "fuzz")) {
        if (object.m_bLoaded != 0 || object.m_pParts)
            __builtin_trap();
        return 0;
    }
    const size_t nMeshes = static_cast<size_t>(object.m_nMeshCount);
    if (object.m_MeshNumber.size() != nMeshes || object.m_MeshTexture.size() != nMeshes ||
        object.m_MeshFlags.size() != nMeshes || object.m_MeshKeyType.size() != nMeshes)
        __builtin_trap();
    for (int i = 0; i < nParts; ++i) {
        const CMapObjectPart* pPart = object.GetPart(i);
        if (pPart == nullptr)
            __builtin_trap();
        for (const TextureCycle& cycle : pPart->m_Cycles)
            if (cycle.nCount < 1 || cycle.nCount > CMapObject::kMaxCycleTextures)
                __builtin_trap();
        if (object.m_nLastKey > 0 && (pPart->m_nCurrentKey < 0 || pPart->m_nCurrentKey >= object.m_nLastKey))
            __builtin_trap();
    }
    // The effect draw path over every instance; the frame clock jumps by
    // amounts the input chooses.
    uint32_t dwNow = 1000;
    for (int frame = 0; frame < 4; ++frame) {
        dwNow += data[(static_cast<size_t>(frame) * 7) % size] * 37u;
        StoreFrameTime(dwNow);
        for (int i = 0; i < nParts; ++i)
            DrawEffectPart(object, *object.GetPart(i), 1.0f);
    }
    for (int i = 0; i < nParts; ++i) {
        const CMapObjectPart& part = *object.GetPart(i);
        if (part.m_nCurrentKey < 0 || (object.m_nLastKey >= 0 && part.m_nCurrentKey > object.m_nLastKey))
            __builtin_trap();
    }
    object.Destroy();
    return 0;
}
