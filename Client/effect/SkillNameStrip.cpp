#include "effect/SkillNameStrip.h"

bool CSkillNameStrip::IsDue() const {
    // TODO: the own character's state flags that show the strip.
    return false;
}

void CSkillNameStrip::Render(float /*fDelta*/) {
    // TODO: the strips' flight, flash and fade.
}
