#pragma once

#include <cstdint>

namespace plat {
class GfxDevice;
class GfxFont;
class GfxSprite;
} // namespace plat

// The hover help of the interface's controls.
// TODO: the help texts and their drawing.
class CControlHelp {
public:
    void Render(plat::GfxSprite* pSprite, plat::GfxFont* pFont, uint32_t dwFrameTime);
    // Reads "Interface\\ItfExplan.dat" and the help picture.
    void Load(plat::GfxDevice* pDevice);
};

extern CControlHelp g_ControlHelp;
