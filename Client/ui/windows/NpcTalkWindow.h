#pragma once

#include <cstdint>

namespace plat {
class GfxTexture;
}

// The conversation window of the NPCs and its service menu.
// TODO: the conversation window; until then it is never open.
class CNpcTalkWindow {
public:
    void RenderTalk();
    void RenderServiceMenu(plat::GfxTexture* pLabelTexture);

    void OnSM_272(uint8_t byService, uint8_t byResult);
    void EndService();
};

extern CNpcTalkWindow g_NpcTalk;
