#pragma once

#include <cstdint>

// One of the ten guild skin slots: a guild's cloth texture and its users.
// TODO: the guild skins.
class CGuildSkinSlot {
public:
    static constexpr int kSlotCount = 10;

    void ClearUsers();
    // The slot's texture released and made again from the base skin.
    void LoadBaseTexture();
    // Paints the guild's colour and mark into the skin; false when the id is
    // -1 or no guild record has it.
    bool Build(int nGuildId);

    int m_nGuildId = -1; // the guild the skin shows, -1 none
};

// The own guild's skin.
// TODO: the guild skins.
class COwnGuildSkin {
public:
    bool Build(int nGuildId);

    int m_nGuildId = -1;
    uint8_t m_bBuilt = 0;
};

extern CGuildSkinSlot g_GuildSkinSlots[CGuildSkinSlot::kSlotCount];
extern COwnGuildSkin g_OwnGuildSkin;
