#include "EngineLibs/OBJ/GuildSkin.h"

#include "app/Placeholder.h"

void CGuildSkinSlot::ClearUsers() {
    // TODO: forget the slot's users.
    PlaceholderCall("CGuildSkinSlot::ClearUsers()");
}

bool CGuildSkinSlot::Build(int nGuildId) {
    // TODO: paint the guild's colour and mark into the skin texture.
    PlaceholderCall("CGuildSkinSlot::Build(%d)", nGuildId);
    return false;
}

bool COwnGuildSkin::Build(int nGuildId) {
    // TODO: paint the own guild's colour and mark into the own skin texture.
    PlaceholderCall("COwnGuildSkin::Build(%d)", nGuildId);
    return false;
}

void CGuildSkinSlot::LoadBaseTexture() {
    // TODO: the slot's skin texture from the base skin.
    PlaceholderCall("CGuildSkinSlot::LoadBaseTexture()");
    m_nGuildId = -1;
}
