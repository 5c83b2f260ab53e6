#pragma once

#include <cstdint>

// The NPC conversation window.
// TODO: the conversation window; until then its operations are placeholders.
class CNpcTalkWindow {
public:
    void OnSM_272(uint8_t byService, uint8_t byResult);
    void EndService();
};

extern CNpcTalkWindow g_NpcTalk;
