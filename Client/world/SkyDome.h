#pragma once

// The sky of the world.
// TODO: the sky dome; until then there is no sky.
class CSkyDome {
public:
    // Makes the sky's meshes and textures (start-up loading).
    void Init();
};

extern CSkyDome g_SkyDome;
