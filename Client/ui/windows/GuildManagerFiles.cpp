// The guild folder of the chosen server group: "Info.dat", the mark
// bitmaps and "friend.dat".
#include "ui/windows/GuildManager.h"

#include "app/D3DApplication.h"
#include "app/DebugConsole.h"
#include "platform/DiskPath.h"
#include "platform/GfxTextureFile.h"

#include <cstring>
#include <vector>

namespace {

// The decimal guild id of a mark file name ("7.bmp"), -1 for any other name.
int MarkFileGuildId(const std::string& name) {
    // The name must have at least 4 characters, or the unsigned subtraction would wrap.
    const size_t nStem = name.size() - 4; // the names end in ".bmp"
    // Nine digits at most keep the id within an int. A leading zero is refused because LoadMark
    // opens "7.bmp", not "07.bmp"; "0" alone is valid.
    if (nStem == 0 || nStem > 9 || (nStem > 1 && name[0] == '0'))
        return -1;
    int nId = 0;
    for (size_t i = 0; i < nStem; ++i) {
        if (name[i] < '0' || name[i] > '9')
            return -1;
        nId = nId * 10 + (name[i] - '0');
    }
    return nId;
}

} // namespace

bool ParseGuildTable(std::span<const uint8_t> file, std::span<GuildRecord, CGuildManager::kMaxGuilds> table) {
    // Tested before copying, so a short file leaves the table alone; bytes after the 512 records
    // are ignored.
    if (file.size() < CGuildManager::kInfoFileSize)
        return false;
    std::memcpy(table.data(), file.data(), CGuildManager::kInfoFileSize);
    for (GuildRecord& record : table) {
        // Every negative id becomes -1 with a default record, since FindFreeGuildSlot looks for -1
        // only.
        if (record.nGuildId < 0) {
            record = GuildRecord{};
            continue;
        }
        // The file may hold fields filled to the last byte; the names are compared and shown as
        // terminated texts.
        record.szName[sizeof(record.szName) - 1] = '\0';
        record.szNotice[sizeof(record.szNotice) - 1] = '\0';
        record.byLookedUp = 0;
    }
    return true;
}

bool ParseFriendList(std::span<const uint8_t> file,
                     std::span<FriendEntry, CGuildManager::kMaxFriends> friends) {
    if (file.size() < CGuildManager::kFriendFileSize)
        return false;
    std::memcpy(friends.data(), file.data(), CGuildManager::kFriendFileSize);
    return true;
}

std::string CGuildManager::GuildFolder() const {
    return "NGuild\\" + std::to_string(m_nServerGroup);
}

std::string CGuildManager::GuildFile(const char* pszName) const {
    return GuildFolder() + "\\" + pszName;
}

void CGuildManager::SetServerLine(int nLine) {
    m_wServerLine = static_cast<uint16_t>(nLine);
    plat::CreateDiskFolder("NGuild");
    // The folder is named by m_nServerGroup, not by the line, so the group must be set before. The
    // parent folder has to exist first.
    plat::CreateDiskFolder(GuildFolder());
}

void CGuildManager::LoadGuildTable() {
    const std::string path = GuildFile("Info.dat");
    std::vector<uint8_t> bytes;
    if (!plat::ReadDiskFile(path, bytes, kInfoFileSize))
        return;
    // A short file is removed, so that the next load does not meet it again; the table stays as it
    // was.
    if (!ParseGuildTable(bytes, m_Guilds)) {
        g_DebugConsole.Log("\n Guild : %s is short (%zu bytes), removed", path.c_str(), bytes.size());
        plat::DeleteDiskFile(path);
    }
}

void CGuildManager::LoadGuildData() {
    LoadGuildTable();
    // The marks of another group's folder do not belong to this table.
    ReleaseMarks();
    for (const std::string& name : plat::ListDiskFiles(GuildFolder(), ".bmp")) {
        // FindSlot, not FindGuild, so that loading marks no guild as looked up. Other file names
        // give -1 and thus kNotFound.
        const int nSlot = FindSlot(MarkFileGuildId(name));
        if (nSlot != kNotFound)
            LoadMark(nSlot);
    }
}

void CGuildManager::LoadMark(int nSlot) {
    GuildMarkSlot& mark = m_Marks[nSlot];
    // Emptied first, so that without a device or a readable file the slot counts as unloaded and
    // RequestGuildInfo sends version -1.
    mark.pTexture.reset();
    mark.bLoaded = 0;
    if (g_pDevice == nullptr)
        return;
    const std::string path = GuildFile((std::to_string(m_Guilds[nSlot].nGuildId) + ".bmp").c_str());
    if (plat::Succeeded(
            plat::CreateTextureFromDiskFile(*g_pDevice, path, plat::GfxImageLoad{}, mark.pTexture)))
        mark.bLoaded = 1;
}

void CGuildManager::ReleaseMarks() {
    for (GuildMarkSlot& mark : m_Marks) {
        mark.pTexture.reset();
        mark.bLoaded = 0;
    }
}

void CGuildManager::SaveInfoCache() {
    bool bAny = false;
    for (const GuildRecord& record : m_Guilds)
        bAny = bAny || record.nGuildId != -1;
    if (!bAny)
        return; // nothing learned: the file on disk stays as it is
    const std::string path = GuildFile("Info.dat");
    // The records are written as they lie in memory, so a change to the layout of GuildRecord
    // makes earlier files unreadable.
    const auto* p = reinterpret_cast<const uint8_t*>(m_Guilds);
    // A failure keeps the old file; the platform layer logs why.
    plat::ReplaceDiskFile(path, std::span<const uint8_t>(p, kInfoFileSize));
}

void CGuildManager::LoadFriendList() {
    const std::string path = GuildFile("friend.dat");
    std::vector<uint8_t> bytes;
    if (!plat::ReadDiskFile(path, bytes, kFriendFileSize))
        return;
    if (!ParseFriendList(bytes, m_Friends)) {
        g_DebugConsole.Log("\n Guild : %s is short (%zu bytes), removed", path.c_str(), bytes.size());
        plat::DeleteDiskFile(path);
    }
}

void CGuildManager::SaveFriendList() {
    // Unlike the guild table, the friend list is written even when it is empty.
    const auto* p = reinterpret_cast<const uint8_t*>(m_Friends);
    plat::ReplaceDiskFile(GuildFile("friend.dat"), std::span<const uint8_t>(p, kFriendFileSize));
}
