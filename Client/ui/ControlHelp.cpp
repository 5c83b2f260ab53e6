#include "ui/ControlHelp.h"

#include "app/Placeholder.h"

void CControlHelp::Render(plat::GfxSprite* /*pSprite*/, plat::GfxFont* /*pFont*/, uint32_t /*dwFrameTime*/) {
    // TODO: the hover help.
}

void CControlHelp::Load(plat::GfxDevice* /*pDevice*/) {
    // TODO: the help entries of "Interface\\ItfExplan.dat".
    PlaceholderCall("CControlHelp::Load()");
}
