// Fuzzes the ".fnx_itm" reader and the lookups that follow an item model's
// numbers: the first byte gives the type attribute (low nibble) and the
// create-buffer flag (bit 4), the rest is the file. Character meshes 0..3 are
// loaded with 0, 3, 4 and 0 vertices beforehand. A model's own buffer must
// hold exactly its mesh's vertices.
// Seeds: fuzz/corpus/item_model/ holds a buffered weapon on mesh 2, a worn
// item, a short file and one naming a mesh far outside the table.
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/D3DApplication.h"
#include "platform/NullDevice.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {

std::string Mesh(int32_t V) {
    std::string s;
    auto put = [&s](const void* p, size_t n) { s.append(static_cast<const char*>(p), n); };
    const int32_t header[6] = {V, V > 0 ? 1 : 0, 0, 0, 0, 0};
    put(header, sizeof(header));
    for (int32_t i = 0; i < V; ++i) {
        const float v[8] = {float(i), 1, 2, 0, 1, 0, 0, 0};
        put(v, sizeof(v));
    }
    for (int32_t i = 0; i < V; ++i)
        put(&i, 4);
    if (V > 0) {
        const uint16_t face[3] = {0, 1, 2};
        put(face, sizeof(face));
    }
    const int32_t keyType = 0;
    put(&keyType, 4);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static plat::NullDevice device(plat::GfxCreateParams{16, 16});
    g_pDevice = &device;
    static const bool bMeshes = [] {
        const int32_t counts[4] = {0, 3, 4, 0};
        for (int m = 0; m < 4; ++m) {
            const std::string mesh = Mesh(counts[m]);
            g_Player_Manager.m_Meshes[m].LoadFromMemory(reinterpret_cast<const uint8_t*>(mesh.data()),
                                                        mesh.size(), 0, "fuzz mesh");
        }
        return true;
    }();
    (void)bMeshes;
    if (size < 1 || size > (1u << 16))
        return 0;
    CItemModel& model = g_Player_Manager.m_ItemModels[1];
    model.Release();
    model.m_Attr[CItemModel::kAttrType] = data[0] & 0x0F;
    const int bCreate = (data[0] >> 4) & 1;
    if (!model.LoadFromMemory(data + 1, size - 1, bCreate, "fuzz"))
        return 0;
    if (model.m_pVB) {
        const int32_t nMesh = model.m_nMesh;
        if (nMesh < 0 || nMesh >= Player_Manager::kNpcMeshBase ||
            model.m_pVB->Length() != g_Player_Manager.m_Meshes[nMesh].m_Vertices.size() * 32)
            __builtin_trap();
    }
    int32_t nVertex = 0;
    if (size >= 1 + sizeof(ItemModelFile))
        std::memcpy(&nVertex, data + 1 + 76, 4);
    const plat::Vec3 v = g_Player_Manager.GetItemVertexPosition(1, nVertex);
    (void)v;
    return 0;
}
