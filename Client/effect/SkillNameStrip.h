#pragma once

#include "platform/GfxTypes.h"
#include "platform/Result.h"

#include <memory>

namespace plat {
class GfxTexture;
}

// The own character's skill names flying in from the right edge of the
// screen as picture strips, resting, flashing and fading. A strip picture
// holds one name a row of 46 pixels in three columns of 324: flying, at
// rest, the flash. Main thread only.
class CSkillNameStrip {
public:
    static constexpr int kTextureCount = 32;
    static constexpr int kSlotCount = 10;
    static constexpr int kRowHeight = 46;
    static constexpr int kColumnWidth = 324;
    static constexpr float kLife = 1.5f;

    struct Slot {
        float fDelay = -1.0f; // seconds before it starts
        float fLife = -1.0f;  // below 0 free
        plat::GfxVec2 vPos{};
        plat::GfxRect source{};
        int nTexture = -1;
    };

    // The strip file of a texture slot for a model index; null when that
    // race has none.
    static const char* StripFileName(int nSlot, int nModelIndex);
    // The texture slot and row of a skill code; false for a code without a name.
    static bool FindSkillRow(int nSkillCode, int& nSlot, int& nRow);

    // Frees every display slot, drops the earlier character's pictures and
    // loads those of the own character's model index. 0.
    plat::HResult LoadTextures();
    // Shows the skill's name after fDelay seconds; clears whatever showed.
    void Show(float fDelay, int nSkillCode);
    // True when Render has something to do: a name waits or flies, or the
    // own character runs a state skill that shows its name.
    bool IsDue() const;
    // Animates and draws inside the interface sprite's begun batch.
    void Render(float fDelta);
    void FreeExpired();

    std::shared_ptr<plat::GfxTexture> m_pTexture[kTextureCount]; // shared with the skill icons of one file
    Slot m_Slot[kSlotCount];

private:
    // The state skill whose name shows while nothing flies: false when none.
    static bool FindRunningStateSkill(int& nCode, int& nSlot, int& nRow);
    void DrawSlot(const Slot& slot, uint32_t dwColour) const;
};
