// Runs a fuzzed ".eb" billboard kind through a few hundred frames on the null
// device: at a point, on the own character, on an absent NPC and owned by an
// effect instance, with the scene's mood and the removals changing on the way.
// Seeds: fuzz/corpus/billboard/ holds sample kinds (plain and animated).
#include "EffectFuzz.h"
#include "app/D3DApplication.h"
#include "effect/BillboardManager.h"
#include "effect/EffectManager.h"
#include "platform/NullDevice.h"
#include "player/PcManager.h"
#include "world/SceneTint.h"

#include <cstring>

namespace {

plat::NullDevice& Device() {
    static plat::NullDevice* s_pDevice = [] {
        plat::NullDevice::KeepCallLogs(false);
        auto* p = new plat::NullDevice(plat::GfxCreateParams{16, 16});
        p->BeginScene();
        return p;
    }();
    return *s_pDevice;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    g_pDevice = &Device();
    static const bool bLoaded = [] {
        g_BillboardManager.m_iBillboard_Data_Count = 1;
        return g_BillboardManager.LoadData("") == plat::kOk;
    }();
    if (!bLoaded || size > 4096)
        return 0;
    g_BillboardManager.RemoveAllBillboards();
    CBillboardData& kind = g_BillboardManager.m_BillboardData[0];
    fuzz::MemoryMember member(data, size);
    std::memset(&kind.m_Attr, 0, sizeof(kind.m_Attr));
    kind.Read(member.file);
    kind.m_bPresent = 1;
    kind.m_pTexture = nullptr;

    const BillboardAttr& attr = kind.m_Attr;
    const int nOwner = attr.m_Reserved[0] % CEffectManager::kInstanceCount;
    CEffectInstance& owner = g_EffectManager.m_Instance[nOwner];
    owner.Clear();
    owner.m_nSet = 100 + attr.m_Reserved[1] % 70;
    owner.m_nKind = attr.m_Reserved[2] % 120;
    g_Pc.m_MyEntry.nUnique = 7;
    const float fDelay = static_cast<float>(attr.m_Reserved[3] % 4) * 0.1f - 0.1f;
    g_BillboardManager.AddBillboard(fDelay, 0, plat::Vec3{1, 2, 3}, -1);
    g_BillboardManager.AddBillboard(fDelay, 0, 7, -1, nOwner);
    g_BillboardManager.AddBillboard(fDelay, 0, 99, 5, -1);
    g_BillboardManager.AddBillboard(fDelay, 0, -1, -1, -1);
    g_BillboardManager.AddBillboard(fDelay, 0, plat::Vec3{0, 0, 0}, nOwner);
    for (int frame = 0; frame < 300 && !g_BillboardManager.m_vecBillboard.empty(); ++frame) {
        g_SceneTint.m_nMood = frame % 50 < 40 ? 0 : 1;
        if (frame == 150)
            g_BillboardManager.RemoveBillboardsOfTarget(7, -1, 0.5f);
        if (frame == 200)
            g_BillboardManager.RemoveBillboardAt(attr.m_iNumber, plat::Vec3{1, 2, 3}, -1, 100.0f);
        g_BillboardManager.FrameMove(1.0f / 30.0f);
        if (g_BillboardManager.m_vecBillboard.size() > 4)
            __builtin_trap();
    }
    g_BillboardManager.RemoveAllBillboards();
    owner.Clear();
    g_SceneTint.m_nMood = 1;
    return 0;
}
