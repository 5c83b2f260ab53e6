#pragma once

#include "platform/Result.h"

#include <cstdint>

// Combat text: hit marks, damage numbers and the critical banner over the
// fighters.
// TODO: the text items, their pools and drawing; until then only the
// pictures' load is asked for.
class CCombatText {
public:
    // The eleven pictures of the marks and digits; 0, or kFail at the first
    // picture that does not load.
    plat::HResult LoadTextures(const char* pszGameDir);
    // Draws and advances the shown texts; called outside the interface sprite.
    void Render(float fDelta);
    // A damage number over a player (nId) / an NPC (kind, unique id).
    void AddDamageOnPlayer(int nValue, int nId, float fDelay, uint8_t byCritical);
    void AddDamage(int nValue, int nKind, int nId, float fDelay, uint8_t byCritical, uint32_t dwColour);
};
