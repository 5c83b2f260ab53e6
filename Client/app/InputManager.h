#pragma once

#include <cstdint>
#include <memory>

class CKeyboard;
class CMouse;
namespace plat {
class ImeEditField;
}

// The keyboard and the mouse, read once per update: the keyboard acts on
// hotkeys, then the mouse on clicks. Typed text goes to the text boxes
// instead (EditBox.h); SetFocusWindow moves the keyboard focus between them
// and the main window.
class CInputManager {
public:
    CInputManager();
    ~CInputManager();

    // Creates and acquires both devices; again after Destroy.
    void Create();
    // The per-frame input step; true.
    bool Update();
    // Takes the devices again after the window came back to the front.
    void Acquire();
    // Gives the keyboard to a text box's window, or with nullptr back to the
    // main window, and remembers it as the interface's focused window.
    void SetFocusWindow(plat::ImeEditField* pWindow);
    void Destroy();
    // The cursor position in client coordinates of the main window.
    void GetCursorPos(int& x, int& y) const;

    bool m_bCreated = false; // the input system is open
    std::unique_ptr<CKeyboard> m_pKeyboard;
    std::unique_ptr<CMouse> m_pMouse;
    uint32_t m_dwLastUpdate = 0; // frame time of the last update
};

extern CInputManager g_Input;
