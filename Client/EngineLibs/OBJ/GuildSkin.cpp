/*
 * Gives characters a texture in their guild's colour and mark. AssignGuildSkin finds the wearer's
 * guild, picks the own skin or one of the shared slots, paints it when needed and returns a skin
 * number, which GetGuildSkinTexture turns into a texture. A slot's m_nGuildId tells which guild it
 * shows, and its user list decides whether another guild may take it over.
 */
#include "EngineLibs/OBJ/GuildSkin.h"

#include "EngineLibs/OBJ/GuildFlag.h"
#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/ClientApp.h"
#include "app/D3DApplication.h"
#include "net/ClientSession.h"
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "platform/GfxTextureCopy.h"
#include "player/CharacterRecord.h"
#include "player/PcManager.h"
#include "ui/windows/GuildManager.h"
#include "world/Map.h"

#include <cstring>

namespace {

constexpr plat::GfxRect kColourRect{0, 0, 4, 4};
constexpr plat::GfxRect kMarkRect{0, 176, 16, 192};

// Copies the mark of the guild manager's slot (a block of the colour when it
// has none) into the rectangle, leaving out opaque black.
bool PaintGuildMark(plat::GfxTexture& target, int nGuildSlot, uint32_t dwColour, const plat::GfxRect& rect) {
    const plat::GfxTexture* mark = nullptr;
    if (nGuildSlot >= 0 && nGuildSlot < CGuildManager::kMaxGuilds)
        mark = g_GuildManager.m_Marks[nGuildSlot].pTexture.get();
    if (mark != nullptr)
        return plat::CopyTextureRectKeyBlack(*mark, target, rect) == plat::kOk;
    // Same 16 by 16 size as kMarkRect, whose rows run from 176 to 192.
    plat::GfxTexture block(16, 16, plat::GfxFormat::A8R8G8B8);
    block.Fill(dwColour);
    return plat::CopyTextureRectKeyBlack(block, target, rect) == plat::kOk;
}

} // namespace

std::unique_ptr<plat::GfxTexture> LoadGuildBaseTexture(const char* pszPath) {
    CPackFile* file = g_FileManager.OpenDataFile(pszPath);
    if (file == nullptr)
        return nullptr;
    std::unique_ptr<plat::GfxTexture> texture;
    // Without a device or any data the texture stays null, yet the opened file is still closed
    // below.
    if (g_pDevice != nullptr && file->m_pData != nullptr && file->m_nSize > 0) {
        plat::GfxImageLoad load;
        load.mipLevels = 4;
        load.format = plat::GfxFormat::Dxt5;
        load.filter = plat::kImageFilterNone;
        load.mipFilter = plat::kImageFilterLinear;
        load.colourKey = 0;
        if (plat::Failed(g_pDevice->CreateTextureFromFileInMemory(
                file->m_pData, static_cast<size_t>(file->m_nSize), load, texture)))
            texture.reset();
    }
    g_FileManager.CloseDataFile(file);
    return texture;
}

CGuildSkin::~CGuildSkin() = default;

bool CGuildSkin::LoadBaseTexture() {
    m_pTexture = LoadGuildBaseTexture("etc\\GuildSkinBase.tga");
    m_nGuildId = -1;
    return m_pTexture != nullptr;
}

// Draws over whatever the texture holds, and black pixels of the mark leave the old ones standing,
// so a skin that showed another guild has to go through LoadBaseTexture first. m_nGuildId changes
// only after both copies succeeded.
bool CGuildSkin::Paint(int nGuildId) {
    if (nGuildId == -1 || m_pTexture == nullptr)
        return false;
    const int slot = g_GuildManager.FindGuild(nGuildId);
    if (slot < 0 || slot >= CGuildManager::kMaxGuilds)
        return false;
    const GuildRecord& record = g_GuildManager.m_Guilds[slot];
    // Red 255, green 128 and blue 0 give 0xFFFF8000. The alpha byte is always full.
    const uint32_t colour = 0xFF000000u | static_cast<uint32_t>(record.byRed) << 16 |
                            static_cast<uint32_t>(record.byGreen) << 8 | record.byBlue;
    plat::GfxTexture block(4, 4, plat::GfxFormat::A8R8G8B8);
    block.Fill(colour);
    if (plat::CopyTextureRectKeyBlack(block, *m_pTexture, kColourRect) != plat::kOk ||
        !PaintGuildMark(*m_pTexture, slot, colour, kMarkRect))
        return false;
    // The copies above touch the texture's image, so the smaller levels have to be derived again
    // or a distant character would show the old colours.
    plat::RebuildMipChain(*m_pTexture);
    m_nGuildId = nGuildId;
    return true;
}

bool CGuildSkinSlot::Build(int nGuildId) {
    return Paint(nGuildId);
}

bool COwnGuildSkin::Build(int nGuildId) {
    if (!Paint(nGuildId))
        return false;
    // Set only after a successful paint: GetGuildSkinTexture hands the own skin out, and
    // AssignGuildSkin stops painting it, as soon as this is 1.
    m_bBuilt = 1;
    return true;
}

int CGuildSkinSlot::AddUser(int nId, uint8_t byKind) {
    if (nId < 0)
        return -1;
    // The whole list is searched for the id before a free entry is taken, so asking again each
    // frame does not list a character twice.
    for (int i = 0; i < kMaxUsers; ++i)
        if (m_Users[i].nId == nId)
            return i;
    for (int i = 0; i < kMaxUsers; ++i)
        if (m_Users[i].nId == -1) {
            m_Users[i].nId = nId;
            m_Users[i].byKind = byKind;
            return i;
        }
    // A full list gives 30, which is no valid index into m_Users.
    return kMaxUsers;
}

void CGuildSkinSlot::RemoveUser(int nId) {
    if (nId == -1)
        return;
    for (int i = 0; i < kMaxUsers; ++i) {
        if (m_Users[i].nId != nId)
            continue;
        // Closing the gap keeps entry 0 filled while anyone is left, and IsInUse looks at that
        // entry alone. With users 7, 9, 12, removing 7 leaves 9, 12.
        for (int k = i; k + 1 < kMaxUsers; ++k)
            m_Users[k] = m_Users[k + 1];
        // The shift leaves the last entry doubled, so it is cleared.
        m_Users[kMaxUsers - 1] = User{};
        return;
    }
}

void CGuildSkinSlot::ClearUsers() {
    for (User& user : m_Users)
        user = User{};
}

// The id does not tell which slot lists it, so every slot is asked; a slot without it stays
// unchanged.
void RemoveGuildSkinUser(int nUniqueId) {
    for (CGuildSkinSlot& slot : g_GuildSkinSlots)
        slot.RemoveUser(nUniqueId);
}

void LoadGuildSkinBases() {
    for (CGuildSkinSlot& slot : g_GuildSkinSlots)
        slot.LoadBaseTexture();
    g_OwnGuildSkin.LoadBaseTexture();
    // Makes the next AssignGuildSkin for the own guild paint the skin again.
    g_OwnGuildSkin.m_bBuilt = 0;
}

void ReleaseGuildTextures() {
    for (CGuildSkinSlot& slot : g_GuildSkinSlots) {
        slot.m_pTexture.reset();
        // With the id at -1, GetGuildSkinTexture answers null and the slot counts as free.
        slot.m_nGuildId = -1;
    }
    g_OwnGuildSkin.m_pTexture.reset();
    g_OwnGuildSkin.m_nGuildId = -1;
    g_OwnGuildSkin.m_bBuilt = 0;
    CGuildFlag::ReleaseOwnFlag();
}

namespace {

// Guild id and unique id of the character wearing the skin, and whether it
// (for an NPC its owner) is the own character; false when it has none.
struct SkinWearer {
    int nGuild = -1;
    int nUnique = -1;
    bool bOwn = false;
};

bool SelectWearer(const CCharacter& c, SkinWearer& out) {
    if (!c.m_bPC || c.m_nTableIndex < 0 || c.m_nTableIndex >= CClientSession::kMaxCharacters)
        return false;
    CharacterRecord record;
    // Copied bytewise, so the stored record needs no particular alignment.
    std::memcpy(&record, g_Session.m_CharInfo[c.m_nTableIndex], sizeof(record));
    out.nGuild = record.nGuild;
    out.nUnique = record.nUnique;
    return true;
}

bool WorldWearer(const CCharacter& c, SkinWearer& out) {
    if (c.m_bPC) {
        if (c.m_nTableIndex == CPcManager::kOwnIndex) {
            out.nGuild = g_Pc.m_MyEntry.nGuild;
            // The own character has no entry in a user list; bOwn lets AssignGuildSkin accept the
            // -1.
            out.nUnique = -1;
            out.bOwn = true;
            return true;
        }
        if (c.m_nTableIndex < 0 || c.m_nTableIndex >= CPcManager::kMaxPcs)
            return false;
        const PcTableEntry& entry = g_Pc.m_PcTable[c.m_nTableIndex];
        out.nGuild = entry.nGuild;
        out.nUnique = entry.nUnique;
        return true;
    }
    if (c.m_nTableIndex < 0 || c.m_nTableIndex >= CMapBase::kNpcSlots)
        return false;
    const NpcInfo& info = g_Map.m_NpcInfo[c.m_nTableIndex];
    // The NPC itself is listed as the user, while the guild comes from its owner below.
    out.nUnique = info.uniq;
    if (info.masterUniq == -1)
        return false;
    if (info.masterUniq == g_Pc.GetMyUniqueId()) {
        out.nGuild = g_Pc.m_MyEntry.nGuild;
        out.bOwn = true;
        return true;
    }
    const int owner = g_Pc.FindPcIndex(info.masterUniq);
    if (owner < 0 || owner >= CPcManager::kMaxPcs)
        return false;
    out.nGuild = g_Pc.m_PcTable[owner].nGuild;
    return true;
}

int SlotShowing(int nGuildId) {
    for (int i = 0; i < CGuildSkinSlot::kSlotCount; ++i)
        if (g_GuildSkinSlots[i].m_nGuildId == nGuildId)
            return i;
    return -1;
}

// A failed Build leaves the id at -1, so the next free slot is tried.
int FreeSlotBuilt(int nGuildId) {
    for (int i = 0; i < CGuildSkinSlot::kSlotCount; ++i)
        if (g_GuildSkinSlots[i].m_nGuildId == -1 && g_GuildSkinSlots[i].Build(nGuildId))
            return i;
    return -1;
}

int UseSlot(int nSlot, const CCharacter& c, int nUnique) {
    if (nSlot < 0)
        return -1;
    // AddUser's result is not used: the character gets the skin even when the list of 30 is full.
    g_GuildSkinSlots[nSlot].AddUser(nUnique, c.m_bPC);
    return nSlot;
}

} // namespace

// Gives 0 to 9 for a shared slot, 10 for the own skin and -1 for none. At character selection a
// guild uses the shared slots even if it is the player's own, and slots in use are not recycled
// there.
int Player_Manager::AssignGuildSkin(const CCharacter* pChr) {
    if (pChr == nullptr)
        return -1;
    const int mode = g_App.m_nGameMode.load();
    SkinWearer wearer;
    if (mode == CClientApp::kModeCharacterSelect) {
        if (!SelectWearer(*pChr, wearer) || wearer.nGuild == -1)
            return -1;
        int slot = SlotShowing(wearer.nGuild);
        if (slot < 0)
            slot = FreeSlotBuilt(wearer.nGuild);
        return UseSlot(slot, *pChr, wearer.nUnique);
    }
    if (mode != CClientApp::kModeWorld)
        return -1;
    if (!WorldWearer(*pChr, wearer) || wearer.nGuild == -1 || (wearer.nUnique == -1 && !wearer.bOwn))
        return -1;
    if (wearer.bOwn || wearer.nGuild == g_Pc.m_MyEntry.nGuild) {
        if (!g_OwnGuildSkin.m_bBuilt && g_GuildManager.FindGuild(wearer.nGuild) != CGuildManager::kNotFound) {
            // Painted into a fresh base image.
            g_OwnGuildSkin.LoadBaseTexture();
            g_OwnGuildSkin.Build(wearer.nGuild);
        }
        // Returned even while the own skin is not built; GetGuildSkinTexture then gives null.
        return kOwnGuildSkin;
    }
    int slot = SlotShowing(wearer.nGuild);
    // A guild without a record cannot be painted: no slot is tried (nor a
    // base image read again) for it every frame.
    if (slot < 0 && g_GuildManager.FindGuild(wearer.nGuild) == CGuildManager::kNotFound)
        return -1;
    if (slot < 0)
        slot = FreeSlotBuilt(wearer.nGuild);
    if (slot < 0) {
        for (int i = 0; i < CGuildSkinSlot::kSlotCount && slot < 0; ++i) {
            CGuildSkinSlot& recycled = g_GuildSkinSlots[i];
            // A skin that someone still wears must not change its guild, so only a slot without
            // users is taken over.
            if (recycled.IsInUse())
                continue;
            recycled.ClearUsers();
            // Removes the former guild's mark, which would otherwise show through the black parts
            // of the new one, and sets the id to -1 in case Build fails.
            recycled.LoadBaseTexture();
            if (!recycled.Build(wearer.nGuild))
                return -1;
            slot = i;
        }
    }
    return UseSlot(slot, *pChr, wearer.nUnique);
}

plat::GfxTexture* Player_Manager::GetGuildSkinTexture(int nSkin) const {
    if (nSkin == kOwnGuildSkin)
        return g_OwnGuildSkin.m_bBuilt ? g_OwnGuildSkin.m_pTexture.get() : nullptr;
    if (nSkin < 0 || nSkin >= CGuildSkinSlot::kSlotCount || g_GuildSkinSlots[nSkin].m_nGuildId == -1)
        return nullptr;
    return g_GuildSkinSlots[nSkin].m_pTexture.get();
}
