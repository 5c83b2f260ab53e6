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
};

extern CGuide g_Guide;
