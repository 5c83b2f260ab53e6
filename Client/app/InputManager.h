#pragma once

// The keyboard and the mouse of the game.
class CInputManager {
public:
    // Takes the devices again after the window came back to the front.
    void Acquire();
};

extern CInputManager g_Input;
