#pragma once

#include "EngineLibs/OBJ/ResTexture.h"

// The logos "Etc\\orl_logo_%d.tex": 0 the loading screen's background, 1 the
// loading bar's picture, 2 a third logo. 0 and 2 are released when the
// start-up loading ends.
constexpr int kLogoTextureCount = 3;
extern CResTexture g_LogoTextures[kLogoTextureCount];
