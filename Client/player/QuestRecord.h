#pragma once

#include "player/OwnedText.h"

#include <cstddef>
#include <cstdint>

// The texts of a quest: 20, 5 and 5 slots. Members are destroyed in reverse
// order, each array from its last slot to its first.
struct QuestTextBlock {
    static constexpr int kFirstSlots = 20;
    static constexpr int kSecondSlots = 5;
    static constexpr int kThirdSlots = 5;

    OwnedText first[kFirstSlots];   // description lines
    OwnedText second[kSecondSlots]; // goal lines
    OwnedText third[kThirdSlots];   // note lines

    // Frees every slot.
    void Free();
};

#pragma pack(push, 1)
// The progress of a quest as the server sends it (the same 12 bytes in the
// quest answer, in the character record and in the quest record).
struct QuestState {
    uint8_t byClass;    // +0: what CP_Quest carries as the class; 3 a repeatable quest
    uint8_t byProgress; // +1: 1 in progress, 3 ready to hand in
    uint16_t wQuest;    // the quest number
    int32_t nProgress;  // its third byte is the count done
    int32_t nSecond;    // its low word and its third byte show in the detail view

    uint8_t CountDone() const { return static_cast<uint8_t>(static_cast<uint32_t>(nProgress) >> 16); }
    uint16_t SecondWord() const { return static_cast<uint16_t>(static_cast<uint32_t>(nSecond)); }
    uint8_t SecondByte() const { return static_cast<uint8_t>(static_cast<uint32_t>(nSecond) >> 16); }
};

// One of the three reward entries of a quest definition.
struct QuestReward {
    uint8_t byKind;
    uint8_t byAmount; // in thousands
    uint16_t wValue;
    int32_t nItemCode; // 0 none
    uint8_t byValue;
    uint8_t reserved[3];

    // Zeroes the entry.
    void Clear();
};
#pragma pack(pop)
static_assert(sizeof(QuestState) == 12);
static_assert(offsetof(QuestState, wQuest) == 2 && offsetof(QuestState, nSecond) == 8);
static_assert(sizeof(QuestReward) == 12);
static_assert(offsetof(QuestReward, nItemCode) == 4 && offsetof(QuestReward, byValue) == 8);

// Cuts a quest text into display lines (at most nMaxLines into pLines, each
// a new text): "/" separates paragraphs (a run of them counts as one), a
// paragraph is read up to 127 bytes; one of at most 32 bytes is one line, a
// longer one is cut once near byte nWidth on a character boundary and its
// rest becomes the next line. Every line holds at most 63 bytes. Returns the
// number of lines written.
int CutQuestText(const char* pszText, size_t nLength, int nWidth, OwnedText* pLines, int nMaxLines);
// Every paragraph one line (at most 63 bytes), at most nMaxLines.
int SplitQuestNotes(const char* pszText, size_t nLength, OwnedText* pLines, int nMaxLines);

// One quest in view: its definition "Etc\\Quest\\%d.qst", its texts from the
// ".qtx" the definition names, cut into display lines, and the last state the
// server sent.
class QuestRecord {
public:
    static constexpr int kDefinitionSize = 244;
    static constexpr int kTextFileSize = 864;
    static constexpr int kDescriptionWidth = 32;
    static constexpr int kGoalWidth = 28;
    static constexpr int kNeededItems = 5;
    static constexpr int kRewards = 3;

    QuestRecord() = default;
    QuestRecord(const QuestRecord&) = delete;
    QuestRecord& operator=(const QuestRecord&) = delete;

    // Zeroes the record and frees its lines.
    void Clear();
    // Frees the three line lists (their counts and the scroll to 0).
    void ClearTexts();
    // Fills the record from the quest's two files. A missing (or short)
    // ".qst" leaves the record as it was; a missing ".qtx" leaves the texts
    // empty with the record loaded.
    void Load(int nQuest);
    // The detail view inside the quest window (window 19).
    void DrawDetail() const;

    // Fields of the definition.
    uint8_t Kind() const { return m_Definition[0]; }
    uint16_t TextFile() const;
    int32_t NeededItem(int n) const;
    // Reward entry 0..2 (a copy; an empty entry outside).
    QuestReward Reward(int n) const;

    // What the quest window, the quest panels and the NPC marks read.
    // Definition bytes: 1 the requirement kind (4 a party quest), 2 timed,
    // 3 the minutes allowed, 6 the NPC kind that gives and takes the quest,
    // 8/10 the return NPC and its map, 12/14 the progress NPC and its map,
    // 16 listed in the quest window, 17 keeps the conversation off the
    // in-progress state, 18 hides the progress map button, 40/44/48 the
    // three target codes, 52..54 their goals, 113 the needed number of the
    // required item (the first needed item).
    static constexpr int kTargets = 3;
    // The two bytes of the server's state: the class (+0, 3 a repeatable
    // quest), which every quest request sends back, and the progress state
    // (+1, 1 in progress, 3 ready to hand in), which the quest window, the
    // marks and the conversation's start read.
    uint8_t Class() const { return m_State.byClass; }
    uint8_t ProgressState() const { return m_State.byProgress; }
    uint16_t QuestNumber() const { return m_State.wQuest; }
    uint8_t RequirementKind() const { return m_Definition[1]; }
    uint8_t IsTimed() const { return m_Definition[2]; }
    uint8_t MinutesAllowed() const { return m_Definition[3]; }
    uint16_t NpcKind() const { return DefinitionWord(6); }
    uint16_t ReturnNpc() const { return DefinitionWord(8); }
    uint16_t ReturnMap() const { return DefinitionWord(10); }
    uint16_t ProgressNpc() const { return DefinitionWord(12); }
    uint16_t ProgressMap() const { return DefinitionWord(14); }
    uint8_t IsListed() const { return m_Definition[16]; }
    uint8_t KeepsTalkOff() const { return m_Definition[17]; }
    uint8_t HidesProgressButton() const { return m_Definition[18]; }
    // Target 0..2: its code (0 none), goal and count so far (targets 0 and
    // 1 count in the second state word's low word and third byte).
    int32_t TargetCode(int n) const;
    int TargetGoal(int n) const { return n >= 0 && n < kTargets ? m_Definition[52 + n] : 0; }
    int TargetCount(int n) const;
    int32_t RequiredItem() const { return NeededItem(0); }
    int RequiredNumber() const { return m_Definition[113]; }
    int ProgressCount() const { return m_State.CountDone(); }
    int ProgressTarget() const { return m_byRequiredCount; }

    uint8_t m_Definition[kDefinitionSize] = {};
    char m_szTitle[64] = {};
    char m_szHeading[32] = {};
    uint8_t m_byDescScroll = 0; // first description line of the detail view
    uint8_t m_byDescCount = 0;
    uint8_t m_byGoalCount = 0;
    uint8_t m_byNoteCount = 0;
    QuestTextBlock m_Texts;
    uint8_t m_byRequiredCount = 0; // definition byte 112
    uint32_t m_dwTime = 0;         // frame clock of the last accept or update
    uint8_t m_bLoaded = 0;         // the ".qst" was read
    QuestState m_State = {};
    uint8_t m_byHover = 0; // the quest window's line of the record is under the mouse

private:
    uint16_t DefinitionWord(int nAt) const;
};
