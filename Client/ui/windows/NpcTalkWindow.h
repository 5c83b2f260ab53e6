#pragma once

#include <cstdint>

namespace plat {
class GfxDevice;
class GfxTexture;
} // namespace plat

// The conversation window of the NPCs and its service menu.
// TODO: the conversation window; until then it is never open.
class CNpcTalkWindow {
public:
    void RenderTalk();
    void RenderServiceMenu(plat::GfxTexture* pLabelTexture);

    void OnSM_272(uint8_t byService, uint8_t byResult);
    void EndService();
    // The window's font and pictures, then the conversation texts.
    void CreateResources(plat::GfxDevice* pDevice);
    void LoadTalkData();
};

extern CNpcTalkWindow g_NpcTalk;
