#pragma once

namespace plat {
class GfxTexture;
}

// The conversation window of the NPCs and its service menu.
// TODO: the conversation window; until then it is never open.
class CNpcTalkWindow {
public:
    void RenderTalk();
    void RenderServiceMenu(plat::GfxTexture* pLabelTexture);
};

extern CNpcTalkWindow g_NpcTalk;
