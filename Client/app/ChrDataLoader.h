#pragma once

// Hands the game folder to the character resource loader.
class CChrDataLoader {
public:
    // Loads the player meshes, animations, item models and character tables.
    void LoadCharacterResources(const char* pszGameDir);
};

extern CChrDataLoader g_ChrDataLoader;
