// The object manager's loading stages.
#include "EngineLibs/OBJ/ObjManager.h"

#include "app/Placeholder.h"

#include <cstdio>

void CObjManager::LoadTitleTextures() {
    char szPath[64];
    for (int i = 0; i < kTitleCount; ++i) {
        if (i == kTitleWide)
            std::snprintf(szPath, sizeof(szPath), "Etc\\Wide.tex");
        else if (i == kTitleLogo)
            std::snprintf(szPath, sizeof(szPath), "Etc\\game_logo.tex");
        else if (i == kTitleBackground)
            std::snprintf(szPath, sizeof(szPath), "Etc\\background_%02d.tex", 0);
        else
            std::snprintf(szPath, sizeof(szPath), "Etc\\game_logo_%d.tex", i - kTitleLogoFrame0);
        CResTexture& texture = m_TitleTextures[i];
        if (!texture.TryLock())
            continue;
        texture.m_nPurgeClass = CResTexture::kNeverPurged;
        texture.Load(szPath);
        texture.SetLock(0);
    }
}

void CObjManager::ReleaseTitleTextures() {
    for (CResTexture& texture : m_TitleTextures) {
        if (!texture.TryLock())
            continue;
        texture.Unload();
        texture.SetLock(0);
    }
}

plat::GfxTexture* CObjManager::GetTitleTexture(int nIndex) const {
    if (nIndex < 0 || nIndex >= kTitleCount)
        return nullptr;
    return m_TitleTextures[nIndex].GetTexture();
}

// TODO: the selection scene and the map resource sets.

void CObjManager::LoadSelectionAndInfo() {
    PlaceholderCall("CObjManager::LoadSelectionAndInfo()");
}

void CObjManager::LoadMapResources() {
    PlaceholderCall("CObjManager::LoadMapResources()");
}

void CObjManager::UnloadSharedTextures() {
    // TODO: the shared character textures of the select scene.
    PlaceholderCall("CObjManager::UnloadSharedTextures()");
}
