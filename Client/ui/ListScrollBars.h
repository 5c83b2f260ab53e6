#pragma once

#include <cstdint>

// The scroll bars of eight lists of the game windows. Each bar is a track
// control and a thumb control of its window; the thumb's height on the track
// shows the list's first visible row, and dragging the thumb chooses it.
class CListScrollBars {
public:
    // The lists, in the order of their travel data.
    enum List : int {
        kCommunity,    // window 14: guild members (kind 1) or friends (kind 2)
        kSkills,       // window 17
        kQuests,       // window 19: the available quests
        kWindow24,     // window 24
        kLearn,        // window 26: the skill-learning page
        kWindow35,     // window 35 (thumb only)
        kGuildMembers, // window 71
        kWindow49,     // window 49
        kListCount
    };

    virtual ~CListScrollBars() = default;

    // Measures every track and thumb from the laid-out windows.
    void Layout();

    // The thumb placed for a first row of nRows rows. With no more rows than
    // the list shows nothing moves; the first row is kept inside the list.
    // Returns the first row placed, -1 when nothing moved.
    int PlaceThumb(int nList, int nFirst, int nRows);
    // The row under the mouse height while the thumb is dragged, the thumb
    // snapped to it; -1 (nothing moved) above the track or with no more rows
    // than shown.
    int DragToMouse(int nList, int nRows, int nMouseY);

    // Each list's pair: the thumb for a first row, and the drag that sets the
    // list's first row where its owner keeps it.
    void SetCommunityFirstRow(int nKind, int nFirst);
    void DragCommunityThumb(int nKind);
    void SetSkillFirstRow(int nFirst);
    void DragSkillThumb();
    void SetQuestFirstRow(int nFirst);
    void DragQuestThumb();
    // bEnable 0 puts the thumb back where the layout found it; a list of 40
    // moves in steps of a 32nd of the travel.
    void SetWindow24FirstRow(int bEnable, int nFirst, int nSize);
    void DragWindow24Thumb();
    void SetLearnFirstRow(int nFirst, int nRows);
    void DragLearnThumb(int nRows);
    void SetWindow35FirstRow(int nFirst, int nRows);
    void SetGuildMemberFirstRow(int nFirst);
    void DragGuildMemberThumb();
    void SetWindow49FirstRow(int nFirst, int nRows);
    void DragWindow49Thumb();

    float m_fTrackHeight[kListCount] = {};
    float m_fThumbHeight[kListCount] = {};
    float m_fWindow24ThumbY = 0.0f;
    // The working values of the last operation.
    float m_fRange = 0.0f;
    float m_fStep = 0.0f;
    uint8_t m_byFirst = 0;
};
