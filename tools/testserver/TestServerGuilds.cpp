// The guild requests: founding a guild, the guild request's sub-operations
// and mark uploads.
#include "TestServer.h"

#include "ZoneMessage.h"

#include "net/MessageTypes.h"

#include <algorithm>
#include <cstring>

namespace {

// Founded guilds are numbered from here by their place in m_FoundedGuilds: the first is 100, the
// second 101.
constexpr int32_t kFirstFoundedGuild = 100;
constexpr int32_t kInvitedBot = 9100; // the bot that accepts every invitation
constexpr size_t kGuildRecord = 44;
// The member count follows 50 records of 44 bytes that start at +8: 8 + 50 * 44 = 2208.
constexpr size_t kGuildCountAt = 2208;

std::string Field(const uint8_t* p, size_t n) {
    return std::string(reinterpret_cast<const char*>(p), strnlen(reinterpret_cast<const char*>(p), n));
}

} // namespace

// The guild a character is in now, or -1 for none. An entry in m_GuildOfCharacter overrides the
// guild stored with the account, and that entry may itself be -1 after leaving.
int32_t CTestServer::GuildOf(const Connection& c) const {
    const auto it = m_GuildOfCharacter.find(CharacterOf(c));
    if (it != m_GuildOfCharacter.end())
        return it->second;
    if (AccountOf(c) != nullptr)
        for (const TestCharacter& ch : AccountOf(c)->characters)
            if (ch.nId == CharacterOf(c))
                return ch.nGuild;
    return -1;
}

bool CTestServer::SendFoundedGuildInfo(Connection& c, int32_t nIndex) {
    const auto guild = std::find_if(m_FoundedGuilds.begin(), m_FoundedGuilds.end(),
                                    [&](const FoundedGuild& g) { return g.nIndex == nIndex; });
    // An index that was not founded here, such as the sample guild's, sends nothing and still
    // counts as success.
    if (guild == m_FoundedGuilds.end())
        return true;
    std::vector<uint8_t> msg = ZoneMessage(259, 928);
    PutZoneInt(msg, 8, nIndex);
    std::memcpy(msg.data() + 12, guild->strName.data(), std::min<size_t>(guild->strName.size(), 12));
    // The notice field runs from +24 to +151. Copying at most 127 bytes leaves its last byte
    // unwritten.
    std::memcpy(msg.data() + 24, guild->strNotice.data(), std::min<size_t>(guild->strNotice.size(), 127));
    const auto version = m_MarkVersions.find(nIndex);
    PutZoneInt(msg, 152, version != m_MarkVersions.end() ? version->second : 1);
    std::copy(std::begin(guild->colour), std::end(guild->colour), msg.begin() + 156);
    const auto planes = m_MarkPlanes.find(nIndex);
    // Three colour planes of 256 bytes fill +160 to the end, 160 + 768 = 928. Entry 5 of plane 2
    // lands at 160 + 512 + 5 = 677. Until a mark is uploaded, each plane is filled with the
    // guild's own colour.
    for (int i = 0; i < 256; ++i)
        for (int k = 0; k < 3; ++k)
            msg[static_cast<size_t>(160 + 256 * k + i)] =
                planes != m_MarkPlanes.end() ? planes->second[static_cast<size_t>(256 * k + i)]
                                             : guild->colour[k];
    return Send(c, msg.data(), static_cast<int>(msg.size()), "SM_259");
}

bool CTestServer::SendGuildEvent(Connection& c, int32_t nGuild, int32_t nPlayer, const std::string& name,
                                 uint8_t byCode) {
    std::vector<uint8_t> msg = ZoneMessage(443, 36);
    PutZoneInt(msg, 8, nGuild);
    PutZoneInt(msg, 12, nPlayer);
    std::memcpy(msg.data() + 16, name.data(), std::min<size_t>(name.size(), 15));
    msg[32] = byCode;
    Log(c, "guild %d event %u for %d", nGuild, byCode, nPlayer);
    return Send(c, msg.data(), static_cast<int>(msg.size()), "SM_443");
}

// Handles three requests: 353 founds a guild, CM_432 uploads a mark, and any other type is read as
// CM_352, so the caller must pass no unrelated types.
bool CTestServer::HandleGuild(Connection& c, int nType, const uint8_t* pMsg) {
    if (AccountOf(c) == nullptr)
        return true;
    if (nType == 353) {
        FoundedGuild guild;
        guild.nIndex = kFirstFoundedGuild + static_cast<int32_t>(m_FoundedGuilds.size());
        guild.strName = Field(pMsg + 8, 12);
        std::copy(pMsg + 20, pMsg + 23, guild.colour);
        Log(c, "found guild %d colour %u %u %u", guild.nIndex, guild.colour[0], guild.colour[1],
            guild.colour[2]);
        // The guild has to be stored before the answers go out, because SendFoundedGuildInfo looks
        // it up in this list.
        m_FoundedGuilds.push_back(guild);
        m_GuildOfCharacter[CharacterOf(c)] = guild.nIndex;
        std::vector<uint8_t> answer = ZoneMessage(353, 16);
        if (!Send(c, answer.data(), static_cast<int>(answer.size()), "SM_353") ||
            !SendFoundedGuildInfo(c, guild.nIndex))
            return false;
        // The founder is the guild's master and only member.
        std::string own;
        for (const TestCharacter& ch : AccountOf(c)->characters)
            if (ch.nId == CharacterOf(c))
                own = ch.strName;
        std::vector<uint8_t> members = ZoneMessage(442, 2212);
        std::memcpy(members.data() + 8, own.data(), std::min<size_t>(own.size(), 11));
        // Offsets inside the first 44-byte member record, which starts at +8.
        PutZoneInt(members, 8 + 24, 100);
        PutZoneInt(members, 8 + 28, CharacterOf(c));
        PutZoneInt(members, 8 + 36, 1);
        members[kGuildCountAt] = 1;
        static_assert(kGuildCountAt == 8 + 50 * kGuildRecord);
        return SendGuildEvent(c, guild.nIndex, CharacterOf(c), "", 100) &&
               Send(c, members.data(), static_cast<int>(members.size()), "SM_442");
    }
    if (nType == CM_432) {
        const int32_t nGuild = GuildOf(c);
        if (nGuild < 0)
            return true;
        int32_t& version = m_MarkVersions[nGuild];
        // Versions start at 1, or 2 for guild 7, and the map's new entry is 0. The first upload
        // therefore gives 2, or 3 for guild 7, and each later one adds 1.
        version = std::max(version, nGuild == 7 ? 2 : 1) + 1;
        // The 768 bytes are the three planes of 256, in the order SendFoundedGuildInfo reads them
        // back.
        m_MarkPlanes[nGuild].assign(pMsg + 8, pMsg + 776);
        Log(c, "guild %d mark version %d", nGuild, version);
        std::vector<uint8_t> mark = ZoneMessage(433, 784);
        PutZoneInt(mark, 8, nGuild);
        PutZoneInt(mark, 12, version);
        std::copy(pMsg + 8, pMsg + 776, mark.begin() + 16);
        // A connection that cannot be sent to is closed by its own receive.
        BroadcastToZone(mark, "SM_433");
        return true;
    }
    // CM_352: the sub-operation, a member's id and a name or the notice.
    const uint8_t bySub = pMsg[8];
    const int32_t nId = IntAt(pMsg + 12);
    const std::string name = Field(pMsg + 16, 12);
    const int32_t nGuild = GuildOf(c);
    Log(c, "guild request %u for %d \"%s\"", bySub, nId, name.c_str());
    // The one sub-operation meant for a character without a guild; the rest are dropped by the
    // check below.
    if (bySub == 1 && nGuild < 0) {
        // The invitation taken: the own character joins the sample guild.
        m_GuildOfCharacter[CharacterOf(c)] = CZoneCommunity::kSampleGuild;
        return SendGuildEvent(c, CZoneCommunity::kSampleGuild, CharacterOf(c), "", 101);
    }
    if (nGuild < 0)
        return true;
    switch (bySub) {
    case 0:
        // The invited player takes it at once.
        return SendGuildEvent(c, nGuild, nId, "", 101);
    case 3:
        return SendGuildEvent(c, nGuild, kInvitedBot, name, 101);
    case 4:
        return SendGuildEvent(c, nGuild, nId, name, 104);
    case 2:
        return SendGuildEvent(c, nGuild, nId, "", 104);
    case 5:
        // Stored as -1 rather than erased, since without an entry GuildOf would fall back to the
        // account's guild. nGuild was read earlier, so the event still names the guild that was
        // left.
        m_GuildOfCharacter[CharacterOf(c)] = -1;
        return SendGuildEvent(c, nGuild, CharacterOf(c), "", 103);
    case 6: {
        const std::string notice = Field(pMsg + 28, 128);
        // Just founded guilds keep their notice; for others it is logged and no answer is sent.
        for (FoundedGuild& g : m_FoundedGuilds)
            if (g.nIndex == nGuild)
                g.strNotice = notice;
        Log(c, "guild %d notice \"%s\"", nGuild, notice.c_str());
        return SendFoundedGuildInfo(c, nGuild);
    }
    case 100:
    case 101:
    case 102:
        // The codes follow the sub-operation: 100 gives 107, 101 gives 108 and 102 gives 109.
        return SendGuildEvent(c, nGuild, nId, "", static_cast<uint8_t>(107 + (bySub - 100)));
    case 200:
        return SendGuildEvent(c, nGuild, nId, "", 110);
    default:
        return true;
    }
}
