#include "ui/windows/Guide.h"

void CGuide::Render(plat::GfxSprite* /*pSprite*/, plat::GfxFont* /*pFont*/) {
    // TODO: the guide.
}
