#pragma once

// The environment texture families of the pack: the number of consecutive
// members "env\\<family>%04d.tga" from 0000 that open.
int CountEnvTextures(const char* pszFamily);
// "env\\sky%04d.tga", "env\\cloud%04d.tga" and "env\\water%04d.tga".
int CountSkyTextures();
int CountCloudTextures();
int CountWaterTextures();
