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

    // The quest answers' steps: talk page 1 (true) or 0 (false), a talk page
    // by number (a number outside the pages shows nothing), the first number
    // of answer nAnswer of the current page, and closing the conversation.
    void GoToPage(bool bQuestPage);
    void ShowTalkPage(int nPage);
    int GetAnswerPage(int nAnswer) const;
    void Close();
    uint8_t m_bQuestTalk = 0;  // a quest talk is going on
    uint8_t m_bQuestOffer = 0; // a quest was offered
};

extern CNpcTalkWindow g_NpcTalk;
