// The object manager's loading stages.
#include "EngineLibs/OBJ/ObjManager.h"

#include "app/Placeholder.h"

// TODO: the title textures, the selection scene and the map resource sets.
void CObjManager::LoadTitleTextures() {
    PlaceholderCall("CObjManager::LoadTitleTextures()");
}

void CObjManager::LoadSelectionAndInfo() {
    PlaceholderCall("CObjManager::LoadSelectionAndInfo()");
}

void CObjManager::LoadMapResources() {
    PlaceholderCall("CObjManager::LoadMapResources()");
}
