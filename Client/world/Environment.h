#pragma once

// The swaying plants of the map.
// TODO: the plants; until then there are none.
class CEnvironment {
public:
    // The 100-ms step of the plants.
    void Update();
    // Reads the plants of the maps.
    void Load();
};

extern CEnvironment g_Environment;
