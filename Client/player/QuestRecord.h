#pragma once

#include "player/OwnedText.h"

#include <cstdint>

// The texts of a quest: 20, 5 and 5 slots. Members are destroyed in reverse
// order, each array from its last slot to its first.
struct QuestTextBlock {
    static constexpr int kFirstSlots = 20;
    static constexpr int kSecondSlots = 5;
    static constexpr int kThirdSlots = 5;

    OwnedText first[kFirstSlots];
    OwnedText second[kSecondSlots];
    OwnedText third[kThirdSlots];

    // Frees every slot.
    void Free();
};

// One quest of the player manager.
// TODO: the quest's definition and progress fields and the quest files.
class QuestRecord {
public:
    QuestRecord() = default;
    QuestRecord(const QuestRecord&) = delete;
    QuestRecord& operator=(const QuestRecord&) = delete;

    // Frees the texts and zeroes the counter and the flags.
    void Clear();

    QuestTextBlock m_Texts;
    int32_t m_nCounter = 0;
    uint8_t m_bLoaded = 0; // the quest's files were read
    uint8_t m_byState0 = 0;
    uint8_t m_byState1 = 0;
};
