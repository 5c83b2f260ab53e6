#include "ui/ControlHelp.h"

#include "app/Placeholder.h"

void CControlHelp::Render(plat::GfxSprite* /*pSprite*/, plat::GfxFont* /*pFont*/, uint32_t /*dwFrameTime*/) {
    // TODO: the hover help's drawing (not built yet).
}

void CControlHelp::Load(plat::GfxDevice* /*pDevice*/) {
    // TODO: the help entries of "Interface\\ItfExplan.dat" (not read yet).
    PlaceholderCall("CControlHelp::Load()");
}
