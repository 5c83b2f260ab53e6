/*
 * Composes the own guild's flag in one global texture: the base image is read afresh, a mark is
 * copied into one corner, and the smaller levels are rebuilt from the result. GetOwnFlagTexture
 * builds nothing itself, so BuildOwnFlag has to run before it.
 */
#include "EngineLibs/OBJ/GuildFlag.h"

#include "EngineLibs/OBJ/GuildSkin.h"
#include "platform/GfxTextureCopy.h"
#include "player/PcManager.h"
#include "ui/windows/GuildManager.h"

namespace {

constexpr plat::GfxRect kFlagMarkRect{0, 496, 16, 512};
constexpr int kFortressTexture = 60;

} // namespace

bool CGuildFlag::LoadBaseTexture() {
    m_pTexture = LoadGuildBaseTexture("etc\\GuildFlagBase.tga");
    return m_pTexture != nullptr;
}

void CGuildFlag::ReleaseOwnFlag() {
    g_GuildFlag.m_pTexture.reset();
    g_GuildFlag.m_nGuildId = -1;
    g_GuildFlag.m_bBuilt = 0;
}

void CGuildFlag::BuildOwnFlag() {
    CGuildFlag& flag = g_GuildFlag;
    const int slot = g_GuildManager.FindGuild(g_Pc.m_MyEntry.nGuild);
    const bool found = slot >= 0 && slot < CGuildManager::kMaxGuilds;
    const plat::GfxTexture* mark = found ? g_GuildManager.m_Marks[slot].pTexture.get() : nullptr;
    // Without a guild slot, or with a slot that holds no mark, character texture 60 supplies the
    // mark.
    if (mark == nullptr)
        mark = g_Pc.GetCharacterTexture(kFortressTexture);
    if (flag.LoadBaseTexture() && mark != nullptr &&
        plat::CopyTextureRectKeyBlack(*mark, *flag.m_pTexture, kFlagMarkRect) == plat::kOk)
        plat::RebuildMipChain(*flag.m_pTexture);
    // The id is -1 when the guild was not found.
    flag.m_nGuildId = found ? g_GuildManager.m_Guilds[slot].nGuildId : -1;
    flag.m_bBuilt = 1;
}

plat::GfxTexture* CGuildFlag::GetOwnFlagTexture() {
    return g_GuildFlag.m_pTexture.get();
}
