/*
 * Gives a single plant its own buffers, sway, place and fade, built on the shared plant shape
 * functions and oscillator. Update and Draw do nothing until Create has succeeded; SetPosition and
 * SetDistance only store values for the next Draw.
 */
#include "world/GrassInstance.h"

#include "platform/GfxBuffer.h"
#include "platform/GfxDevice.h"
#include "platform/Random.h"
#include "world/GrassTextures.h"

bool CGrassInstance::Create(plat::GfxDevice* pDevice, uint32_t dwNow) {
    Release();
    if (pDevice == nullptr || !CreatePlantBuffers(*pDevice, m_fHeight, m_pVB, m_pIB))
        return false;
    m_pDevice = pDevice;
    for (SwayOscillator& sway : m_Sway) {
        // Each oscillator takes its own bound, so the two quads can lean by different amounts; a
        // random 37 gives 20 + 7 = 27 degrees.
        const float fBound = static_cast<float>(20 + plat::CrtRand() % 10);
        sway = SwayOscillator{};
        sway.fMax = fBound;
        sway.fMin = -fBound;
        sway.nLastStep = static_cast<int32_t>(dwNow);
        sway.byRising = 1;
    }
    return true;
}

void CGrassInstance::Update(uint32_t dwNow) {
    if (!IsCreated())
        return;
    for (SwayOscillator& sway : m_Sway)
        sway.Step(dwNow);
    const float angles[2] = {m_Sway[0].fAngle, m_Sway[1].fAngle};
    WritePlantBuffers(*m_pVB, *m_pIB, m_fHeight, angles);
}

void CGrassInstance::SetPosition(float fX, float fY, float fZ) {
    m_matWorld.m[3][0] = fX;
    m_matWorld.m[3][1] = fY;
    m_matWorld.m[3][2] = fZ;
}

float CGrassInstance::SetDistance(float fDistance) {
    // The negated test gives a NaN distance full alpha. Between the limits the alpha falls
    // linearly: 288 gives (384 - 288) / 192 = 0.5.
    if (!(fDistance > kFadeNear))
        m_fAlpha = 1.0f;
    else if (fDistance >= kFadeFar)
        m_fAlpha = 0.0f;
    else
        m_fAlpha = (kFadeFar - fDistance) / (kFadeFar - kFadeNear);
    return m_fAlpha;
}

bool CGrassInstance::Draw() {
    if (m_pDevice == nullptr || !IsCreated() || m_fAlpha <= 0.0f)
        return false;
    plat::GfxTexture* pTexture = g_GrassTextures.Get(m_nTexture);
    if (pTexture == nullptr)
        return false;
    plat::GfxMaterial material{};
    // The fade travels in the diffuse alpha alone.
    material.diffuse = {1.0f, 1.0f, 1.0f, m_fAlpha};
    material.ambient = {1.0f, 1.0f, 1.0f, 1.0f};
    m_pDevice->SetMaterial(material);
    DrawPlantBuffers(*m_pDevice, pTexture, m_matWorld, *m_pVB, *m_pIB);
    return true;
}

void CGrassInstance::Release() {
    m_pVB.reset();
    m_pIB.reset();
    m_pDevice = nullptr;
}
