#pragma once

// The character resource manager: models, animations and textures of the
// characters, and the draw order of the character list.
class Player_Manager {
public:
    // Empties the draw-order list of the characters (1 also forgets its
    // remembered entries).
    void ResetChrSortList(int nMode);
};

extern Player_Manager g_Player_Manager;
