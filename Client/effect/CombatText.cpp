#include "effect/CombatText.h"

#include "app/Placeholder.h"

plat::HResult CCombatText::LoadTextures(const char* /*pszGameDir*/) {
    PlaceholderCall("CCombatText::LoadTextures()");
    return plat::kOk;
}

void CCombatText::Render(float /*fDelta*/) {
    // TODO: the text items and their drawing.
}
