#pragma once

#include "platform/GfxTexture.h"

#include <cstdint>
#include <memory>

// The own guild's flag: "etc\\GuildFlagBase.tga" with the own guild's mark at
// (0, 496)-(16, 512), shown on the guild flag of the castle map.
class CGuildFlag {
public:
    // The flag texture made again from the base image; false, without a
    // texture, when the image cannot be read.
    bool LoadBaseTexture();
    // Releases the own flag's texture (its guild id becomes -1).
    static void ReleaseOwnFlag();
    // Builds the own flag's texture again (the castle map).
    static void BuildOwnFlag();
    // The own flag's texture, null when not built.
    static plat::GfxTexture* GetOwnFlagTexture();

    std::unique_ptr<plat::GfxTexture> m_pTexture;
    int m_nGuildId = -1;
    uint8_t m_bBuilt = 0;
};

extern CGuildFlag g_GuildFlag;
