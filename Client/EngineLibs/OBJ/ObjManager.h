#pragma once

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
    void LoadSelectionAndInfo();
    void LoadMapResources();
};

extern CObjManager g_ObjManager;
