#include "ui/windows/Guide.h"

#include "app/Placeholder.h"

void CGuide::Render(plat::GfxSprite* /*pSprite*/, plat::GfxFont* /*pFont*/) {
    // TODO: the guide.
}

void CGuide::Load(int nValue) {
    // TODO: the guide's pages and notes.
    PlaceholderCall("CGuide::Load(%d)", nValue);
}
