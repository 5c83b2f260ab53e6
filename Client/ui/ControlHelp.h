#pragma once

#include <cstdint>

namespace plat {
class GfxFont;
class GfxSprite;
} // namespace plat

// The hover help of the interface's controls.
// TODO: the help texts and their drawing.
class CControlHelp {
public:
    void Render(plat::GfxSprite* pSprite, plat::GfxFont* pFont, uint32_t dwFrameTime);
};

extern CControlHelp g_ControlHelp;
