#pragma once

#include "EngineLibs/OBJ/ResTexture.h"

#include <cstdint>

namespace plat {
class GfxTexture;
}

// The object resource manager: the map's object models and their textures.
// TODO: the map resource sets, object models and object textures; until
// then the background worker's calls into it do nothing.
class CObjManager {
public:
    // On the background worker: loads object texture record nIndex by kind.
    void WorkerLoadTexture(int nKind, int nIndex);
    // Stamps the last use of every object texture with the frame time.
    void TouchTextures();

    // Loading stages: the title-screen textures, the selection scene and
    // information models, the resource set of the loaded map.
    void LoadTitleTextures();
    // Unloads the title textures (before the device goes).
    void ReleaseTitleTextures();
    void LoadSelectionAndInfo();
    void LoadMapResources();
    // The textures shared by the select scene's characters released (the world is entered).
    void UnloadSharedTextures();

    // The title textures in load order: "Wide", "game_logo", "game_logo_0"
    // to "game_logo_3", "background_00".
    enum TitleTexture { kTitleWide, kTitleLogo, kTitleLogoFrame0, kTitleBackground = 6, kTitleCount };
    CResTexture m_TitleTextures[kTitleCount];
    // The level-of-detail and light rules of an object number ("Obj\\info.dat").
    int GetDistanceRule(int nObject) const;
    uint8_t GetLightRule(int nObject) const;
    // The title texture, null when it is not loaded.
    plat::GfxTexture* GetTitleTexture(int nIndex) const;
};

extern CObjManager g_ObjManager;
