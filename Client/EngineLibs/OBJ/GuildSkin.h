#pragma once

#include "platform/GfxTexture.h"

#include <cstdint>
#include <memory>

// A guild's skin: the base skin image with the guild's colour block at
// (0, 0)-(4, 4) and its mark at (0, 176)-(16, 192).
class CGuildSkin {
public:
    virtual ~CGuildSkin();
    // Paints the guild's colour and mark into the skin; false when the id is
    // -1, no guild record has it or the skin has no texture.
    virtual bool Build(int nGuildId) = 0;

    // The skin texture made again from "etc\\GuildSkinBase.tga" (it shows no
    // guild then); false, without a texture, when the image cannot be read.
    bool LoadBaseTexture();

    std::unique_ptr<plat::GfxTexture> m_pTexture;
    int m_nGuildId = -1; // the guild the skin shows, -1 none

protected:
    bool Paint(int nGuildId);
};

// One of the ten skins shared by the guilds on screen, with the characters
// that wear it, packed at the front of the list.
class CGuildSkinSlot : public CGuildSkin {
public:
    static constexpr int kSlotCount = 10;
    static constexpr int kMaxUsers = 30;

    struct User {
        uint8_t byKind = 0; // 1 player, 0 NPC
        int32_t nId = -1;   // character unique id, -1 free
    };

    bool Build(int nGuildId) override;
    bool IsInUse() const { return m_Users[0].nId != -1; }
    // The entry of the id (taking the first free one when absent); kMaxUsers
    // when the list is full, -1 for a negative id.
    int AddUser(int nId, uint8_t byKind);
    // Frees the id's entry and moves the following users forward.
    void RemoveUser(int nId);
    void ClearUsers();

    User m_Users[kMaxUsers];
};

// The own guild's skin.
class COwnGuildSkin : public CGuildSkin {
public:
    bool Build(int nGuildId) override;

    uint8_t m_bBuilt = 0;
};

// The skin number of the own guild's skin.
constexpr int kOwnGuildSkin = CGuildSkinSlot::kSlotCount;

extern CGuildSkinSlot g_GuildSkinSlots[CGuildSkinSlot::kSlotCount];
extern COwnGuildSkin g_OwnGuildSkin;

// A player character leaving the world stops wearing its slot's skin.
void RemoveGuildSkinUser(int nUniqueId);
// The ten slots and the own skin back to the base image, showing no guild.
void LoadGuildSkinBases();
// Every skin and flag texture released (before the device goes).
void ReleaseGuildTextures();

// A base image of the pack as a 4-level texture; null when it cannot be read.
std::unique_ptr<plat::GfxTexture> LoadGuildBaseTexture(const char* pszPath);
