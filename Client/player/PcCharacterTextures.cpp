// The 61 textures that every character shares: after-images, the shadow,
// emoticons, the upgrade glows, the effect textures and the fortress picture.
#include "pack/FileManager.h"
#include "pack/PackFile.h"
#include "player/CharacterTextureLoad.h"
#include "player/PcManager.h"

#include <cstdio>

// The buffer is emptied first, so an index outside 0..60 yields an empty text; with nSize 0 or
// less nothing is written.
void CPcManager::CharacterTexturePath(int n, char* pszOut, int nSize) {
    if (nSize <= 0)
        return;
    pszOut[0] = '\0';
    // The numbers restart within each range. The upgrade range holds three groups of twelve: 5
    // gives upgrade_0000, 17 gives upgrade_1000 and 40 gives upgrade_2011. In the effect range 41
    // gives 0000 and 59 gives 0018.
    if (n >= 0 && n <= 2)
        std::snprintf(pszOut, nSize, "Etc\\afterimage%d.tex", n + 1);
    else if (n == 3)
        std::snprintf(pszOut, nSize, "Etc\\shadow.tex");
    else if (n == 4)
        std::snprintf(pszOut, nSize, "Etc\\Imoticon.tex");
    else if (n >= 5 && n <= 40)
        std::snprintf(pszOut, nSize, "Etc\\upgrade_%d%03d.tex", (n - 5) / 12, (n - 5) % 12);
    else if (n >= 41 && n <= 59)
        std::snprintf(pszOut, nSize, "Etc\\Effect\\%04d.fnx_tex", n - 41);
    else if (n == 60)
        std::snprintf(pszOut, nSize, "Etc\\Effect\\Fortress.bmp");
}

void CPcManager::LoadCharacterTextures() {
    for (int n = 0; n < kCharacterTextureCount; ++n) {
        char path[64];
        CharacterTexturePath(n, path, sizeof(path));
        // Emptied before the open, so that on a reload a missing file leaves null and not the
        // earlier texture.
        m_CharacterTexture[n].reset();
        CPackFile* file = g_FileManager.OpenDataFile(path);
        if (file == nullptr)
            continue;
        // The fortress picture keeps its black; the others key it out.
        const bool colourKey = n != 60;
        m_CharacterTexture[n] =
            CreateCharacterTextureFromMemory(file->m_pData, static_cast<size_t>(file->m_nSize), colourKey);
        // Closed only after the texture is built, because the loader reads m_pData of the open
        // file.
        g_FileManager.CloseDataFile(file);
    }
}

void CPcManager::ReleaseCharacterTextures() {
    for (auto& texture : m_CharacterTexture)
        texture.reset();
}

// The manager keeps ownership: the pointer dangles once the textures are loaded again or released.
// An empty slot also gives null.
plat::GfxTexture* CPcManager::GetCharacterTexture(int n) const {
    return n >= 0 && n < kCharacterTextureCount ? m_CharacterTexture[n].get() : nullptr;
}
