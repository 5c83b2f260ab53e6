#pragma once

// The teleport destinations of the NPC services.
// TODO: the destination sets; until then every set is empty.
class CTeleportList {
public:
    // Reads the table from the pack; 1, 0 when the file is missing or empty.
    int Load(const char* pszFileName);
};

extern CTeleportList g_TeleportList;
