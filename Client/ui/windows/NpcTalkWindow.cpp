#include "ui/windows/NpcTalkWindow.h"

// TODO: every operation below is a placeholder until the conversation window is built.

void CNpcTalkWindow::RenderTalk() {}

void CNpcTalkWindow::RenderServiceMenu(plat::GfxTexture* /*pLabelTexture*/) {}
