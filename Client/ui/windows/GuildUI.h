#pragma once

// The guild windows' lists (members, grades, notice).
// TODO: the guild windows; until then their lists are empty.
class CGuildUI {
public:
    void OnOpenMemberList();
    void OnOpenGradeWindow();
    void OnOpenNoticeWindow();
    // The first shown line of the member list.
    void SetTopLine(int nLine);
    // Members in the member list.
    int GetMemberCount() const { return 0; }
};
