#pragma once

// The textures of the grass.
// TODO: the grass; until then none is drawn.
class CGrassTextures {
public:
    void Load();
};

extern CGrassTextures g_GrassTextures;
