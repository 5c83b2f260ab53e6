#pragma once

#include "EngineLibs/OBJ/ResTexture.h"

// The character resource manager: models, animations and textures of the
// characters, and the draw order of the character list.
// TODO: meshes, animations, item models, model information, tables and the
// character lookups; until then it holds the texture table and its access.
class Player_Manager {
public:
    // Texture table: 0..999 character textures, 1000..1449 NPC textures
    // (NPC texture n at 1000 + n).
    static constexpr int kTextureCount = 1450;
    static constexpr int kNpcTextureBase = 1000;

    // Empties the draw-order list of the characters (1 also forgets its
    // remembered entries).
    void ResetChrSortList(int nMode);

    // Texture access, from the drawing code, the loaders and the background
    // worker. Each takes the record's busy byte for its work and answers
    // false (doing nothing) while another thread holds it; an index outside
    // the table does nothing.
    bool TryLockTexture(int nIndex);
    void SetTextureLock(int nIndex, uint8_t value);
    // Loads record nIndex by kind and that number.
    void LoadTexture(int nKind, int nIndex);
    // Character textures (below 1000) only: unloads when unused long enough.
    void PurgeTexture(int nIndex);
    // Binds the texture to stage 0; false when busy or not drawable now.
    bool BindTexture(int nKind, int nIndex);
    // In the world loads at once; elsewhere loads a record that is not loaded
    // (an NPC request below 1000 meaning 1000 + index). Always true.
    bool RequestTexture(int nKind, int nIndex);
    // Stamps the last use of every texture with the frame time.
    void TouchAllTextures();

    CResTexture m_Textures[kTextureCount];
};

extern Player_Manager g_Player_Manager;
