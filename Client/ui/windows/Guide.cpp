#include "ui/windows/Guide.h"

#include "app/Placeholder.h"

void CGuide::Render(plat::GfxSprite* /*pSprite*/, plat::GfxFont* /*pFont*/) {
    // TODO: the guide's drawing (the guide window, not built yet).
}

void CGuide::Load(int nValue) {
    // TODO: the guide's pages and notes (not built yet).
    PlaceholderCall("CGuide::Load(%d)", nValue);
}

// TODO: the guide's notice box and level notes (the guide window, not built yet).
void CGuide::ResetNoticeBox(int nLevel) {
    PlaceholderCall("CGuide::ResetNoticeBox(%d)", nLevel);
}

void CGuide::LoadLevelNotes(int nLevel, int nJob) {
    PlaceholderCall("CGuide::LoadLevelNotes(%d,%d)", nLevel, nJob);
}

void CGuide::ToggleNoticeBox() {
    PlaceholderCall("CGuide::ToggleNoticeBox()");
}
