/*
 * Keeps each character's quests, kill count and level in m_Characters, which lives as long as the
 * object and is keyed by the character's id rather than the connection. Request and Killed change
 * this state and report each change to the client through the given send function, in messages
 * that Answer builds. FillRecord copies the quests into a login record. Seed has to run before the
 * other calls that change a character: Enter, Request and Killed create a missing entry, and Seed
 * leaves an existing one alone.
 */
#include "ZoneQuests.h"

#include "ZoneMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint16_t kSP_Quest = 434;
constexpr uint16_t kSM_LevelChange = 313;

// The sample's quests (tools/sampledata): wolves (kind 0), stray dogs (10),
// the rock giant (11). Ordinary quests are class 1 (a record keeps only
// states whose first byte is set); 501, 502, 503 and 511 are repeatable (class 3).
// The guard's guide quest 62 counts no monster and is done once accepted.
constexpr int32_t kNoMonster = -1;
// The fields are number, class, monster kind and kills needed. Several quests may share a kind, so
// one kill of kind 0 advances 101, 120 and 501 alike when they are held.
constexpr CZoneQuests::Quest kQuests[] = {
    {101, 1, 0, 3}, {102, 1, 10, 2}, {110, 1, 11, 1}, {501, 3, 0, 2},  {502, 3, 0, 2},
    {503, 3, 0, 2}, {511, 3, 0, 2},  {120, 1, 0, 3},  {121, 1, 10, 2}, {62, 1, kNoMonster, 0},
};

// Answer reasons (the client's texts for them are system messages).
constexpr uint8_t kReasonDone = 0;
constexpr uint8_t kReasonItemReward = 4;
// The same number as kRefusedFull; the command byte tells them apart, 1 here and 3 for a refusal.
constexpr uint8_t kReasonNotYet = 7;
constexpr uint8_t kRefusedHeld = 3;
constexpr uint8_t kRefusedFull = 7;
constexpr uint8_t kRefusedUnknown = 11;
constexpr uint8_t kTakenBack = 12; // a refusal that only removes the client's slot

} // namespace

const CZoneQuests::Quest* CZoneQuests::Find(int nNumber) {
    for (const Quest& q : kQuests)
        if (q.wNumber == nNumber)
            return &q;
    return nullptr;
}

// Entries beyond the three slots are dropped. A quest missing from kQuests is still held, as class
// 1, but Request never hands it in because its kill count is unknown.
void CZoneQuests::Seed(int32_t nCharacter, const std::vector<StartQuest>& quests) {
    const auto [it, bNew] = m_Characters.try_emplace(nCharacter);
    if (!bNew)
        return;
    for (const StartQuest& q : quests) {
        if (it->second.quests.size() >= kAccepted)
            break;
        const Quest* known = Find(q.wNumber);
        it->second.quests.push_back(
            {q.wNumber, static_cast<uint8_t>(known != nullptr ? known->byClass : 1), q.byCount, q.byState});
    }
}

void CZoneQuests::Enter(int32_t nCharacter, int nLevel) {
    Character& ch = m_Characters[nCharacter];
    // The level never drops here: a character raised to 9 by kills that enters again with a record
    // of level 7 stays at 9.
    ch.nLevel = std::max(ch.nLevel, nLevel);
}

// Bytes 10 to 17 hold the quest state in the same layout FillRecord writes, so both must change
// together. An unknown quest is sent with 0 kills required.
std::vector<uint8_t> CZoneQuests::Answer(uint8_t byCommand, uint8_t byReason, const Accepted& quest) {
    std::vector<uint8_t> m = ZoneMessage(kSP_Quest, 24);
    m[8] = byCommand;
    m[9] = byReason;
    m[10] = quest.byClass;
    std::memcpy(m.data() + 12, &quest.wNumber, 2);
    m[11] = quest.byState;
    m[10 + 6] = quest.byCount; // the count done: state byte 6 (byte 2 of the progress word)
    const Quest* q = Find(quest.wNumber);
    const uint16_t required = q != nullptr ? q->byRequired : 0;
    std::memcpy(m.data() + 20, &required, 2);
    return m;
}

// Reads pMsg up to +11, so the caller must pass at least 12 bytes. The result is false only when
// sending fails; a refused request still returns true.
bool CZoneQuests::Request(int32_t nCharacter, const uint8_t* pMsg, const Send& send, std::string& strLog) {
    const uint8_t command = pMsg[8];
    uint16_t number;
    std::memcpy(&number, pMsg + 10, 2);
    Character& ch = m_Characters[nCharacter];
    const Quest* quest = Find(number);
    const auto held = std::find_if(ch.quests.begin(), ch.quests.end(),
                                   [number](const Accepted& a) { return a.wNumber == number; });
    // A copy, because the answer is sent after the held entry was erased and must still carry its
    // class, count and state. For a quest not held it is a fresh one with count 0 and state 1.
    Accepted state = {number, quest != nullptr ? quest->byClass : pMsg[9], 0};
    if (held != ch.quests.end())
        state = *held;
    char line[96];
    auto answer = [&](uint8_t byCommand, uint8_t byReason, const char* pszWhat) {
        std::snprintf(line, sizeof(line), "quest %u: %s", number, pszWhat);
        strLog = line;
        std::vector<uint8_t> m = Answer(byCommand, byReason, state);
        return send(m, "SP_Quest");
    };
    // Command 1 on a quest that is not held asks for it (the conversation's
    // accept, a repeatable quest asked for again).
    const bool bAccept = command == 0 || (command == 1 && held == ch.quests.end() && quest != nullptr);
    if (bAccept) {
        if (quest == nullptr)
            return answer(3, kRefusedUnknown, "refused, unknown");
        if (held != ch.quests.end())
            return answer(3, kRefusedHeld, "refused, already accepted");
        if (ch.quests.size() >= kAccepted)
            return answer(3, kRefusedFull, "refused, three accepted");
        ch.quests.push_back(state);
        return answer(0, 0, "accepted");
    }
    switch (command) {
    case 1:
    case 3: { // handed in, or reported at the NPC: a ready quest is handed in
        if (held == ch.quests.end())
            return answer(3, kRefusedUnknown, "not accepted");
        // The count decides, not byState. Quest 62 needs 0 kills, so it passes as soon as it is
        // held.
        if (quest == nullptr || held->byCount < quest->byRequired)
            return answer(1, kReasonNotYet, "not done yet");
        ch.quests.erase(held);
        return answer(1, state.byClass == 3 ? kReasonDone : kReasonItemReward, "handed in");
    }
    case 2:
        if (held != ch.quests.end())
            ch.quests.erase(held);
        return answer(2, 0, "given up");
    case 6:
        if (held == ch.quests.end())
            return answer(3, kRefusedUnknown, "not accepted");
        ch.quests.erase(held);
        return answer(3, kTakenBack, "party quest given up");
    default:
        std::snprintf(line, sizeof(line), "quest %u: command %u logged", number, command);
        strLog = line;
        return true;
    }
}

bool CZoneQuests::Killed(int32_t nCharacter, int32_t nKind, const Send& send, int& nNewLevel) {
    nNewLevel = 0;
    Character& ch = m_Characters[nCharacter];
    for (Accepted& a : ch.quests) {
        const Quest* q = Find(a.wNumber);
        if (q == nullptr || q->nMonsterKind != nKind || a.byCount >= q->byRequired)
            continue;
        // The count stops at the required number: for 101 the third wolf gives 3 and state 3, and
        // a fourth is skipped above.
        ++a.byCount;
        if (a.byCount >= q->byRequired)
            a.byState = 3;
        std::vector<uint8_t> m = Answer(4, 0, a);
        if (!send(m, "SP_Quest"))
            return false;
    }
    // Every kill counts here, whatever its kind and with or without a quest. A failed quest update
    // returns earlier, and that kill is then not counted.
    if (++ch.nKills % kKillsPerLevel != 0)
        return true;
    nNewLevel = ++ch.nLevel;
    std::vector<uint8_t> m = ZoneMessage(kSM_LevelChange, 24);
    PutZoneInt(m, 8, nCharacter);
    PutZoneInt(m, 12, nNewLevel);
    PutZoneInt(m, 16, 100 * nNewLevel);
    return send(m, "SM_313");
}

// All three fields are cleared first, so unused slots and unknown characters give zeros.
void CZoneQuests::FillRecord(int32_t nCharacter, uint8_t (*pQuests)[12]) const {
    for (int i = 0; i < kAccepted; ++i)
        std::memset(pQuests[i], 0, 12);
    const auto it = m_Characters.find(nCharacter);
    if (it == m_Characters.end())
        return;
    for (size_t i = 0; i < it->second.quests.size() && i < kAccepted; ++i) {
        const Accepted& a = it->second.quests[i];
        pQuests[i][0] = a.byClass;
        pQuests[i][1] = a.byState;
        std::memcpy(pQuests[i] + 2, &a.wNumber, 2);
        pQuests[i][6] = a.byCount;
    }
}
