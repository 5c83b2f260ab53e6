#include "EngineLibs/OBJ/ObjManager.h"

void CObjManager::WorkerLoadTexture(int /*nKind*/, int /*nIndex*/) {
    // TODO: load the object texture record of the current resource set.
}

void CObjManager::TouchTextures() {
    // TODO: stamp the object textures of the current resource set.
}
