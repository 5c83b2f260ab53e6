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
};

extern CGuide g_Guide;
