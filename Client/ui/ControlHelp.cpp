#include "ui/ControlHelp.h"

void CControlHelp::Render(plat::GfxSprite* /*pSprite*/, plat::GfxFont* /*pFont*/, uint32_t /*dwFrameTime*/) {
    // TODO: the hover help.
}
