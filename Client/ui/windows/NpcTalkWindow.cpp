#include "ui/windows/NpcTalkWindow.h"

#include "app/Placeholder.h"

// TODO: every operation below is a placeholder until the conversation window is built.

void CNpcTalkWindow::RenderTalk() {}

void CNpcTalkWindow::RenderServiceMenu(plat::GfxTexture* /*pLabelTexture*/) {}

// TODO: placeholders until the conversation window is built.

void CNpcTalkWindow::OnSM_272(uint8_t byService, uint8_t byResult) {
    PlaceholderCall("CNpcTalkWindow::OnSM_272(%u,%u)", byService, byResult);
}

void CNpcTalkWindow::EndService() {
    PlaceholderCall("CNpcTalkWindow::EndService()");
}

void CNpcTalkWindow::CreateResources(plat::GfxDevice* /*pDevice*/) {
    // TODO: the conversation window's font and pictures.
    PlaceholderCall("CNpcTalkWindow::CreateResources()");
}

void CNpcTalkWindow::LoadTalkData() {
    // TODO: "Npc\\npctalk.dat" and the quest talk files.
    PlaceholderCall("CNpcTalkWindow::LoadTalkData()");
}

void CNpcTalkWindow::GoToPage(bool bQuestPage) {
    PlaceholderCall("CNpcTalkWindow::GoToPage(%d)", bQuestPage ? 1 : 0);
}

void CNpcTalkWindow::ShowTalkPage(int nPage) {
    // TODO: the talk pages of "Npc\\npctalk.dat" (the page number bounded by them).
    PlaceholderCall("CNpcTalkWindow::ShowTalkPage(%d)", nPage);
}

int CNpcTalkWindow::GetAnswerPage(int nAnswer) const {
    // TODO: the answers of the current talk page; until then no page has any.
    PlaceholderCall("CNpcTalkWindow::GetAnswerPage(%d)", nAnswer);
    return -1;
}

void CNpcTalkWindow::Close() {
    PlaceholderCall("CNpcTalkWindow::Close()");
}
