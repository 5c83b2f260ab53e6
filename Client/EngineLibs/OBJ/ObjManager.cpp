#include "EngineLibs/OBJ/ObjManager.h"

void CObjManager::WorkerLoadTexture(int /*nKind*/, int /*nIndex*/) {
    // TODO: load the object texture record of the current resource set.
}

void CObjManager::TouchTextures() {
    // TODO: stamp the object textures of the current resource set.
}

int CObjManager::GetDistanceRule(int /*nObject*/) const {
    // TODO: the rules of "Obj\\info.dat"; until then every object has rule 0.
    return 0;
}

uint8_t CObjManager::GetLightRule(int /*nObject*/) const {
    // TODO: the rules of "Obj\\info.dat"; until then every object has rule 0.
    return 0;
}
