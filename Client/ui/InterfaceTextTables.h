#pragma once

#include "ui/MessageTokenRecords.h"

#include <cstddef>
#include <cstdint>

class CPackFile;

// One system message: its text and the notice channel it shows on.
struct SysMsgEntry {
    char szText[256];
    uint8_t byKind;
};
static_assert(sizeof(SysMsgEntry) == 257);

// One server message: its text and how it shows (0 chat line, 1 notice).
struct SvrMsgEntry {
    char szText[1024];
    uint8_t byKind;
};
static_assert(sizeof(SvrMsgEntry) == 1025);

// The interface strings in their three sections.
// The short section holds 352 entries: the area map's and the quest panels'
// words are entries 340..343.
struct InterfaceStrTable {
    static constexpr int kShortCount = 352;
    static constexpr int kLongCount = 256;
    char szShort[kShortCount][32];
    char szLong1[kLongCount][128];
    char szLong2[kLongCount][128];
};
static_assert(sizeof(InterfaceStrTable) == 352 * 32 + 2 * 256 * 128);

// One record of the listed items.
struct JenyItemRecord {
    int32_t nItemCode;
    char szName[64];
};
static_assert(sizeof(JenyItemRecord) == 68);

// One quest the player's job may take.
struct QuestListEntry {
    uint16_t wGiver;        // NPC kind of the quest giver
    uint8_t byAvailability; // 1 offered by its giver, 3 a job step, 0 ends the list
    uint16_t wNumber;
    int32_t nMinLevel; // 0 with nMaxLevel 0: any level
    int32_t nMaxLevel;
    uint8_t byIconKind;
    char szName[64];
    uint8_t byHover; // set by the quest window
    int32_t nValues[3];
};
static_assert(sizeof(QuestListEntry) == 96);
static_assert(offsetof(QuestListEntry, wNumber) == 4 && offsetof(QuestListEntry, nMinLevel) == 8);
static_assert(offsetof(QuestListEntry, byIconKind) == 16 && offsetof(QuestListEntry, szName) == 17);
static_assert(offsetof(QuestListEntry, byHover) == 81 && offsetof(QuestListEntry, nValues) == 84);

// Whether quest-list job filter byFilter admits job nJob.
bool QuestFilterAdmits(uint8_t byFilter, int nJob);

// The interface's text tables read from the pack, the quest list of the
// player's job, and the question the shown message box asks. All texts are
// code page 949. Every id from a file is checked against its table; a text
// longer than its entry is cut at a character boundary.
class CInterfaceTextTables {
public:
    static constexpr int kSysMsgCount = 512;
    static constexpr int kSvrMsgCount = 1024;
    static constexpr int kJobCount = 64;
    static constexpr int kUnknownJob = 13;
    static constexpr int kJenyItemCount = 256;
    static constexpr int kFilterStrCount = 10;
    static constexpr int kQuestListMax = 256;
    static constexpr int kNoServerMsg = 1024; // m_nLastServerMsg: none shown

    // The start-up loads, in order: system messages, server messages,
    // interface strings, job names, listed items (cleared first).
    void LoadTextTables();
    // Each reads its file from the pack; a missing file leaves the table as it was.
    void LoadSysMsg();
    void LoadSvrMsg();
    void LoadInterfaceStr();
    void LoadJobNames();
    void LoadJenyItemIndex();
    void LoadIdFilterStrings();
    // Rebuilds the quest list for the player's job (on every world entry and
    // after a job change).
    void LoadQuestList();
    // The quest window's state and the quest list as at logout.
    void ResetMapEntryState();

    // The same readers over an open member.
    void ReadSysMsg(CPackFile& file);
    void ReadSvrMsg(CPackFile& file);
    void ReadInterfaceStr(CPackFile& file);
    void ReadJobNames(CPackFile& file);
    void ReadJenyItemIndex(CPackFile& file);
    void ReadIdFilterStrings(CPackFile& file);
    void ReadQuestList(CPackFile& file, int nJob);

    // Entry nEntry of section nSection (0 short texts, 1 and 2 long texts);
    // an empty text outside the table.
    const char* GetInterfaceText(int nSection, int nEntry) const;
    // The job's name: jobs 0..12, 30..36 and 40..51 have their own entry,
    // every other number takes entry kUnknownJob.
    const char* GetJobName(int nJob) const;
    // True when the item code is in none of the listed-item records.
    bool IsCodeUnlisted(int nItemCode) const;

    SysMsgEntry m_SysMsgTable[kSysMsgCount] = {};
    SvrMsgEntry m_SvrMsgTable[kSvrMsgCount] = {};
    InterfaceStrTable m_InterfaceStrTable = {};
    char m_szJobNames[kJobCount][32] = {};
    JenyItemRecord m_JenyItemIndex[kJenyItemCount] = {};
    char m_szIdFilterStr[kFilterStrCount][5] = {};

    // The quest window's tab (1 accepted, 2 available) and detail bytes, the
    // quest list with its counters, the first visible row of the available
    // quests and the window's flag.
    uint8_t m_byQuestTab = 1;
    uint8_t m_byQuestDetail = 0;
    QuestListEntry m_QuestList[kQuestListMax] = {};
    uint16_t m_nQuestListCount = 0;
    int32_t m_nQuestListOffered = 0;
    uint8_t m_nQuestListJobSteps = 0;
    int32_t m_nQuestListTop = 0;
    uint8_t m_byQuestListFlag = 0;

    uint8_t m_nMessageBoxAction = 0; // what the shown message box asks
    // Told of each message shown (a system message, a posted or queued
    // notice) as "<operation>(<arguments>)", when set; for the tests of the
    // code that shows them.
    void (*m_pfnMessageObserver)(const char* pszCall) = nullptr;
    int32_t m_nLastServerMsg = kNoServerMsg; // server message on notice channel 0

    // The values that the system-message tokens insert. The friend and guild
    // replies keep the friend's whereabouts and the guild's members, the
    // billing replies (SP_Item_Billing) the billing list, the drawing of
    // window 35 the charm fee.
    // TODO: the private shop and the item use keep the others; until they
    // are built they stay here with their start values.
    int32_t m_nCharmFee = 0; // fee of the charm making awaiting confirmation
    FriendWhere m_FriendWhere = {};
    GuildMemberRecord m_GuildMembers[50] = {};
    uint8_t m_nGuildMemberCount = 0;
    uint8_t m_nGuildSelected = 255; // 255 none
    uint8_t m_nGuildTop = 0;
    BillingEntry m_BillingEntries[50] = {};
    uint8_t m_nBillingSelected = 0;
    uint8_t m_nBillingRow = 0; // the row whose take-out question is pending
    PendingItemUse m_PendingItemUse = {};

    // Item-table and private-shop lookups the tokens use: the item's name
    // (null when unknown), the code of the shop grid's item with the serial
    // and its sale price (0 when none).
    const char* GetItemIndexName(int nItemCode) const;
    int GetShopGridCodeBySerial(int nSerial) const;
    int GetShopPriceBySerial(int nSerial) const;

private:
    // The job the quest list is filtered for.
    int QuestListJob() const;
};
