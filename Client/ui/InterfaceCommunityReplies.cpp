// The friend and guild membership replies: the friend rows and the saved
// friend list, a friend's whereabouts, the own guild's member block and the
// guild ids of the own character and the other players.
#include "app/DebugConsole.h"
#include "net/ClientSession.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "ui/windows/ChatManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int kInviteWindow = 16;
constexpr int kFriendNameWindow = 43;
// Bounds both the count accepted from SM_442 and the loops over m_GuildMembers.
constexpr int kGuildRecords = 50;
constexpr int kNoGuild = 100;       // the SM_442 count of a character without a guild
constexpr int kGuildLineType = 3;   // the chat type of the guild's lines
constexpr int kGuildNoticeType = 2; // the chat type of the dissolution line
// The unsigned form of -1. RenameFriend uses it so that an id of -1 matches no row.
constexpr uint32_t kFreeId = 0xFFFFFFFFu;

// Copied byte by byte because a message field need not be aligned for an int; the value is taken
// in the machine's own byte order.
int32_t ReadInt(const uint8_t* p) {
    int32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

uint32_t ReadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// A text field of a message as a terminated string of at most nField - 1 bytes.
std::string FieldText(const uint8_t* p, size_t nField) {
    const char* s = reinterpret_cast<const char*>(p);
    // The last byte of the field is never read: a 12-byte field gives at most 11 characters, even
    // if the sender left out the terminator.
    return std::string(s, strnlen(s, nField - 1));
}

// A name into a 12-byte field, terminated inside it.
void PutName(char (&dest)[12], const std::string& name) {
    // Clearing all 12 bytes first leaves no remains of a longer old name behind a shorter new one.
    std::memset(dest, 0, sizeof(dest));
    std::memcpy(dest, name.data(), std::min(name.size(), sizeof(dest) - 1));
}

std::string RecordName(const GuildMemberRecord& record) {
    return std::string(record.szName, strnlen(record.szName, sizeof(record.szName)));
}

void EmptyFriendRow(FriendRow& row) {
    row = FriendRow{};
}

// The saved friend entry for an id: the one holding it, else the first free
// one; null when all 20 hold other friends.
FriendEntry* SavedFriendSlot(int32_t nId) {
    FriendEntry* pFree = nullptr;
    for (FriendEntry& saved : g_GuildManager.m_Friends) {
        // An entry with id -1 is free and never counts as a match, so asking for -1 yields the
        // first free entry.
        if (saved.nCharacterId != -1 && saved.nCharacterId == nId)
            return &saved;
        // The search goes on after a free entry, since the id may sit further down. With entry 3
        // free and the id in entry 7, entry 7 is returned and no duplicate arises.
        if (saved.nCharacterId == -1 && pFree == nullptr)
            pFree = &saved;
    }
    return pFree;
}

} // namespace

// Reads the name at 8, the id at 20, the subcode at 24 and the state at 25. Subcode 0 stores a new
// friend, 2 opens the invitation for a request, and 1 and 3 only show a text.
void CInterfaceManager::OnSM_439(const uint8_t* pMsg) {
    const std::string name = FieldText(pMsg + 8, 12);
    const uint32_t dwId = ReadU32(pMsg + 20);
    const uint8_t bySub = pMsg[24];
    const uint8_t byState = pMsg[25];
    switch (bySub) {
    case 0: {
        const int n = m_nFriendCount;
        g_DebugConsole.Log("\n RecvMsg : SM_439 friend row %d", n);
        // A list of 20 rows in use takes no more.
        if (n < kFriendRows) {
            // Every space is dropped from the name, not just trailing ones: "A B " is stored as
            // "AB", in the row and in the saved entry.
            std::string joined;
            for (char ch : name)
                if (ch != ' ')
                    joined += ch;
            FriendRow& row = m_FriendRows[n];
            PutName(row.szName, joined);
            row.dwId = dwId;
            row.byState = byState;
            // The saved copy: the entry that holds the id, else the first
            // free one (entry n may hold another friend once the saved list
            // has gaps).
            if (FriendEntry* pSaved = SavedFriendSlot(static_cast<int32_t>(dwId))) {
                std::memcpy(pSaved->szName, row.szName, sizeof(pSaved->szName));
                pSaved->nCharacterId = static_cast<int32_t>(dwId);
                pSaved->byState = byState;
                g_GuildManager.SaveFriendList();
            }
        }
        ShowFriendTab();
        CloseWindow(kFriendNameWindow);
        break;
    }
    case 1:
        ShowSystemMessage(98);
        break;
    case 2: {
        OpenWindow(kInviteWindow);
        CInterfaceMenu& popup = m_pInterfaceMenu[kInviteWindow];
        for (int c : {0, 1, 2, 8})
            popup.m_Controls[c].m_bHidden = 1;
        // DrawInvitationContents takes a visible control 7 as the sign of the friend form.
        popup.m_Controls[7].m_bHidden = 0;
        PutName(m_FriendRequester.szName, name);
        m_FriendRequester.dwId = dwId;
        // With any of these left pending, the timeout in DrawInvitationContents would decline that
        // request and not the friend request.
        std::fill(std::begin(m_nInviteValues), std::end(m_nInviteValues), -1);
        break;
    }
    case 3: {
        const std::string text =
            name + GetInterfaceText(1, 0) + " " + GetInterfaceText(1, 84) + GetInterfaceText(1, 1);
        PostNotice(text.c_str(), 0);
        break;
    }
    default:
        break;
    }
}

// This message carries no character id, unlike SM_439, so the friend is found by name. The subcode
// is a 32-bit value at 8, the name follows at 12 and the state at 24.
void CInterfaceManager::OnSM_458(const uint8_t* pMsg) {
    const uint32_t dwSub = ReadU32(pMsg + 8);
    const std::string name = FieldText(pMsg + 12, 12);
    const uint8_t byState = pMsg[24];
    switch (dwSub) {
    case 0: {
        const int n = m_nFriendCount;
        g_DebugConsole.Log("\n RecvMsg : SM_458 friend row %d", n);
        if (n < kFriendRows) {
            FriendRow& row = m_FriendRows[n];
            PutName(row.szName, name);
            row.byState = byState;
            // The saved entry gets no id from this message: a free one only,
            // so that no other friend's entry takes this name.
            FriendEntry& saved = g_GuildManager.m_Friends[n];
            if (saved.nCharacterId == -1) {
                PutName(saved.szName, name);
                saved.byState = byState;
            }
            ++m_nFriendCount;
        }
        ShowFriendTab();
        CloseWindow(kFriendNameWindow);
        break;
    }
    case 1: {
        // Works on a clamped local copy, so a count above the array size cannot lead the loops out
        // of it. The member is written back once, after the last removal.
        int nCount = std::min<int>(m_nFriendCount, kFriendRows);
        // The index advances only past rows that stay. Removing B from A, B, B, C leaves A, B, C
        // with i still 1, then A, C, and the count ends at 2.
        for (int i = 0; i < nCount;) {
            if (std::strncmp(m_FriendRows[i].szName, name.c_str(), sizeof(m_FriendRows[i].szName)) != 0) {
                ++i;
                continue;
            }
            // The rows after it move up; the row now at i is looked at next.
            for (int k = i; k + 1 < nCount; ++k)
                m_FriendRows[k] = m_FriendRows[k + 1];
            // After the shift the last row still holds a second copy of its neighbour. It must be
            // emptied because RenameFriend goes through the whole array, not just the counted
            // rows.
            EmptyFriendRow(m_FriendRows[nCount - 1]);
            --nCount;
        }
        m_nFriendCount = static_cast<uint8_t>(nCount);
        // The saved copy forgets the friend too, or the next tab brings him back.
        bool bSavedChanged = false;
        for (FriendEntry& saved : g_GuildManager.m_Friends) {
            // Free entries are passed over, and the name is compared in full, over at most 12
            // bytes.
            if (saved.nCharacterId == -1 || name != std::string(saved.szName, strnlen(saved.szName, 12)))
                continue;
            saved = FriendEntry{};
            bSavedChanged = true;
        }
        // The list is written once after the loop, and not at all when no entry matched.
        if (bSavedChanged)
            g_GuildManager.SaveFriendList();
        ShowSystemMessage(220);
        break;
    }
    case 2:
        ShowSystemMessage(98);
        break;
    case 3:
        ShowSystemMessage(219);
        break;
    case 4:
        ShowSystemMessage(217);
        break;
    default:
        break;
    }
}

// Keeps the channel and map as sent and splits the cell number by the width of the map the player
// is on. With a width of 256, cell 1000 becomes row 3, column 232.
void CInterfaceManager::OnSM_440(const uint8_t* pMsg) {
    const int32_t nCell = ReadInt(pMsg + 16);
    const int32_t nWidth = g_Pc.m_nMapWidth;
    m_FriendWhere.byChannel = pMsg[8];
    m_FriendWhere.nMap = ReadInt(pMsg + 12);
    // Before a map is known there is no width to divide by.
    m_FriendWhere.nColumn = nWidth > 0 ? nCell % nWidth : 0;
    m_FriendWhere.nRow = nWidth > 0 ? nCell / nWidth : 0;
    ShowSystemMessage(206);
}

// The count byte sits at 2208, behind the member block that starts at 8. A count of 0 changes
// nothing, 1 to 50 replaces the list, 100 empties it, and other values are logged and dropped.
void CInterfaceManager::OnSM_442(const uint8_t* pMsg) {
    const int nCount = pMsg[2208];
    if (nCount == 0)
        return;
    // Must come before the upper limit check, which would otherwise discard 100 as too large.
    if (nCount == kNoGuild) {
        m_nGuildMemberCount = 0;
        std::memset(m_GuildMembers, 0, sizeof(m_GuildMembers));
        ShowGuildTab();
        return;
    }
    if (nCount > kGuildRecords) {
        g_DebugConsole.Log("\n SM_442 : member count %d ignored", nCount);
        return;
    }
    m_nGuildMemberCount = static_cast<uint8_t>(nCount);
    // The whole array is replaced whatever the count is, so no record of an earlier list survives
    // past the new end.
    std::memcpy(m_GuildMembers, pMsg + 8, sizeof(m_GuildMembers));
    for (GuildMemberRecord& record : m_GuildMembers) {
        // Ends both texts inside their fields, since the block was copied exactly as it arrived.
        record.szName[sizeof(record.szName) - 1] = '\0';
        record.szTitle[sizeof(record.szTitle) - 1] = '\0';
    }
    ShowGuildTab();
}

// The first switch handles joining, leaving and dissolution, and these cases return. Codes that
// break out or have no case there go on to the member events, which end by showing the guild tab
// again.
void CInterfaceManager::OnSM_443(const uint8_t* pMsg) {
    const int32_t nGuild = ReadInt(pMsg + 8);
    const int32_t nPlayer = ReadInt(pMsg + 12);
    const std::string text = FieldText(pMsg + 16, 16);
    const int nCode = pMsg[32];
    const int nPresent = g_Pc.FindPcIndex(nPlayer);
    // Null when the player is not in the table; setPresentGuild then does nothing, so the cases
    // below need not check.
    PcTableEntry* pPresent =
        nPresent >= 0 && nPresent < CPcManager::kMaxPcs ? &g_Pc.m_PcTable[nPresent] : nullptr;
    // A reference, so assigning to it changes the own entry at once, and later comparisons in the
    // same call see the new value.
    int32_t& nOwnGuild = g_Pc.m_MyEntry.nGuild;
    // An id of -1 is never taken for the own character, even if the own id should be -1 as well.
    const bool bOwn = (nPlayer != -1 && nPlayer == g_Pc.GetMyUniqueId());
    auto setPresentGuild = [&](int32_t nValue) {
        if (pPresent != nullptr)
            pPresent->nGuild = nValue;
    };
    auto guildLine = [&](const std::string& line) {
        g_ChatManager.AddChatLine(line.c_str(), kGuildLineType);
    };
    auto emptyMemberBlock = [&]() {
        m_nGuildMemberCount = 0;
        std::memset(m_GuildMembers, 0, sizeof(m_GuildMembers));
    };

    switch (nCode) {
    case 100:
        g_Session.SendInfoRequest({.byKindAt8 = 4, .nUniqueIdAt12 = nGuild, .nValueAt16 = 0});
        if (bOwn)
            nOwnGuild = nGuild;
        else
            setPresentGuild(nGuild);
        return;
    case 101:
    case 201:
        // News about another guild only updates that player's entry. For the own guild, 101 goes
        // on to the chat line, while 201 returns without any change.
        if (nGuild != nOwnGuild && !bOwn) {
            setPresentGuild(nGuild);
            g_Map.ClearGroundMarks();
            return;
        }
        if (nCode == 201)
            return;
        guildLine(text + GetInterfaceText(1, 94));
        if (bOwn)
            nOwnGuild = nGuild;
        else
            setPresentGuild(nGuild);
        g_Map.ClearGroundMarks();
        return;
    case 102:
    case 202:
        if (nGuild == nOwnGuild) {
            if (nCode == 202)
                return;
            nOwnGuild = -1;
            emptyMemberBlock();
            const char* pszLine = GetInterfaceText(1, 95);
            g_ChatManager.AddChatLine(pszLine, kGuildNoticeType);
            PostNotice(pszLine, 0);
        }
        if (g_Pc.m_MyEntry.nGuild == nGuild)
            g_Pc.m_MyEntry.nGuild = -1;
        // The guild as a whole is gone, so every table entry carrying its id is reset, not just
        // the player named in the message.
        for (PcTableEntry& entry : g_Pc.m_PcTable)
            if (entry.nGuild == nGuild)
                entry.nGuild = -1;
        g_Map.ClearGroundMarks();
        return;
    case 103:
    case 104:
    case 203:
    case 204:
        if (nGuild == nOwnGuild) {
            // For the own guild, codes 203 and 204 change nothing. For another guild they act like
            // 103 and 104 and clear the player's guild.
            if (nCode >= 200)
                return;
            // Code 103 gives text 96 and 104 gives 97. The 200 codes have already returned, so
            // they never reach this sum.
            guildLine(text + GetInterfaceText(1, nCode - 7));
            // When the own character is the one leaving, the guild windows close and the whole
            // list goes; otherwise only that member's record is removed.
            if (bOwn) {
                for (int w : {67, 65, 66, 72, 73, 74, 71})
                    CloseWindow(w);
                nOwnGuild = -1;
                emptyMemberBlock();
            } else {
                setPresentGuild(-1);
                // The member who left goes; the later ones move up.
                const int nCount = std::min<int>(m_nGuildMemberCount, kGuildRecords);
                for (int i = 0; i < nCount; ++i) {
                    if (m_GuildMembers[i].nUniqueId != nPlayer)
                        continue;
                    // With 5 members and i at 1, three records move up, record 4 is cleared and
                    // the count becomes 4. For the last member the length is 0 and nothing moves.
                    std::memmove(&m_GuildMembers[i], &m_GuildMembers[i + 1],
                                 sizeof(GuildMemberRecord) * static_cast<size_t>(nCount - 1 - i));
                    std::memset(&m_GuildMembers[nCount - 1], 0, sizeof(GuildMemberRecord));
                    m_nGuildMemberCount = static_cast<uint8_t>(nCount - 1);
                    break;
                }
            }
        } else {
            setPresentGuild(-1);
        }
        g_Map.ClearGroundMarks();
        return;
    // Unlike 112, this code breaks out, so the guild tab is shown again after the chat line. The
    // member switch has no case for it and adds no second line.
    case 111:
        guildLine(GetInterfaceText(1, 105));
        break;
    case 112:
        guildLine(GetInterfaceText(2, 62));
        return;
    default:
        break;
    }

    // The member events: the member's record changes and the guild hears of it.
    const int nCount = std::min<int>(m_nGuildMemberCount, kGuildRecords);
    GuildMemberRecord* pMember = nullptr;
    // Stops at the first record with the id. Records past the count are not searched.
    for (int i = 0; i < nCount && pMember == nullptr; ++i)
        if (m_GuildMembers[i].nUniqueId == nPlayer)
            pMember = &m_GuildMembers[i];
    if (pMember != nullptr) {
        // Stays -1 for codes without a case, and then no chat line is written.
        int nLine = -1;
        switch (nCode) {
        case 0:
            pMember->nOnline = 0;
            nLine = 86;
            break;
        case 1:
            pMember->nOnline = 1;
            nLine = 85;
            break;
        case 105:
            // The message text may be up to 15 bytes long; the title field keeps the first 11.
            PutName(pMember->szTitle, text);
            nLine = 98;
            break;
        // Changes nothing in the record; only the chat line is written.
        case 106:
            nLine = 99;
            break;
        case 107:
        case 108:
        case 109:
        case 110: {
            // Grade and text both follow from the code: 108 gives index 1, so grade 80 and text
            // 101; 110 gives grade 0 and text 103.
            static constexpr int32_t kGrades[] = {90, 80, 70, 0};
            pMember->nGrade = kGrades[nCode - 107];
            nLine = 100 + (nCode - 107);
            break;
        }
        default:
            break;
        }
        if (nLine >= 0)
            guildLine(RecordName(*pMember) + GetInterfaceText(1, nLine));
    }
    // Reached even when no member matched, so the tab is refreshed in that case too.
    ShowGuildTab();
}

// The name is held in three places: the friend rows, the saved list and the party list. Each is
// searched by id, so one may change without the others. A null name is stored as an empty one.
void CInterfaceManager::RenameFriend(int nId, const char* pszName) {
    const std::string name = pszName != nullptr ? std::string(pszName, strnlen(pszName, 11)) : std::string();
    const uint32_t dwId = static_cast<uint32_t>(nId);
    // Goes through the whole array instead of the counted rows, so the test against kFreeId is
    // needed: an id of -1 converts to that very value.
    for (FriendRow& row : m_FriendRows)
        if (row.dwId == dwId && dwId != kFreeId)
            PutName(row.szName, name);
    bool bSavedChanged = false;
    for (FriendEntry& saved : g_GuildManager.m_Friends) {
        if (saved.nCharacterId == -1 || saved.nCharacterId != nId)
            continue;
        PutName(saved.szName, name);
        bSavedChanged = true;
    }
    // Saves only when an entry was changed, so renaming someone who is not a saved friend writes
    // nothing.
    if (bSavedChanged)
        g_GuildManager.SaveFriendList();
    for (PartyMember& member : m_PartyList)
        if (member.nId != -1 && member.nId == nId)
            PutName(member.szName, name);
}

// Works like RenameFriend, but searches only the counted guild records and saves nothing.
void CInterfaceManager::RenameGuildMember(int nId, const char* pszName) {
    const std::string name = pszName != nullptr ? std::string(pszName, strnlen(pszName, 11)) : std::string();
    const int nCount = std::min<int>(m_nGuildMemberCount, kGuildRecords);
    for (int i = 0; i < nCount; ++i)
        if (m_GuildMembers[i].nUniqueId == nId)
            PutName(m_GuildMembers[i].szName, name);
    // The party list has its own copy of the name, so it is updated even when the id is in no
    // guild record. Slots with id -1 are skipped.
    for (PartyMember& member : m_PartyList)
        if (member.nId != -1 && member.nId == nId)
            PutName(member.szName, name);
}
