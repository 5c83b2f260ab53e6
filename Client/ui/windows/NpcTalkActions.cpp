// The options' actions, the quest talk files and the service menu.
#include "app/Placeholder.h"
#include "ui/windows/NpcTalkWindow.h"

// TODO: the NPC actions and quest talk; until they are built an action only
// reports itself and no quest talk file is read.

void CNpcTalkWindow::DoServiceAction(int nCode, int nParam) {
    PlaceholderCall("CNpcTalkWindow::DoServiceAction(%d,%d)", nCode, nParam);
}

void CNpcTalkWindow::DoQuestAction(int nCode) {
    PlaceholderCall("CNpcTalkWindow::DoQuestAction(%d)", nCode);
}

void CNpcTalkWindow::LoadQuestTalk(int nQuest) {
    PlaceholderCall("CNpcTalkWindow::LoadQuestTalk(%d)", nQuest);
}

void CNpcTalkWindow::MergeQuestPages(int nState, bool bAddOption) {
    PlaceholderCall("CNpcTalkWindow::MergeQuestPages(%d,%d)", nState, bAddOption ? 1 : 0);
}

// TODO: the NPC service menu; until it is built it never opens.

void CNpcTalkWindow::RenderServiceMenu(plat::GfxTexture* /*pLabelTexture*/) {}

void CNpcTalkWindow::OnSM_272(uint8_t byService, uint8_t byResult) {
    PlaceholderCall("CNpcTalkWindow::OnSM_272(%u,%u)", byService, byResult);
}

void CNpcTalkWindow::EndService() {
    PlaceholderCall("CNpcTalkWindow::EndService()");
}
