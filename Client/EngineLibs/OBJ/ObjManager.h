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
};

extern CObjManager g_ObjManager;
