#pragma once

// The animated water textures.
// TODO: the water; until then none is drawn.
class CWaterTextures {
public:
    void Create();
};

extern CWaterTextures g_WaterTextures;
