#include "effect/CombatText.h"

#include "app/Placeholder.h"

plat::HResult CCombatText::LoadTextures(const char* /*pszGameDir*/) {
    PlaceholderCall("CCombatText::LoadTextures()");
    return plat::kOk;
}

void CCombatText::Render(float /*fDelta*/) {
    // TODO: the text items and their drawing.
}

void CCombatText::AddDamageOnPlayer(int nValue, int nId, float fDelay, uint8_t byCritical) {
    PlaceholderCall("CCombatText::AddDamageOnPlayer(%d,%d,%.2f,%u)", nValue, nId, fDelay, byCritical);
}

void CCombatText::AddDamage(int nValue, int nKind, int nId, float fDelay, uint8_t byCritical,
                            uint32_t dwColour) {
    PlaceholderCall("CCombatText::AddDamage(%d,%d,%d,%.2f,%u,%08x)", nValue, nKind, nId, fDelay, byCritical,
                    dwColour);
}
