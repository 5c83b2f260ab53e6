/*
 * Counts numbered environment textures by opening them in turn from 0000 until one cannot be
 * opened.
 */
#include "world/EnvTextureCount.h"

#include "pack/FileManager.h"
#include "pack/PackFile.h"

#include <cstdio>

int CountEnvTextures(const char* pszFamily) {
    int nCount = 0;
    // A gap ends the count: with 0000, 0001 and 0003 present the result is 2.
    for (;; ++nCount) {
        char szPath[160];
        std::snprintf(szPath, sizeof(szPath), "env\\%s%04d.tga", pszFamily, nCount);
        CPackFile* pFile = g_FileManager.OpenDataFile(szPath);
        if (pFile == nullptr)
            return nCount;
        g_FileManager.CloseDataFile(pFile);
    }
}

int CountSkyTextures() {
    return CountEnvTextures("sky");
}

int CountCloudTextures() {
    return CountEnvTextures("cloud");
}

int CountWaterTextures() {
    return CountEnvTextures("water");
}
