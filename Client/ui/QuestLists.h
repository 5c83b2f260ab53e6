#pragma once

#include <cstdint>

struct QuestListEntry;
class QuestRecord;

// The rules the quest window and the quest panels share.

// An entry is open for the own character when it is listed for the own job
// (availability 1) and the level lies in its range (both limits 0: any level).
bool IsQuestEntryOpen(const QuestListEntry& entry, int nLevel);
// Open, and not one of the quests 62..67 that the available list never shows.
bool IsQuestEntryListed(const QuestListEntry& entry, int nLevel);
// The whole minutes a timed quest has left at dwNow, never below 0.
int QuestMinutesLeft(const QuestRecord& record, uint32_t dwNow);

// The 30 lines of a quest panel beside the minimap: a text (at most 29
// bytes), a kind (-1 empty and the end of the list, 0 a heading, 1 an NPC
// line, 2 an item line, 3 a target line, 101 or 103 an accepted quest's
// title) and the NPC code a click opens the area map for (-1 none; the
// quest record index on a title line).
struct QuestPanelLines {
    static constexpr int kLines = 30;
    static constexpr int kTextSize = 30;

    char szText[kLines][kTextSize] = {};
    int nKind[kLines] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                         -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int nNpc[kLines] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    int nCount = 0;

    void Clear();
    bool IsFull() const { return nCount >= kLines; }
    // Adds a line (the text cut to 29 bytes at a character boundary); false
    // when all 30 are in use.
    bool Add(const char* pszText, int nKindOf, int nNpcOf);
};
