#pragma once

#include <cstdint>

// One use of an effect set on a target or at a place; free while m_nKind is -1.
class CEffectInstance {
public:
    CEffectInstance() { Clear(); }
    // Every field back to its free value.
    void Clear() {
        m_nSet = -1;
        m_fDelay = 0.0f;
        m_nKind = -1;
        m_fLife = 0.0f;
        m_lTargetUnique = -1;
        m_nTargetIndex = -1;
        m_fObjectYaw = 0.0f;
        m_nTrail = -1;
        m_nTrailTexture = -1;
        m_bStarted = 0;
        m_fOrbitAngle = 0.0f;
        m_vPos[0] = m_vPos[1] = m_vPos[2] = 0.0f;
    }
    bool IsFree() const { return m_nKind == -1; }

    int32_t m_nSet;
    float m_fDelay;
    int32_t m_nKind;
    float m_fLife;
    int32_t m_lTargetUnique;
    int32_t m_nTargetIndex;
    float m_fObjectYaw;
    int32_t m_nTrail;
    int32_t m_nTrailTexture;
    uint8_t m_bStarted;
    float m_fOrbitAngle;
    float m_vPos[3];
};
