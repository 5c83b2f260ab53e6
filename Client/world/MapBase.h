#pragma once

// The map's NPC table, placed objects and effects.
// TODO: the NPC table and its handlers; until then the map has no NPCs.
class CMapBase {
public:
    // Releases the NPCs whose removal has finished.
    void RemoveFinishedNpcs();
};
