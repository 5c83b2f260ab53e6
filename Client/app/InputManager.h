#pragma once

// The keyboard and the mouse, read once per update.
// TODO: the input devices and the hotkey and click routing; until then
// nothing is read and the cursor stays where it was put.
class CInputManager {
public:
    // The per-frame input read; true.
    bool Update();
    // Takes the devices again after the window came back to the front.
    void Acquire();
    // The cursor position in client coordinates of the main window.
    void GetCursorPos(int& x, int& y) const;

    int m_nCursorX = 0;
    int m_nCursorY = 0;
};

extern CInputManager g_Input;
