// Runs a fuzzed particle definition for a few hundred frames on the null
// device: no crash, and no system holds more than its bound of particles.
// Input: the 504-byte definition (short inputs are padded with zeros), then
// one byte a frame: the frame time in hundredths of a second; 250 and above
// add or remove systems instead of a plain frame. The cost of an input is
// its particles: the frames end early once the live particles summed over
// the frames pass 12,000 (random definitions often make 1,000 a frame that
// live for seconds; such inputs took most of a run). A definition whose
// reserved bytes (unused by the client) start with "long" runs up to
// 64,000, enough for one system to grow to its bound (1,000 new particles a
// frame: 55,000 over ten frames; seed cap_burst: the other system removed,
// then ten frames). The device's settings are set back before every input;
// with VERHOLT_FUZZ_DIGEST the particles and draws of each frame and the
// settings left are printed (fuzz/CheckReset.cmake).
#include "FuzzSupport.h"

#include "app/D3DApplication.h"
#include "effect/EffectBatch.h"
#include "effect/ParticleManager.h"
#include "platform/NullDevice.h"
#include "platform/Random.h"

#include <cstdint>
#include <cstring>
#include <memory>

namespace {

struct Setup {
    Setup() {
        plat::NullDevice::KeepCallLogs(false);
        device = std::make_unique<plat::NullDevice>(plat::GfxCreateParams{64, 64});
        g_pDevice = device.get();
        device->BeginScene();
        g_ParticleManager.CreateBuffers();
        g_ParticleManager.m_pParticleData = std::make_unique<CParticleData[]>(1);
        g_ParticleManager.m_iParticle_Data_Count = g_ParticleManager.m_nDataCount = 1;
        for (int i = 0; i < CEffectBatch::kStateCount; ++i)
            states[i] = device->GetRenderState(CEffectBatch::kStates[i]);
        fvf = device->GetVertexShader();
        device->GetTransform(plat::kTransformWorld, world);
    }
    // The settings a pass starts from, as the device had them at first: a
    // pass leaves the device as its systems left it.
    void ResetDevice() {
        for (int i = 0; i < CEffectBatch::kStateCount; ++i)
            device->SetRenderState(CEffectBatch::kStates[i], states[i]);
        device->SetTexture(0, nullptr);
        device->SetVertexShader(fvf);
        device->SetTransform(plat::kTransformWorld, world);
    }
    std::unique_ptr<plat::NullDevice> device;
    uint32_t states[CEffectBatch::kStateCount] = {};
    uint32_t fvf = 0;
    plat::Matrix4 world;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    setup.ResetDevice();
    constexpr size_t kFrames = 300;
    ParticleAttr& attr = g_ParticleManager.m_pParticleData[0].m_Attr;
    std::memset(&attr, 0, sizeof(attr));
    std::memcpy(&attr, data, size < sizeof(attr) ? size : sizeof(attr));
    const size_t nBudget = std::memcmp(attr.m_Reserved1, "long", 4) == 0 ? 64000 : 12000;
    attr.m_szTexture[sizeof(attr.m_szTexture) - 1] = '\0';
    g_ParticleManager.m_pParticleData[0].m_pTexture = nullptr;
    const uint8_t* frames = data + (size < sizeof(attr) ? size : sizeof(attr));
    const size_t nFrames = size > sizeof(attr) ? size - sizeof(attr) : 0;
    plat::CrtSrand(1);
    g_ParticleManager.AddParticleSys(0, {1.0f, 2.0f, 3.0f}, -1, 0.0f, 100.0f);
    g_ParticleManager.AddParticleSys(0, {0.0f, 0.0f, 0.0f}, 5);
    size_t particles = 0;
    fuzz::StateDigest digest;
    for (size_t f = 0; f < kFrames && f < nFrames && particles < nBudget; ++f) {
        const uint8_t b = frames[f];
        if (b == 250)
            g_ParticleManager.AddParticleSys(0, {1.0f, 2.0f, 3.0f}, -1, 0.1f, 1.0f);
        else if (b == 251)
            g_ParticleManager.RemoveParticleSysAt(attr.m_iParticleType, {1.0f, 2.0f, 3.0f}, -1, 100.0f);
        else if (b == 252)
            g_ParticleManager.RemoveParticleSysOfTarget(-1, -1, 0.5f);
        else
            g_ParticleManager.FrameMove(static_cast<float>(b) / 100.0f);
        for (const auto& sys : g_ParticleManager.m_vecParticleSystem) {
            if (sys->m_Particles.size() > static_cast<size_t>(CParticleSystem::kMaxParticles))
                __builtin_trap();
            particles += sys->m_Particles.size();
        }
        if (fuzz::StateDigest::Wanted()) {
            const bool bPass = b < 250 || b > 252;
            const uint32_t draws = bPass ? g_ParticleManager.m_Batch.DrawsSent() : 0;
            digest.Add(&particles, sizeof(particles));
            digest.Add(&draws, sizeof(draws));
        }
    }
    if (fuzz::StateDigest::Wanted()) {
        for (const uint32_t state : CEffectBatch::kStates) {
            const uint32_t value = setup.device->GetRenderState(state);
            digest.Add(&value, sizeof(value));
        }
        digest.Print();
    }
    g_ParticleManager.RemoveAllParticleSys();
    return 0;
}
