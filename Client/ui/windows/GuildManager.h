#pragma once

#include <cstdint>

// One guild record as far as the map and character code read it.
// TODO: the full 176-byte record of the guild info cache.
struct GuildRecord {
    int32_t nGuildId;
    uint8_t byRed;
    uint8_t byGreen;
    uint8_t byBlue;
};

// The guild manager: the chosen server group, 512 guild records and their marks.
// TODO: the guild records, marks and messages; until then no guild is known.
class CGuildManager {
public:
    static constexpr int kMaxGuilds = 512;
    static constexpr int kNotFound = 512;

    // Index of the guild record with that id, kNotFound when absent or for id -1.
    int FindGuild(int nGuildId);
    // 200 + the slot (0..8) of the character's guild among the guild-dungeon
    // guilds, -1 when none (character index 256 = own).
    int GetDungeonMarkType(int nCharacterIndex);
    void RequestGuildInfo(int nGuildId, int nUnused);
    void SendGuildId(int nGuildId);
    void SendGuildFlag(uint8_t byFlag);
    void SaveInfoCache();

    void OnSM_259(int nGuildId, const uint8_t* pName, const uint8_t* pInfo, int nValue1, int nValue2,
                  const uint8_t* pRest);
    void OnSM_339(const uint8_t* pMsg);
    void OnSM_353(uint8_t byKind, uint8_t byResult, int nValue);
    void OnSM_432(int nValue);
    void OnSM_433(int nGuildId, int nValue, const uint8_t* pMarkImage);

    int m_nServerGroup = 0; // the chosen game server, sent with the login-server requests
};

extern CGuildManager g_GuildManager;
