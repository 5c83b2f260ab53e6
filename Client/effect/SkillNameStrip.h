#pragma once

// The own character's skill names flying in as picture strips.
// TODO: the strip pictures, the display slots and their flight; until then
// no strip shows.
class CSkillNameStrip {
public:
    // True while the own character is in a state that shows the strip.
    bool IsDue() const;
    void Render(float fDelta);
};
