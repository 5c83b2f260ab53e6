#pragma once

#include "net/MsgHeader.h"

#include <cstddef>
#include <cstdint>

constexpr uint16_t CM_353 = 353;

#pragma pack(push, 1)
// Found a guild: its name and colour.
struct Cm353Msg {
    MsgHeader header;
    char szName[12]; // at most 11 bytes, terminated
    uint8_t byRed;
    uint8_t byGreen;
    uint8_t byBlue;
    uint8_t byZero;
};
#pragma pack(pop)
static_assert(sizeof(Cm353Msg) == 24);
static_assert(offsetof(Cm353Msg, szName) == 8 && offsetof(Cm353Msg, byRed) == 20);

// The state of the guild windows (64 founding, 67 invite, 71 members, 72
// grades, 73 notice, 76 expel): their edit boxes, the member rows and the
// guild requests. Main thread only.
class CGuildUI {
public:
    // Grades of the member records.
    static constexpr int kMaster = 100;
    static constexpr uint8_t kNoMember = 255;
    static constexpr uint8_t kUntouched = '\n'; // no grade button used since the window opened
    static constexpr int kRowsShown = 10;

    virtual ~CGuildUI() = default;

    // Window 64's name box at control 6 in the colour; the founding request.
    void DrawCreateNameBox(uint8_t byRed, uint8_t byGreen, uint8_t byBlue);
    void SendCreateGuild(uint8_t byRed, uint8_t byGreen, uint8_t byBlue);
    // Called as windows 71, 72 and 73 open.
    void OnOpenMemberList();
    void OnOpenGradeWindow();
    void OnOpenNoticeWindow();
    // Window 71's rows, every frame while it is shown.
    void DrawMemberList();
    // The boxes of windows 67, 73 and 76 at their control 1.
    void DrawInviteNameBox();
    void DrawNoticeBox();
    void DrawExpelNameBox();
    // The OK buttons of windows 67, 73 and 76.
    void SendInvite();
    void SendNotice();
    void SendExpel();
    // Window 72: a grade button ('F', 'P', 'Z' or 70, 80, 90) flips its
    // check mark and hides the others; always true.
    bool ToggleGrade(int nGrade);
    // The grade request for the member (nothing at or past the member count).
    void SendGradeChange(int nMember);
    // The first member of the grade, kNoMember when none.
    uint8_t FindMemberByGrade(int nGrade) const;
    // Exact name match among the members: its index / unique id, -1 none.
    int FindMemberIndexByName(const char* pszName) const;
    int FindMemberIdByName(const char* pszName) const;
    // The first shown line of the member list.
    void SetTopLine(int nLine);
    // Members in the member list (at most 50).
    int GetMemberCount() const;

    uint8_t m_byTopRow = 0;
    uint8_t m_byCurrentGrade = 0; // grade of the grade window's member as it opened: 70, 80, 90 or 0
    uint8_t m_byChosenGrade = 0;  // 'F', 'P', 'Z', 0 (no mark) or kUntouched
    uint8_t m_byGradeCode = 0;    // the last grade sub-operation computed (200 takes the grade away)
    uint8_t m_byReserved = 0;

private:
    // The member of the own unique id, -1 none.
    int FindOwnMember() const;
};
