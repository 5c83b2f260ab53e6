#include "EngineLibs/OBJ/GuildSkin.h"

#include "EngineLibs/OBJ/Player_Manager.h"
#include "app/Placeholder.h"
#include "player/PcManager.h"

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

plat::GfxTexture* Player_Manager::AssignGuildSkin(const CCharacter* pChr) {
    // TODO: the skin slot of the character's guild (slot 10 the own guild's);
    // until the skins are painted the default guild mark.
    (void)pChr;
    return g_Pc.GetCharacterTexture(60);
}
