/*
 * Keeps the guild cache in step with the server: lookups in the table, requests for what is absent
 * or stale, and the handlers of received guild messages. A record and its mark share one slot
 * index, and id -1 means a free slot. RequestGuildInfo asks for a guild; OnSM_259 stores the
 * record and hands the mark to UpdateGuildMark, which writes it to disk, loads it back as a
 * texture and has the skins and flags repainted. The own guild and the popups are reached through
 * the global player, map and interface objects.
 */
#include "ui/windows/GuildManager.h"

#include "EngineLibs/OBJ/GuildFlag.h"
#include "EngineLibs/OBJ/GuildSkin.h"
#include "app/DebugConsole.h"
#include "net/ClientSession.h"
#include "net/DbcsText.h"
#include "net/MessageTypes.h"
#include "net/MsgHeader.h"
#include "platform/GfxTexture.h"
#include "player/PcManager.h"
#include "ui/InterfaceManager.h"
#include "world/Map.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace {

#pragma pack(push, 1)
struct GuildIdMsg {
    MsgHeader header;
    int32_t nGuildId;
};
struct DungeonListRequestMsg {
    MsgHeader header;
    uint8_t byKind;
    uint8_t byReserved[3];
};
#pragma pack(pop)
// The messages are sent as raw bytes, so their layout must not change: 8 bytes of header and 4 of
// content.
static_assert(sizeof(GuildIdMsg) == 12);
static_assert(sizeof(DungeonListRequestMsg) == 12);

constexpr int kCastleMap = 39;

// Copies the first blank-separated word of field[0..nField) into out
// (terminated, at most nOut - 1 bytes); false when the field has none.
bool CopyFirstWord(const uint8_t* pField, int nField, char* pszOut, int nOut) {
    const char* p = reinterpret_cast<const char*>(pField);
    const int n = static_cast<int>(::strnlen(p, static_cast<size_t>(nField)));
    int nStart = 0, nLength = 0;
    if (!DbcsFirstToken(p, n, " ", &nStart, &nLength))
        return false;
    // One byte of out is held back, and the clearing below makes it the terminator.
    nLength = DbcsCutLength(p + nStart, nLength, nOut - 1);
    std::memset(pszOut, 0, static_cast<size_t>(nOut));
    std::memcpy(pszOut, p + nStart, static_cast<size_t>(nLength));
    return true;
}

// The skins and flags that show the guild paint its new mark.
void RebuildGuildTextures(int nGuildId) {
    for (CGuildSkinSlot& slot : g_GuildSkinSlots)
        if (slot.m_nGuildId == nGuildId)
            slot.Build(nGuildId);
    // What follows concerns the own guild: its skin is repainted only if it was built already, its
    // flag only while map 39 is loaded.
    if (nGuildId != g_Pc.m_MyEntry.nGuild)
        return;
    if (g_OwnGuildSkin.m_bBuilt)
        g_OwnGuildSkin.Build(nGuildId);
    if (g_Map.m_nLoadedMap == kCastleMap)
        CGuildFlag::BuildOwnFlag();
}

} // namespace

CGuildManager::CGuildManager() {
    // 0 would count as a guild id, so a dungeon nobody holds is -1.
    for (int32_t& nGuild : m_nDungeonGuild)
        nGuild = -1;
}

CGuildManager::~CGuildManager() = default;

int CGuildManager::FindSlot(int nGuildId) const {
    // Free slots carry the id -1; without this test a search for it would return the first of
    // them.
    if (nGuildId == -1)
        return kNotFound;
    for (int i = 0; i < kMaxGuilds; ++i)
        if (m_Guilds[i].nGuildId == nGuildId)
            return i;
    // kNotFound equals kMaxGuilds, one past the table, so callers must test it before they index.
    return kNotFound;
}

int CGuildManager::FindGuild(int nGuildId) {
    const int nSlot = FindSlot(nGuildId);
    if (nSlot != kNotFound)
        m_Guilds[nSlot].byLookedUp = 1;
    return nSlot;
}

int CGuildManager::FindGuildByName(const char* pszName) const {
    if (pszName == nullptr || pszName[0] == '\0')
        return kNotFound;
    for (int i = 0; i < kMaxGuilds; ++i)
        if (m_Guilds[i].nGuildId != -1 &&
            std::strncmp(m_Guilds[i].szName, pszName, sizeof(m_Guilds[i].szName)) == 0)
            return i;
    return kNotFound;
}

int CGuildManager::FindFreeGuildSlot() const {
    for (int i = 0; i < kMaxGuilds; ++i)
        if (m_Guilds[i].nGuildId == -1)
            return i;
    return kNotFound;
}

const char* CGuildManager::GuildName(int nSlot) const {
    return nSlot >= 0 && nSlot < kMaxGuilds ? m_Guilds[nSlot].szName : "";
}

int CGuildManager::GetGuildMasterId() const {
    const CInterfaceManager& ui = g_InterfaceManager;
    const int nCount = std::min<int>(ui.m_nGuildMemberCount, static_cast<int>(std::size(ui.m_GuildMembers)));
    for (int i = 0; i < nCount; ++i)
        if (ui.m_GuildMembers[i].nGrade == 100)
            return ui.m_GuildMembers[i].nUniqueId;
    return -1;
}

int CGuildManager::GetDungeonMarkType(int nCharacterIndex) const {
    int nGuild = -1;
    if (nCharacterIndex == CPcManager::kMaxPcs)
        nGuild = g_Pc.m_MyEntry.nGuild;
    else if (nCharacterIndex >= 0 && nCharacterIndex < CPcManager::kMaxPcs)
        nGuild = g_Pc.m_PcTable[nCharacterIndex].nGuild;
    if (nGuild < 0)
        return -1;
    int nType = -1;
    // The loop runs to the end so that the last match wins: a guild holding dungeons 2 and 5 gives
    // 205.
    for (int k = 0; k < kDungeons; ++k)
        if (m_nDungeonGuild[k] == nGuild)
            nType = 200 + k;
    return nType;
}

void CGuildManager::RequestGuildInfo(int nGuildId, int nValue) {
    if (nGuildId == -1)
        return;
    const int nSlot = FindGuild(nGuildId);
    if (nSlot == kNotFound) {
        g_Session.SendInfoRequest({.byKindAt8 = 4, .nUniqueIdAt12 = nGuildId, .nValueAt16 = nValue});
        return;
    }
    // A version is reported only while its texture is loaded; -1 is sent otherwise, even if the
    // record knows a version. nValue serves only unknown guilds.
    const int nVersion = m_Marks[nSlot].bLoaded ? m_Guilds[nSlot].nMarkVersion : -1;
    g_Session.SendInfoRequest({.byKindAt8 = 3, .nUniqueIdAt12 = nGuildId, .nValueAt16 = nVersion});
}

void CGuildManager::RequestGuildMembers(int nGuildId) {
    // A character without a guild asks for no members.
    if (nGuildId == -1)
        return;
    GuildIdMsg msg = {};
    msg.header.wType = CM_442;
    msg.nGuildId = nGuildId;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

void CGuildManager::RequestDungeonList(uint8_t byKind) {
    DungeonListRequestMsg msg = {};
    msg.header.wType = CM_444;
    msg.byKind = byKind;
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
}

int CGuildManager::UploadGuildMark(const char* pszStem) {
    // Message numbers indexed by the read result; a new result value needs its entry here.
    static constexpr int kMessages[] = {0, 129, 130, 131, 132, 137, 146};
    // The stem is typed by the player: it names a file of "NGuild" only.
    const std::string_view stem = pszStem != nullptr ? pszStem : "";
    // A separator, a drive colon or ".." could lead out of the folder. A name such as "a..b" is
    // refused with them.
    const bool bRefused =
        stem.find_first_of("/\\:") != std::string_view::npos || stem.find("..") != std::string_view::npos;
    MarkPlanes planes{};
    const int nResult =
        bRefused ? kMarkMissing : ReadMarkBitmap("NGuild\\" + std::string(stem) + ".bmp", planes);
    if (nResult != kMarkOk) {
        g_InterfaceManager.ShowSystemMessage(kMessages[nResult]);
        return nResult;
    }
    Cm432Msg msg = {};
    msg.header.wType = CM_432;
    std::memcpy(msg.planes, planes.data(), planes.size());
    g_Session.m_NetClient.Send(&msg, sizeof(msg));
    return kMarkOk;
}

void CGuildManager::OnSM_259(int nGuildId, const uint8_t* pName, const uint8_t* pNotice, int nMarkVersion,
                             int nColour, const uint8_t* pPlanes) {
    if (nGuildId < 0) {
        g_DebugConsole.Log("\n GameMsg : SM_259 - GuildIdx(%d) ignored", nGuildId);
        return;
    }
    // The guild's own slot is reused, then a free one; with a full table the message is dropped.
    int nSlot = FindGuild(nGuildId);
    if (nSlot == kNotFound)
        nSlot = FindFreeGuildSlot();
    if (nSlot == kNotFound)
        return;
    GuildRecord& record = m_Guilds[nSlot];
    // A held mark of another version (or of the slot's former guild) is
    // stale: the mark below replaces it, as it would otherwise look current
    // once the version is stored.
    if (record.nGuildId != nGuildId || record.nMarkVersion != nMarkVersion)
        m_Marks[nSlot].bLoaded = 0;
    record.nGuildId = nGuildId;
    record.nMarkVersion = nMarkVersion;
    uint8_t colour[4];
    // Red is the lowest byte in memory: on a little-endian machine 0x00332211 gives red 0x11,
    // green 0x22 and blue 0x33.
    std::memcpy(colour, &nColour, sizeof(colour));
    record.byRed = colour[0];
    record.byGreen = colour[1];
    record.byBlue = colour[2];
    record.byColourExtra = colour[3];
    // Without a name the notice and mark are left out, though id, version and colour are stored
    // already.
    if (!CopyFirstWord(pName, 12, record.szName, sizeof(record.szName)))
        return;
    // Only the own guild's notice is kept; the last byte of the cleared field remains its
    // terminator.
    if (nGuildId == g_Pc.m_MyEntry.nGuild && FindGuild(nGuildId) != kNotFound) {
        std::memset(record.szNotice, 0, sizeof(record.szNotice));
        std::memcpy(record.szNotice, pNotice,
                    ::strnlen(reinterpret_cast<const char*>(pNotice), sizeof(record.szNotice) - 1));
    }
    UpdateGuildMark(nGuildId, nMarkVersion, pPlanes);
}

void CGuildManager::UpdateGuildMark(int nGuildId, int nMarkVersion, const uint8_t* pPlanes) {
    if (nGuildId < 0) {
        g_DebugConsole.Log("\n GameMsg : SM_433 - GuildIdx(%d) ignored", nGuildId);
        return;
    }
    const int nSlot = FindGuild(nGuildId);
    // Without a record there is no slot for the mark: it is dropped and the guild is asked for
    // with kind 4, as in RequestGuildInfo.
    if (nSlot == kNotFound) {
        g_Session.SendInfoRequest({.byKindAt8 = 4, .nUniqueIdAt12 = nGuildId, .nValueAt16 = nMarkVersion});
        return;
    }
    GuildRecord& record = m_Guilds[nSlot];
    GuildMarkSlot& mark = m_Marks[nSlot];
    if (pPlanes == nullptr || nMarkVersion == -1)
        return;
    // Both tests are needed: OnSM_259 has stored the new version already, so there only bLoaded
    // tells that the texture is old.
    if (mark.bLoaded && record.nMarkVersion == nMarkVersion)
        return;
    record.nMarkVersion = nMarkVersion;
    MarkPlanes planes;
    std::memcpy(planes.data(), pPlanes, planes.size());
    // The file must be written first, because LoadMark reads the texture from it.
    if (!WriteMarkBitmap(GuildFile((std::to_string(nGuildId) + ".bmp").c_str()), planes)) {
        g_InterfaceManager.ShowSystemMessage(128);
        return;
    }
    LoadMark(nSlot);
    RebuildGuildTextures(nGuildId);
}

void CGuildManager::OnSM_339(const uint8_t* pMsg) {
    // Bytes 10 to 21 of the message hold the six 16-bit values, so it must be at least 22 bytes
    // long.
    std::memcpy(m_DungeonSchedule, pMsg + 10, sizeof(m_DungeonSchedule));
}

void CGuildManager::OnSM_353(uint8_t byKind, uint8_t byResult, int nInviterId) {
    CInterfaceManager& ui = g_InterfaceManager;
    if (byKind == 0) {
        if (byResult == 0) {
            ui.ShowSystemMessage(318);
            ui.m_GuildMembers[0].nGrade = 100; // the founder is the master
        } else if (byResult == 2) {
            ui.ShowSystemMessage(315);
        } else if (byResult == 3) {
            ui.ShowSystemMessage(316);
        }
        ui.CloseWindow(64);
        return;
    }
    if (byKind != 1 || byResult != 0)
        return;
    ui.OpenWindow(16);
    CInterfaceMenu& popup = *ui.Menu(16);
    for (int nControl : {0, 1, 2, 7})
        popup.m_Controls[nControl].m_bHidden = 1;
    popup.m_Controls[8].m_bHidden = 0;
    ui.m_nInviteValues[0] = ui.m_nInviteValues[1] = ui.m_nInviteValues[2] = -1;
    ui.m_nInviteValues[3] = nInviterId;
}

void CGuildManager::OnSM_432(int nValue) {
    // Other values are ignored, and nothing here lowers the bonus again.
    if (nValue == -100)
        g_nGuildBonus = 1;
}
