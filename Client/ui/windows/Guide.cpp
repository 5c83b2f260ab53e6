#include "ui/windows/Guide.h"

#include "app/Placeholder.h"

void CGuide::Render(plat::GfxSprite* /*pSprite*/, plat::GfxFont* /*pFont*/) {
    // TODO: the guide's drawing (the guide window, not built yet).
}

void CGuide::Load(int nValue) {
    // TODO: the guide's pages and notes (not built yet).
    PlaceholderCall("CGuide::Load(%d)", nValue);
}
