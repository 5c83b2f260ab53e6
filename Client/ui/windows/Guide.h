#pragma once

namespace plat {
class GfxFont;
class GfxSprite;
} // namespace plat

// The help guide for new players.
// TODO: the guide's pages and notice box.
class CGuide {
public:
    void Render(plat::GfxSprite* pSprite, plat::GfxFont* pFont);
    // Reads the guide's pages.
    void Load(int nValue);
    // The own level changed: the notice box and the level's notes for the job.
    void ResetNoticeBox(int nLevel);
    void LoadLevelNotes(int nLevel, int nJob);
    void ToggleNoticeBox();
};

extern CGuide g_Guide;
