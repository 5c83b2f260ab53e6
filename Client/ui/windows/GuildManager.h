#pragma once

#include "net/MsgHeader.h"
#include "ui/windows/GuildMarkFile.h"
#include "ui/windows/GuildRecord.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace plat {
class GfxTexture;
}

#pragma pack(push, 1)
// The own guild's new mark: the red, green and blue planes, byte y * 16 + x
// of each for the pixel in column x, row y.
struct Cm432Msg {
    MsgHeader header;
    uint8_t planes[768];
};
#pragma pack(pop)
static_assert(sizeof(Cm432Msg) == 776);

// One guild's mark texture (16 x 16) beside its record.
struct GuildMarkSlot {
    uint8_t bLoaded = 0; // the texture holds the guild's mark
    std::unique_ptr<plat::GfxTexture> pTexture;
};

// The client's cache of guilds: 512 guild records and their marks, kept per
// server group in "NGuild\<group>" of the game folder, the saved friend
// list, the guild-dungeon list and schedule. Main thread only.
class CGuildManager {
public:
    static constexpr int kMaxGuilds = 512;
    static constexpr int kNotFound = 512;
    static constexpr int kMaxFriends = 20;
    static constexpr int kDungeons = 9;
    static constexpr size_t kInfoFileSize = sizeof(GuildRecord) * kMaxGuilds;
    static constexpr size_t kFriendFileSize = sizeof(FriendEntry) * kMaxFriends;

    CGuildManager();
    ~CGuildManager();
    CGuildManager(const CGuildManager&) = delete;
    CGuildManager& operator=(const CGuildManager&) = delete;

    // Lookups.
    // Slot of the guild id, kNotFound when absent or for id -1; a found
    // record is marked looked up.
    int FindGuild(int nGuildId);
    // Slot of the record with that name, kNotFound when none or for "".
    int FindGuildByName(const char* pszName) const;
    // First free slot, kNotFound when the table is full.
    int FindFreeGuildSlot() const;
    // The record's name (empty for kNotFound).
    const char* GuildName(int nSlot) const;
    // Unique id of the first guild member of grade 100, -1 when none.
    int GetGuildMasterId() const;
    // 200 + the last dungeon (0..8) held by the character's guild, -1 when
    // none (character index 256 = own).
    int GetDungeonMarkType(int nCharacterIndex) const;

    // Requests.
    void RequestGuildInfo(int nGuildId, int nValue);
    void RequestGuildMembers(int nGuildId);  // CM_442
    void RequestDungeonList(uint8_t byKind); // CM_444
    // Reads "NGuild\<stem>.bmp" and sends it as the own guild's mark; the
    // MarkReadResult (a refused stem counts as a missing file).
    int UploadGuildMark(const char* pszStem);

    // The guild folders and files.
    // Keeps the line and creates "NGuild" and "NGuild\<group>".
    void SetServerLine(int nLine);
    // The table of the group's "Info.dat", then the marks of its ".bmp" files.
    void LoadGuildData();
    void LoadGuildTable();
    // Writes the table to the group's "Info.dat" (whole or not at all).
    void SaveInfoCache();
    void LoadFriendList();
    void SaveFriendList();
    // "NGuild\<group>" and a file in it.
    std::string GuildFolder() const;
    std::string GuildFile(const char* pszName) const;

    // Mark textures released (before the device goes).
    void ReleaseMarks();

    // Received messages.
    void OnSM_259(int nGuildId, const uint8_t* pName, const uint8_t* pNotice, int nMarkVersion, int nColour,
                  const uint8_t* pPlanes);
    void OnSM_339(const uint8_t* pMsg);
    void OnSM_353(uint8_t byKind, uint8_t byResult, int nInviterId);
    void OnSM_432(int nValue);
    // SM_433 and the mark of SM_259: the file written and the texture made.
    void UpdateGuildMark(int nGuildId, int nMarkVersion, const uint8_t* pPlanes);

    uint16_t m_wServerLine = 0;
    uint16_t m_nServerGroup = 0; // names the guild folder; sent with the login-server requests
    GuildRecord m_Guilds[kMaxGuilds];
    GuildMarkSlot m_Marks[kMaxGuilds];
    FriendEntry m_Friends[kMaxFriends];
    int32_t m_nDungeonGuild[kDungeons];
    char m_szDungeonName[kDungeons][13] = {};
    int32_t m_DungeonValues[kDungeons][3] = {};     // "[Time]" of the talk texts
    int32_t m_DungeonNextValues[kDungeons][3] = {}; // "[NextTime]"
    uint16_t m_DungeonSchedule[6] = {};
    char m_szText[13] = {};

private:
    // Slot of the guild id without marking it looked up.
    int FindSlot(int nGuildId) const;
    void LoadMark(int nSlot);
};

// Replaces the table with the 512 records of an "Info.dat" image; false
// (table unchanged) when it holds fewer. Texts are terminated within their
// fields, looked-up flags cleared, a negative id other than -1 freed.
bool ParseGuildTable(std::span<const uint8_t> file, std::span<GuildRecord, CGuildManager::kMaxGuilds> table);
// The same for the 20 entries of a "friend.dat" image.
bool ParseFriendList(std::span<const uint8_t> file,
                     std::span<FriendEntry, CGuildManager::kMaxFriends> friends);

extern CGuildManager g_GuildManager;
// Raised by SM_432 (-100) for the rest of the run: the derived stats add 30
// to each primary stat.
extern int g_nGuildBonus;
