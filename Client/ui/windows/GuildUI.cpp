#include "ui/windows/GuildUI.h"

#include "app/Placeholder.h"

// TODO: placeholders until the guild windows are built.

void CGuildUI::OnOpenMemberList() {
    PlaceholderCall("CGuildUI::OnOpenMemberList()");
}

void CGuildUI::OnOpenGradeWindow() {
    PlaceholderCall("CGuildUI::OnOpenGradeWindow()");
}

void CGuildUI::OnOpenNoticeWindow() {
    PlaceholderCall("CGuildUI::OnOpenNoticeWindow()");
}

void CGuildUI::SetTopLine(int nLine) {
    PlaceholderCall("CGuildUI::SetTopLine(%d)", nLine);
}
