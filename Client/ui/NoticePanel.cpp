#include "ui/NoticePanel.h"

#include "app/Placeholder.h"

// TODO: placeholders until the notice panel is built.

void CNoticePanel::PostOrQueue(const char* pszText) {
    PlaceholderCall("CNoticePanel::PostOrQueue(%s)", pszText != nullptr ? pszText : "");
}

void CNoticePanel::ClearChannel(int nChannel) {
    PlaceholderCall("CNoticePanel::ClearChannel(%d)", nChannel);
}
