// Stepping the terrain light and material by hand.
#include "platform/GfxDevice.h"
#include "world/Map.h"

namespace {

constexpr float kLightCeiling = 1.5f;
constexpr float kLightKeyStep = 0.1f;

// Applies f to the red, green and blue of the light's diffuse and ambient.
template <typename F> void ForLightChannels(plat::GfxLight& light, F f) {
    // Specular is left out, so brightening, darkening and fading do not touch it.
    for (plat::GfxColourValue* pColour : {&light.diffuse, &light.ambient}) {
        f(pColour->r);
        f(pColour->g);
        f(pColour->b);
    }
}

// The shift adds up over calls, so the direction leans ever closer to the (1, -1, 1) diagonal: (0,
// -1, 0) becomes (100, -101, 100).
void MoveLightDirection(plat::GfxLight& light) {
    light.range = 1000.0f;
    light.direction[0] += 100.0f;
    light.direction[1] -= 100.0f;
    light.direction[2] += 100.0f;
}

void AddToColour(plat::GfxColourValue& colour, float fStep) {
    colour.r += fStep;
    colour.g += fStep;
    colour.b += fStep;
}

} // namespace

// The ceiling is tested before the step: with a step of 0.1, 1.45 becomes 1.55 and the next call
// sets 1.5.
void CMap::BrightenLight(float fStep) {
    ForLightChannels(m_Light, [fStep](float& c) { c = c < kLightCeiling ? c + fStep : kLightCeiling; });
    MoveLightDirection(m_Light);
}

// A channel below 0.1 drops straight to 0.
void CMap::DarkenLight(float fStep) {
    ForLightChannels(m_Light, [fStep](float& c) { c = c >= 0.1f ? c - fStep : 0.0f; });
    MoveLightDirection(m_Light);
}

// Only the two reds decide, but all six channels shrink by 1% per call, until both reds are below
// 0.5.
void CMap::FadeLight() {
    if (m_Light.diffuse.r >= 0.5f || m_Light.ambient.r >= 0.5f)
        ForLightChannels(m_Light, [](float& c) { c *= 0.99f; });
}

// Grows by 1% per call until both reds exceed 1.3, about 27 calls from 1.0. A channel at 0 stays
// there.
void CMap::GlowLight() {
    if (!(m_Light.diffuse.r > 1.3f && m_Light.ambient.r > 1.3f))
        ForLightChannels(m_Light, [](float& c) { c *= 1.01f; });
}

bool CMap::StepLightKey(int nScanCode) {
    plat::GfxColourValue* const lightColours[3] = {&m_Light.diffuse, &m_Light.specular, &m_Light.ambient};
    plat::GfxColourValue* const materialColours[4] = {&m_TerrainMaterial.diffuse, &m_TerrainMaterial.ambient,
                                                      &m_TerrainMaterial.specular,
                                                      &m_TerrainMaterial.emissive};
    // The remainder keeps its sign in C++, so the second step brings negatives into range: -1
    // becomes 2.
    m_nSteppedLightColour = ((m_nSteppedLightColour % 3) + 3) % 3;
    m_nSteppedMaterialColour = ((m_nSteppedMaterialColour % 4) + 4) % 4;
    switch (nScanCode) {
    case 0x39: // Space
        // Both selections advance together; with lengths 3 and 4 they pass through all 12 pairs.
        m_nSteppedLightColour = (m_nSteppedLightColour + 1) % 3;
        m_nSteppedMaterialColour = (m_nSteppedMaterialColour + 1) % 4;
        return true;
    case 0xC8: // Up arrow
    case 0xD0: // Down arrow
        AddToColour(*lightColours[m_nSteppedLightColour], nScanCode == 0xC8 ? kLightKeyStep : -kLightKeyStep);
        // The changed light goes to the device at once, while the arrows for the material change
        // only the member.
        if (m_pDevice != nullptr)
            m_pDevice->SetLight(0, m_Light);
        return true;
    case 0xCD: // Right arrow
    case 0xCB: // Left arrow
        AddToColour(*materialColours[m_nSteppedMaterialColour],
                    nScanCode == 0xCD ? kLightKeyStep : -kLightKeyStep);
        return true;
    default:
        return false;
    }
}
