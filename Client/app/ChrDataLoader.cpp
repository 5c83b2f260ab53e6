/*
 * Copies the folder path, cut to 127 characters or empty for null, and passes it to
 * g_Player_Manager.
 */
#include "app/ChrDataLoader.h"

#include "EngineLibs/OBJ/Player_Manager.h"

#include <cstdio>

void CChrDataLoader::LoadCharacterResources(const char* pszGameDir) {
    char szFolder[128];
    std::snprintf(szFolder, sizeof(szFolder), "%s", pszGameDir != nullptr ? pszGameDir : "");
    g_Player_Manager.Create(szFolder);
}
